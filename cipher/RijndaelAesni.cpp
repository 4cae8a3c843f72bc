// The AES-NI kernel of TKR_rijndael. Only this file uses the AES
// instructions, and only inside functions built for them (the target
// attribute, no global compiler switch), so the programs still run on every
// x86-64 processor; keying picks this kernel when cpuid reports the
// instructions. It takes the table kernel's schedule as it stands: a row's
// first 16 bytes are the round key's bytes in order, and the decryption rows
// are those of the equivalent inverse cipher (FIPS-197 5.3.5), which is what
// AESDEC expects.
//
// The loops keep to the chaining rules of KRmodes.h. Where a mode lets blocks
// go in parallel (CBC and full-block CFB decryption: each output needs only
// ciphertext), eight blocks are in flight at a time; CBC and CFB encryption,
// OFB and 8-bit CFB go one block after another, as their chaining requires.
#include "RijndaelAesni.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

namespace {

#define KR_AESNI [[gnu::target("aes")]]
#define KR_AESNI_INLINE [[gnu::target("aes"), gnu::always_inline]] inline

using Rows = const std::uint32_t (*)[8];
constexpr int Lanes = 8;

KR_AESNI_INLINE __m128i RoundKey(Rows K, int R) { return _mm_load_si128(reinterpret_cast<const __m128i*>(K[R])); }
KR_AESNI_INLINE __m128i Load(const std::uint8_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
KR_AESNI_INLINE void Store(std::uint8_t* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }

const TKR_rijndael& Cipher(const TKR_blockcipher& C) { return static_cast<const TKR_rijndael&>(C); }

// FIPS-197 5.1 and 5.3.5, one block.
template <int Nr>
KR_AESNI_INLINE __m128i Encrypt(Rows K, __m128i B)
{
    B = _mm_xor_si128(B, RoundKey(K, 0));
#pragma GCC unroll 14
    for (int r = 1; r < Nr; ++r)
        B = _mm_aesenc_si128(B, RoundKey(K, r));
    return _mm_aesenclast_si128(B, RoundKey(K, Nr));
}
template <int Nr>
KR_AESNI_INLINE __m128i Decrypt(Rows D, __m128i B)
{
    B = _mm_xor_si128(B, RoundKey(D, Nr));
#pragma GCC unroll 14
    for (int r = Nr - 1; r > 0; --r)
        B = _mm_aesdec_si128(B, RoundKey(D, r));
    return _mm_aesdeclast_si128(B, RoundKey(D, 0));
}

// Lanes blocks at once, each round key loaded once for all of them.
template <int Nr>
KR_AESNI_INLINE void EncryptLanes(Rows K, __m128i* B)
{
    const __m128i k0 = RoundKey(K, 0);
#pragma GCC unroll 8
    for (int j = 0; j < Lanes; ++j)
        B[j] = _mm_xor_si128(B[j], k0);
#pragma GCC unroll 14
    for (int r = 1; r < Nr; ++r) {
        const __m128i k = RoundKey(K, r);
#pragma GCC unroll 8
        for (int j = 0; j < Lanes; ++j)
            B[j] = _mm_aesenc_si128(B[j], k);
    }
    const __m128i last = RoundKey(K, Nr);
#pragma GCC unroll 8
    for (int j = 0; j < Lanes; ++j)
        B[j] = _mm_aesenclast_si128(B[j], last);
}
template <int Nr>
KR_AESNI_INLINE void DecryptLanes(Rows D, __m128i* B)
{
    const __m128i k0 = RoundKey(D, Nr);
#pragma GCC unroll 8
    for (int j = 0; j < Lanes; ++j)
        B[j] = _mm_xor_si128(B[j], k0);
#pragma GCC unroll 14
    for (int r = Nr - 1; r > 0; --r) {
        const __m128i k = RoundKey(D, r);
#pragma GCC unroll 8
        for (int j = 0; j < Lanes; ++j)
            B[j] = _mm_aesdec_si128(B[j], k);
    }
    const __m128i last = RoundKey(D, 0);
#pragma GCC unroll 8
    for (int j = 0; j < Lanes; ++j)
        B[j] = _mm_aesdeclast_si128(B[j], last);
}

// The loops: Count whole blocks (bytes, for 8-bit CFB) from ChainVector on;
// ChainVector and ScratchBlock are left as KRmodes.h leaves them. In may
// equal Out: every block is read before its output is written.

template <int Nr>
KR_AESNI void CbcEncrypt(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const Rows k = Cipher(C).EncRoundKeys;
    __m128i cv = Load(C.ChainVector);
    for (std::int32_t i = 0; i < Count; ++i, In += 16, Out += 16) {
        cv = Encrypt<Nr>(k, _mm_xor_si128(cv, Load(In)));
        Store(Out, cv);
    }
    Store(C.ChainVector, cv);
}

// CBC and full-block CFB decryption need only ciphertext for each output
// block, so Lanes blocks go through the cipher at once. CBC: Out_i :=
// D(C_i) xor C_(i-1); CFB: Out_i := E(C_(i-1)) xor C_i; C_(-1) is the chain
// register, and the last ciphertext block becomes it and ScratchBlock.
template <int Nr, bool Cbc>
KR_AESNI void ParallelDecrypt(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const Rows k = Cbc ? Cipher(C).DecRoundKeys : Cipher(C).EncRoundKeys;
    __m128i cv = Load(C.ChainVector);
    std::int32_t i = 0;
    for (; i + Lanes <= Count; i += Lanes, In += 16 * Lanes, Out += 16 * Lanes) {
        __m128i c[Lanes], b[Lanes];
#pragma GCC unroll 8
        for (int j = 0; j < Lanes; ++j)
            c[j] = Load(In + 16 * j);
#pragma GCC unroll 8
        for (int j = 0; j < Lanes; ++j)
            b[j] = Cbc ? c[j] : j ? c[j - 1] : cv;
        if constexpr (Cbc)
            DecryptLanes<Nr>(k, b);
        else
            EncryptLanes<Nr>(k, b);
#pragma GCC unroll 8
        for (int j = 0; j < Lanes; ++j)
            Store(Out + 16 * j, _mm_xor_si128(b[j], !Cbc ? c[j] : j ? c[j - 1] : cv));
        cv = c[Lanes - 1];
    }
    for (; i < Count; ++i, In += 16, Out += 16) {
        const __m128i c = Load(In);
        if constexpr (Cbc)
            Store(Out, _mm_xor_si128(Decrypt<Nr>(k, c), cv));
        else
            Store(Out, _mm_xor_si128(Encrypt<Nr>(k, cv), c));
        cv = c;
    }
    Store(C.ChainVector, cv);
    if (Count > 0)
        Store(C.ScratchBlock, cv);
}

template <int Nr>
KR_AESNI void CfbEncrypt(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const Rows k = Cipher(C).EncRoundKeys;
    __m128i cv = Load(C.ChainVector);
    for (std::int32_t i = 0; i < Count; ++i, In += 16, Out += 16) {
        cv = _mm_xor_si128(Encrypt<Nr>(k, cv), Load(In));
        Store(Out, cv);
    }
    Store(C.ChainVector, cv);
}

template <int Nr>
KR_AESNI void Ofb(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const Rows k = Cipher(C).EncRoundKeys;
    __m128i cv = Load(C.ChainVector);
    for (std::int32_t i = 0; i < Count; ++i, In += 16, Out += 16) {
        cv = Encrypt<Nr>(k, cv);
        Store(Out, _mm_xor_si128(Load(In), cv));
    }
    Store(C.ChainVector, cv);
}

// 8-bit CFB: ScratchBlock := E(CV); Out := In xor its first byte; CV shifts
// left by one byte (towards byte 0) and takes the ciphertext byte last.
template <int Nr, bool Decrypting>
KR_AESNI void Cfb8(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const Rows k = Cipher(C).EncRoundKeys;
    __m128i cv = Load(C.ChainVector), ks = _mm_setzero_si128();
    for (std::int32_t i = 0; i < Count; ++i) {
        ks = Encrypt<Nr>(k, cv);
        const std::uint8_t in = In[i];
        const auto out = static_cast<std::uint8_t>(in ^ _mm_cvtsi128_si32(ks));
        Out[i] = out;
        cv = _mm_or_si128(_mm_srli_si128(cv, 1), _mm_slli_si128(_mm_cvtsi32_si128(Decrypting ? in : out), 15));
    }
    if (Count > 0) {
        Store(C.ChainVector, cv);
        Store(C.ScratchBlock, ks);
    }
}

template <int Nr>
KR_AESNI void EncryptBlock(TKR_blockcipher& C, const void* In, void* Out)
{
    Store(static_cast<std::uint8_t*>(Out), Encrypt<Nr>(Cipher(C).EncRoundKeys, Load(static_cast<const std::uint8_t*>(In))));
}
template <int Nr>
KR_AESNI void DecryptBlock(TKR_blockcipher& C, const void* In, void* Out)
{
    Store(static_cast<std::uint8_t*>(Out), Decrypt<Nr>(Cipher(C).DecRoundKeys, Load(static_cast<const std::uint8_t*>(In))));
}

template <int Nr>
constexpr TKR_modeloops Loops{
    &CbcEncrypt<Nr>, &ParallelDecrypt<Nr, true>, &CfbEncrypt<Nr>, &ParallelDecrypt<Nr, false>, &Ofb<Nr>,
    &Cfb8<Nr, false>, &Cfb8<Nr, true>, &EncryptBlock<Nr>, &DecryptBlock<Nr>,
};

}  // namespace

bool RijndaelAesniSupported()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("aes") != 0;
    }();
    return supported;
}

const TKR_modeloops* RijndaelAesniLoops(int Nr)
{
    if (!RijndaelAesniSupported())
        return nullptr;
    return Nr == 10 ? &Loops<10> : Nr == 12 ? &Loops<12> : &Loops<14>;
}

#else  // no AES instructions on this processor family: the table kernel only

bool RijndaelAesniSupported() { return false; }

const TKR_modeloops* RijndaelAesniLoops(int) { return nullptr; }

#endif
