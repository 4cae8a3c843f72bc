// CRC-32: the known answers of data/crc32 through both kernels, at every
// start within a 16-byte block and in the records' cuts, and zlib's crc32 as
// an independent second opinion over random lengths, starts and splits.
#include "Crc32.h"
#include "VecFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

using TKernel = std::uint32_t (*)(std::uint32_t, const void*, std::size_t);

// Pairs a kernel with a name for the failure messages.
struct TNamedKernel {
    const char* Name;
    TKernel Run;
};

// Each check runs through both the dispatched and the portable kernel, so the two must give the
// same answers.
const TNamedKernel Kernels[] = {{"dispatched", kr::Crc32Update}, {"portable", kr::Crc32UpdatePortable}};

const vec::Loaded& Vectors()
{
    // Loaded once, on the first call, and shared by every test here.
    static const vec::Loaded loaded = vec::LoadDirectory(std::filesystem::path(KR_TEST_DATA) / "crc32");
    return loaded;
}

std::uint32_t Expected(const vec::Record& R)
{
    const auto out = *vec::ParseBytes(R.Get("Out"));
    // Out holds the CRC big-endian: bytes 12 34 56 78 give 0x12345678. at() throws if fewer than
    // four bytes were parsed.
    return static_cast<std::uint32_t>(out.at(0)) << 24 | static_cast<std::uint32_t>(out.at(1)) << 16 |
           static_cast<std::uint32_t>(out.at(2)) << 8 | out.at(3);
}

TEST(Crc32, VectorFilesAreWellFormed)
{
    for (const auto& e : Vectors().Errors)
        ADD_FAILURE() << e;
    // At least 30 records must load, so an empty or misplaced directory fails instead of passing
    // with nothing checked.
    ASSERT_GE(Vectors().Records.size(), 30u);
    for (const auto& r : Vectors().Records) {
        EXPECT_EQ(r.Algorithm, "CRC32") << r.Where();
        EXPECT_EQ(vec::ParseBytes(r.Get("Out"))->size(), 4u) << r.Where();
    }
}

TEST(Crc32, KnownAnswersAtEveryStartAndInEveryCut)
{
    for (const auto& r : Vectors().Records) {
        const auto in = *vec::ParseBytes(r.Get("In"));
        // Without Cuts the whole input is one piece. Otherwise the pieces are fed in order, each
        // continuing from the CRC of the pieces before it.
        const std::vector<std::int32_t> cuts =
            r.Has("Cuts") ? *vec::ParseCuts(r.Get("Cuts")) : std::vector<std::int32_t>{static_cast<std::int32_t>(in.size())};
        const std::uint32_t want = Expected(r);
        for (const auto& k : Kernels)
            for (std::size_t start = 0; start < 16; ++start) {
                // The message copied to each start within a 16-byte block.
                std::vector<std::uint8_t> room(in.size() + 32);
                // Rounds up to the next 16-byte boundary, then adds start. At an address ending in
                // 9 the pad is (16-9)%16 = 7, so start 3 gives offset 10. The 32 spare bytes cover
                // at most 15 of pad plus 15 of start.
                auto* p = room.data() + (16 - reinterpret_cast<std::uintptr_t>(room.data()) % 16) % 16 + start;
                std::copy(in.begin(), in.end(), p);
                std::uint32_t crc = 0;
                for (const std::int32_t c : cuts) {
                    crc = k.Run(crc, p, static_cast<std::size_t>(c));
                    p += c;
                }
                EXPECT_EQ(crc, want) << r.Where() << ", " << k.Name << " kernel, start " << start;
            }
    }
}

TEST(Crc32, AgreesWithZlibOverRandomLengthsStartsAndSplits)
{
    // A fixed seed makes every run draw the same lengths, starts and splits.
    std::mt19937_64 rng(20240611);
    std::vector<std::uint8_t> bytes(1 << 20);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    for (int round = 0; round < 600; ++round) {
        // Mostly short lengths around the block sizes, some long ones.
        const std::size_t len = round % 10 == 0 ? rng() % (bytes.size() - 64) : rng() % 1200;
        // Keeps all len bytes inside the buffer.
        const std::size_t start = rng() % (bytes.size() - len);
        // A split anywhere from 0 to len, so either half may be empty.
        const std::size_t split = len ? rng() % (len + 1) : 0;
        const std::uint8_t* p = bytes.data() + start;
        const auto want = static_cast<std::uint32_t>(crc32(0L, p, static_cast<uInt>(len)));
        for (const auto& k : Kernels) {
            EXPECT_EQ(k.Run(0, p, len), want) << k.Name << ", length " << len << " at " << start;
            // The CRC of the first half, carried into the second, must equal the CRC of the whole.
            EXPECT_EQ(k.Run(k.Run(0, p, split), p + split, len - split), want)
                << k.Name << ", length " << len << " at " << start << " split at " << split;
        }
    }
}

TEST(Crc32, RunsOnFromAnyValueAsZlibDoes)
{
    // A running value that no message of ours produced, carried on.
    const std::vector<std::uint8_t> bytes(4099, 0xA5);
    // Start values include zero, all ones and the top bit alone; each kernel must continue from
    // them exactly as zlib's crc32 does.
    for (const std::uint32_t from : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0xCBF43926u})
        for (const auto& k : Kernels)
            EXPECT_EQ(k.Run(from, bytes.data(), bytes.size()),
                      static_cast<std::uint32_t>(crc32(from, bytes.data(), static_cast<uInt>(bytes.size()))))
                << k.Name << " from " << from;
}

}  // namespace
