// The CRC-32 of a file and the wiping of a file.
#include "FileLimit.h"
#include "LinkedFile.h"
#include "LoggingStream.h"
#include "MainFormFixture.h"
#include "SelfChild.h"
#include "TaskKit.h"
#include "WorkChecksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

using testutil::LinkCases;
using testutil::MainFormFixture;
using testutil::MakeLink;
using testutil::PatternText;
using testutil::R;
using testutil::ReadText;
using testutil::RunTestInChild;
using testutil::StillLinked;
using testutil::TLoggingStream;
using testutil::WriteText;

std::uint32_t ZlibCrc(const std::string& Data)
{
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
}

// ---- CRC-32 ---------------------------------------------------------------------------

class Crc32 : public MainFormFixture {
protected:
    std::uint32_t Of(const std::string& Path)
    {
        std::uint32_t crc = 0x12345678;
        FileCrc32(Path, crc);
        EXPECT_TRUE(Main().Enabled());
        EXPECT_FALSE(formCRC->Visible());
        return crc;
    }
};

TEST_F(Crc32, FilesOfEverySizeGiveTheStandardChecksum)
{
    const struct {
        std::string content;
        std::uint32_t expected;
    } cases[] = {
        {"123456789", 0xCBF43926u},  // the standard check value
        {"", 0},
        {PatternText(65521), ZlibCrc(PatternText(65521))},
        {PatternText(65522), ZlibCrc(PatternText(65522))},
        {PatternText(200000), ZlibCrc(PatternText(200000))},
    };
    for (const auto& c : cases) {
        WriteText(Folder / "f", c.content);
        EXPECT_EQ(Of(Folder / "f"), c.expected) << c.content.size() << " bytes";
    }
}

TEST_F(Crc32, ReadsInPiecesWithMessagesProcessedBeforeEachRead)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{65521}, std::size_t{65522}}) {
        TLoggingStream s(PatternText(size));
        int before = 0;
        std::uint32_t crc = 0;
        ASSERT_TRUE(Crc32OfStream(s, crc, [&] {
            ++before;
            s.Log.push_back("M");
            return true;
        }));
        EXPECT_EQ(crc, ZlibCrc(PatternText(size)));
        std::vector<std::string> expected;
        for (std::size_t done = 0;; done += 65521) {
            const std::size_t n = done >= size ? 0 : std::min<std::size_t>(65521, size - done);
            expected.push_back("M");
            expected.push_back(R(n));
            if (n == 0)
                break;
        }
        EXPECT_EQ(s.Log, expected) << size;
    }
}

TEST_F(Crc32, AFileThatCannotBeOpenedOrReadGivesZero)
{
    EXPECT_EQ(Of(Folder / "missing"), 0u);
    std::filesystem::create_directory(Folder / "folder");
    EXPECT_EQ(Of(Folder / "folder"), 0u);
    // Opens, but every read fails: the result must not be the checksum of the
    // bytes that did arrive (none), which an empty file's stored value would match.
    EXPECT_EQ(Of("/proc/self/mem"), 0u);
    // A failure leaves nothing behind for the next computation.
    WriteText(Folder / "f", "123456789");
    EXPECT_EQ(Of(Folder / "f"), 0xCBF43926u);
}

// ---- wiping ---------------------------------------------------------------------------

class Wipe : public MainFormFixture {
protected:
    // The wiped file's last content, read through a descriptor opened before
    // the wipe (a second name would make the wipe refuse the file).
    std::string WipeAndReadBack(const std::string& Name, const std::string& Content)
    {
        const std::string path = Folder / Name;
        WriteText(path, Content);
        std::ifstream kept(path, std::ios::binary);
        WipeFile(path);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(Main().Enabled());
        EXPECT_FALSE(formCRC->Visible());
        return std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>());
    }
};

TEST_F(Wipe, OneAndThreePassesLeaveTheLastFillInEveryByte)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{32768}, std::size_t{100000}}) {
        OptSecureWipe = false;
        EXPECT_EQ(WipeAndReadBack("a.txt", PatternText(size)), std::string(size, '\0')) << size;
        EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
        OptSecureWipe = true;
        EXPECT_EQ(WipeAndReadBack("a.txt", PatternText(size)), std::string(size, '\x2A')) << size;
        EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Wipe, AnExistingWipedFileIsLeftUntouched)
{
    WriteText(Folder / "wiped.file", "someone else's");
    EXPECT_EQ(WipeAndReadBack("a.txt", "secret"), std::string(6, '\0'));
    EXPECT_EQ(ReadText(Folder / "wiped.file"), "someone else's");
}

// A file that cannot be opened for writing (a read-only file of another
// user) stays under its own name, and an error box names it. Root may write
// any file: the wipe then runs as an ordinary user, in a new process of its
// own (this test program again, with a display connection of its own), whose
// side takes the file's path from the variable.
constexpr const char* UnwritableFile = "KR_UNWRITABLE_FILE";

// Root's effective user and group become an ordinary user's for one scope.
class TAsOrdinaryUser {
public:
    TAsOrdinaryUser() : FRoot(::geteuid() == 0)
    {
        if (FRoot && (::setegid(65534) != 0 || ::seteuid(65534) != 0))
            ADD_FAILURE() << "cannot become an ordinary user";
    }
    ~TAsOrdinaryUser()
    {
        if (FRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            ADD_FAILURE() << "cannot become root again";
    }
    TAsOrdinaryUser(const TAsOrdinaryUser&) = delete;
    TAsOrdinaryUser& operator=(const TAsOrdinaryUser&) = delete;

private:
    bool FRoot;
};

TEST_F(Wipe, AFileThatCannotBeOverwrittenStaysAndTheUserIsTold)
{
    const std::string path = Folder / "a.txt";
    WriteText(path, "secret");
    ::chmod(path.c_str(), 0444);
    ::chmod(Folder.Path().c_str(), 0777);
    EXPECT_EQ(RunTestInChild("Wipe.UnwritableFileChildSide", UnwritableFile, path), 0);
    EXPECT_TRUE(std::filesystem::exists(path + ".seen")) << "the child did not run";
    EXPECT_EQ(ReadText(path), "secret");
    EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
}

TEST_F(Wipe, UnwritableFileChildSide)
{
    const char* path = std::getenv(UnwritableFile);
    if (!path)
        GTEST_SKIP() << "runs only as the child of AFileThatCannotBeOverwrittenStaysAndTheUserIsTold";
    WriteText(std::string(path) + ".seen", "");
    Seam->QueueBox(mrOk);
    {
        const TAsOrdinaryUser user;
        WipeFile(path);
    }
    ASSERT_EQ(Seam->Calls.size(), 1u);
    EXPECT_EQ(Seam->Calls[0].Box, TBoxKind::Error);
    EXPECT_NE(Seam->Calls[0].Text.find(path), std::string::npos) << Seam->Calls[0].Text;
    EXPECT_TRUE(Main().Enabled());
    EXPECT_FALSE(formCRC->Visible());
}

// The bytes of a link's target, or of a file with a second name, belong to
// that other file too: neither is overwritten or deleted, and the box says
// why. The link itself stays as it was (a link renamed to "wiped.file" is
// still a link, and goes back to its name).
TEST_F(Wipe, ALinkedFileIsLeftAsItIsAndTheUserIsToldWhy)
{
    std::filesystem::create_directory(Folder / "elsewhere");
    const std::string target = Folder / "elsewhere/secret.txt";
    const std::string path = Folder / "a.txt";
    for (const auto& c : LinkCases) {
        for (const bool threePasses : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (threePasses ? ", three passes" : ", one pass"));
            WriteText(target, "secret");
            MakeLink(c.Kind, target, path);
            OptSecureWipe = threePasses;
            Seam->QueueBox(mrOk);
            Seam->Calls.clear();
            WipeFile(path);
            EXPECT_EQ(ReadText(target), "secret");
            EXPECT_TRUE(StillLinked(c.Kind, target, path));
            EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
            ASSERT_EQ(BoxTexts().size(), 1u);
            EXPECT_EQ(Seam->Calls[0].Box, TBoxKind::Error);
            EXPECT_NE(BoxTexts()[0].find("\"" + path + "\""), std::string::npos) << BoxTexts()[0];
            EXPECT_NE(BoxTexts()[0].find(c.Why), std::string::npos) << BoxTexts()[0];
            EXPECT_EQ(BoxTexts()[0].rfind("Unable to wipe file \"" + path + "\": it was left in place. ", 0), 0u)
                << BoxTexts()[0];
            EXPECT_TRUE(Main().Enabled());
            EXPECT_FALSE(formCRC->Visible());
            std::filesystem::remove(path);
        }
    }
}

// A wipe that fails once it has begun to write says that the file was
// partly overwritten (its data is no longer whole); one that fails before
// it writes a byte leaves the file as it was and says that. Either way the
// file is back under its name. A file-size limit fails the writes from
// its offset on, as a full disk does.
TEST_F(Wipe, AFailureSaysWhetherTheFileWasPartlyOverwritten)
{
    const std::string path = Folder / "a.txt";
    const std::string original = PatternText(100000);
    const struct {
        rlim_t Limit;
        const char* State;
        std::size_t Overwritten;  // the bytes from the start that got the fill
    } cases[] = {
        {0, "it was left in place. ", 0},
        {50000, "it was partly overwritten and left in place. ", 50000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Limit);
        WriteText(path, original);
        OptSecureWipe = false;
        Seam->Calls.clear();
        Seam->QueueBox(mrOk);
        {
            const testutil::TFileLimitScope full(c.Limit);
            WipeFile(path);
        }
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(Seam->Calls[0].Box, TBoxKind::Error);
        EXPECT_EQ(BoxTexts()[0], "Unable to wipe file \"" + path + "\": " + c.State + std::strerror(EFBIG));
        EXPECT_TRUE(ReadText(path) == std::string(c.Overwritten, '\0') + original.substr(c.Overwritten));
        EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
        EXPECT_TRUE(Main().Enabled());
        EXPECT_FALSE(formCRC->Visible());
    }
}

// The tasks wipe their input when asked: an input reached through a link
// keeps its bytes, and the task's own result stands.
class WipeLinkedInput : public testutil::TaskFixture {
protected:
    void SetUp() override
    {
        TaskFixture::SetUp();
        std::filesystem::create_directory(Work("elsewhere"));
    }
    // Checks the one box, which names Input and says why.
    void ExpectRefusal(const testutil::TLinkCase& C, const std::string& Input)
    {
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Error);
        EXPECT_NE(BoxTexts()[0].find("\"" + Input + "\""), std::string::npos) << BoxTexts()[0];
        EXPECT_NE(BoxTexts()[0].find(C.Why), std::string::npos) << BoxTexts()[0];
        EXPECT_FALSE(FileExists(Work("wiped.file")));
        ExpectIdle();
    }
};

TEST_F(WipeLinkedInput, TheEncryptTasksLeaveTheLinkedInputAndKeepTheirOutput)
{
    const std::string target = Work("elsewhere/input.bin");
    for (const auto& c : LinkCases) {
        for (const testutil::TOutputKind k : {testutil::TOutputKind::Plain, testutil::TOutputKind::Compressed}) {
            SCOPED_TRACE(c.Name);
            testutil::WriteBytes(target, kit::Pattern(70000));
            MakeLink(c.Kind, target, Work("input.bin"));
            OptEncWipeInput = true;
            SetPassword("secret");
            Seam->Calls.clear();
            Seam->QueueBox(mrOk);
            testutil::RunEncryptTask(k, Work("input.bin"), Work("o.kre"));
            EXPECT_EQ(testutil::ReadBytes(target), kit::Pattern(70000));
            EXPECT_TRUE(StillLinked(c.Kind, target, Work("input.bin")));
            ExpectRefusal(c, Work("input.bin"));
            EXPECT_EQ(LastLog(), "Encryption OK >> " + Work("input.bin"));

            OptEncWipeInput = false;
            testutil::TempDir into;
            Decrypt(Work("o.kre"), into.Path());
            EXPECT_EQ(testutil::ReadBytes(into / "input.bin"), kit::Pattern(70000));
            std::filesystem::remove(Work("input.bin"));
            std::filesystem::remove(Work("o.kre"));
        }
    }
}

TEST_F(WipeLinkedInput, TheDecryptTaskLeavesTheLinkedContainerAndKeepsItsOutput)
{
    const std::string target = Work("elsewhere/c.kre");
    Encrypt(testutil::TOutputKind::Compressed, kit::Pattern(70000), Work("made.kre"));
    const testutil::Bytes container = testutil::ReadBytes(Work("made.kre"));
    for (const auto& c : LinkCases) {
        SCOPED_TRACE(c.Name);
        testutil::WriteBytes(target, container);
        MakeLink(c.Kind, target, Work("c.kre"));
        OptDecWipeInput = true;
        Seam->Calls.clear();
        Seam->QueueBox(mrOk);
        testutil::TempDir into;
        Decrypt(Work("c.kre"), into.Path());
        EXPECT_EQ(testutil::ReadBytes(into / "input.bin"), kit::Pattern(70000));
        EXPECT_EQ(testutil::ReadBytes(target), container);
        EXPECT_TRUE(StillLinked(c.Kind, target, Work("c.kre")));
        ExpectRefusal(c, Work("c.kre"));
        EXPECT_EQ(LastLog(), "Decryption OK >> " + Work("c.kre"));
        std::filesystem::remove(Work("c.kre"));
    }
}

}  // namespace
