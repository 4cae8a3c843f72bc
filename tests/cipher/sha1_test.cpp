// SHA-1 of FIPS 180-1 as a TKR_hash: the started state, pieces of any size,
// the million-a vector and the known-answer test.
#include "Sha1.h"
#include "TestBytes.h"

#include "Raises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <typeinfo>

namespace {

using tb::Bytes;
using tb::Sha1Of;

TEST(Sha1, NeedsStartDigest)
{
    TKR_sha1 h(nullptr);
    std::uint8_t d[20];
    // Each call passed in must raise exactly EKR_hash, checked by typeid, with this message.
    const auto notStarted = [&](auto&& F) { ExpectThrowsExactly(F, typeid(EKR_hash), "Hash not initialized"); };
    notStarted([&] { h.FeedBytes("a", 1); });
    notStarted([&] { h.FinishDigest(d); });
    h.StartDigest();
    h.FeedText("abc");
    h.FinishDigest(d);
    EXPECT_FALSE(h.DigestStarted);
    // Finishing ends the digest, so even a zero-length feed raises until the next StartDigest.
    notStarted([&] { h.FeedBytes("a", 0); });
    notStarted([&] { h.FeedText("abc"); });
    notStarted([&] { h.FinishDigest(d); });
    h.StartDigest();  // and a new digest works again
    h.FeedText("abc");
    h.FinishDigest(d);
    EXPECT_EQ(Bytes(d, d + 20), Sha1Of("abc"));
}

TEST(Sha1, PiecesOfAnySizeGiveTheSameDigest)
{
    std::mt19937 gen(7);
    const Bytes msg = tb::Counting(3000, 0);
    TKR_sha1 h(nullptr);
    Bytes whole(20), pieces(20);
    h.StartDigest();
    h.FeedBytes(msg.data(), static_cast<std::int32_t>(msg.size()));
    h.FinishDigest(whole.data());
    for (int round = 0; round < 20; ++round) {
        h.StartDigest();
        // Text fed before a second StartDigest must leave no trace in the digest, so restarting
        // resets the state and not just the started flag.
        h.FeedText("discarded by the restart");
        h.StartDigest();
        for (std::size_t at = 0; at < msg.size();) {
            // Piece sizes run from 0 to 129, so empty feeds and pieces crossing SHA-1's 64-byte
            // block edge both occur; min keeps the last piece inside the message.
            const std::size_t n = std::min<std::size_t>(msg.size() - at, gen() % 130);
            h.FeedBytes(msg.data() + at, static_cast<std::int32_t>(n));
            at += n;
        }
        h.FinishDigest(pieces.data());
        ASSERT_EQ(pieces, whole) << round;
    }
}

// FIPS 180-1, appendix C.
TEST(Sha1, MillionA)
{
    TKR_sha1 h(nullptr);
    const std::string a(1000, 'a');
    h.StartDigest();
    for (int i = 0; i < 1000; ++i)
        h.FeedText(a);
    // BitCount counts the bits fed so far: 1000 feeds of 1000 bytes make 8,000,000 bits.
    EXPECT_EQ(h.BitCount(), 8000000u);
    Bytes d(20);
    h.FinishDigest(d.data());
    const Bytes want{0x34, 0xaa, 0x97, 0x3c, 0xd4, 0xc4, 0xda, 0xa4, 0xf6, 0x1e,
                     0xeb, 0x2b, 0xdb, 0xad, 0x27, 0x31, 0x65, 0x34, 0x01, 0x6f};
    EXPECT_EQ(d, want);
    // FinishDigest also sets the bit count back to zero.
    EXPECT_EQ(h.BitCount(), 0u);
    EXPECT_TRUE(TKR_sha1::RunKnownAnswerTest());
}

}  // namespace
