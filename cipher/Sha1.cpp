/*
 * Computes SHA-1 in pieces. StartDigest loads the initial chaining words. FeedBytes adds to the
 * 64-bit bit counter, copies input into the 64-byte block buffer and compresses each full block
 * with ProcessBlock. FinishDigest pads the message, appends the count big-endian, writes out the
 * five chain words and wipes all state. Feeding or finishing before StartDigest throws, and each
 * digest needs a new StartDigest. ProcessBlock zeroes the buffer and resets BufferFill, and the
 * padding relies on both.
 */
#include "Sha1.h"

#include "ByteOrder.h"

#include <cstring>

namespace {
// FIPS 180-1, appendices A and B.
constexpr std::uint8_t kDigestAbc[20] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                                         0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
constexpr std::uint8_t kDigestLong[20] = {0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE,
                                          0x4A, 0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1};
}  // namespace

// FinishDigest ends in WipeState, which clears DigestStarted, so this wipe only runs for a digest
// left unfinished.
TKR_sha1::~TKR_sha1()
{
    if (DigestStarted)
        WipeState();
}

std::uint64_t TKR_sha1::BitCount() const
{
    return (static_cast<std::uint64_t>(BitCountHigh) << 32) | (static_cast<std::uint64_t>(BitCountMid) << 16) | BitCountLow;
}

// Adds through one 64-bit sum and splits it back, so a carry out of the low 16 or 32 bits reaches
// the higher parts; for example low 0xFFF8 plus 8 gives low 0 and mid one higher.
void TKR_sha1::AddBits(std::uint64_t Bits)
{
    const std::uint64_t sum = BitCount() + Bits;  // wraps modulo 2^64
    BitCountHigh = static_cast<std::uint32_t>(sum >> 32);
    BitCountMid = static_cast<std::uint16_t>(sum >> 16);
    BitCountLow = static_cast<std::uint16_t>(sum);
}

void TKR_sha1::WipeState()
{
    BitCountHigh = 0;
    BitCountMid = 0;
    BitCountLow = 0;
    BufferFill = 0;
    SecureZero(BlockBuffer, sizeof BlockBuffer);
    SecureZero(ChainState, sizeof ChainState);
    DigestStarted = false;
}

void TKR_sha1::StartDigest()
{
    WipeState();
    ChainState[0] = 0x67452301;
    ChainState[1] = 0xEFCDAB89;
    ChainState[2] = 0x98BADCFE;
    ChainState[3] = 0x10325476;
    ChainState[4] = 0xC3D2E1F0;
    DigestStarted = true;
}

void TKR_sha1::FeedBytes(const void* Buffer, std::int32_t Size)
{
    if (!DigestStarted)
        throw EKR_hash(KRconst::MsgHashNotInitialized);
    if (Size <= 0)
        return;
    // Size is positive here, so 8 × Size fits easily in 64 bits; the whole call is counted once,
    // up front.
    AddBits(8ull * static_cast<std::uint64_t>(Size));
    const auto* p = static_cast<const std::uint8_t*>(Buffer);
    while (Size > 0) {
        const std::int32_t room = 64 - BufferFill;
        // The test is strictly less, so input that exactly fills the block is compressed at once
        // and BufferFill stays within 0..63, which lets FinishDigest always write its 0x80 byte.
        // With fill 60 and Size 10, 4 bytes complete a block, then 6 remain and fill becomes 6.
        if (Size < room) {
            std::memcpy(BlockBuffer + BufferFill, p, static_cast<std::size_t>(Size));
            BufferFill += Size;
            return;
        }
        std::memcpy(BlockBuffer + BufferFill, p, static_cast<std::size_t>(room));
        ProcessBlock();
        p += room;
        Size -= room;
    }
}

void TKR_sha1::FinishDigest(void* Digest)
{
    if (!DigestStarted)
        throw EKR_hash(KRconst::MsgHashNotInitialized);
    BlockBuffer[BufferFill] = 0x80;  // the bytes after it are already zero
    // A fill of 56 or more leaves no room for the 8-byte count at 56..63, so this block is
    // compressed first and the count goes into the all-zero block that ProcessBlock leaves behind.
    if (BufferFill >= 56)
        ProcessBlock();
    const std::uint64_t bits = BitCount();
    kr::StoreBE64(BlockBuffer + 56, bits);
    ProcessBlock();
    for (int i = 0; i < 5; ++i)
        kr::StoreBE32(static_cast<std::uint8_t*>(Digest) + 4 * i, ChainState[i]);
    WipeState();
}

// FIPS 180-1 section 7 (method 1).
void TKR_sha1::ProcessBlock()
{
    BufferFill = 0;
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = kr::LoadBE32(BlockBuffer + 4 * t);
    // Each schedule word is made just before its round: computed all at once
    // the loop is vectorised into loads that straddle the stores before them.
    auto wt = [&w](int t) {
        if (t >= 16)
            w[t] = kr::RotL32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        return w[t];
    };
    std::uint32_t a = ChainState[0], b = ChainState[1], c = ChainState[2], d = ChainState[3], e = ChainState[4];
    auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wt) {
        const std::uint32_t temp = kr::RotL32(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = kr::RotL32(b, 30);
        b = a;
        a = temp;
    };
    // Four stages of 20 rounds, each with its own f and constant; step shifts the five working
    // words along by one.
    for (int t = 0; t < 20; ++t) step((b & c) | (~b & d), 0x5A827999, wt(t));
    for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1, wt(t));
    for (int t = 40; t < 60; ++t) step((b & c) | (b & d) | (c & d), 0x8F1BBCDC, wt(t));
    for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6, wt(t));
    ChainState[0] += a;
    ChainState[1] += b;
    ChainState[2] += c;
    ChainState[3] += d;
    ChainState[4] += e;
    SecureZero(w, sizeof w);
    SecureZero(BlockBuffer, sizeof BlockBuffer);
}

// One instance serves both messages, with StartDigest resetting it in between; both comparisons
// are done before they are combined.
bool TKR_sha1::RunKnownAnswerTest()
{
    TKR_sha1 hash(nullptr);
    std::uint8_t digest[20];
    hash.StartDigest();
    hash.FeedText("abc");
    hash.FinishDigest(digest);
    const bool first = BytesEqual(digest, kDigestAbc, 20);
    hash.StartDigest();
    hash.FeedText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    hash.FinishDigest(digest);
    const bool second = BytesEqual(digest, kDigestLong, 20);
    return first && second;
}
