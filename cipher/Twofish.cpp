#include "Twofish.h"

#include "KRmodes.h"

#include <cstring>
#include <memory>

alignas(64) std::uint32_t TKR_twofish::MdsTables[4][256];
bool TKR_twofish::MdsTablesBuilt = false;

namespace {

// The fixed permutations q0 and q1 (Twofish paper, section 4.3.5).
constexpr std::uint8_t Q0[256] = {
    0xA9, 0x67, 0xB3, 0xE8, 0x04, 0xFD, 0xA3, 0x76, 0x9A, 0x92, 0x80, 0x78, 0xE4, 0xDD, 0xD1, 0x38,
    0x0D, 0xC6, 0x35, 0x98, 0x18, 0xF7, 0xEC, 0x6C, 0x43, 0x75, 0x37, 0x26, 0xFA, 0x13, 0x94, 0x48,
    0xF2, 0xD0, 0x8B, 0x30, 0x84, 0x54, 0xDF, 0x23, 0x19, 0x5B, 0x3D, 0x59, 0xF3, 0xAE, 0xA2, 0x82,
    0x63, 0x01, 0x83, 0x2E, 0xD9, 0x51, 0x9B, 0x7C, 0xA6, 0xEB, 0xA5, 0xBE, 0x16, 0x0C, 0xE3, 0x61,
    0xC0, 0x8C, 0x3A, 0xF5, 0x73, 0x2C, 0x25, 0x0B, 0xBB, 0x4E, 0x89, 0x6B, 0x53, 0x6A, 0xB4, 0xF1,
    0xE1, 0xE6, 0xBD, 0x45, 0xE2, 0xF4, 0xB6, 0x66, 0xCC, 0x95, 0x03, 0x56, 0xD4, 0x1C, 0x1E, 0xD7,
    0xFB, 0xC3, 0x8E, 0xB5, 0xE9, 0xCF, 0xBF, 0xBA, 0xEA, 0x77, 0x39, 0xAF, 0x33, 0xC9, 0x62, 0x71,
    0x81, 0x79, 0x09, 0xAD, 0x24, 0xCD, 0xF9, 0xD8, 0xE5, 0xC5, 0xB9, 0x4D, 0x44, 0x08, 0x86, 0xE7,
    0xA1, 0x1D, 0xAA, 0xED, 0x06, 0x70, 0xB2, 0xD2, 0x41, 0x7B, 0xA0, 0x11, 0x31, 0xC2, 0x27, 0x90,
    0x20, 0xF6, 0x60, 0xFF, 0x96, 0x5C, 0xB1, 0xAB, 0x9E, 0x9C, 0x52, 0x1B, 0x5F, 0x93, 0x0A, 0xEF,
    0x91, 0x85, 0x49, 0xEE, 0x2D, 0x4F, 0x8F, 0x3B, 0x47, 0x87, 0x6D, 0x46, 0xD6, 0x3E, 0x69, 0x64,
    0x2A, 0xCE, 0xCB, 0x2F, 0xFC, 0x97, 0x05, 0x7A, 0xAC, 0x7F, 0xD5, 0x1A, 0x4B, 0x0E, 0xA7, 0x5A,
    0x28, 0x14, 0x3F, 0x29, 0x88, 0x3C, 0x4C, 0x02, 0xB8, 0xDA, 0xB0, 0x17, 0x55, 0x1F, 0x8A, 0x7D,
    0x57, 0xC7, 0x8D, 0x74, 0xB7, 0xC4, 0x9F, 0x72, 0x7E, 0x15, 0x22, 0x12, 0x58, 0x07, 0x99, 0x34,
    0x6E, 0x50, 0xDE, 0x68, 0x65, 0xBC, 0xDB, 0xF8, 0xC8, 0xA8, 0x2B, 0x40, 0xDC, 0xFE, 0x32, 0xA4,
    0xCA, 0x10, 0x21, 0xF0, 0xD3, 0x5D, 0x0F, 0x00, 0x6F, 0x9D, 0x36, 0x42, 0x4A, 0x5E, 0xC1, 0xE0,
};

constexpr std::uint8_t Q1[256] = {
    0x75, 0xF3, 0xC6, 0xF4, 0xDB, 0x7B, 0xFB, 0xC8, 0x4A, 0xD3, 0xE6, 0x6B, 0x45, 0x7D, 0xE8, 0x4B,
    0xD6, 0x32, 0xD8, 0xFD, 0x37, 0x71, 0xF1, 0xE1, 0x30, 0x0F, 0xF8, 0x1B, 0x87, 0xFA, 0x06, 0x3F,
    0x5E, 0xBA, 0xAE, 0x5B, 0x8A, 0x00, 0xBC, 0x9D, 0x6D, 0xC1, 0xB1, 0x0E, 0x80, 0x5D, 0xD2, 0xD5,
    0xA0, 0x84, 0x07, 0x14, 0xB5, 0x90, 0x2C, 0xA3, 0xB2, 0x73, 0x4C, 0x54, 0x92, 0x74, 0x36, 0x51,
    0x38, 0xB0, 0xBD, 0x5A, 0xFC, 0x60, 0x62, 0x96, 0x6C, 0x42, 0xF7, 0x10, 0x7C, 0x28, 0x27, 0x8C,
    0x13, 0x95, 0x9C, 0xC7, 0x24, 0x46, 0x3B, 0x70, 0xCA, 0xE3, 0x85, 0xCB, 0x11, 0xD0, 0x93, 0xB8,
    0xA6, 0x83, 0x20, 0xFF, 0x9F, 0x77, 0xC3, 0xCC, 0x03, 0x6F, 0x08, 0xBF, 0x40, 0xE7, 0x2B, 0xE2,
    0x79, 0x0C, 0xAA, 0x82, 0x41, 0x3A, 0xEA, 0xB9, 0xE4, 0x9A, 0xA4, 0x97, 0x7E, 0xDA, 0x7A, 0x17,
    0x66, 0x94, 0xA1, 0x1D, 0x3D, 0xF0, 0xDE, 0xB3, 0x0B, 0x72, 0xA7, 0x1C, 0xEF, 0xD1, 0x53, 0x3E,
    0x8F, 0x33, 0x26, 0x5F, 0xEC, 0x76, 0x2A, 0x49, 0x81, 0x88, 0xEE, 0x21, 0xC4, 0x1A, 0xEB, 0xD9,
    0xC5, 0x39, 0x99, 0xCD, 0xAD, 0x31, 0x8B, 0x01, 0x18, 0x23, 0xDD, 0x1F, 0x4E, 0x2D, 0xF9, 0x48,
    0x4F, 0xF2, 0x65, 0x8E, 0x78, 0x5C, 0x58, 0x19, 0x8D, 0xE5, 0x98, 0x57, 0x67, 0x7F, 0x05, 0x64,
    0xAF, 0x63, 0xB6, 0xFE, 0xF5, 0xB7, 0x3C, 0xA5, 0xCE, 0xE9, 0x68, 0x44, 0xE0, 0x4D, 0x43, 0x69,
    0x29, 0x2E, 0xAC, 0x15, 0x59, 0xA8, 0x0A, 0x9E, 0x6E, 0x47, 0xDF, 0x34, 0x35, 0x6A, 0xCF, 0xDC,
    0x22, 0xC9, 0xC0, 0x9B, 0x89, 0xD4, 0xED, 0xAB, 0x12, 0xA2, 0x0D, 0x52, 0xBB, 0x02, 0x2F, 0xA9,
    0xD7, 0x61, 0x1E, 0xB4, 0x50, 0x04, 0xF6, 0xC2, 0x16, 0x25, 0x86, 0x56, 0x55, 0x09, 0xBE, 0x91,
};

// Which q each stage of h applies in each byte lane (paper, section 4.3.2),
// from the stage used only by 256-bit keys down to the one before the MDS
// tables. The last q of every lane is folded into MdsTables.
const std::uint8_t* const StageK4[4] = {Q1, Q0, Q0, Q1};
const std::uint8_t* const StageK3[4] = {Q1, Q1, Q0, Q0};
const std::uint8_t* const Stage2[4] = {Q0, Q1, Q0, Q1};
const std::uint8_t* const Stage1[4] = {Q0, Q0, Q1, Q1};

inline std::uint8_t ByteOf(std::uint32_t W, int J) { return static_cast<std::uint8_t>(W >> (8 * J)); }

// Lane J of h(X, L) up to, not including, its last q; K words in L.
std::uint8_t HLane(int J, std::uint8_t X, const std::uint32_t* L, int K)
{
    std::uint8_t y = X;
    if (K == 4)
        y = static_cast<std::uint8_t>(StageK4[J][y] ^ ByteOf(L[3], J));
    if (K >= 3)
        y = static_cast<std::uint8_t>(StageK3[J][y] ^ ByteOf(L[2], J));
    y = static_cast<std::uint8_t>(Stage2[J][y] ^ ByteOf(L[1], J));
    return static_cast<std::uint8_t>(Stage1[J][y] ^ ByteOf(L[0], J));
}

// h for an input word whose four bytes are all X (the subkey computation).
std::uint32_t H(std::uint8_t X, const std::uint32_t* L, int K)
{
    std::uint32_t r = 0;
    for (int j = 0; j < 4; ++j)
        r ^= TKR_twofish::MdsTables[j][HLane(j, X, L, K)];
    return r;
}

// One step of the RS remainder (paper, section 4.3 and its reference code):
// shift a byte out of the 4-byte remainder and reduce by the RS generator
// x^4 + (a+1/a)x^3 + a x^2 + (a+1/a)x + 1 over GF(2^8) mod x^8+x^6+x^3+x^2+1.
std::uint32_t RsRem(std::uint32_t X)
{
    const std::uint32_t b = X >> 24;
    const std::uint32_t g2 = ((b << 1) ^ ((b & 0x80) ? 0x14D : 0)) & 0xFF;
    const std::uint32_t g3 = ((b >> 1) & 0x7F) ^ ((b & 1) ? (0x14D >> 1) : 0) ^ g2;
    return (X << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ b;
}

// RS code of 8 key bytes, given as the two little-endian words Even, Odd.
std::uint32_t RsEncode(std::uint32_t Even, std::uint32_t Odd)
{
    std::uint32_t r = Odd;
    for (int i = 0; i < 4; ++i)
        r = RsRem(r);
    r ^= Even;
    for (int i = 0; i < 4; ++i)
        r = RsRem(r);
    return r;
}

// Multiplication in the MDS field (x^8+x^6+x^5+x^3+1) by 5B and EF, by shifts.
inline std::uint8_t L1(std::uint8_t Y) { return static_cast<std::uint8_t>((Y >> 1) ^ ((Y & 1) ? 0xB4 : 0)); }
inline std::uint8_t L2(std::uint8_t Y)
{
    return static_cast<std::uint8_t>((Y >> 2) ^ ((Y & 2) ? 0xB4 : 0) ^ ((Y & 1) ? 0x5A : 0));
}
inline std::uint8_t Mul5B(std::uint8_t Y) { return static_cast<std::uint8_t>(Y ^ L2(Y)); }
inline std::uint8_t MulEF(std::uint8_t Y) { return static_cast<std::uint8_t>(Y ^ L1(Y) ^ L2(Y)); }

inline std::uint32_t Word(std::uint8_t B0, std::uint8_t B1, std::uint8_t B2, std::uint8_t B3)
{
    return std::uint32_t{B0} | std::uint32_t{B1} << 8 | std::uint32_t{B2} << 16 | std::uint32_t{B3} << 24;
}

// The round function. Sb is KeySBoxes. G0 is g(X); G1 is g(ROL(X, 8)), the
// rotation folded into which table each byte indexes.
using SBoxes = const std::uint32_t (*)[256];

[[gnu::always_inline]] inline std::uint32_t G0(SBoxes Sb, std::uint32_t X)
{
    return Sb[0][X & 0xFF] ^ Sb[1][(X >> 8) & 0xFF] ^ Sb[2][(X >> 16) & 0xFF] ^ Sb[3][X >> 24];
}

[[gnu::always_inline]] inline std::uint32_t G1(SBoxes Sb, std::uint32_t X)
{
    return Sb[0][X >> 24] ^ Sb[1][X & 0xFF] ^ Sb[2][(X >> 8) & 0xFF] ^ Sb[3][(X >> 16) & 0xFF];
}

// Round with g inputs A, B updating C, D (paper, section 4.1); Kr = K(2r+8).
[[gnu::always_inline]] inline void EncRound(SBoxes Sb, std::uint32_t A, std::uint32_t B, std::uint32_t& C,
                                            std::uint32_t& D, const std::uint32_t* Kr)
{
    const std::uint32_t t0 = G0(Sb, A), t1 = G1(Sb, B);
    C = kr::RotR32(C ^ (t0 + t1 + Kr[0]), 1);
    D = kr::RotL32(D, 1) ^ (t0 + 2 * t1 + Kr[1]);
}

[[gnu::always_inline]] inline void DecRound(SBoxes Sb, std::uint32_t A, std::uint32_t B, std::uint32_t& C,
                                            std::uint32_t& D, const std::uint32_t* Kr)
{
    const std::uint32_t t0 = G0(Sb, A), t1 = G1(Sb, B);
    C = kr::RotL32(C, 1) ^ (t0 + t1 + Kr[0]);
    D = kr::RotR32(D ^ (t0 + 2 * t1 + Kr[1]), 1);
}

// Paper, section 4.1: whitening, 16 rounds (two per step, no swaps), the
// last swap undone by the output order, whitening. Decryption runs the same
// frame backwards: whitening words K4..K7 first, the round keys from the last.
template <bool Encrypting>
[[gnu::always_inline]] inline void Round(SBoxes Sb, std::uint32_t A, std::uint32_t B, std::uint32_t& C,
                                         std::uint32_t& D, const std::uint32_t* Kr)
{
    if constexpr (Encrypting)
        EncRound(Sb, A, B, C, D, Kr);
    else
        DecRound(Sb, A, B, C, D, Kr);
}

struct TwofishKernel : KRmodes::LittleWords4Kernel<TKR_twofish> {
    using LittleWords4Kernel::LittleWords4Kernel;

    // Independent blocks (CBC and full-block CFB decryption) go four at a
    // time, round by round side by side: one block's round waits on the
    // latency of its lookups, which the other blocks' rounds fill. More
    // lanes than four no longer fit the registers.
    static constexpr int Lanes = 4;

    State Encrypt(const State& S) const
    {
        State s = S;
        Blocks<true, 1>(&s);
        return s;
    }
    State Decrypt(const State& S) const
    {
        State s = S;
        Blocks<false, 1>(&s);
        return s;
    }
    void EncryptLanes(State* S) const { Blocks<true, Lanes>(S); }
    void DecryptLanes(State* S) const { Blocks<false, Lanes>(S); }

private:
    // N blocks in place. Encrypting, (p, q, r, s) are (a, b, c, d) of the
    // paper; decrypting, (c, d, a, b).
    template <bool Encrypting, int N>
    [[gnu::always_inline]] void Blocks(State* S) const
    {
        const std::uint32_t* K = C.SubKeys;
        const SBoxes Sb = C.KeySBoxes;
        const std::uint32_t* in = Encrypting ? K : K + 4;
        const std::uint32_t* out = Encrypting ? K + 4 : K;
        std::uint32_t p[N], q[N], r[N], s[N];
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) {
            p[j] = S[j].W[0] ^ in[0];
            q[j] = S[j].W[1] ^ in[1];
            r[j] = S[j].W[2] ^ in[2];
            s[j] = S[j].W[3] ^ in[3];
        }
#pragma GCC unroll 8
        for (int i = 0; i < 16; i += 2) {
            const std::uint32_t* kr = K + 8 + 2 * (Encrypting ? i : 14 - i);
            const std::uint32_t* first = Encrypting ? kr : kr + 2;
            const std::uint32_t* second = Encrypting ? kr + 2 : kr;
#pragma GCC unroll 8
            for (int j = 0; j < N; ++j)
                Round<Encrypting>(Sb, p[j], q[j], r[j], s[j], first);
#pragma GCC unroll 8
            for (int j = 0; j < N; ++j)
                Round<Encrypting>(Sb, r[j], s[j], p[j], q[j], second);
        }
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j)
            S[j] = {{r[j] ^ out[0], s[j] ^ out[1], p[j] ^ out[2], q[j] ^ out[3]}};
    }
};
}  // namespace

void TKR_twofish::BuildMdsTables()
{
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t a = Q0[x], b = Q1[x];
        MdsTables[0][x] = Word(b, Mul5B(b), MulEF(b), MulEF(b));
        MdsTables[1][x] = Word(MulEF(a), MulEF(a), Mul5B(a), a);
        MdsTables[2][x] = Word(Mul5B(b), MulEF(b), b, MulEF(b));
        MdsTables[3][x] = Word(Mul5B(a), a, MulEF(a), Mul5B(a));
    }
}

TKR_twofish::TKR_twofish(TComponent* Owner) : TKR_fixedblockcipher(Owner, KRmodes::LoopsFor<TwofishKernel>())
{
    if (!MdsTablesBuilt) {
        BuildMdsTables();
        MdsTablesBuilt = true;
    }
}

const TKR_modeloops& TKR_twofish::ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits)
{
    // Whole bytes only; shorter keys are zero-extended (paper, section 4.3).
    std::uint8_t buf[32] = {};
    std::memcpy(buf, Key, static_cast<std::size_t>(SizeInBits / 8));
    const int k = SizeInBits <= 128 ? 2 : SizeInBits <= 192 ? 3 : 4;

    std::uint32_t me[4] = {}, mo[4] = {}, s[4] = {};
    for (int i = 0; i < k; ++i) {
        me[i] = kr::LoadLE32(buf + 8 * i);
        mo[i] = kr::LoadLE32(buf + 8 * i + 4);
        // S = (S(k-1), ..., S0): the word of the last 8 key bytes first.
        s[k - 1 - i] = RsEncode(me[i], mo[i]);
    }

    // h(2i * rho, Me) with rho = 01010101: the byte 2i in every lane.
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t a = H(static_cast<std::uint8_t>(2 * i), me, k);
        const std::uint32_t b = kr::RotL32(H(static_cast<std::uint8_t>(2 * i + 1), mo, k), 8);
        SubKeys[2 * i] = a + b;
        SubKeys[2 * i + 1] = kr::RotL32(a + 2 * b, 9);
    }

    for (int j = 0; j < 4; ++j)
        for (int x = 0; x < 256; ++x)
            KeySBoxes[j][x] = MdsTables[j][HLane(j, static_cast<std::uint8_t>(x), s, k)];

    SecureZero(buf, sizeof buf);
    SecureZero(me, sizeof me);
    SecureZero(mo, sizeof mo);
    SecureZero(s, sizeof s);
    return KRmodes::LoopsFor<TwofishKernel>();
}

// The iterated known-answer test: each step keys with the previous
// ciphertexts and encrypts the last one (paper, appendix A.1).
bool TKR_twofish::RunKnownAnswerTest()
{
    static constexpr std::uint8_t expected[3][16] = {
        {0x5D, 0x9D, 0x4E, 0xEF, 0xFA, 0x91, 0x51, 0x57, 0x55, 0x24, 0xF1, 0x15, 0x81, 0x5A, 0x12, 0xE0},
        {0xE7, 0x54, 0x49, 0x21, 0x2B, 0xEE, 0xF9, 0xF4, 0xA3, 0x90, 0xBD, 0x86, 0x0A, 0x64, 0x09, 0x41},
        {0x37, 0xFE, 0x26, 0xFF, 0x1C, 0xF6, 0x61, 0x75, 0xF5, 0xDD, 0xF4, 0xC3, 0x3B, 0x97, 0xA2, 0x05}};
    auto cipher = std::make_unique<TKR_twofish>(nullptr);
    bool ok = true;
    for (int n = 0; n < 3; ++n) {
        const std::int32_t bits = 128 + 64 * n;
        std::uint8_t key[32] = {}, p[16] = {};
        for (int i = 0; i < 49; ++i) {
            cipher->SetupKey(key, bits, nullptr);
            if (bits == 192)
                std::memcpy(key + 16, key, 8);
            else if (bits == 256)
                std::memcpy(key + 16, key, 16);
            std::memcpy(key, p, 16);
            cipher->EncryptBlock(p, p);
            cipher->WipeKey();
        }
        ok = BytesEqual(p, expected[n], 16) && ok;
    }
    return ok;
}
