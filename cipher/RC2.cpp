#include "RC2.h"

#include "KRmodes.h"

#include <cstring>

namespace {
// RFC 2268 section 2: PITABLE, the permutation of 0..255 derived from pi.
constexpr std::uint8_t kPiTable[256] = {
    0xD9, 0x78, 0xF9, 0xC4, 0x19, 0xDD, 0xB5, 0xED, 0x28, 0xE9, 0xFD, 0x79, 0x4A, 0xA0, 0xD8, 0x9D,
    0xC6, 0x7E, 0x37, 0x83, 0x2B, 0x76, 0x53, 0x8E, 0x62, 0x4C, 0x64, 0x88, 0x44, 0x8B, 0xFB, 0xA2,
    0x17, 0x9A, 0x59, 0xF5, 0x87, 0xB3, 0x4F, 0x13, 0x61, 0x45, 0x6D, 0x8D, 0x09, 0x81, 0x7D, 0x32,
    0xBD, 0x8F, 0x40, 0xEB, 0x86, 0xB7, 0x7B, 0x0B, 0xF0, 0x95, 0x21, 0x22, 0x5C, 0x6B, 0x4E, 0x82,
    0x54, 0xD6, 0x65, 0x93, 0xCE, 0x60, 0xB2, 0x1C, 0x73, 0x56, 0xC0, 0x14, 0xA7, 0x8C, 0xF1, 0xDC,
    0x12, 0x75, 0xCA, 0x1F, 0x3B, 0xBE, 0xE4, 0xD1, 0x42, 0x3D, 0xD4, 0x30, 0xA3, 0x3C, 0xB6, 0x26,
    0x6F, 0xBF, 0x0E, 0xDA, 0x46, 0x69, 0x07, 0x57, 0x27, 0xF2, 0x1D, 0x9B, 0xBC, 0x94, 0x43, 0x03,
    0xF8, 0x11, 0xC7, 0xF6, 0x90, 0xEF, 0x3E, 0xE7, 0x06, 0xC3, 0xD5, 0x2F, 0xC8, 0x66, 0x1E, 0xD7,
    0x08, 0xE8, 0xEA, 0xDE, 0x80, 0x52, 0xEE, 0xF7, 0x84, 0xAA, 0x72, 0xAC, 0x35, 0x4D, 0x6A, 0x2A,
    0x96, 0x1A, 0xD2, 0x71, 0x5A, 0x15, 0x49, 0x74, 0x4B, 0x9F, 0xD0, 0x5E, 0x04, 0x18, 0xA4, 0xEC,
    0xC2, 0xE0, 0x41, 0x6E, 0x0F, 0x51, 0xCB, 0xCC, 0x24, 0x91, 0xAF, 0x50, 0xA1, 0xF4, 0x70, 0x39,
    0x99, 0x7C, 0x3A, 0x85, 0x23, 0xB8, 0xB4, 0x7A, 0xFC, 0x02, 0x36, 0x5B, 0x25, 0x55, 0x97, 0x31,
    0x2D, 0x5D, 0xFA, 0x98, 0xE3, 0x8A, 0x92, 0xAE, 0x05, 0xDF, 0x29, 0x10, 0x67, 0x6C, 0xBA, 0xC9,
    0xD3, 0x00, 0xE6, 0xCF, 0xE1, 0x9E, 0xA8, 0x2C, 0x63, 0x16, 0x01, 0x3F, 0x58, 0xE2, 0x89, 0xA9,
    0x0D, 0x38, 0x34, 0x1B, 0xAB, 0x33, 0xFF, 0xB0, 0xBB, 0x48, 0x0C, 0x5F, 0xB9, 0xB1, 0xCD, 0x2E,
    0xC5, 0xF3, 0xDB, 0x47, 0xE5, 0xA5, 0x9C, 0x77, 0x0A, 0xA6, 0x20, 0x68, 0xFE, 0x7F, 0xC1, 0xAD,
};

// Two 16-byte keys with the encryption of the zero block under them
// (effective key length 1024 bits).
struct KatEntry {
    std::uint8_t Key[16];
    std::uint8_t Cipher[8];
};
constexpr KatEntry kKnownAnswers[2] = {
    {{0x88, 0xBC, 0xA9, 0x0E, 0x90, 0x87, 0x5A, 0x7F, 0x0F, 0x79, 0xC3, 0x84, 0x62, 0x7B, 0xAF, 0xB2},
     {0xDB, 0x66, 0x01, 0x5B, 0x97, 0x95, 0x4A, 0x43}},
    {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
     {0x50, 0xDC, 0x01, 0x62, 0xBD, 0x75, 0x7F, 0x31}},
};

inline std::uint16_t U16(unsigned v) { return static_cast<std::uint16_t>(v); }
// (s & a) + (~s & b) of RFC 2268: the two terms share no bit, so the sum is
// the bitwise choice of a where s is 1 and b where it is 0.
inline unsigned Choose(unsigned s, unsigned a, unsigned b) { return b ^ (s & (a ^ b)); }

// The block as the four little-endian 16-bit words R[0..3] of RFC 2268.
struct Words16 {
    std::uint16_t R[4];
    static Words16 Xor(const Words16& A, const Words16& B)
    {
        return {{U16(A.R[0] ^ B.R[0]), U16(A.R[1] ^ B.R[1]), U16(A.R[2] ^ B.R[2]), U16(A.R[3] ^ B.R[3])}};
    }
};

struct Rc2Kernel : KRmodes::KernelBase<TKR_rc2, Words16, 8> {
    using KernelBase::KernelBase;
    static State Load(const std::uint8_t* P) { return {{kr::LoadLE16(P), kr::LoadLE16(P + 2), kr::LoadLE16(P + 4), kr::LoadLE16(P + 6)}}; }
    static void Store(std::uint8_t* P, const State& S)
    {
        for (int i = 0; i < 4; ++i)
            kr::StoreLE16(P + 2 * i, S.R[i]);
    }

    // RFC 2268 3.: five mixing rounds, a mashing round, six mixing, a mashing, five mixing.
    State Encrypt(const State& S) const
    {
        const std::uint16_t* const key = C.ExpandedKey;
        std::uint16_t r0 = S.R[0], r1 = S.R[1], r2 = S.R[2], r3 = S.R[3];
        const std::uint16_t* k = key;
        // R[i] + K[j] in a 16-bit value of its own: only the choice then waits
        // for the word made just before (a sum of three lets the compiler
        // add the key last, on that path).
        auto step = [](std::uint16_t& r, std::uint16_t key, unsigned choice, unsigned shift) {
            const std::uint16_t t = U16(r + key);
            r = kr::RotL16(U16(t + choice), shift);
        };
        auto mix = [&] {
            step(r0, k[0], Choose(r3, r2, r1), 1);
            step(r1, k[1], Choose(r0, r3, r2), 2);
            step(r2, k[2], Choose(r1, r0, r3), 3);
            step(r3, k[3], Choose(r2, r1, r0), 5);
            k += 4;
        };
        auto mash = [&] {
            r0 = U16(r0 + key[r3 & 63]);
            r1 = U16(r1 + key[r0 & 63]);
            r2 = U16(r2 + key[r1 & 63]);
            r3 = U16(r3 + key[r2 & 63]);
        };
        for (int i = 0; i < 5; ++i) mix();
        mash();
        for (int i = 0; i < 6; ++i) mix();
        mash();
        for (int i = 0; i < 5; ++i) mix();
        return {{r0, r1, r2, r3}};
    }

    // RFC 2268 4.: the r-mixing and r-mashing rounds in reverse, key words from K[63] down.
    State Decrypt(const State& S) const
    {
        const std::uint16_t* const key = C.ExpandedKey;
        std::uint16_t r0 = S.R[0], r1 = S.R[1], r2 = S.R[2], r3 = S.R[3];
        const std::uint16_t* k = key + 64;
        auto rmix = [&] {
            k -= 4;
            r3 = U16(kr::RotR16(r3, 5) - k[3] - Choose(r2, r1, r0));
            r2 = U16(kr::RotR16(r2, 3) - k[2] - Choose(r1, r0, r3));
            r1 = U16(kr::RotR16(r1, 2) - k[1] - Choose(r0, r3, r2));
            r0 = U16(kr::RotR16(r0, 1) - k[0] - Choose(r3, r2, r1));
        };
        auto rmash = [&] {
            r3 = U16(r3 - key[r2 & 63]);
            r2 = U16(r2 - key[r1 & 63]);
            r1 = U16(r1 - key[r0 & 63]);
            r0 = U16(r0 - key[r3 & 63]);
        };
        for (int i = 0; i < 5; ++i) rmix();
        rmash();
        for (int i = 0; i < 6; ++i) rmix();
        rmash();
        for (int i = 0; i < 5; ++i) rmix();
        return {{r0, r1, r2, r3}};
    }
};
}  // namespace

TKR_rc2::TKR_rc2(TComponent* Owner) : TKR_fixedblockcipher(Owner, KRmodes::LoopsFor<Rc2Kernel>()) {}

const TKR_modeloops& TKR_rc2::ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits)
{
    const std::int32_t t = SizeInBits / 8;
    if (t == 0)  // 4 bits pass the size check but hold no whole key byte to expand
        throw Exception(KRconst::MsgInvalidKeySize);
    std::uint8_t l[128];
    std::memcpy(l, Key, static_cast<std::size_t>(t));
    // RFC 2268 2.: expansion to 128 bytes, then the effective-key step for
    // T1 = 1024 (T8 = 128, TM = 255), which changes only L[0].
    for (std::int32_t i = t; i < 128; ++i)
        l[i] = kPiTable[static_cast<std::uint8_t>(l[i - 1] + l[i - t])];
    l[0] = kPiTable[l[0]];
    for (int i = 0; i < 64; ++i)
        ExpandedKey[i] = kr::LoadLE16(l + 2 * i);
    SecureZero(l, sizeof l);
    return KRmodes::LoopsFor<Rc2Kernel>();
}

bool TKR_rc2::RunKnownAnswerTest()
{
    static constexpr std::uint8_t zero[8] = {};
    return KnownAnswers<TKR_rc2>(kKnownAnswers,
                                 [](const KatEntry& v) { return TKnownAnswerRow{v.Key, 128, zero, v.Cipher}; });
}
