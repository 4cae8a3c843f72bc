// The read-ahead and write-behind streams: the same bytes and positions as
// the stream below, and a short write that shows.
#include "BufferedStream.h"
#include "FaultyStreams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <vector>

namespace {

using testutil::TBadSector;
using testutil::TFullSink;

TEST(BufferedStreams, ReadAheadKeepsBytesAndPositions)
{
    std::vector<std::uint8_t> data(100000);
    std::iota(data.begin(), data.end(), 0);
    TMemoryStream src;
    src.Write(data.data(), static_cast<std::int32_t>(data.size()));
    src.SetPosition(0);
    TReadAheadStream in(src, 4096);
    std::vector<std::uint8_t> got(data.size());
    EXPECT_EQ(in.Read(got.data(), 10), 10);
    EXPECT_EQ(in.Position(), 10);
    EXPECT_EQ(in.Read(got.data() + 10, 8192), 8192);  // larger than a block
    in.SetPosition(8202);
    EXPECT_EQ(in.Read(got.data() + 8202, 100000), 100000 - 8202);
    EXPECT_EQ(got, data);
    EXPECT_EQ(in.Read(got.data(), 1), 0);
    EXPECT_EQ(in.Size(), 100000);
}

TEST(BufferedStreams, AShortWriteShowsAndStays)
{
    TFullSink disk(5000);
    TWriteBehindStream out(disk, 4096);
    std::vector<std::uint8_t> piece(3000, 7);
    EXPECT_EQ(out.Write(piece.data(), 3000), 3000);
    EXPECT_EQ(out.Position(), 3000);
    EXPECT_EQ(out.Write(piece.data(), 3000), 3000);  // the first block goes whole
    EXPECT_LT(out.Write(piece.data(), 3000), 3000);  // the second does not
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.Write(piece.data(), 1), 0);

    TMemoryStream fine;
    TWriteBehindStream ok(fine, 4096);
    ok.Write(piece.data(), 3000);
    EXPECT_EQ(fine.Size(), 0);
    EXPECT_TRUE(ok.Flush());
    EXPECT_EQ(fine.Size(), 3000);
}

// Writes of a block or more go straight through once nothing is gathered;
// the bytes keep their order and a short one shows as any other.
TEST(BufferedStreams, LargeWritesKeepOrderAndShowWhenShort)
{
    std::vector<std::uint8_t> data(30000);
    std::iota(data.begin(), data.end(), 0);
    TMemoryStream disk;
    TWriteBehindStream out(disk, 4096);
    EXPECT_EQ(out.Write(data.data(), 100), 100);              // gathered
    EXPECT_EQ(out.Write(data.data() + 100, 10000), 10000);    // fills the block, then straight out
    EXPECT_EQ(out.Write(data.data() + 10100, 19900), 19900);  // straight out
    EXPECT_TRUE(out.Flush());
    ASSERT_EQ(disk.Size(), 30000);
    EXPECT_EQ(std::vector<std::uint8_t>(disk.Memory(), disk.Memory() + 30000), data);

    TFullSink small(5000);
    TWriteBehindStream tight(small, 4096);
    EXPECT_EQ(tight.Write(data.data(), 8192), 5000);
    EXPECT_FALSE(tight.Flush());
    EXPECT_EQ(tight.Write(data.data(), 1), 0);
}

// A short count comes with the cause of the failing call below, however
// the bytes were gathered, and a failed write-behind keeps it.
TEST(BufferedStreams, AShortReadOrWriteCarriesTheCauseOfTheStreamBelow)
{
    std::vector<std::uint8_t> piece(3000, 7);
    TFullSink disk(5000);
    TWriteBehindStream out(disk, 4096);
    EXPECT_EQ(out.Write(piece.data(), 3000), 3000);
    EXPECT_EQ(out.LastError(), 0);
    EXPECT_EQ(out.Write(piece.data(), 3000), 3000);
    EXPECT_LT(out.Write(piece.data(), 3000), 3000);
    EXPECT_EQ(out.LastError(), ENOSPC);
    EXPECT_EQ(out.Write(piece.data(), 1), 0);
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.LastError(), ENOSPC);
    TFullSink small(5000);
    TWriteBehindStream straight(small, 4096);
    EXPECT_EQ(straight.Write(std::vector<std::uint8_t>(8192).data(), 8192), 5000);
    EXPECT_EQ(straight.LastError(), ENOSPC);
    TFullSink flushed(10);
    TWriteBehindStream gathered(flushed, 4096);
    gathered.Write(piece.data(), 100);
    EXPECT_FALSE(gathered.Flush());
    EXPECT_EQ(gathered.LastError(), ENOSPC);

    std::vector<std::uint8_t> got(20000);
    for (const std::int32_t want : {1000, 10000}) {  // from the block, and straight through
        TBadSector bad(std::vector<std::uint8_t>(20000, 1), 5000);
        TReadAheadStream in(bad, 4096);
        EXPECT_EQ(in.Read(got.data(), 3000), 3000);
        EXPECT_EQ(in.LastError(), 0);
        std::int32_t n = 0;
        while ((n = in.Read(got.data(), want)) == want)
            EXPECT_EQ(in.LastError(), 0) << want;
        EXPECT_EQ(in.LastError(), EIO) << want;
    }
    TMemoryStream ends;
    ends.Write(piece.data(), 3000);
    ends.SetPosition(0);
    TReadAheadStream in(ends, 4096);
    EXPECT_EQ(in.Read(got.data(), 5000), 3000);
    EXPECT_EQ(in.LastError(), 0);  // the end of the data is no failure
}

}  // namespace
