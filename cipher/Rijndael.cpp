/*
 * Implements AES (FIPS-197) with lookup tables: the S-boxes are constant data, and three
 * 4×256-word tables are built at compile time from GF(2^8) multiplication. SetupKey expands a key
 * into EncRoundKeys and DecRoundKeys, sets RoundCount to 10, 12 or 14, and picks the mode loops of
 * the RijndaelKernel with that round count. Every kernel reads the same schedule, so SetupKey must
 * fill it before EncryptBlock, DecryptBlock or the mode loops run. EncryptBlock and DecryptBlock
 * switch on RoundCount in the same way. WipeSchedule zeroes the schedule, and RunKnownAnswerTest
 * checks the three Appendix C vectors.
 */
#include "Rijndael.h"

#include "KRmodes.h"

#include <array>
#include <cstring>

namespace {
using Word = std::uint32_t;

// FIPS-197 5.1.1, Figure 7.
alignas(64) constexpr std::uint8_t SBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// FIPS-197 5.3.2, Figure 14.
alignas(64) constexpr std::uint8_t InvSBox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb,
    0x7c, 0xe3, 0x39, 0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb,
    0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2, 0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e,
    0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76, 0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25,
    0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc, 0x5d, 0x65, 0xb6, 0x92,
    0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d, 0x84,
    0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06,
    0xd0, 0x2c, 0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b,
    0x3a, 0x91, 0x11, 0x41, 0x4f, 0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73,
    0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85, 0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e,
    0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62, 0x0e, 0xaa, 0x18, 0xbe, 0x1b,
    0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd, 0x5a, 0xf4,
    0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f,
    0x60, 0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef,
    0xa0, 0xe0, 0x3b, 0x4d, 0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61,
    0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6, 0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d,
};

// FIPS-197 5.2: Rcon[i] = x^(i-1) in GF(2^8).
constexpr Word RoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (FIPS-197 4.2).
constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add: each set bit of b xors in the current a, and a doubles each step, reduced by
    // 0x1B when its top bit falls out. Mul(0x80, 2): bit 0 is clear, a becomes 0x00 ^ 0x1B, then
    // bit 1 adds it, giving 0x1B.
    std::uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return r;
}

constexpr Word Pack(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    // b0 is the least significant byte, so Pack(1, 2, 3, 4) is 0x04030201 and a word's bytes sit
    // in memory order on a little-endian load.
    return Word{b0} | Word{b1} << 8 | Word{b2} << 16 | Word{b3} << 24;
}

// Zero is handled apart because w >> 32 is undefined for a 32-bit value; every other n in 8, 16,
// 24 is a plain rotation.
constexpr Word Rot8(Word w, unsigned n) { return n ? (w << n) | (w >> (32 - n)) : w; }

using Table = std::array<std::array<Word, 256>, 4>;

// Four tables of one 32-bit column each; table k is table 0 rotated left by
// 8k bits. Built by the compiler: constant data, nothing is computed at run time.
template <class Column>
constexpr Table MakeTables(Column column)
{
    // t[k][x] is column(x) with byte j moved to byte j+k (mod 4), so one lookup per table serves
    // state row k.
    Table t{};
    for (unsigned x = 0; x < 256; ++x)
        for (unsigned k = 0; k < 4; ++k)
            t[k][x] = Rot8(column(static_cast<std::uint8_t>(x)), 8 * k);
    return t;
}

// SubBytes + MixColumns (FIPS-197 5.1.3): (2.S, S, S, 3.S).
alignas(64) constexpr Table Te = MakeTables([](std::uint8_t x) {
    const std::uint8_t s = SBox[x];
    // For x = 0, s = 0x63, 2·s = 0xC6 and 3·s = 0xA5, so Pack gives 0xA56363C6, the value the
    // static_assert below checks.
    return Pack(Mul(s, 2), s, s, Mul(s, 3));
});
// InvSubBytes + InvMixColumns (FIPS-197 5.3.3): (E.Si, 9.Si, D.Si, B.Si).
alignas(64) constexpr Table Td = MakeTables([](std::uint8_t x) {
    const std::uint8_t s = InvSBox[x];
    return Pack(Mul(s, 0x0E), Mul(s, 0x09), Mul(s, 0x0D), Mul(s, 0x0B));
});
// InvMixColumns of one round-key word: (E.x, 9.x, D.x, B.x).
constexpr Table Tk = MakeTables([](std::uint8_t x) {
    return Pack(Mul(x, 0x0E), Mul(x, 0x09), Mul(x, 0x0D), Mul(x, 0x0B));
});

// Checks the byte order of Pack and the direction of Rot8 at compile time: Te[1][0] is Te[0][0]
// rotated left by 8 bits.
static_assert(Te[0][0] == 0xA56363C6 && Te[1][0] == 0x6363C6A5 && Td[0][0] == 0x50A7F451);

// Byte i of w, with i = 0 the least significant; state row i of a column.
constexpr std::uint8_t B(Word w, unsigned i) { return static_cast<std::uint8_t>(w >> (8 * i)); }

constexpr Word SubWord(Word w)
{
    return Pack(SBox[B(w, 0)], SBox[B(w, 1)], SBox[B(w, 2)], SBox[B(w, 3)]);
}

// Gives the inner round keys of the equivalent inverse cipher, which Td's rounds need because they
// apply InvMixColumns before adding the key.
inline Word InvMixColumn(Word w) { return Tk[0][B(w, 0)] ^ Tk[1][B(w, 1)] ^ Tk[2][B(w, 2)] ^ Tk[3][B(w, 3)]; }

// FIPS-197 Appendix C: plaintext 00112233...EEFF under keys 000102... of
// 128, 192 and 256 bits.
struct KatEntry {
    std::int32_t Bits;
    std::uint8_t Cipher[16];
};
constexpr std::uint8_t KatPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                       0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
// Every row uses the key bytes 00, 01, ... cut to Bits / 8 bytes, so one 32-byte key serves all
// three.
constexpr KatEntry KnownAnswerRows[3] = {
    {128, {0x69, 0xC4, 0xE0, 0xD8, 0x6A, 0x7B, 0x04, 0x30, 0xD8, 0xCD, 0xB7, 0x80, 0x70, 0xB4, 0xC5, 0x5A}},
    {192, {0xDD, 0xA9, 0x7C, 0xA4, 0x86, 0x4C, 0xDF, 0xE0, 0x6E, 0xAF, 0x70, 0xA0, 0xEC, 0x0D, 0x71, 0x91}},
    {256, {0x8E, 0xA2, 0xB7, 0xCA, 0x51, 0x67, 0x45, 0xBF, 0xEA, 0xFC, 0x49, 0x90, 0x4B, 0x49, 0x60, 0x89}},
};

// FIPS-197 5.1: the state's columns are the four little-endian words of the
// block; one table round is SubBytes, ShiftRows and MixColumns together. The
// round count is fixed per kernel; keying picks the kernel.
template <int Nr>
struct RijndaelKernel : krmodes::LittleWords4Kernel<TKR_rijndael> {
    using LittleWords4Kernel::LittleWords4Kernel;

    State Encrypt(const State& S) const
    {
        const Word(*k)[8] = C.EncRoundKeys;
        // The first AddRoundKey, with round key 0.
        Word s0 = S.W[0] ^ k[0][0], s1 = S.W[1] ^ k[0][1], s2 = S.W[2] ^ k[0][2], s3 = S.W[3] ^ k[0][3];
#pragma GCC unroll 14
        // Nr - 1 full rounds; the last round has no MixColumns and so goes through SBox alone
        // below.
        for (int r = 1; r < Nr; ++r) {
            // ShiftRows: output column c takes row i from column c + i (mod 4), hence s0 byte 0,
            // s1 byte 1, s2 byte 2, s3 byte 3.
            const Word t0 = Te[0][B(s0, 0)] ^ Te[1][B(s1, 1)] ^ Te[2][B(s2, 2)] ^ Te[3][B(s3, 3)] ^ k[r][0];
            const Word t1 = Te[0][B(s1, 0)] ^ Te[1][B(s2, 1)] ^ Te[2][B(s3, 2)] ^ Te[3][B(s0, 3)] ^ k[r][1];
            const Word t2 = Te[0][B(s2, 0)] ^ Te[1][B(s3, 1)] ^ Te[2][B(s0, 2)] ^ Te[3][B(s1, 3)] ^ k[r][2];
            const Word t3 = Te[0][B(s3, 0)] ^ Te[1][B(s0, 1)] ^ Te[2][B(s1, 2)] ^ Te[3][B(s2, 3)] ^ k[r][3];
            s0 = t0, s1 = t1, s2 = t2, s3 = t3;
        }
        const Word* last = k[Nr];
        // Final round: SubBytes and ShiftRows only, then round key Nr.
        return {{Pack(SBox[B(s0, 0)], SBox[B(s1, 1)], SBox[B(s2, 2)], SBox[B(s3, 3)]) ^ last[0],
                 Pack(SBox[B(s1, 0)], SBox[B(s2, 1)], SBox[B(s3, 2)], SBox[B(s0, 3)]) ^ last[1],
                 Pack(SBox[B(s2, 0)], SBox[B(s3, 1)], SBox[B(s0, 2)], SBox[B(s1, 3)]) ^ last[2],
                 Pack(SBox[B(s3, 0)], SBox[B(s0, 1)], SBox[B(s1, 2)], SBox[B(s2, 3)]) ^ last[3]}};
    }

    // FIPS-197 5.3.5, the equivalent inverse cipher: InvShiftRows takes row i
    // from column c - i.
    State Decrypt(const State& S) const
    {
        const Word(*k)[8] = C.DecRoundKeys;
        // Decryption starts from the last round key and walks the rows down to 0.
        Word s0 = S.W[0] ^ k[Nr][0], s1 = S.W[1] ^ k[Nr][1], s2 = S.W[2] ^ k[Nr][2], s3 = S.W[3] ^ k[Nr][3];
#pragma GCC unroll 14
        for (int r = Nr - 1; r > 0; --r) {
            // Row i comes from column c - i, so t0 reads s0, s3, s2, s1, the mirror of the
            // encryption order.
            const Word t0 = Td[0][B(s0, 0)] ^ Td[1][B(s3, 1)] ^ Td[2][B(s2, 2)] ^ Td[3][B(s1, 3)] ^ k[r][0];
            const Word t1 = Td[0][B(s1, 0)] ^ Td[1][B(s0, 1)] ^ Td[2][B(s3, 2)] ^ Td[3][B(s2, 3)] ^ k[r][1];
            const Word t2 = Td[0][B(s2, 0)] ^ Td[1][B(s1, 1)] ^ Td[2][B(s0, 2)] ^ Td[3][B(s3, 3)] ^ k[r][2];
            const Word t3 = Td[0][B(s3, 0)] ^ Td[1][B(s2, 1)] ^ Td[2][B(s1, 2)] ^ Td[3][B(s0, 3)] ^ k[r][3];
            s0 = t0, s1 = t1, s2 = t2, s3 = t3;
        }
        const Word* first = k[0];
        // The last inverse round uses InvSBox alone and round key 0, which the equivalent schedule
        // leaves unchanged.
        return {{Pack(InvSBox[B(s0, 0)], InvSBox[B(s3, 1)], InvSBox[B(s2, 2)], InvSBox[B(s1, 3)]) ^ first[0],
                 Pack(InvSBox[B(s1, 0)], InvSBox[B(s0, 1)], InvSBox[B(s3, 2)], InvSBox[B(s2, 3)]) ^ first[1],
                 Pack(InvSBox[B(s2, 0)], InvSBox[B(s1, 1)], InvSBox[B(s0, 2)], InvSBox[B(s3, 3)]) ^ first[2],
                 Pack(InvSBox[B(s3, 0)], InvSBox[B(s2, 1)], InvSBox[B(s1, 2)], InvSBox[B(s0, 3)]) ^ first[3]}};
    }
};

const TKR_modeloops& LoopsForRounds(int Nr)
{
    // Any count other than 10 or 12 gets the 14-round kernel.
    return Nr == 10 ? krmodes::LoopsFor<RijndaelKernel<10>>()
         : Nr == 12 ? krmodes::LoopsFor<RijndaelKernel<12>>()
                    : krmodes::LoopsFor<RijndaelKernel<14>>();
}
}  // namespace

TKR_rijndael::TKR_rijndael(TComponent* Owner) : TKR_blockcipher(Owner, ClassBlockSize)
{
    // Before any key is set, the 14-round loops are chosen.
    UseModeLoops(LoopsForRounds(14));
}

TKR_rijndael::~TKR_rijndael() { WipeSchedule(); }

void TKR_rijndael::WipeSchedule() noexcept
{
    // The round count is cleared along with both schedules, so no key bytes outlive a wipe.
    RoundCount = 0;
    SecureZero(EncRoundKeys, sizeof EncRoundKeys);
    SecureZero(DecRoundKeys, sizeof DecRoundKeys);
}

void TKR_rijndael::WipeKey()
{
    // The cipher's own schedule is wiped first, then the base class's key state.
    WipeSchedule();
    TKR_blockcipher::WipeKey();
}

void TKR_rijndael::SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV)
{
    // The base SetupKey runs before any key byte is read here.
    TKR_cipher::SetupKey(Key, SizeInBits, IV);
    // Whole bytes only; the rest of the 32 bytes stays zero.
    const std::int32_t n = SizeInBits / 8;
    std::uint8_t key[32] = {};
    std::memcpy(key, Key, static_cast<std::size_t>(n));
    // n = 16 gives nk 4 and nr 10, n = 24 gives 6 and 12, and n = 32 gives 8 and 14.
    const int nk = n <= 16 ? 4 : n <= 24 ? 6 : 8;
    const int nr = nk + 6;
    RoundCount = nr;

    // FIPS-197 5.2 key expansion into w[0 .. 4(Nr+1)-1].
    Word w[60];
    for (int i = 0; i < nk; ++i)
        w[i] = krmodes::LoadLittle32(key + 4 * i);
    // The schedule needs 4(nr + 1) words (44, 52 or 60), so w[60] fits the largest case.
    for (int i = nk; i < 4 * (nr + 1); ++i) {
        Word t = w[i - 1];
        // Rot8(t, 24) moves byte 1 down to byte 0, which is RotWord for little-endian words. The
        // round constant sits in byte 0, and i / nk - 1 runs up to 9 for nk 4 (i = 40) and up to 6
        // for nk 8 (i = 56).
        if (i % nk == 0)
            t = SubWord(Rot8(t, 24)) ^ RoundConstants[i / nk - 1];  // RotWord: bytes move down by one
        else if (nk > 6 && i % nk == 4)
            t = SubWord(t);
        w[i] = w[i - nk] ^ t;
    }
    // Only words 0 to 3 of each row are written; words 4 to 7 keep what they held.
    for (int r = 0; r <= nr; ++r)
        for (int c = 0; c < 4; ++c)
            EncRoundKeys[r][c] = w[4 * r + c];
    // The expanded words and the padded key copy are wiped before the function returns.
    SecureZero(w, sizeof w);
    SecureZero(key, sizeof key);

    // FIPS-197 5.3.5: the equivalent inverse cipher takes InvMixColumns of
    // the inner round keys.
    std::memcpy(DecRoundKeys, EncRoundKeys, sizeof DecRoundKeys);
    // Rows 0 and nr keep the copied encryption keys; only the inner rows take InvMixColumns.
    for (int r = 1; r < nr; ++r)
        for (int c = 0; c < 4; ++c)
            DecRoundKeys[r][c] = InvMixColumn(EncRoundKeys[r][c]);

    // The loops are swapped only after both schedules hold the new key, so their round count
    // matches RoundCount.
    UseModeLoops(LoopsForRounds(nr));
    // The start vector is set last, once the schedule and loops are in place.
    SetupStartVector(IV);
}

void TKR_rijndael::EncryptBlock(const void* In, void* Out)
{
    CheckKeyed();
    // The same switch as LoopsForRounds: 10 and 12 get their own kernels, anything else gets 14.
    switch (RoundCount) {
    case 10: krmodes::RunEncrypt<RijndaelKernel<10>>(*this, In, Out); break;
    case 12: krmodes::RunEncrypt<RijndaelKernel<12>>(*this, In, Out); break;
    default: krmodes::RunEncrypt<RijndaelKernel<14>>(*this, In, Out); break;
    }
}

void TKR_rijndael::DecryptBlock(const void* In, void* Out)
{
    CheckKeyed();
    switch (RoundCount) {
    case 10: krmodes::RunDecrypt<RijndaelKernel<10>>(*this, In, Out); break;
    case 12: krmodes::RunDecrypt<RijndaelKernel<12>>(*this, In, Out); break;
    default: krmodes::RunDecrypt<RijndaelKernel<14>>(*this, In, Out); break;
    }
}

bool TKR_rijndael::RunKnownAnswerTest()
{
    // Bytes 00 to 1F. Each row reads only its first Bits / 8 of them.
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<std::uint8_t>(i);
    return TKR_blockcipher::KnownAnswers<TKR_rijndael>(
        KnownAnswerRows, [&key](const KatEntry& v) { return TKnownAnswerRow{key, v.Bits, KatPlain, v.Cipher}; });
}
