#pragma once
// Cipher and hash base classes, chaining modes, key set-up from a password,
// stream operations, byte utilities and the algorithm class registry.
#include "Classes.h"
#include "KRconst.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

enum TKR_ciphermode : std::uint8_t { cmCBC = 0, cmCFB8bit = 1, cmCFBblock = 2, cmOFB = 3 };

class EKR_cipher : public Exception { using Exception::Exception; };
class EKR_blockcipher : public EKR_cipher { using EKR_cipher::EKR_cipher; };
class EKR_hash : public Exception { using Exception::Exception; };

class TKR_cipher;
class TKR_hash;

// Class reference: what can be asked of a cipher class without an instance,
// and how to create one. Each concrete class has exactly one (CipherClassOf).
struct TKR_cipherclass {
    std::int32_t Id;
    const char* Algorithm;
    std::int32_t MaxKeySize;  // bits
    std::int32_t BlockSize;   // bits; 0 for a class that is not a block cipher
    bool (*RunKnownAnswerTest)();
    TKR_cipher* (*Create)(TComponent* Owner);
};

struct TKR_hashclass {
    std::int32_t Id;
    const char* Algorithm;
    std::int32_t HashSize;  // bits
    bool (*RunKnownAnswerTest)();
    TKR_hash* (*Create)(TComponent* Owner);
};

// A concrete class T supplies ClassId, ClassAlgorithm, ClassMaxKeySize,
// ClassBlockSize and a static RunKnownAnswerTest; this makes its reference.
template <class T>
const TKR_cipherclass& CipherClassOf()
{
    static const TKR_cipherclass Class{T::ClassId, T::ClassAlgorithm, T::ClassMaxKeySize, T::ClassBlockSize,
                                       &T::RunKnownAnswerTest,
                                       [](TComponent* Owner) -> TKR_cipher* { return new T(Owner); }};
    return Class;
}

template <class T>
const TKR_hashclass& HashClassOf()
{
    static const TKR_hashclass Class{T::ClassId, T::ClassAlgorithm, T::ClassHashSize, &T::RunKnownAnswerTest,
                                     [](TComponent* Owner) -> TKR_hash* { return new T(Owner); }};
    return Class;
}

// ---- byte utilities (a length of 0 or less does nothing) ---------------------

void XorInto(void* Dest, const void* Src, std::int32_t Len);
// Compares every byte, no early exit; true for Len 0.
bool BytesEqual(const void* A, const void* B, std::int32_t Len);

// ---- TKR_cipher -------------------------------------------------------------

class TKR_cipher : public TComponent {
public:
    explicit TKR_cipher(TComponent* Owner);
    ~TKR_cipher() override;

    // The class reference; identity and sizes come from it, so a class answers
    // them without an instance and an instance answers the same.
    virtual const TKR_cipherclass& ClassType() const = 0;
    std::int32_t QueryId() const { return ClassType().Id; }
    std::string QueryAlgorithm() const { return ClassType().Algorithm; }
    std::int32_t QueryMaxKeySize() const { return ClassType().MaxKeySize; }
    // Published read-only properties.
    std::int32_t Id() const { return QueryId(); }
    std::string Algorithm() const { return QueryAlgorithm(); }
    std::int32_t MaxKeySize() const { return QueryMaxKeySize(); }

    // The key-size check; every concrete cipher overrides it and calls it first.
    virtual void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV);
    virtual void WipeKey();
    virtual void RestartChain() = 0;
    virtual void EncryptBuffer(const void* In, void* Out, std::int32_t Size) = 0;
    virtual void DecryptBuffer(const void* In, void* Out, std::int32_t Size) = 0;
    virtual std::string EncryptText(const std::string& S);
    virtual std::string DecryptText(const std::string& S);

    void SetupKeyFromPassword(std::string_view Password);
    std::int32_t EncryptFromStream(TStream* Source, TStream* Dest, std::int32_t Size);
    std::int32_t DecryptFromStream(TStream* Source, TStream* Dest, std::int32_t Size);

    bool KeyReady = false;
};

// ---- TKR_blockcipher --------------------------------------------------------

class TKR_blockcipher;

// The inner loops of the block modes, compiled by a concrete class over its
// own block kernel (KRmodes.h). Each runs Count whole blocks (bytes, for
// 8-bit CFB) on from ChainVector and leaves ChainVector and ScratchBlock as
// the block-by-block steps would; the keyed check, the choice of mode and the
// partial-block tail stay with TKR_blockcipher.
// EncryptBlock and DecryptBlock are one raw block through the same kernel.
struct TKR_modeloops {
    using Loop = void (*)(TKR_blockcipher& C, const std::uint8_t* In, std::uint8_t* Out, std::int32_t Count);
    using Block = void (*)(TKR_blockcipher& C, const void* In, void* Out);
    Loop CbcEncrypt, CbcDecrypt, CfbBlockEncrypt, CfbBlockDecrypt, Ofb, Cfb8Encrypt, Cfb8Decrypt;
    Block EncryptBlock, DecryptBlock;
};

class TKR_blockcipher : public TKR_cipher {
public:
    // BlockSizeBits is the concrete class's QueryBlockSize (fixed at
    // construction); Loops are those of its kernel until keying picks one.
    TKR_blockcipher(TComponent* Owner, std::int32_t BlockSizeBits, const TKR_modeloops& Loops);
    ~TKR_blockcipher() override;

    std::int32_t QueryBlockSize() const { return ClassType().BlockSize; }
    std::int32_t BlockSize() const { return QueryBlockSize(); }

    void WipeKey() override;
    void RestartChain() override;
    void EncryptBuffer(const void* In, void* Out, std::int32_t Size) override;
    void DecryptBuffer(const void* In, void* Out, std::int32_t Size) override;
    std::string EncryptText(const std::string& S) override;
    std::string DecryptText(const std::string& S) override;

    // One raw block of BlockBytes; In may equal Out. Unkeyed: "Cipher not initialized".
    virtual void EncryptBlock(const void* In, void* Out) = 0;
    virtual void DecryptBlock(const void* In, void* Out) = 0;

    void CbcEncrypt(const void* In, void* Out, std::int32_t Size);
    void CbcDecrypt(const void* In, void* Out, std::int32_t Size);
    void Cfb8Encrypt(const void* In, void* Out, std::int32_t Size);
    void Cfb8Decrypt(const void* In, void* Out, std::int32_t Size);
    void CfbBlockEncrypt(const void* In, void* Out, std::int32_t Size);
    void CfbBlockDecrypt(const void* In, void* Out, std::int32_t Size);
    void OfbEncrypt(const void* In, void* Out, std::int32_t Size);
    void OfbDecrypt(const void* In, void* Out, std::int32_t Size);

    // Written directly: no restart, no validation (a mode changed mid-stream
    // continues from the current ChainVector).
    TKR_ciphermode CipherMode = cmCBC;
    std::uint8_t* StartVector = nullptr;
    std::uint8_t* ChainVector = nullptr;
    std::uint8_t* ScratchBlock = nullptr;
    std::int32_t BlockBytes = 0;

protected:
    // The end of every concrete SetupKey: IV given, StartVector takes it;
    // none, StartVector := E(zero block); then RestartChain.
    void SetupStartVector(const void* IV);
    // Inline, with a raising call that never returns: the block operations
    // test this once per block and keep no registers for the cold path.
    void CheckKeyed() const
    {
        if (!KeyReady)
            RaiseNotInitialized();
    }
    [[noreturn]] static void RaiseNotInitialized();

    // One known-answer check of a concrete class: SetupKey(Key, Bits, no IV);
    // EncryptBlock(Plain) must give Expected and DecryptBlock of it, in place,
    // Plain again; then WipeKey. True when both comparisons hold.
    bool KnownAnswer(const void* Key, std::int32_t Bits, const void* Plain, const void* Expected);
    // The RunKnownAnswerTest of a class T with a table of vectors: one
    // instance of T without an owner runs KnownAnswer on each row, as Row
    // maps it; true when every row holds.
    struct TKnownAnswerRow {
        const void* Key;
        std::int32_t Bits;
        const void* Plain;
        const void* Expected;
    };
    template <class T, class Rows, class Row>
    static bool KnownAnswers(const Rows& Vectors, Row RowOf)
    {
        T cipher(nullptr);
        bool ok = true;
        for (const auto& v : Vectors) {
            const TKnownAnswerRow r = RowOf(v);
            ok = cipher.KnownAnswer(r.Key, r.Bits, r.Plain, r.Expected) && ok;
        }
        return ok;
    }

    // Keying may pick another kernel (a round count, processor instructions).
    void UseModeLoops(const TKR_modeloops& Loops) { ModeLoops = &Loops; }
    const TKR_modeloops& ModeLoopsInUse() const { return *ModeLoops; }

private:
    const TKR_modeloops* ModeLoops;
    void ReleaseBuffers() noexcept;
    // CBC, full-block CFB and OFB: the keyed check, the whole blocks through
    // Loop, then the partial-block tail.
    void RunBlockMode(TKR_modeloops::Loop Loop, const void* In, void* Out, std::int32_t Size);
    void Tail(const std::uint8_t* In, std::uint8_t* Out, std::int32_t R);
};

// ---- TKR_hash ---------------------------------------------------------------

class TKR_hash : public TComponent {
public:
    using TComponent::TComponent;

    virtual const TKR_hashclass& ClassType() const = 0;
    std::int32_t QueryId() const { return ClassType().Id; }
    std::string QueryAlgorithm() const { return ClassType().Algorithm; }
    std::int32_t QueryHashSize() const { return ClassType().HashSize; }
    std::int32_t Id() const { return QueryId(); }
    std::string Algorithm() const { return QueryAlgorithm(); }
    std::int32_t HashSize() const { return QueryHashSize(); }

    virtual void StartDigest() = 0;
    virtual void FinishDigest(void* Digest) = 0;
    virtual void WipeState() = 0;
    virtual void FeedBytes(const void* Buffer, std::int32_t Size) = 0;
    void FeedText(const std::string& S) { FeedBytes(S.data(), static_cast<std::int32_t>(S.size())); }

    bool DigestStarted = false;
};

// ---- algorithm class registry -----------------------------------------------
// (filled at start-up in a fixed order; see KRregistry)

struct TKR_cipherinfo {
    TKR_cipherinfo* NextEntry = nullptr;
    std::string LowerName;
    std::int32_t AlgorithmId = 0;
    const TKR_cipherclass* ClassRef = nullptr;
    bool RegFlag = false;
};

struct TKR_hashinfo {
    TKR_hashinfo* NextEntry = nullptr;
    std::string LowerName;
    std::int32_t AlgorithmId = 0;
    const TKR_hashclass* ClassRef = nullptr;
};

// Heads of the two lists, newest entry first. The library's start-up
// (InitializeClassRegistry) fills them in a fixed order: SHA-1, then the
// ciphers Cast128, Gost, RC2, Blowfish, Rijndael, Twofish.
extern TKR_cipherinfo* CipherClassList;
extern TKR_hashinfo* HashClassList;

void RegisterCipherClass(const TKR_cipherclass& Class, bool RegFlag);
void RegisterHashClass(const TKR_hashclass& Class);
void ReleaseClassRegistry();
// Runs the start-up once (later calls do nothing); registers the shut-down.
void InitializeClassRegistry();
// Looks a class up by its algorithm name, without regard to case; nullptr if none.
const TKR_cipherclass* FindCipherClass(const std::string& Algorithm);
