// The restored file as the extractor writes it: over an existing file it
// keeps that file's owner and permissions; any name the file system takes is
// written; a link at the name is an existing file, replaced itself after the
// question; a pipe or a device there is refused before it, naming the file;
// a file that takes the name during the restore is never replaced.
#include "ExtractorFixture.h"
#include "KeptAttributes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using testutil::ExtractorFixture;
using testutil::ReadText;
using testutil::WriteText;

namespace {

const std::string Mine = "my own report";

// A self-decrypting program of both kinds that restores "report.txt".
std::vector<kit::Bytes> BothKinds(const std::string& StoredFrom = "/home/user/report.txt")
{
    std::vector<kit::Bytes> programs;
    for (bool compress : {false, true}) {
        kit::TWriteOptions o;
        o.Compress = compress;
        o.InputPath = StoredFrom;
        o.Sfx = true;
        o.SfxImage = testutil::SfxImage();
        programs.push_back(kit::Write(o, kit::Pattern(70000)));
    }
    return programs;
}

std::string Text(const kit::Bytes& B) { return std::string(B.begin(), B.end()); }

mode_t TypeOf(const std::string& Path)
{
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

}  // namespace

TEST_F(ExtractorFixture, AReplacedFileKeepsItsOwnerAndPermissions)
{
    const mode_t old = ::umask(022);
    for (const kit::Bytes& program : BothKinds())
        for (const testutil::TKeptMode& m : testutil::KeptModes) {
            SCOPED_TRACE(m.Old);
            StartOn(program);
            const std::string out = Folder / "report.txt";
            WriteText(out, Mine);
            testutil::MakePrivateOfAnother(out, m.Old);
            Seam->QueueBox(mrYes);
            Decrypt();
            EXPECT_EQ(ReadText(out), Text(kit::Pattern(70000)));
            testutil::ExpectPrivateOfAnother(out, m.Data);
            EXPECT_TRUE(Seam->AllAnswersUsed());
            ExpectIdle();
            std::filesystem::remove(out);
        }
    ::umask(old);
}

TEST_F(ExtractorFixture, EveryNameTheFileSystemTakesIsWritten)
{
    const std::string longest(255, 'n');
    for (const kit::Bytes& program : BothKinds("/home/user/" + longest)) {
        StartOn(program);
        for (bool replace : {false, true}) {
            Seam->Calls.clear();
            if (replace)
                Seam->QueueBox(mrYes);
            Decrypt();
            EXPECT_EQ(BoxTexts().size(), replace ? 1u : 0u);
            EXPECT_EQ(ReadText(Folder / longest), Text(kit::Pattern(70000)));
        }
        EXPECT_EQ(OtherFiles(), std::vector<std::string>{longest});
        std::filesystem::remove(Folder / longest);
    }
}

TEST_F(ExtractorFixture, APipeOrADeviceAsTheRestoredFileIsRefusedBeforeAnything)
{
    const std::string out = Folder / "report.txt";
    struct {
        const char* Name;
        const char* Kind;
        std::function<bool()> Make;
        mode_t Type;
    } const nodes[] = {
        {"pipe", "a named pipe", [&] { return ::mkfifo(out.c_str(), 0600) == 0; }, S_IFIFO},
        {"device", "a device", [&] { return ::mknod(out.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, S_IFCHR},
        {"link", "a link to a named pipe",
         [&] { return ::mkfifo((out + ".fifo").c_str(), 0600) == 0 && ::symlink("report.txt.fifo", out.c_str()) == 0; },
         S_IFLNK},
    };
    for (const kit::Bytes& program : BothKinds())
        for (const auto& n : nodes) {
            SCOPED_TRACE(n.Name);
            StartOn(program);
            if (!n.Make())
                continue;  // no device nodes for this user
            const std::vector<std::string> names = OtherFiles();
            Seam->Calls.clear();
            Ok();
            Decrypt();
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to create output file \"" + out + "\": it is " +
                                                           n.Kind + ", not a regular file"});
            EXPECT_EQ(BoxKinds().at(0), TBoxKind::Error);
            EXPECT_EQ(TypeOf(out), n.Type);
            EXPECT_EQ(OtherFiles(), names);
            ExpectIdle();
            std::filesystem::remove(out);
            std::filesystem::remove(out + ".fifo");
        }
}

// The name was free when the restore began, so no one was asked: a file
// that takes it meanwhile stays, and the user is told.
TEST_F(ExtractorFixture, AFileThatAppearsMeanwhileIsNeverReplaced)
{
    const std::string out = Folder / "report.txt";
    for (const kit::Bytes& program : BothKinds()) {
        StartOn(program);
        SetRestoreStepHook([&] {
            if (!std::filesystem::exists(out))
                WriteText(out, Mine);
        });
        Seam->Calls.clear();
        Ok();
        Decrypt();
        SetRestoreStepHook({});
        EXPECT_TRUE(ReadText(out) == Mine) << "the file that appeared was replaced";
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to write output file \"" + out + "\": File exists"});
        EXPECT_EQ(OtherFiles(), std::vector<std::string>{"report.txt"});
        EXPECT_TRUE(Seam->AllAnswersUsed());
        ExpectIdle();
        std::filesystem::remove(out);
    }
}

TEST_F(ExtractorFixture, ALinkAtTheRestoredNameIsAnExistingFile)
{
    const std::string out = Folder / "report.txt";
    for (const kit::Bytes& program : BothKinds()) {
        StartOn(program);
        // A link that leads nowhere: the question; No leaves it, Yes replaces it.
        ASSERT_EQ(::symlink("gone/report.txt", out.c_str()), 0);
        for (int answer : {mrNo, mrYes}) {
            Seam->Calls.clear();
            Seam->QueueBox(answer);
            Decrypt();
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Output file already exists - Overwrite?"});
            EXPECT_EQ(TypeOf(out), answer == mrYes ? S_IFREG : S_IFLNK);
        }
        EXPECT_EQ(ReadText(out), Text(kit::Pattern(70000)));
        EXPECT_FALSE(std::filesystem::exists(Folder / "gone"));
        // A link to a file: the link is replaced, the file stays as it was.
        std::filesystem::remove(out);
        WriteText(Folder / "theirs.txt", Mine);
        ASSERT_EQ(::symlink("theirs.txt", out.c_str()), 0);
        Seam->QueueBox(mrYes);
        Decrypt();
        EXPECT_EQ(TypeOf(out), S_IFREG);
        EXPECT_EQ(ReadText(Folder / "theirs.txt"), Mine);
        EXPECT_TRUE(Seam->AllAnswersUsed());
        ExpectIdle();
        std::filesystem::remove(out);
        std::filesystem::remove(Folder / "theirs.txt");
    }
}
