#include "Gost.h"

#include "KRmodes.h"

#include <array>
#include <cstring>

namespace {
// GOST R 34.11-94 test parameter set (RFC 4357: id-GostR3411-94-TestParamSet).
// Box 1 substitutes the least significant 4 bits, box 8 the most significant.
constexpr std::uint8_t kSBox[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

// Entry x of table k: boxes 2k+1 (low nibble) and 2k+2 (high nibble) at the
// place of byte k, rotated left by 11, so f(x) is four lookups and three xors.
constexpr Tables MakeTables()
{
    Tables t{};
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned x = 0; x < 256; ++x) {
            const std::uint32_t v = (static_cast<std::uint32_t>(kSBox[2 * k][x & 15]) |
                                     static_cast<std::uint32_t>(kSBox[2 * k + 1][x >> 4]) << 4)
                                    << (8 * k);
            t[k][x] = (v << 11) | (v >> 21);
        }
    return t;
}
alignas(64) constexpr Tables kT = MakeTables();

inline std::uint32_t F(std::uint32_t x)
{
    // Two independent pairs, each joining a quick and a slower byte extraction:
    // a shorter dependency chain than four xors in a row.
    const std::uint32_t p = kT[0][x & 0xFF] ^ kT[2][(x >> 16) & 0xFF];
    const std::uint32_t q = kT[1][(x >> 8) & 0xFF] ^ kT[3][x >> 24];
    return p ^ q;
}

// Eight steps with K0..K7 upwards, or downwards, on the halves (a, b).
inline void Up(std::uint32_t& a, std::uint32_t& b, const std::uint32_t* k)
{
    b ^= F(a + k[0]); a ^= F(b + k[1]);
    b ^= F(a + k[2]); a ^= F(b + k[3]);
    b ^= F(a + k[4]); a ^= F(b + k[5]);
    b ^= F(a + k[6]); a ^= F(b + k[7]);
}
inline void Down(std::uint32_t& a, std::uint32_t& b, const std::uint32_t* k)
{
    b ^= F(a + k[7]); a ^= F(b + k[6]);
    b ^= F(a + k[5]); a ^= F(b + k[4]);
    b ^= F(a + k[3]); a ^= F(b + k[2]);
    b ^= F(a + k[1]); a ^= F(b + k[0]);
}

struct KatEntry {
    std::uint8_t Key[32];
    std::uint8_t Plain[8];
    std::uint8_t Cipher[8];
};
constexpr KatEntry kKnownAnswers[2] = {
    {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F},
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     {0x61, 0x9A, 0x8E, 0xD3, 0x20, 0x9C, 0x80, 0x3A}},
    {{0xF0, 0xEB, 0xE6, 0xE1, 0xDC, 0xD7, 0xD2, 0xCD, 0xC8, 0xC3, 0xBE, 0xB9, 0xB4, 0xAF, 0xAA, 0xA5,
      0xA0, 0x9B, 0x96, 0x91, 0x8C, 0x87, 0x82, 0x7D, 0x78, 0x73, 0x6E, 0x69, 0x64, 0x5F, 0x5A, 0x55},
     {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77},
     {0x88, 0xF4, 0x82, 0xAC, 0x8D, 0x0A, 0xFC, 0x59}},
};

// N1 (L) from bytes 0-3, N2 (R) from bytes 4-7, little-endian; the result's
// N1 is the half that the last step left in b. Encryption takes the key
// words K0..K7 three times, then K7..K0; decryption K0..K7 once, then K7..K0
// three times.
struct GostKernel : KRmodes::LittleHalvesKernel<TKR_gost> {
    using LittleHalvesKernel::LittleHalvesKernel;
    State Encrypt(const State& S) const
    {
        std::uint32_t a = S.L, b = S.R;
        Up(a, b, C.KeyWords);
        Up(a, b, C.KeyWords);
        Up(a, b, C.KeyWords);
        Down(a, b, C.KeyWords);
        return {b, a};
    }
    State Decrypt(const State& S) const
    {
        std::uint32_t a = S.L, b = S.R;
        Up(a, b, C.KeyWords);
        Down(a, b, C.KeyWords);
        Down(a, b, C.KeyWords);
        Down(a, b, C.KeyWords);
        return {b, a};
    }
};
}  // namespace

TKR_gost::TKR_gost(TComponent* Owner) : TKR_fixedblockcipher(Owner, KRmodes::LoopsFor<GostKernel>()) {}

const TKR_modeloops& TKR_gost::ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits)
{
    std::uint8_t buffer[32] = {};
    if (SizeInBits >= 8)  // 4 bits hold no whole byte: the key is all zero
        std::memcpy(buffer, Key, static_cast<std::size_t>(SizeInBits / 8));
    for (int i = 0; i < 8; ++i)
        KeyWords[i] = kr::LoadLE32(buffer + 4 * i);
    SecureZero(buffer, sizeof buffer);
    return KRmodes::LoopsFor<GostKernel>();
}

bool TKR_gost::RunKnownAnswerTest()
{
    return KnownAnswers<TKR_gost>(kKnownAnswers,
                                  [](const KatEntry& v) { return TKnownAnswerRow{v.Key, 256, v.Plain, v.Cipher}; });
}
