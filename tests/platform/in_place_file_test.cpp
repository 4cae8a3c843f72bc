// The overwrite in place: the open that lets through only a file whose bytes
// are its own, and the passes of the overwrite, each on the device in turn.
#include "InPlaceFile.h"
#include "LoggingStream.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using testutil::PatternText;
using testutil::R;
using testutil::ReadText;
using testutil::TLoggingStream;
using testutil::W;
using testutil::TempDir;
using testutil::WriteText;

TEST(OpenSoleFile, LetsThroughOnlyARegularFileWithOneNameReachedWithoutALink)
{
    TempDir dir;
    WriteText(dir / "own", "own");
    WriteText(dir / "target", "target");
    std::filesystem::create_symlink(dir / "target", dir / "symbolic");
    std::filesystem::create_hard_link(dir / "target", dir / "hard");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    ::mkfifo((dir / "fifo").c_str(), 0600);  // opened, it must not wait for a writer
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* Name;
        kr::TInPlaceRefusal Expected;
    } cases[] = {
        {"own", kr::TInPlaceRefusal::None},
        {"symbolic", kr::TInPlaceRefusal::SymbolicLink},
        {"dangling", kr::TInPlaceRefusal::SymbolicLink},
        {"hard", kr::TInPlaceRefusal::OtherNames},
        {"target", kr::TInPlaceRefusal::OtherNames},
        {"fifo", kr::TInPlaceRefusal::NotRegular},
        {"folder", kr::TInPlaceRefusal::OpenFailed},
        {"missing", kr::TInPlaceRefusal::OpenFailed},
    };
    for (const auto& c : cases) {
        kr::TInPlaceRefusal refusal = kr::TInPlaceRefusal::OpenFailed;
        const auto file = kr::OpenSoleFile(dir / c.Name, refusal);
        EXPECT_EQ(refusal, c.Expected) << c.Name;
        EXPECT_EQ(file != nullptr, c.Expected == kr::TInPlaceRefusal::None) << c.Name;
    }
    EXPECT_EQ(ReadText(dir / "target"), "target");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

    // The one let through is open for reading and writing.
    kr::TInPlaceRefusal refusal;
    const auto file = kr::OpenSoleFile(dir / "own", refusal);
    ASSERT_TRUE(file);
    char b[3] = {};
    EXPECT_EQ(file->Read(b, 3), 3);
    file->SetPosition(0);
    EXPECT_EQ(file->Write("OWN", 3), 3);
    EXPECT_EQ(ReadText(dir / "own"), "OWN");
}

TEST(OverwriteBlocks, EveryByteGetsEachPassInOrderAndEachPassReachesTheDevice)
{
    const std::size_t size = 40000;  // a full block and a part
    const std::size_t b1 = 32768, b2 = size - 32768;
    {
        TLoggingStream s(PatternText(size));
        ASSERT_TRUE(kr::OverwriteBlocks(s, false, [&] { return s.Sync(); }, [] {}));
        EXPECT_EQ(s.Content(), std::string(size, '\0'));
        EXPECT_EQ(s.Log, (std::vector<std::string>{R(b1), W(b1, 0), R(b2), W(b2, 0), "S"}));
    }
    {
        TLoggingStream s(PatternText(size));
        ASSERT_TRUE(kr::OverwriteBlocks(s, true, [&] { return s.Sync(); }, [] {}));
        EXPECT_EQ(s.Content(), std::string(size, '\x2A'));
        // All passes of a span before the next (both blocks are one span);
        // each written pass synced, so that the next one does not merely
        // replace it in memory.
        const std::vector<std::string> expected{R(b1), W(b1, 0), R(b2),     W(b2, 0),  "S", W(b1, 1),
                                                W(b2, 1), "S",   W(b1, 42), W(b2, 42), "S", "S"};
        EXPECT_EQ(s.Log, expected);
    }
}

TEST(OverwriteBlocks, AFullBlockIsFollowedByAReadOfNothingAndAnEmptyFileIsReadOnce)
{
    TLoggingStream full(PatternText(32768));
    int blocks = 0;
    ASSERT_TRUE(kr::OverwriteBlocks(full, false, [&] { return full.Sync(); }, [&] { ++blocks; }));
    EXPECT_EQ(full.Log, (std::vector<std::string>{"R32768", "W32768:0", "R0", "W0:0", "S"}));
    EXPECT_EQ(full.Content(), std::string(32768, '\0'));
    EXPECT_EQ(blocks, 2);

    TLoggingStream empty("");
    ASSERT_TRUE(kr::OverwriteBlocks(empty, true, [&] { return empty.Sync(); }, [] {}));
    EXPECT_EQ(empty.Log, (std::vector<std::string>{"R0", "W0:0", "W0:0", "W0:0", "S"}));
}

TEST(OverwriteBlocks, AFailedSyncOrWriteIsAFailure)
{
    TLoggingStream s(PatternText(100));
    EXPECT_FALSE(kr::OverwriteBlocks(s, false, [] { return false; }, [] {}));
    EXPECT_FALSE(kr::OverwriteBlocks(s, true, [] { return false; }, [] {}));
}

// Every fdatasync(2) of this test program comes here first (a definition in
// the program is found before the C library's), so that a test sees when a
// routine waits for the device and what the file holds then.
namespace {
std::function<void(int Fd)> gOnDataSync;
}  // namespace

extern "C" int fdatasync(int Fd)
{
    if (gOnDataSync)
        gOnDataSync(Fd);
    return static_cast<int>(::syscall(SYS_fdatasync, Fd));
}

// Each pass of each span is flushed with fdatasync, which empties the
// drive's write cache too (a range flush does not), before the next pass
// writes over it: at every flush the span holds that pass's fill, the spans
// before it the last fill and the rest the file as it was.
TEST(OverwriteOpenFile, EachPassOfEachSpanReachesTheDeviceBeforeTheNext)
{
    static constexpr char Fills[3] = {'\x00', '\x01', '\x2A'};
    const std::int64_t span = std::int64_t{kr::WipeBlockSize} * kr::WipeSpanBlocks;
    const std::int64_t size = span + kr::WipeBlockSize + 100;  // two spans, the second a full block and a part
    const std::int64_t spans = 2;
    const std::string original = PatternText(static_cast<std::size_t>(size));
    const auto part = [](const std::string& S, std::int64_t From, std::int64_t To) {
        return S.substr(static_cast<std::size_t>(From), static_cast<std::size_t>(To - From));
    };
    const auto filled = [](std::int64_t Count, char Fill) { return std::string(static_cast<std::size_t>(Count), Fill); };
    TempDir dir;
    for (const bool threePasses : {false, true}) {
        SCOPED_TRACE(threePasses ? "three passes" : "one pass");
        WriteText(dir / "f", original);
        const int seen = ::open((dir / "f").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(seen, 0);
        kr::TInPlaceRefusal refusal;
        const auto file = kr::OpenSoleFile(dir / "f", refusal);
        ASSERT_TRUE(file);
        file->SetPosition(1234);  // the overwrite starts at the beginning all the same
        // Flush k of three passes is pass k % 3 of span k / 3; the last one
        // (the only one of a single pass) finds every byte overwritten.
        std::int64_t flushes = 0;
        std::string now(original.size(), '\0');
        gOnDataSync = [&](int Fd) {
            if (Fd != file->Handle())
                return;
            const std::int64_t k = flushes++;
            const bool ofSpan = threePasses && k < 3 * spans;
            const std::int64_t from = ofSpan ? k / 3 * span : size, to = ofSpan ? std::min(from + span, size) : size;
            ASSERT_EQ(::pread(seen, now.data(), now.size(), 0), static_cast<ssize_t>(now.size()));
            EXPECT_EQ(part(now, 0, from), filled(from, Fills[threePasses ? 2 : 0])) << k;
            EXPECT_EQ(part(now, from, to), filled(to - from, Fills[k % 3])) << k;
            EXPECT_EQ(part(now, to, size), part(original, to, size)) << k;
        };
        const bool done = kr::OverwriteOpenFile(*file, threePasses, [] {});
        gOnDataSync = {};
        EXPECT_TRUE(done);
        EXPECT_EQ(flushes, threePasses ? 3 * spans + 1 : 1);
        ::close(seen);
    }
}
