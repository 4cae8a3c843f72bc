#pragma once
// The inner loops of the block modes over a block kernel, compiled in the
// concrete cipher's own file: the kernel inlines into each loop, the chaining
// register stays in the kernel's working form (in registers, its byte order
// already converted) from one block to the next, and there is no virtual call
// or keyed check per block. TKR_blockcipher calls these loops once per buffer,
// after its keyed check, and runs the partial-block tail itself.
//
// A kernel K, built once per loop from the cipher object:
//   explicit K(TKR_blockcipher& C);
//   using State = ...;                             // one block in working form
//   static constexpr std::size_t MaxBytes;         // at least Size()
//   std::size_t Size() const;                      // BlockBytes
//   State Load(const std::uint8_t* P) const;       // bytes to working form
//   void Store(std::uint8_t* P, const State& S) const;
//   static State Xor(const State& A, const State& B);  // Load(a ^ b) == Xor(Load(a), Load(b))
//   State Encrypt(const State& S) const;          // E and D of the cipher
//   State Decrypt(const State& S) const;
// and, where interleaving independent blocks pays (a table kernel whose
// rounds wait on the latency of their lookups), Lanes blocks at a time:
//   static constexpr int Lanes;
//   void EncryptLanes(State* S) const;            // S[0] .. S[Lanes-1] in place
//   void DecryptLanes(State* S) const;
// Xor on the working form is the byte-wise xor because every load is a
// permutation of the block's bytes.
#include "ByteOrder.h"
#include "KRcrypt.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KRmodes {

// One step per whole block: takes the chain register and the In block,
// writes the Out block and returns the next register. In may equal Out, so
// each step reads its In block before it writes Out.
struct CbcEncryptStep {  // Out := E(In xor CV); CV := Out
    template <class K>
    static typename K::State Run(const K& k, typename K::State cv, const std::uint8_t* in, std::uint8_t* out)
    {
        cv = k.Encrypt(K::Xor(cv, k.Load(in)));
        k.Store(out, cv);
        return cv;
    }
};
struct CbcDecryptStep {  // Out := D(In) xor CV; CV := In
    template <class K>
    static typename K::State Run(const K& k, typename K::State cv, const std::uint8_t* in, std::uint8_t* out)
    {
        const typename K::State c = k.Load(in);
        k.Store(out, K::Xor(k.Decrypt(c), cv));
        return c;
    }
};
struct CfbEncryptStep {  // CV := E(CV) xor In; Out := CV
    template <class K>
    static typename K::State Run(const K& k, typename K::State cv, const std::uint8_t* in, std::uint8_t* out)
    {
        cv = K::Xor(k.Encrypt(cv), k.Load(in));
        k.Store(out, cv);
        return cv;
    }
};
struct CfbDecryptStep {  // Out := E(CV) xor In; CV := In
    template <class K>
    static typename K::State Run(const K& k, typename K::State cv, const std::uint8_t* in, std::uint8_t* out)
    {
        const typename K::State c = k.Load(in);
        k.Store(out, K::Xor(k.Encrypt(cv), c));
        return c;
    }
};
struct OfbStep {  // CV := E(CV); Out := In xor CV
    template <class K>
    static typename K::State Run(const K& k, typename K::State cv, const std::uint8_t* in, std::uint8_t* out)
    {
        cv = k.Encrypt(cv);
        k.Store(out, K::Xor(k.Load(in), cv));
        return cv;
    }
};

// The one frame of the loops over whole blocks: the chain register in
// working form from one Step to the next. The decrypting steps return the
// ciphertext block, which is also what ScratchBlock holds after them.
// Flattened: the kernel must inline, or the state crosses a call per block.
template <class K, class Step, bool KeepsCiphertext>
[[gnu::flatten]] void ChainWholeBlocks(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const K k(C);
    const std::size_t bs = k.Size();
    typename K::State cv = k.Load(C.ChainVector);
    for (std::int32_t i = 0; i < Count; ++i, In += bs, Out += bs)
        cv = Step::Run(k, cv, In, Out);
    k.Store(C.ChainVector, cv);
    if (KeepsCiphertext && Count > 0)
        k.Store(C.ScratchBlock, cv);
}

template <class K>
concept HasLanes = requires(const K& k, typename K::State* s) {
    K::Lanes;
    k.EncryptLanes(s);
    k.DecryptLanes(s);
};

// CBC and full-block CFB decryption need only ciphertext for each output
// block, so a kernel with lanes takes Lanes blocks at once. CBC: Out_i :=
// D(C_i) xor C_(i-1); CFB: Out_i := E(C_(i-1)) xor C_i; C_(-1) is the chain
// register. The blocks that do not fill the lanes go one by one; the chain
// register and ScratchBlock end as the single steps leave them (the last
// ciphertext block). Every block of a group is read before any is written,
// so In may equal Out.
template <class K, bool Cbc>
[[gnu::flatten]] void LanesDecrypt(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    using State = typename K::State;
    constexpr int L = K::Lanes;
    const K k(C);
    const std::size_t bs = k.Size();
    State cv = k.Load(C.ChainVector);
    std::int32_t i = 0;
    for (; i + L <= Count; i += L, In += L * bs, Out += L * bs) {
        State c[L], b[L];
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j)
            c[j] = k.Load(In + j * bs);
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j)
            b[j] = Cbc ? c[j] : j ? c[j - 1] : cv;
        if constexpr (Cbc)
            k.DecryptLanes(b);
        else
            k.EncryptLanes(b);
#pragma GCC unroll 8
        for (int j = 0; j < L; ++j)
            k.Store(Out + j * bs, K::Xor(b[j], !Cbc ? c[j] : j ? c[j - 1] : cv));
        cv = c[L - 1];
    }
    using Step = std::conditional_t<Cbc, CbcDecryptStep, CfbDecryptStep>;
    for (; i < Count; ++i, In += bs, Out += bs)
        cv = Step::Run(k, cv, In, Out);
    k.Store(C.ChainVector, cv);
    if (Count > 0)
        k.Store(C.ScratchBlock, cv);
}

template <class K, bool Cbc>
constexpr TKR_modeloops::Loop DecryptLoop()
{
    using Step = std::conditional_t<Cbc, CbcDecryptStep, CfbDecryptStep>;
    if constexpr (HasLanes<K>)
        return &LanesDecrypt<K, Cbc>;
    else
        return &ChainWholeBlocks<K, Step, true>;
}

// 8-bit CFB, byte by byte: ScratchBlock := E(CV); Out := In xor its first
// byte; CV shifts left by one byte and takes the ciphertext byte.
template <class K, bool Decrypt>
[[gnu::flatten]] void Cfb8(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count)
{
    const K k(C);
    const std::size_t bs = k.Size();
    std::uint8_t cv[K::MaxBytes], ks[K::MaxBytes];
    std::memcpy(cv, C.ChainVector, bs);
    for (std::int32_t i = 0; i < Count; ++i) {
        k.Store(ks, k.Encrypt(k.Load(cv)));
        const std::uint8_t in = In[i];
        const auto out = static_cast<std::uint8_t>(in ^ ks[0]);
        Out[i] = out;
        std::memmove(cv, cv + 1, bs - 1);
        cv[bs - 1] = Decrypt ? in : out;
    }
    if (Count > 0) {
        std::memcpy(C.ChainVector, cv, bs);
        std::memcpy(C.ScratchBlock, ks, bs);
    }
    SecureZero(ks, sizeof ks);
}

// One raw block through a kernel: what EncryptBlock and DecryptBlock run
// after their keyed check (TKR_fixedblockcipher). In may equal Out.
template <class K>
void RunEncrypt(TKR_blockcipher& C, const void* In, void* Out)
{
    const K k(C);
    k.Store(static_cast<std::uint8_t*>(Out), k.Encrypt(k.Load(static_cast<const std::uint8_t*>(In))));
}
template <class K>
void RunDecrypt(TKR_blockcipher& C, const void* In, void* Out)
{
    const K k(C);
    k.Store(static_cast<std::uint8_t*>(Out), k.Decrypt(k.Load(static_cast<const std::uint8_t*>(In))));
}

template <class K>
const TKR_modeloops& LoopsFor()
{
    static constexpr TKR_modeloops loops{
        &ChainWholeBlocks<K, CbcEncryptStep, false>,
        DecryptLoop<K, true>(),
        &ChainWholeBlocks<K, CfbEncryptStep, false>,
        DecryptLoop<K, false>(),
        &ChainWholeBlocks<K, OfbStep, false>,
        &Cfb8<K, false>,
        &Cfb8<K, true>,
        &RunEncrypt<K>,
        &RunDecrypt<K>,
    };
    return loops;
}

// Working forms shared by several kernels: a 128-bit block as four
// little-endian words, a 64-bit block as two words (the kernel decides their
// byte order).
struct Words4 {
    std::uint32_t W[4];
    static Words4 Xor(const Words4& A, const Words4& B)
    {
        return {{A.W[0] ^ B.W[0], A.W[1] ^ B.W[1], A.W[2] ^ B.W[2], A.W[3] ^ B.W[3]}};
    }
};
inline Words4 LoadWords4(const std::uint8_t* P)
{
    return {{kr::LoadLE32(P), kr::LoadLE32(P + 4), kr::LoadLE32(P + 8), kr::LoadLE32(P + 12)}};
}
inline void StoreWords4(std::uint8_t* P, const Words4& S)
{
    for (int i = 0; i < 4; ++i)
        kr::StoreLE32(P + 4 * i, S.W[i]);
}

struct Words2 {
    std::uint32_t L, R;
    static Words2 Xor(const Words2& A, const Words2& B) { return {A.L ^ B.L, A.R ^ B.R}; }
};

// The frame every kernel shares: the concrete cipher, the block size and the
// xor of its working form.
template <class Cipher, class StateType, std::size_t BlockBytes>
struct KernelBase {
    using State = StateType;
    static constexpr std::size_t MaxBytes = BlockBytes;
    const Cipher& C;
    explicit KernelBase(TKR_blockcipher& Object) : C(static_cast<const Cipher&>(Object)) {}
    static constexpr std::size_t Size() { return BlockBytes; }
    static State Xor(const State& A, const State& B) { return State::Xor(A, B); }
};

// A 128-bit block as four little-endian words (Twofish, Rijndael).
template <class Cipher>
struct LittleWords4Kernel : KernelBase<Cipher, Words4, 16> {
    using KernelBase<Cipher, Words4, 16>::KernelBase;
    static Words4 Load(const std::uint8_t* P) { return LoadWords4(P); }
    static void Store(std::uint8_t* P, const Words4& S) { StoreWords4(P, S); }
};

// A 64-bit block as its big-endian halves, L from bytes 0-3 and R from
// bytes 4-7 (Blowfish, CAST-128).
template <class Cipher>
struct BigHalvesKernel : KernelBase<Cipher, Words2, 8> {
    using KernelBase<Cipher, Words2, 8>::KernelBase;
    // One 8-byte access each way: the chaining modes move the block with
    // 8-byte copies right before and after, and a copy that spans two 4-byte
    // stores cannot be forwarded from them.
    static Words2 Load(const std::uint8_t* P)
    {
        const std::uint64_t v = kr::LoadBE64(P);
        return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)};
    }
    static void Store(std::uint8_t* P, const Words2& S) { kr::StoreBE64(P, std::uint64_t{S.L} << 32 | S.R); }
};

// A 64-bit block as its little-endian halves (GOST).
template <class Cipher>
struct LittleHalvesKernel : KernelBase<Cipher, Words2, 8> {
    using KernelBase<Cipher, Words2, 8>::KernelBase;
    static Words2 Load(const std::uint8_t* P) { return {kr::LoadLE32(P), kr::LoadLE32(P + 4)}; }
    static void Store(std::uint8_t* P, const Words2& S)
    {
        kr::StoreLE32(P, S.L);
        kr::StoreLE32(P + 4, S.R);
    }
};

}  // namespace KRmodes
