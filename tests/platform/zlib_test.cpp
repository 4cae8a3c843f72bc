#include "ZLib.h"

#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes Sample(std::size_t Size)
{
    // Text-like, so it compresses, with some noise, so it is not trivial.
    Bytes b(Size);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < Size; ++i) {
        x = x * 1103515245 + 12345;
        b[i] = static_cast<std::uint8_t>((x >> 16) % 4 == 0 ? 'a' + (x >> 20) % 26 : "the quick brown fox "[i % 20]);
    }
    return b;
}

// One chunk compressed as a writer does it: into an emptied memory stream,
// the compression stream closed before the length is taken.
Bytes Compress(const Bytes& In)
{
    TMemoryStream mem;
    {
        TCompressionStream z(TCompressionLevel::clMax, &mem);
        if (!In.empty())
            z.WriteBuffer(In.data(), static_cast<std::int32_t>(In.size()));
    }
    return mem.Bytes();
}

// Inflates exactly Count bytes as a reader does it.
Bytes Inflate(const Bytes& Stream, std::int32_t Count)
{
    TMemoryStream mem;
    if (!Stream.empty())
        mem.WriteBuffer(Stream.data(), static_cast<std::int32_t>(Stream.size()));
    mem.SetPosition(0);
    TDecompressionStream z(&mem);
    Bytes out(static_cast<std::size_t>(Count));
    EXPECT_EQ(z.Read(out.data(), Count), Count);
    return out;
}
}  // namespace

TEST(ZLib, RoundTripsWholeChunks)
{
    for (std::size_t size : {std::size_t {1}, std::size_t {1000}, std::size_t {32767}, std::size_t {200000}}) {
        const Bytes in = Sample(size);
        const Bytes z = Compress(in);
        ASSERT_GE(z.size(), 8u);
        // RFC 1950 header of deflate with a 32 KB window at the best level.
        EXPECT_EQ(z[0], 0x78) << size;
        EXPECT_EQ(z[1], 0xDA) << size;
        if (size >= 1000) {
            EXPECT_LT(z.size(), in.size()) << size;
        }
        EXPECT_EQ(Inflate(z, static_cast<std::int32_t>(size)), in) << size;
        // zlib's own reader takes it as one complete stream.
        Bytes check(size);
        uLongf len = static_cast<uLongf>(size);
        EXPECT_EQ(uncompress(check.data(), &len, z.data(), static_cast<uLong>(z.size())), Z_OK);
        EXPECT_EQ(len, size);
    }
}

TEST(ZLib, EmptyChunkIsAnEmptyButCompleteStream)
{
    const Bytes z = Compress({});
    EXPECT_EQ(z, (Bytes {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(Inflate(z, 0).empty());  // a reader takes 0 bytes of it
    Bytes none(1);
    uLongf len = 1;
    EXPECT_EQ(uncompress(none.data(), &len, z.data(), static_cast<uLong>(z.size())), Z_OK);
    EXPECT_EQ(len, 0u);
}

TEST(ZLib, ReadsInPiecesAndCountsBytes)
{
    const Bytes in = Sample(50000);
    TMemoryStream mem;
    const Bytes z = Compress(in);
    mem.WriteBuffer(z.data(), static_cast<std::int32_t>(z.size()));
    mem.SetPosition(0);
    TDecompressionStream d(&mem);
    Bytes out(in.size());
    ASSERT_EQ(d.Read(out.data(), 123), 123);
    ASSERT_EQ(d.Read(out.data() + 123, 49877), 49877);
    EXPECT_EQ(out, in);
    EXPECT_EQ(d.Position(), 50000);
    EXPECT_THROW(d.Write(out.data(), 1), EDecompressionError);
    EXPECT_THROW(d.Seek(0, TSeekOrigin::soBeginning), EDecompressionError);
}

TEST(ZLib, BadChunksRaise)
{
    const Bytes in = Sample(32767);
    const Bytes good = Compress(in);
    const auto count = static_cast<std::int32_t>(in.size());

    struct Case {
        const char* What;
        Bytes Stream;
        std::int32_t Ask;
    };
    Bytes damaged = good;
    damaged[3] ^= 0xFF;  // inside the first block's code tables
    Bytes badHeader = good;
    badHeader[0] = 0x79;
    Bytes badCheck = good;
    badCheck.back() ^= 0x01;  // the Adler-32 at the end
    const Case cases[] = {
        {"damaged data", damaged, count},
        {"bad header", badHeader, count},
        {"bad check value", badCheck, count},  // the data itself decodes
        {"ends early", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), count},
        {"no bytes at all", Bytes {}, count},
        {"fewer bytes than asked", good, count + 1},
        {"empty stream asked for data", Compress({}), 1},
        {"not zlib at all", Bytes(100, 0x41), 10},
    };
    for (const auto& c : cases) {
        TMemoryStream mem;
        if (!c.Stream.empty())
            mem.WriteBuffer(c.Stream.data(), static_cast<std::int32_t>(c.Stream.size()));
        mem.SetPosition(0);
        TDecompressionStream d(&mem);
        Bytes out(static_cast<std::size_t>(c.Ask));
        EXPECT_THROW(d.Read(out.data(), c.Ask), EDecompressionError) << c.What;
    }
}

TEST(ZLib, CompressionStreamIsWriteOnly)
{
    TMemoryStream mem;
    TCompressionStream z(TCompressionLevel::clMax, &mem);
    char c = 0;
    EXPECT_THROW(z.Read(&c, 1), ECompressionError);
    z.WriteBuffer("abc", 3);
    EXPECT_EQ(z.Position(), 3);  // bytes taken in
    z.Finish();
    const auto len = mem.Size();
    z.Finish();  // once only
    EXPECT_EQ(mem.Size(), len);
    EXPECT_THROW(z.Write("d", 1), ECompressionError);
}
