// The CRC-32 of a file and the wiping of a file.
#include "LinkedFile.h"
#include "MainFormFixture.h"
#include "TaskKit.h"
#include "WorkChecksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

using testutil::LinkCases;
using testutil::MainFormFixture;
using testutil::MakeLink;
using testutil::ReadText;
using testutil::StillLinked;
using testutil::WriteText;

std::string Pattern(std::size_t Size)
{
    std::string s(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

std::uint32_t ZlibCrc(const std::string& Data)
{
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
}

// Log entries, built without string concatenation (which GCC 12 misreads
// under -Wrestrict).
std::string R(std::size_t N)
{
    char b[32];
    std::snprintf(b, sizeof b, "R%zu", N);
    return b;
}
std::string W(std::size_t N, int Fill)
{
    char b[32];
    std::snprintf(b, sizeof b, "W%zu:%d", N, Fill);
    return b;
}

// A memory stream that logs each read and write ("R<count>", "W<count>:<fill>")
// and each sync ("S").
class TLoggingStream : public TMemoryStream {
public:
    explicit TLoggingStream(const std::string& Content)
    {
        Write(Content.data(), static_cast<std::int32_t>(Content.size()));
        SetPosition(0);
        Log.clear();
    }
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        const std::int32_t n = TMemoryStream::Read(Buffer, Count);
        Log.push_back(R(static_cast<std::size_t>(n)));
        return n;
    }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        const auto fill = Count > 0 ? static_cast<const std::uint8_t*>(Buffer)[0] : 0;
        Log.push_back(W(static_cast<std::size_t>(Count), fill));
        return TMemoryStream::Write(Buffer, Count);
    }
    bool Sync()
    {
        Log.push_back("S");
        return true;
    }
    std::string Content() const { return {Bytes().begin(), Bytes().end()}; }
    std::vector<std::string> Log;
};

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
        {Pattern(65521), ZlibCrc(Pattern(65521))},
        {Pattern(65522), ZlibCrc(Pattern(65522))},
        {Pattern(200000), ZlibCrc(Pattern(200000))},
    };
    for (const auto& c : cases) {
        WriteText(Folder / "f", c.content);
        EXPECT_EQ(Of(Folder / "f"), c.expected) << c.content.size() << " bytes";
    }
}

TEST_F(Crc32, ReadsInPiecesWithMessagesProcessedBeforeEachRead)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{65521}, std::size_t{65522}}) {
        TLoggingStream s(Pattern(size));
        int before = 0;
        std::uint32_t crc = 0;
        ASSERT_TRUE(Crc32OfStream(s, crc, [&] {
            ++before;
            s.Log.push_back("M");
        }));
        EXPECT_EQ(crc, ZlibCrc(Pattern(size)));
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

TEST(OverwriteBlocks, EveryByteGetsEachPassInOrderAndEachPassReachesTheDevice)
{
    const std::size_t size = 40000;  // a full block and a part
    const std::size_t b1 = 32768, b2 = size - 32768;
    {
        TLoggingStream s(Pattern(size));
        ASSERT_TRUE(OverwriteBlocks(s, false, [&] { return s.Sync(); }, [] {}));
        EXPECT_EQ(s.Content(), std::string(size, '\0'));
        EXPECT_EQ(s.Log, (std::vector<std::string>{R(b1), W(b1, 0), R(b2), W(b2, 0), "S"}));
    }
    {
        TLoggingStream s(Pattern(size));
        ASSERT_TRUE(OverwriteBlocks(s, true, [&] { return s.Sync(); }, [] {}));
        EXPECT_EQ(s.Content(), std::string(size, '\x2A'));
        // All passes of a span before the next (both blocks are one span);
        // each written pass synced, so that the next one does not merely
        // replace it in memory.
        const std::vector<std::string> expected{R(b1), W(b1, 0), R(b2),     W(b2, 0),  "S", W(b1, 1),
                                                W(b2, 1), "S",   W(b1, 42), W(b2, 42), "S", "S"};
        EXPECT_EQ(s.Log, expected);
    }
}

// Each pass of a span is on the device before the next pass touches it: at
// every sync point the span holds that pass's fill, the spans before it
// their last fill and the rest the file as it was. The device is waited for
// once per pass of a span, not once per block.
TEST(OverwriteBlocks, EachPassOfASpanReachesTheDeviceBeforeTheNext)
{
    const std::int64_t span = std::int64_t{WipeBlockSize} * WipeSpanBlocks;
    const std::int64_t size = 2 * span + WipeBlockSize + 100;  // two spans, a full block and a part
    const std::string original = Pattern(static_cast<std::size_t>(size));
    TLoggingStream s(original);
    const auto holds = [&](std::int64_t From, std::int64_t To, char Fill) {
        return std::all_of(s.Bytes().begin() + From, s.Bytes().begin() + To,
                           [Fill](std::uint8_t b) { return b == static_cast<std::uint8_t>(Fill); });
    };
    std::vector<std::pair<std::int64_t, std::int64_t>> synced;
    int finals = 0;
    ASSERT_TRUE(OverwriteBlocks(
        s, true,
        [&](std::int64_t Offset, std::int64_t Count) {
            static constexpr char Fills[3] = {'\x00', '\x01', '\x2A'};
            const char fill = Fills[synced.size() % 3];
            EXPECT_TRUE(holds(0, Offset, '\x2A')) << synced.size();
            EXPECT_TRUE(holds(Offset, Offset + Count, fill)) << synced.size();
            EXPECT_EQ(std::memcmp(s.Bytes().data() + Offset + Count, original.data() + Offset + Count,
                                  static_cast<std::size_t>(size - Offset - Count)),
                      0)
                << synced.size();
            synced.emplace_back(Offset, Count);
            return true;
        },
        [&] {
            ++finals;
            return true;
        },
        [] {}));
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
    for (std::int64_t at = 0; at < size; at += span)
        for (int pass = 0; pass < 3; ++pass)
            expected.emplace_back(at, std::min(span, size - at));
    EXPECT_EQ(synced, expected);
    EXPECT_EQ(finals, 1);
    EXPECT_TRUE(holds(0, size, '\x2A'));

    // The form with a single sync waits as often.
    TLoggingStream again(original);
    int syncs = 0;
    ASSERT_TRUE(OverwriteBlocks(again, true, [&] { return ++syncs > 0; }, [] {}));
    EXPECT_EQ(syncs, 3 * 3 + 1);
}

TEST(OverwriteBlocks, AFullBlockIsFollowedByAReadOfNothingAndAnEmptyFileIsReadOnce)
{
    TLoggingStream full(Pattern(32768));
    int blocks = 0;
    ASSERT_TRUE(OverwriteBlocks(full, false, [&] { return full.Sync(); }, [&] { ++blocks; }));
    EXPECT_EQ(full.Log, (std::vector<std::string>{"R32768", "W32768:0", "R0", "W0:0", "S"}));
    EXPECT_EQ(full.Content(), std::string(32768, '\0'));
    EXPECT_EQ(blocks, 2);

    TLoggingStream empty("");
    ASSERT_TRUE(OverwriteBlocks(empty, true, [&] { return empty.Sync(); }, [] {}));
    EXPECT_EQ(empty.Log, (std::vector<std::string>{"R0", "W0:0", "W0:0", "W0:0", "S"}));
}

TEST(OverwriteBlocks, AFailedSyncOrWriteIsAFailure)
{
    TLoggingStream s(Pattern(100));
    EXPECT_FALSE(OverwriteBlocks(s, false, [] { return false; }, [] {}));
    EXPECT_FALSE(OverwriteBlocks(s, true, [] { return false; }, [] {}));
}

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
        EXPECT_EQ(WipeAndReadBack("a.txt", Pattern(size)), std::string(size, '\0')) << size;
        EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
        OptSecureWipe = true;
        EXPECT_EQ(WipeAndReadBack("a.txt", Pattern(size)), std::string(size, '\x2A')) << size;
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
// user) stays under its own name, and an error box names it.
TEST_F(Wipe, AFileThatCannotBeOverwrittenStaysAndTheUserIsTold)
{
    const std::string path = Folder / "a.txt";
    WriteText(path, "secret");
    ::chmod(path.c_str(), 0444);
    ::chmod(Folder.Path().c_str(), 0777);
    // Root may write any file: the wipe then runs as an ordinary user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        TScriptedInteraction seam;
        seam.QueueBox(mrOk);
        WipeFile(path);
        int bad = 0;
        if (seam.Calls.size() != 1 || seam.Calls[0].Box != TBoxKind::Error ||
            seam.Calls[0].Text.find(path) == std::string::npos)
            bad |= 1;
        if (!MainForm->Enabled())
            bad |= 2;
        if (formCRC->Visible())
            bad |= 4;
        ::_exit(bad);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error box naming the file, 2: window left disabled, 4: wait window left";
    EXPECT_EQ(ReadText(path), "secret");
    EXPECT_FALSE(std::filesystem::exists(Folder / "wiped.file"));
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
            EXPECT_TRUE(Main().Enabled());
            EXPECT_FALSE(formCRC->Visible());
            std::filesystem::remove(path);
        }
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
