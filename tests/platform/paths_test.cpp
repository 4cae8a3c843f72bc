#include "Classes.h"
#include "OpenOutputs.h"
#include "SelfChild.h"
#include "StoredNames.h"
#include "SysUtils.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testutil::TempDir;
using testutil::WriteText;

namespace {
struct PathCase {
    const char* Name;
    const char* Expected;
};

struct ExtCase {
    const char* Name;
    const char* Ext;
    const char* Expected;
};
}  // namespace

TEST(Paths, FolderAndNameParts)
{
    const PathCase folders[] = {
        {"/data/photo.kre", "/data/"}, {"/report.kre", "/"}, {"report.kre", ""}, {"/data/", "/data/"}, {"", ""}};
    for (const auto& c : folders)
        EXPECT_EQ(ExtractFilePath(c.Name), c.Expected) << c.Name;
    const PathCase names[] = {
        {"/docs/report.txt", "report.txt"}, {"report.txt", "report.txt"}, {"/docs/", ""}, {"/a:b", "a:b"}};
    for (const auto& c : names)
        EXPECT_EQ(ExtractFileName(c.Name), c.Expected) << c.Name;
}

TEST(Paths, ExtensionChange)
{
    const ExtCase cases[] = {
        {"/docs/report.txt", ".kre", "/docs/report.kre"},
        {"/docs/report.txt", ".exe", "/docs/report.exe"},
        {"/docs/README", ".kre", "/docs/README.kre"},          // none: appended
        {"/my.docs/notes", ".kre", "/my.docs/notes.kre"},      // a period in a folder is no extension
        {"/out/data.kre", ".exe", "/out/data.exe"},
        {"/out/data.exe", ".kre", "/out/data.kre"},
        {"/out/data.bin", ".exe", "/out/data.exe"},
        {"/out/letter.txt", ".kre", "/out/letter.kre"},
        {"/out/archive.tar.gz", ".kre", "/out/archive.tar.kre"},  // the last period counts
        {"/out/file.", ".kre", "/out/file.kre"},
        {"name", ".kre", "name.kre"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeFileExt(c.Name, c.Ext), c.Expected) << c.Name;
}

TEST(Paths, OutputPathFromFolderAndStoredName)
{
    for (const auto& c : testutil::StoredNameCases)
        EXPECT_EQ(IncludeTrailingPathDelimiter(c.Folder) + ExtractStoredFileName(c.Stored), c.Path)
            << c.Folder << " + " << c.Stored;
}

TEST(Paths, AStoredNameWithoutFinalComponentCannotBeCreated)
{
    // The readers create the restored path as a file: a name that leaves only
    // the folder ("x\\", ".", "..") fails there, and nothing in the folder or
    // above it changes.
    testutil::TempDir dir;
    ::mkdir((dir / "out").c_str(), 0700);
    for (const std::string stored : {"x\\", ".", "..", "sub/.."}) {
        const std::string path = IncludeTrailingPathDelimiter(dir / "out") + ExtractStoredFileName(stored);
        EXPECT_THROW(TFileStream(path, fmCreate), EFCreateError) << stored;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out")) << stored;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Paths, ProgramFileAndCommandLine)
{
    const std::string self = ParamStr(0);
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_TRUE(FileExists(self));
    EXPECT_EQ(ExeFolder(), ExtractFilePath(self));
    EXPECT_EQ(ExtractFileName(self), "test_platform");

    const char* argv[] = {"whatever-argv0", "/data/report.kre", "second"};
    SetCommandLine(3, argv);
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), self);  // never argv[0]
    EXPECT_EQ(ParamStr(1), "/data/report.kre");
    EXPECT_EQ(ParamStr(2), "second");
    EXPECT_EQ(ParamStr(3), "");
    SetCommandLine(1, argv);
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(1), "");
}

TEST(Files, MoveRefusesAnExistingTarget)
{
    TempDir dir;
    WriteText(dir / "a.txt", "A");
    WriteText(dir / "wiped.file", "W");
    EXPECT_FALSE(RenameFile(dir / "a.txt", dir / "wiped.file"));
    EXPECT_EQ(testutil::ReadText(dir / "a.txt"), "A");
    EXPECT_EQ(testutil::ReadText(dir / "wiped.file"), "W");

    EXPECT_TRUE(RenameFile(dir / "a.txt", dir / "b.txt"));
    EXPECT_FALSE(FileExists(dir / "a.txt"));
    EXPECT_EQ(testutil::ReadText(dir / "b.txt"), "A");
    EXPECT_FALSE(RenameFile(dir / "missing", dir / "c.txt"));
}

TEST(Files, ExistsAndDelete)
{
    TempDir dir;
    WriteText(dir / "f", "x");
    ::mkdir((dir / "sub").c_str(), 0700);
    EXPECT_TRUE(FileExists(dir / "f"));
    EXPECT_FALSE(FileExists(dir / "sub"));  // a folder is no file
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(DeleteFile(dir / "sub"));
    EXPECT_FALSE(DeleteFile(dir / "none"));

    // A read-only file is kept, as the Windows file system keeps it.
    WriteText(dir / "ro", "keep");
    ::chmod((dir / "ro").c_str(), 0444);
    EXPECT_FALSE(DeleteFile(dir / "ro"));
    EXPECT_TRUE(FileExists(dir / "ro"));

    EXPECT_TRUE(DeleteFile(dir / "f"));
    EXPECT_FALSE(FileExists(dir / "f"));
}

TEST(Files, SetExecutable)
{
    TempDir dir;
    WriteText(dir / "sfx", "x");
    ::chmod((dir / "sfx").c_str(), 0640);
    ASSERT_TRUE(FileSetExecutable(dir / "sfx"));
    struct stat st {};
    ::stat((dir / "sfx").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(Files, SaveContentsReplacesInOneStep)
{
    TempDir dir;
    const std::string f = dir / "x.ini";
    ASSERT_TRUE(SaveFileContents(f, "one"));
    ::chmod(f.c_str(), 0604);
    ASSERT_TRUE(SaveFileContents(f, "two"));
    std::string back;
    ASSERT_TRUE(LoadFileContents(f, back));
    EXPECT_EQ(back, "two");
    struct stat st {};
    ::stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0604u);  // permissions kept
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    ::chmod(f.c_str(), 0444);
    EXPECT_FALSE(SaveFileContents(f, "three"));  // read-only: not written
    ASSERT_TRUE(LoadFileContents(f, back));
    EXPECT_EQ(back, "two");
    EXPECT_FALSE(SaveFileContents(dir / "no/such/folder", "x"));
}

// A save killed in the middle of its write (here by the signal of a
// file-size limit, which ends the process as a kill does) leaves the old
// file as it was, or none where there was none, and nothing beside it: the
// new file has no name until its data is whole (where the folder allows
// that). Two programs saving at once (two instances closing) each move a
// whole file over the name.
TEST(Files, ASaveKilledInItsWriteLeavesNothingBeside)
{
    const char* const Child = "KR_SAVE_KILLED_AT";
    if (const char* path = std::getenv(Child)) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &small);
        SaveFileContents(path, std::string(4096, 's'));
        std::_Exit(0);  // the limit's signal ended the save before here
    }
    TempDir dir;
    if (!testutil::TakesUnnamedFiles(dir.Path()))
        GTEST_SKIP() << "the folder keeps a file being written under a short hidden name";
    for (const bool existing : {true, false}) {
        const std::string f = dir / (existing ? "old.ini" : "new.ini");
        if (existing)
            WriteText(f, "[Options]\nLanguage=1\n");
        EXPECT_EQ(testutil::RunTestInChild("Files.ASaveKilledInItsWriteLeavesNothingBeside", Child, f), 128 + SIGXFSZ);
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.insert(e.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"old.ini"}) << f;
        if (existing) {
            std::string back;
            ASSERT_TRUE(LoadFileContents(f, back));
            EXPECT_EQ(back, "[Options]\nLanguage=1\n");
        }
    }
    // Two at once, each over the other's new file: one whole file stays.
    const std::string f = dir / "both.ini";
    const std::string a(100000, 'a'), b(100000, 'b');
    for (int round = 0; round < 20; ++round) {
        std::thread one([&] { EXPECT_TRUE(SaveFileContents(f, a)); });
        EXPECT_TRUE(SaveFileContents(f, b));
        one.join();
        std::string back;
        ASSERT_TRUE(LoadFileContents(f, back));
        EXPECT_TRUE(back == a || back == b);
    }
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"both.ini", "old.ini"}));
}

TEST(Listing, FilesAndFoldersInFileSystemOrder)
{
    TempDir dir;
    const std::string plugins = dir / "Plugins/";
    ::mkdir(plugins.c_str(), 0700);
    for (const char* f : {"b.so", "a.so", "notes.txt", ".hidden.so", "z.so"})
        WriteText(plugins + f, "x");
    ::mkdir((plugins + "folder.so").c_str(), 0700);

    // The order the file system gives, read independently.
    std::vector<std::string> expected;
    DIR* d = ::opendir(plugins.c_str());
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0)
            expected.push_back(n);
    }
    ::closedir(d);

    std::vector<std::string> listed;
    TSearchRec sr;
    for (int rc = FindFirst(plugins + "*.so", faAnyFile, sr); rc == 0; rc = FindNext(sr))
        listed.push_back(sr.Name);
    FindClose(sr);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.size(), 5u);  // folder and hidden file included

    // Without faDirectory and faHidden only plain, visible files.
    std::set<std::string> plain;
    for (int rc = FindFirst(plugins + "*.so", 0, sr); rc == 0; rc = FindNext(sr)) {
        plain.insert(sr.Name);
        EXPECT_EQ(sr.Size, 1);
    }
    EXPECT_EQ(plain, (std::set<std::string> {"a.so", "b.so", "z.so"}));

    EXPECT_NE(FindFirst(plugins + "*.dll", faAnyFile, sr), 0);
    EXPECT_NE(FindFirst(dir / "NoSuchFolder/*.so", faAnyFile, sr), 0);
}
