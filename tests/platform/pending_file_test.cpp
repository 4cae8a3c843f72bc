// The pending output: the mode of a plain create, and a commit that never
// replaces a file which took the name meanwhile unless asked to; while it is
// written, a file for the user alone with a short name or none; once it
// replaces a file, that file's owner and permissions, as the settings save
// keeps them too.
#include "KeptAttributes.h"
#include "OpenOutputs.h"
#include "PendingFile.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

using testutil::ReadText;
using testutil::TakesUnnamedFiles;
using testutil::TempDir;
using testutil::WriteText;

mode_t ModeOf(const std::string& F)
{
    struct stat st {};
    return ::stat(F.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> NamesIn(const TempDir& D)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(D.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The two ways a whole new content replaces a file's: a pending output
// (nameless where it can be, or named) and the settings save.
struct TWriter {
    const char* Name;
    std::function<bool(const std::string& Target, const std::string& Data)> Write;
};

bool WritePending(const std::string& Target, const std::string& Data, bool Named)
{
    TPendingFile f(Target, false, Named);
    return f.Stream().Write(Data.data(), static_cast<std::int32_t>(Data.size())) ==
               static_cast<std::int32_t>(Data.size()) &&
           f.Commit();
}

const TWriter Writers[] = {
    {"pending output", [](const std::string& T, const std::string& D) { return WritePending(T, D, false); }},
    {"named pending output", [](const std::string& T, const std::string& D) { return WritePending(T, D, true); }},
    {"settings save", [](const std::string& T, const std::string& D) { return SaveFileContents(T, D); }},
};

TEST(PendingFile, TakesTheModeOfAPlainCreate)
{
    TempDir d;
    const mode_t old = ::umask(027);
    for (bool named : {false, true})
        for (bool exe : {false, true}) {
            const std::string name = std::string(named ? "n" : "u") + (exe ? ".exe" : ".kre");
            TPendingFile f(d / name, exe, named);
            f.Stream().Write("x", 1);
            EXPECT_TRUE(f.Commit());
            EXPECT_EQ(ModeOf(d / name), exe ? 0750u : 0640u) << name;
        }
    ::umask(old);
}

TEST(PendingFile, ANameTakenMeanwhileIsReplacedOnlyWhenAsked)
{
    for (bool named : {false, true}) {
        TempDir d;
        {
            TPendingFile f(d / "out", false, named);
            f.Stream().Write("new", 3);
            WriteText(d / "out", "appeared");
            EXPECT_FALSE(f.Commit(false));
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(ReadText(d / "out"), "appeared");
        {
            TPendingFile f(d / "out", false, named);
            f.Stream().Write("new", 3);
            EXPECT_TRUE(f.Commit(true, true));
        }
        EXPECT_EQ(ReadText(d / "out"), "new");
        EXPECT_EQ(NamesIn(d), std::vector<std::string>{"out"});
    }
}

TEST(PendingFile, WhileWrittenItIsTheUsersAloneUnderAShortNameOrNone)
{
    const mode_t old = ::umask(0);  // a plain create would give 0666
    for (bool named : {false, true}) {
        TempDir d;
        const std::string target = d / (std::string(200, 'r') + ".txt");
        TPendingFile f(target, true, named);
        f.Stream().Write("partial", 7);
        struct stat st {};
        ASSERT_EQ(::fstat(f.Stream().Handle(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << named;
        if (!named && TakesUnnamedFiles(d.Path())) {
            EXPECT_TRUE(NamesIn(d).empty());
            EXPECT_TRUE(f.TempName().empty());
        } else {
            ASSERT_EQ(NamesIn(d).size(), 1u);
            EXPECT_EQ(f.TempName(), d / NamesIn(d)[0]);
            EXPECT_EQ(NamesIn(d)[0].size(), 14u);  // whatever the target's name
            EXPECT_EQ(NamesIn(d)[0][0], '.');
        }
        ASSERT_TRUE(f.Commit());
        EXPECT_EQ(ModeOf(target), 0777u);  // the final mode only once it is whole
        EXPECT_EQ(NamesIn(d).size(), 1u);
    }
    ::umask(old);
}

// A commit takes the final permissions only once the file is in place: one
// that fails leaves the file to OnCommitFailed still the user's alone, so
// that whoever the old file (or a new one) admits cannot open it while its
// plaintext is overwritten; one that succeeds gives the final mode as ever.
TEST(PendingFile, UntilItHasMovedItIsTheUsersAloneEvenWhenTheCommitFails)
{
    enum class TEnd { Moved, NameTaken, HiddenNameGone };
    const struct {
        const char* Name;
        bool Named;
        bool Replaces;  // a 0644 file at the name, which the commit is to replace
        TEnd End;
    } cases[] = {
        {"a replacement, moved", true, true, TEnd::Moved},
        {"a nameless replacement, moved", false, true, TEnd::Moved},
        {"a new file, its name taken meanwhile", true, false, TEnd::NameTaken},
        {"a nameless new file, its name taken meanwhile", false, false, TEnd::NameTaken},
        // The hidden name removed by someone else: the rename finds nothing.
        {"a replacement whose hidden name is gone", true, true, TEnd::HiddenNameGone},
    };
    const mode_t old = ::umask(022);  // a plain create gives 0644 too
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir d;
        const std::string target = d / "report.txt";
        if (c.Replaces) {
            WriteText(target, "older");
            ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        }
        TPendingFile f(target, false, c.Named);
        f.Stream().Write("plaintext", 9);
        mode_t failing = 0;
        f.OnCommitFailed = [&](TFileStream& File) {
            struct stat st {};
            if (::fstat(File.Handle(), &st) == 0)
                failing = st.st_mode & 07777;
        };
        if (c.End == TEnd::NameTaken)
            WriteText(target, "appeared");
        if (c.End == TEnd::HiddenNameGone) {
            ASSERT_EQ(::unlink(f.TempName().c_str()), 0);
        }
        const bool committed = f.Commit(c.Replaces);
        EXPECT_EQ(committed, c.End == TEnd::Moved);
        if (c.End == TEnd::Moved) {
            EXPECT_EQ(ReadText(target), "plaintext");
            EXPECT_EQ(ModeOf(target), 0644u);
        } else {
            EXPECT_EQ(failing, 0600u);
            EXPECT_EQ(ReadText(target), c.Replaces ? "older" : "appeared");
            EXPECT_EQ(ModeOf(target), 0644u);
        }
        EXPECT_EQ(NamesIn(d), std::vector<std::string>{"report.txt"});
    }
    ::umask(old);
}

TEST(PendingFile, AReplacedFileKeepsItsPermissionsAndOwner)
{
    const mode_t old = ::umask(022);
    for (const TWriter& w : Writers)
        for (mode_t mode : {0600u, 0640u, 0604u, 0755u, 0666u}) {
            SCOPED_TRACE(std::string(w.Name) + " " + std::to_string(mode));
            TempDir d;
            WriteText(d / "report.txt", "older");
            testutil::MakePrivateOfAnother(d / "report.txt", mode);
            ASSERT_TRUE(w.Write(d / "report.txt", "newer"));
            EXPECT_EQ(ReadText(d / "report.txt"), "newer");
            testutil::ExpectPrivateOfAnother(d / "report.txt", mode);
            EXPECT_EQ(NamesIn(d), std::vector<std::string>{"report.txt"});
        }
    ::umask(old);
}

TEST(PendingFile, NoReplacementIsSetIdAndAProgramCanRun)
{
    const mode_t old = ::umask(022);
    const TWriter program{"program", [](const std::string& T, const std::string& D) {
                              TPendingFile f(T, true);
                              f.Stream().Write(D.data(), static_cast<std::int32_t>(D.size()));
                              return f.Commit();
                          }};
    std::vector<std::pair<TWriter, bool>> writers;
    for (const TWriter& w : Writers)
        writers.emplace_back(w, false);
    writers.emplace_back(program, true);
    for (const auto& [w, exe] : writers)
        for (const testutil::TKeptMode& m : testutil::KeptModes)
            for (bool link : {false, true}) {
                SCOPED_TRACE(std::string(w.Name) + " " + std::to_string(m.Old) + (link ? " through a link" : ""));
                TempDir d;
                // A link's file elsewhere is left as it is; the link becomes the file.
                const std::string file = link ? d / "theirs" : d / "report";
                WriteText(file, "older");
                testutil::MakePrivateOfAnother(file, m.Old);
                if (link) {
                    ASSERT_EQ(::symlink("theirs", (d / "report").c_str()), 0);
                }
                ASSERT_TRUE(w.Write(d / "report", "newer"));
                EXPECT_EQ(ReadText(d / "report"), "newer");
                testutil::ExpectPrivateOfAnother(d / "report", exe ? m.Program : m.Data);
                // The settings save writes the file a link leads to; an output replaces the link.
                if (link && std::string_view(w.Name) == "settings save") {
                    EXPECT_TRUE(std::filesystem::is_symlink(d / "report"));
                } else if (link) {
                    EXPECT_EQ(ModeOf(file), m.Old);
                    EXPECT_EQ(ReadText(file), "older");
                }
            }
    ::umask(old);
}

TEST(PendingFile, AFileWhoseOwnerCannotBeKeptGetsNoMoreThanBoth)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user to own the replaced file";
    // A user replaces another user's file in a folder open to both: the new
    // file is the user's, open to no one the old one or a new file was not.
    for (const TWriter& w : Writers) {
        SCOPED_TRACE(w.Name);
        TempDir d;
        ASSERT_EQ(::chmod(d.Path().c_str(), 0777), 0);
        WriteText(d / "shared.txt", "theirs");
        ASSERT_EQ(::chown((d / "shared.txt").c_str(), 4321, 4321), 0);
        ASSERT_EQ(::chmod((d / "shared.txt").c_str(), 06666), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::umask(027);
            const bool ok = ::setgid(4322) == 0 && ::setuid(4322) == 0 && w.Write(d / "shared.txt", "mine");
            ::_exit(ok ? 0 : 1);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        struct stat st {};
        ASSERT_EQ(::stat((d / "shared.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4322u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(ReadText(d / "shared.txt"), "mine");
    }
}

TEST(PendingFile, EveryNameTheFileSystemTakesCanBeWritten)
{
    for (const TWriter& w : Writers) {
        SCOPED_TRACE(w.Name);
        TempDir d;
        const std::string target = d / std::string(255, 'n');
        ASSERT_TRUE(w.Write(target, "first"));   // a new file
        ASSERT_TRUE(w.Write(target, "second"));  // one replaced
        EXPECT_EQ(ReadText(target), "second");
        EXPECT_EQ(NamesIn(d), std::vector<std::string>{std::string(255, 'n')});
    }
}

TEST(PendingFile, InspectTellsWhatAnOutputsNameHolds)
{
    TempDir d;
    WriteText(d / "file", "x");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(d / "folder");
    ASSERT_EQ(::symlink("file", (d / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (d / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (d / "to-fifo").c_str()), 0);
    const bool nodes = ::mknod((d / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    struct {
        const char* Name;
        bool Taken;
        const char* Refusal;
    } const cases[] = {
        {"missing", false, ""},
        {"file", true, ""},
        {"to-file", true, ""},
        {"dangling", true, ""},
        {"folder", false, ""},  // refused by the create, as before
        {"fifo", false, "it is a named pipe, not a regular file"},
        {"to-fifo", false, "it is a link to a named pipe, not a regular file"},
        {"device", false, "it is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        if (std::string(c.Name) == "device" && !nodes)
            continue;
        const TPendingFile::TOutputName n = TPendingFile::Inspect(d / c.Name);
        EXPECT_EQ(n.Taken, c.Taken) << c.Name;
        EXPECT_EQ(n.Refusal, c.Refusal) << c.Name;
    }
    // The create refuses them too, should one appear after the question.
    for (const char* name : {"fifo", "to-fifo", "folder"})
        EXPECT_THROW(TPendingFile(d / name), EFCreateError) << name;
}

TEST(PendingFile, ALinkIsReplacedItselfNeverTheFileItLeadsTo)
{
    for (bool named : {false, true}) {
        TempDir d;
        WriteText(d / "theirs", "their file");
        ASSERT_EQ(::chmod((d / "theirs").c_str(), 0600), 0);
        ASSERT_EQ(::symlink("theirs", (d / "to-theirs").c_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (d / "dangling").c_str()), 0);
        for (const char* link : {"to-theirs", "dangling"}) {
            TPendingFile f(d / link, false, named);
            f.Stream().Write("new", 3);
            ASSERT_TRUE(f.Commit(true)) << link;
            struct stat st {};
            ASSERT_EQ(::lstat((d / link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << link;
            EXPECT_EQ(ReadText(d / link), "new");
        }
        EXPECT_EQ(ModeOf(d / "to-theirs"), 0600u);  // the mode of the file it stood for
        EXPECT_EQ(ReadText(d / "theirs"), "their file");
        EXPECT_EQ(NamesIn(d), (std::vector<std::string>{"dangling", "theirs", "to-theirs"}));
    }
}

}  // namespace
