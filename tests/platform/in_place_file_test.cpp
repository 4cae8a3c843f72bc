// The overwrite in place: the open that lets through only a file whose bytes
// are its own, and the passes of the overwrite, each on the device in turn.
#include "FaultyStreams.h"
#include "InPlaceFile.h"
#include "LoggingStream.h"
#include "SparseFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
        ASSERT_TRUE(kr::OverwriteBlocks(s, false, [&] { return s.Sync(); }, [] {}).Done);
        EXPECT_EQ(s.Content(), std::string(size, '\0'));
        EXPECT_EQ(s.Log, (std::vector<std::string>{R(b1), W(b1, 0), R(b2), W(b2, 0), "S"}));
    }
    {
        TLoggingStream s(PatternText(size));
        ASSERT_TRUE(kr::OverwriteBlocks(s, true, [&] { return s.Sync(); }, [] {}).Done);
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
    ASSERT_TRUE(kr::OverwriteBlocks(full, false, [&] { return full.Sync(); }, [&] { ++blocks; }).Done);
    EXPECT_EQ(full.Log, (std::vector<std::string>{"R32768", "W32768:0", "R0", "W0:0", "S"}));
    EXPECT_EQ(full.Content(), std::string(32768, '\0'));
    EXPECT_EQ(blocks, 2);

    TLoggingStream empty("");
    ASSERT_TRUE(kr::OverwriteBlocks(empty, true, [&] { return empty.Sync(); }, [] {}).Done);
    EXPECT_EQ(empty.Log, (std::vector<std::string>{"R0", "W0:0", "W0:0", "W0:0", "S"}));
}

TEST(OverwriteBlocks, AFailedSyncOrWriteIsAFailure)
{
    TLoggingStream s(PatternText(100));
    EXPECT_FALSE(kr::OverwriteBlocks(s, false, [] { return false; }, [] {}).Done);
    EXPECT_FALSE(kr::OverwriteBlocks(s, true, [] { return false; }, [] {}).Done);
}

// A failure says whether any byte was written before it: the file is then
// no longer as it was.
TEST(OverwriteBlocks, AFailureSaysWhetherAnyByteWasWritten)
{
    const std::string text = PatternText(40000);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const struct {
        const char* Name;
        std::int64_t GoodBytes;  // read before a read fails
        bool ThreePasses, SyncWorks, Written;
    } cases[] = {
        {"the first read fails", 0, false, true, false},
        {"the first read fails in its block", 100, true, true, false},
        {"the second block's read fails", 32768 + 100, false, true, true},
        {"the sync after the first pass fails", 40000, true, false, true},
        {"the last sync fails", 40000, false, false, true},
    };
    for (const auto& c : cases) {
        testutil::TBadSector s(bytes, c.GoodBytes);
        const kr::TOverwrite o = kr::OverwriteBlocks(s, c.ThreePasses, [&] { return c.SyncWorks; }, [] {});
        EXPECT_FALSE(o.Done) << c.Name;
        EXPECT_EQ(o.Written, c.Written) << c.Name;
    }
}

// Given where the data lies, only the runs of data are read and written,
// no block reaches past the end of its run, and a span takes the blocks of
// several runs (one sync for each of its passes).
TEST(OverwriteBlocks, OnlyTheRunsOfDataAreOverwrittenAndASpanTakesTheBlocksOfSeveralRuns)
{
    static constexpr std::uint8_t Fills[3] = {0x00, 0x01, 0x2A};
    const std::string original = PatternText(200000);
    // The last run has no end: up to the end of the stream.
    const std::vector<std::pair<std::int64_t, std::int64_t>> runs = {{100, 40100}, {70000, 70010}, {150000, INT64_MAX}};
    const kr::TNextData nextData = [&](std::int64_t From, std::int64_t& Start, std::int64_t& End) {
        for (const auto& [start, end] : runs)
            if (end > From) {
                Start = std::max(start, From);
                End = end;
                return true;
            }
        return false;
    };
    const std::size_t blocks[] = {32768, 7232, 10, 32768, 17232};
    for (const int passes : {1, 3}) {
        SCOPED_TRACE(passes);
        TLoggingStream s(original);
        const kr::TOverwrite o = kr::OverwriteBlocks(s, passes == 3, [&] { return s.Sync(); }, [] {}, nextData);
        EXPECT_TRUE(o.Done);
        EXPECT_TRUE(o.Written);
        std::string expected = original;
        for (const auto& [start, end] : runs) {
            const auto at = static_cast<std::size_t>(start);
            const std::size_t n = std::min(static_cast<std::size_t>(end), expected.size()) - at;
            expected.replace(at, n, n, static_cast<char>(Fills[passes - 1]));
        }
        EXPECT_EQ(s.Content(), expected);
        std::vector<std::string> log;
        for (const std::size_t n : blocks) {
            log.push_back(R(n));
            log.push_back(W(n, 0));
        }
        for (int pass = 1; pass < passes; ++pass) {
            log.push_back("S");
            for (const std::size_t n : blocks)
                log.push_back(W(n, Fills[pass]));
        }
        if (passes == 3)
            log.push_back("S");
        log.push_back("S");
        EXPECT_EQ(s.Log, log);
    }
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

// Every lseek(2) of this test program comes here too, so that a test can
// make the file system one that cannot tell data from holes: SEEK_DATA and
// SEEK_HOLE then fail with EINVAL, as they do where they are not supported.
namespace {
bool gNoSeekData = false;
}  // namespace

extern "C" off_t lseek(int Fd, off_t Offset, int Whence) noexcept
{
    if (gNoSeekData && (Whence == SEEK_DATA || Whence == SEEK_HOLE)) {
        errno = EINVAL;
        return -1;
    }
    return static_cast<off_t>(::syscall(SYS_lseek, Fd, Offset, Whence));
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
        const bool done = kr::OverwriteOpenFile(*file, threePasses, [] {}).Done;
        gOnDataSync = {};
        EXPECT_TRUE(done);
        EXPECT_EQ(flushes, threePasses ? 3 * spans + 1 : 1);
        ::close(seen);
    }
}

// Of a sparse file only the data is overwritten, every byte of it with each
// pass: its holes stay holes (the file takes no more storage than before)
// and read as zeros, and its size stays. Where the file system cannot tell
// the holes, the whole file is overwritten, as a file without them.
TEST(OverwriteOpenFile, OfASparseFileOnlyTheDataIsOverwritten)
{
    constexpr std::int64_t KiB = 1024, MiB = 1024 * KiB;
    const std::int64_t size = 64 * MiB + 100;
    // At places of file-system blocks (4 KiB) that are not those of the
    // overwrite's blocks: a small run, one over a block's end, a large one,
    // one over the end of a span of a file without holes, and one that ends
    // with the file.
    const std::vector<testutil::TDataPiece> pieces = {
        {12 * KiB, PatternText(4 * KiB)},
        {200 * KiB, PatternText(44 * KiB)},
        {MiB + 8 * KiB, PatternText(static_cast<std::size_t>(MiB))},
        {32 * MiB - 4 * KiB, PatternText(8 * KiB)},
        {64 * MiB - 8 * KiB, PatternText(8 * KiB + 100)},
    };
    std::int64_t data = 0;
    for (const auto& p : pieces)
        data += static_cast<std::int64_t>(p.Bytes.size());
    TempDir dir;
    const std::string path = dir / "sparse";
    ASSERT_TRUE(testutil::WriteSparse(path, size, pieces));
    if (testutil::AllocatedBytes(path) > data + MiB)
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no holes: a file of " << size << " bytes with "
                     << data << " of data takes " << testutil::AllocatedBytes(path);
    const struct {
        const char* Name;
        bool ThreePasses, NoSeekData;
    } cases[] = {
        {"one pass", false, false},
        {"three passes", true, false},
        {"one pass where holes cannot be told", false, true},
        {"three passes where holes cannot be told", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(testutil::WriteSparse(path, size, pieces));
        const std::int64_t before = testutil::AllocatedBytes(path);
        const char fill = c.ThreePasses ? '\x2A' : '\0';
        std::string expected(static_cast<std::size_t>(size), c.NoSeekData ? fill : '\0');
        for (const auto& p : pieces)
            expected.replace(static_cast<std::size_t>(p.At), p.Bytes.size(), p.Bytes.size(), fill);
        kr::TInPlaceRefusal refusal;
        auto file = kr::OpenSoleFile(path, refusal);
        ASSERT_TRUE(file);
        gNoSeekData = c.NoSeekData;
        const kr::TOverwrite o = kr::OverwriteOpenFile(*file, c.ThreePasses, [] {});
        gNoSeekData = false;
        file.reset();
        EXPECT_TRUE(o.Done);
        EXPECT_TRUE(o.Written);
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size));
        const std::string now = ReadText(path);
        ASSERT_EQ(now.size(), expected.size());
        const auto differ = std::mismatch(now.begin(), now.end(), expected.begin()).first;
        EXPECT_TRUE(differ == now.end()) << "the first byte not as expected is at " << (differ - now.begin());
        if (!c.NoSeekData) {
            EXPECT_LE(testutil::AllocatedBytes(path), before + 64 * KiB) << "the holes were written";
        }
    }
}
