// One compressed chunk: a complete zlib stream of its bytes, and an inflate
// that takes exactly the chunk's length or refuses it.
#include "ContainerKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace kre;

namespace {

kit::Bytes Packed(const kit::Bytes& In, std::int32_t Count)
{
    TMemoryStream src = kit::StreamOf(In);
    TMemoryStream out;
    EXPECT_EQ(CompressChunk(src, Count, out), std::min<std::int32_t>(Count, static_cast<std::int32_t>(In.size())));
    return out.Bytes();
}

bool Inflates(const kit::Bytes& Z, std::int32_t Expected, kit::Bytes* Out = nullptr)
{
    TMemoryStream m = kit::StreamOf(Z);
    kit::Bytes buf(ChunkSize + 2, 0xEE);
    const bool ok = InflateChunk(m, buf.data(), Expected);
    if (Out)
        *Out = kit::Bytes(buf.begin(), buf.begin() + std::max(Expected, 0));
    // Nothing is written past the length asked for.
    EXPECT_EQ(buf[static_cast<std::size_t>(std::max(Expected, 0))], 0xEE);
    return ok;
}

}  // namespace

TEST(CompressedChunk, IsOneCompleteZlibStreamAtLevel9)
{
    const kit::Bytes in = kit::Pattern(ChunkSize);
    const kit::Bytes z = Packed(in, ChunkSize);
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(z[0], 0x78);  // deflate, 32 KB window (RFC 1950 2.2)
    EXPECT_EQ(z[1], 0xDA);  // FLEVEL 3: maximum compression
    EXPECT_EQ(z[z.size() - 4] << 24 | z[z.size() - 3] << 16 | z[z.size() - 2] << 8 | z[z.size() - 1],
              static_cast<int>(adler32(adler32(0, nullptr, 0), in.data(), ChunkSize)));
    kit::Bytes back;
    EXPECT_TRUE(Inflates(z, ChunkSize, &back));
    EXPECT_EQ(back, in);
}

TEST(CompressedChunk, EmptyChunkIsAnEmptyButCompleteStream)
{
    const kit::Bytes z = Packed({}, 0);
    EXPECT_GE(z.size(), 8u);
    EXPECT_TRUE(Inflates(z, 0));
    EXPECT_FALSE(Inflates(z, 1));
}

TEST(CompressedChunk, TakesOnlyWhatTheSourceHolds)
{
    // The last chunk of a source: fewer bytes than asked.
    const kit::Bytes in = kit::Pattern(10);
    const kit::Bytes z = Packed(in, ChunkSize);
    kit::Bytes back;
    EXPECT_TRUE(Inflates(z, 10, &back));
    EXPECT_EQ(back, in);
}

TEST(CompressedChunk, InflateRefusesAnyOtherLengthOrDamage)
{
    const kit::Bytes in = kit::Pattern(1000);
    const kit::Bytes z = Packed(in, 1000);
    EXPECT_TRUE(Inflates(z, 1000));
    EXPECT_FALSE(Inflates(z, 999));   // the stream holds more
    EXPECT_FALSE(Inflates(z, 1001));  // the stream holds less
    EXPECT_FALSE(Inflates(z, -1));
    EXPECT_FALSE(Inflates(z, ChunkSize + 1));
    kit::Bytes bad = z;
    bad[bad.size() - 1] ^= 1;  // Adler-32
    EXPECT_FALSE(Inflates(bad, 1000));
    EXPECT_FALSE(Inflates(kit::Bytes(z.begin(), z.begin() + z.size() / 2), 1000));  // cut inside the data
    EXPECT_FALSE(Inflates(kit::Bytes(40, 0xAB), 1));
    // All output there but the Adler-32 cut off, and garbage for an empty chunk.
    EXPECT_FALSE(Inflates(kit::Bytes(z.begin(), z.end() - 4), 1000));
    EXPECT_FALSE(Inflates(kit::Bytes(40, 0xAB), 0));
    // Noise grows a little but stays within a 16-bit table entry.
    kit::Bytes noise(ChunkSize);
    std::uint32_t x = 1;
    for (auto& v : noise)
        v = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    const kit::Bytes zn = Packed(noise, ChunkSize);
    EXPECT_LE(zn.size(), 0xFFFFu);
    kit::Bytes back;
    EXPECT_TRUE(Inflates(zn, ChunkSize, &back));
    EXPECT_EQ(back, noise);
}

TEST(ChunkInflate, TheFuzzSeedsAreWholeChunksOfTheirStatedLength)
{
    // The chunk harness's seeds: two bytes of length, then a real zlib stream.
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(KR_TEST_DATA "/fuzz/chunk")) {
        std::ifstream in(e.path(), std::ios::binary);
        const kit::Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(b.size(), 2u) << e.path();
        const std::int32_t expected = ((b[0] << 8) | b[1]) & 0x7FFF;
        TMemoryStream packed;
        packed.Write(b.data() + 2, static_cast<std::int32_t>(b.size() - 2));
        std::vector<std::uint8_t> out(ChunkSize);
        EXPECT_TRUE(InflateChunk(packed, out.data(), expected)) << e.path();
        ++seen;
    }
    EXPECT_GE(seen, 5);
}
