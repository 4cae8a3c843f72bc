/*
 * Implements the byte helpers and the shared behaviour of the cipher base classes: key-size
 * checking and wiping, keying from a password's SHA-1 digest, stream and Base64 text encryption,
 * and the block-cipher frame. The frame dispatches each buffer by CipherMode to the mode-loop
 * table a concrete class supplies. SetupStartVector fills StartVector and copies it into
 * ChainVector. Each mode call then advances ChainVector, so consecutive buffers continue one chain
 * until RestartChain runs. Whole blocks go through the table's loops and any trailing partial
 * block through Tail.
 */
#include "KRcrypt.h"

#include "Base64.h"
#include "Sha1.h"

#include <cstring>
#include <new>

// ---- byte utilities ---------------------------------------------------------

namespace {
// Whole 16-byte vectors where the length allows.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
}  // namespace

// Works in three passes: 16-byte vectors, then 8-byte words, then single bytes, with memcpy so no
// alignment is needed. For example, Len 27 takes one vector, one word and 3 bytes, and Len 0 or
// less skips every loop.
void XorInto(void* Dest, const void* Src, std::int32_t Len)
{
    auto* d = static_cast<std::uint8_t*>(Dest);
    const auto* s = static_cast<const std::uint8_t*>(Src);
    std::int32_t i = 0;
    for (; i + 16 <= Len; i += 16) {
        Bytes16 a, b;
        std::memcpy(&a, d + i, 16);
        std::memcpy(&b, s + i, 16);
        a ^= b;
        std::memcpy(d + i, &a, 16);
    }
    for (; i + 8 <= Len; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, d + i, 8);
        std::memcpy(&b, s + i, 8);
        a ^= b;
        std::memcpy(d + i, &a, 8);
    }
    for (; i < Len; ++i)
        d[i] ^= s[i];
}

bool BytesEqual(const void* A, const void* B, std::int32_t Len)
{
    const auto* a = static_cast<const std::uint8_t*>(A);
    const auto* b = static_cast<const std::uint8_t*>(B);
    // ORs every byte difference instead of returning at the first mismatch, so the loop always
    // runs all Len bytes.
    std::uint8_t diff = 0;
    for (std::int32_t i = 0; i < Len; ++i)
        diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

// ---- TKR_cipher -------------------------------------------------------------

// The class library's constructor wipes virtually; in C++ each concrete
// class's key schedule starts wiped by itself (TKR_keyschedule), and this
// part clears KeyReady.
TKR_cipher::TKR_cipher(TComponent* Owner) : TComponent(Owner) { TKR_cipher::WipeKey(); }

// A concrete schedule wipes itself when destroyed (virtual calls no longer
// reach it here); this clears what is left.
TKR_cipher::~TKR_cipher()
{
    if (KeyReady)
        TKR_cipher::WipeKey();
}

void TKR_cipher::SetupKey(const void*, std::int32_t SizeInBits, const void*)
{
    if (KeyReady)
        WipeKey();
    // The key must be positive, a multiple of 4 bits and no larger than the class maximum, so 130
    // fails on 130 % 4. Because WipeKey ran first, a rejected key leaves the cipher unkeyed.
    if (SizeInBits <= 0 || SizeInBits % 4 != 0 || SizeInBits > QueryMaxKeySize())
        throw Exception(KRconst::MsgInvalidKeySize);
    KeyReady = true;
}

void TKR_cipher::WipeKey() { KeyReady = false; }

void TKR_cipher::SetupKeyFromPassword(std::string_view Password)
{
    if (KeyReady)
        WipeKey();
    std::uint8_t digest[20];
    {
        // Owned by this cipher, freed at the end of the block on every exit.
        std::unique_ptr<TKR_sha1> hash(new TKR_sha1(this));
        hash->StartDigest();
        hash->FeedBytes(Password.data(), static_cast<std::int32_t>(Password.size()));
        hash->FinishDigest(digest);
    }
    // Uses the smaller of PasswordKeyBits and the class's maximum key size, so a class with a
    // small maximum still accepts the digest.
    const std::int32_t bits = QueryMaxKeySize() >= KRconst::PasswordKeyBits ? KRconst::PasswordKeyBits : QueryMaxKeySize();
    // The digest is filled with 0xFF whether SetupKey succeeds or throws, and the exception is
    // then rethrown unchanged.
    try {
        SetupKey(digest, bits, nullptr);
    } catch (...) {
        SecureFill(digest, sizeof digest, 0xFF);
        throw;
    }
    SecureFill(digest, sizeof digest, 0xFF);
}

namespace {
template <class Op>
std::int32_t MoveThroughCipher(TStream* Source, TStream* Dest, std::int32_t Size, Op op)
{
    std::uint8_t buffer[KRconst::StreamPieceSize];
    std::int32_t total = 0;
    if (Size <= 0)
        return 0;
    // Splits Size into full pieces plus a remainder. With piece size P, Size 2P+5 runs three
    // passes (P, P, 5), while Size 2P runs two and breaks on the empty third.
    const std::int32_t pieces = Size / KRconst::StreamPieceSize;
    const std::int32_t rest = Size % KRconst::StreamPieceSize;
    for (std::int32_t k = 0; k <= pieces; ++k) {
        const std::int32_t piece = k < pieces ? KRconst::StreamPieceSize : rest;
        if (piece == 0)
            break;
        // A short read does not end the loop: later pieces simply read nothing.
        const std::int32_t n = Source->Read(buffer, piece);
        // The return value counts bytes actually read, which can be less than Size. Each piece is
        // transformed in place and written, and the cipher's chain state carries over from one
        // piece to the next.
        total += n;
        op(buffer, n);
        Dest->Write(buffer, n);
    }
    SecureZero(buffer, sizeof buffer);
    return total;
}
}  // namespace

std::int32_t TKR_cipher::EncryptFromStream(TStream* Source, TStream* Dest, std::int32_t Size)
{
    return MoveThroughCipher(Source, Dest, Size, [this](std::uint8_t* b, std::int32_t n) { EncryptBuffer(b, b, n); });
}

std::int32_t TKR_cipher::DecryptFromStream(TStream* Source, TStream* Dest, std::int32_t Size)
{
    return MoveThroughCipher(Source, Dest, Size, [this](std::uint8_t* b, std::int32_t n) { DecryptBuffer(b, b, n); });
}

std::string TKR_cipher::EncryptText(const std::string& S)
{
    // Encrypts into a same-length copy so S stays unchanged, then Base64-encodes the binary
    // result.
    std::string work(S.size(), '\0');
    EncryptBuffer(S.data(), work.data(), static_cast<std::int32_t>(S.size()));
    return Base64EncodeText(work);
}

std::string TKR_cipher::DecryptText(const std::string& S)
{
    std::string work = Base64DecodeText(S);
    DecryptBuffer(work.data(), work.data(), static_cast<std::int32_t>(work.size()));
    return work;
}

// ---- TKR_blockcipher --------------------------------------------------------

TKR_blockcipher::TKR_blockcipher(TComponent* Owner, std::int32_t BlockSizeBits, const TKR_modeloops& Loops)
    : TKR_cipher(Owner), ModeLoops(&Loops)
{
    // The allocations use nothrow so that a failure becomes EKR_blockcipher. ReleaseBuffers
    // deletes whichever buffers were obtained, since deleting a null pointer does nothing.
    BlockBytes = BlockSizeBits / 8;
    const auto n = static_cast<std::size_t>(BlockBytes);
    StartVector = new (std::nothrow) std::uint8_t[n];
    ChainVector = new (std::nothrow) std::uint8_t[n];
    ScratchBlock = new (std::nothrow) std::uint8_t[n];
    if (!StartVector || !ChainVector || !ScratchBlock) {
        ReleaseBuffers();
        throw EKR_blockcipher(KRconst::MsgInsufficientMemory);
    }
    CipherMode = cmCBC;
}

TKR_blockcipher::~TKR_blockcipher()
{
    // The qualified call fills the vectors with 0xFF before they are freed, and also clears
    // KeyReady.
    if (KeyReady)
        TKR_blockcipher::WipeKey();
    ReleaseBuffers();
}

void TKR_blockcipher::ReleaseBuffers() noexcept
{
    delete[] StartVector;
    delete[] ChainVector;
    delete[] ScratchBlock;
    StartVector = ChainVector = ScratchBlock = nullptr;
}

void TKR_blockcipher::WipeKey()
{
    // StartVector is tested alone because the three buffers are allocated and released together.
    if (StartVector) {
        const auto n = static_cast<std::size_t>(BlockBytes);
        SecureFill(StartVector, n, 0xFF);
        SecureFill(ChainVector, n, 0xFF);
        SecureFill(ScratchBlock, n, 0xFF);
    }
    TKR_cipher::WipeKey();
}

void TKR_blockcipher::RaiseNotInitialized() { throw EKR_blockcipher(KRconst::MsgCipherNotInitialized); }

void TKR_blockcipher::SetupStartVector(const void* IV)
{
    // A given IV must supply BlockBytes bytes. Without one, StartVector becomes E(zero block),
    // which needs the key already set up.
    if (IV) {
        std::memcpy(StartVector, IV, static_cast<std::size_t>(BlockBytes));
    } else {
        std::memset(StartVector, 0, static_cast<std::size_t>(BlockBytes));
        EncryptBlock(StartVector, StartVector);
    }
    RestartChain();
}

bool TKR_blockcipher::KnownAnswer(const void* Key, std::int32_t Bits, const void* Plain, const void* Expected)
{
    // The fixed 16-byte buffer limits this check to block sizes of 16 bytes or less.
    std::uint8_t block[16];
    SetupKey(Key, Bits, nullptr);
    EncryptBlock(Plain, block);
    bool ok = BytesEqual(block, Expected, BlockBytes);
    DecryptBlock(block, block);
    // Placing ok last makes the decrypt comparison always run, and WipeKey follows whether either
    // comparison fails.
    ok = BytesEqual(block, Plain, BlockBytes) && ok;
    WipeKey();
    return ok;
}

void TKR_blockcipher::RestartChain()
{
    CheckKeyed();
    // Throws when unkeyed. Otherwise every following mode call starts again from StartVector.
    std::memcpy(ChainVector, StartVector, static_cast<std::size_t>(BlockBytes));
}

void TKR_blockcipher::EncryptBuffer(const void* In, void* Out, std::int32_t Size)
{
    // CipherMode is read on every call, so changing it mid-stream keeps the current ChainVector.
    switch (CipherMode) {
    case cmCBC: CbcEncrypt(In, Out, Size); break;
    case cmCFB8bit: Cfb8Encrypt(In, Out, Size); break;
    case cmCFBblock: CfbBlockEncrypt(In, Out, Size); break;
    case cmOFB: OfbEncrypt(In, Out, Size); break;
    default: break;  // unknown mode: Out left as it was
    }
}

void TKR_blockcipher::DecryptBuffer(const void* In, void* Out, std::int32_t Size)
{
    switch (CipherMode) {
    case cmCBC: CbcDecrypt(In, Out, Size); break;
    case cmCFB8bit: Cfb8Decrypt(In, Out, Size); break;
    case cmCFBblock: CfbBlockDecrypt(In, Out, Size); break;
    case cmOFB: OfbDecrypt(In, Out, Size); break;
    default: break;
    }
}

// Text always goes through 8-bit CFB, whatever CipherMode holds.
std::string TKR_blockcipher::EncryptText(const std::string& S)
{
    std::string work(S.size(), '\0');
    Cfb8Encrypt(S.data(), work.data(), static_cast<std::int32_t>(S.size()));
    return Base64EncodeText(work);
}

std::string TKR_blockcipher::DecryptText(const std::string& S)
{
    std::string work = Base64DecodeText(S);
    Cfb8Decrypt(work.data(), work.data(), static_cast<std::int32_t>(work.size()));
    return work;
}

// Partial block at the end of a call (CBC, full-block CFB, OFB, both ways):
// CV := E(CV); Out := In xor CV[0..R-1]. The tail is not fed back.
void TKR_blockcipher::Tail(const std::uint8_t* In, std::uint8_t* Out, std::int32_t R)
{
    // The partial block is encrypted by xoring it with E(CV). CV becomes E(CV) in both directions,
    // so encryptor and decryptor stay in step even though the tail's ciphertext is not fed back.
    EncryptBlock(ChainVector, ChainVector);
    // memmove copes with overlapping In and Out.
    if (In != Out)
        std::memmove(Out, In, static_cast<std::size_t>(R));
    XorInto(Out, ChainVector, R);
}

// The six block-wise routines share this frame: check the key, run the
// cipher's loop over the whole blocks, then the tail rule.
void TKR_blockcipher::RunBlockMode(TKR_modeloops::Loop Loop, const void* In, void* Out, std::int32_t Size)
{
    CheckKeyed();
    if (Size <= 0)
        return;
    const auto* in = static_cast<const std::uint8_t*>(In);
    auto* out = static_cast<std::uint8_t*>(Out);
    // For example, with BlockBytes 8 and Size 20: blocks is 2, whole is 16, the loop runs two
    // blocks and Tail gets the last 4 bytes.
    const std::int32_t blocks = Size / BlockBytes, whole = blocks * BlockBytes;
    if (blocks > 0)
        Loop(*this, in, out, blocks);
    if (whole < Size)
        Tail(in + whole, out + whole, Size - whole);
}

void TKR_blockcipher::CbcEncrypt(const void* In, void* Out, std::int32_t Size) { RunBlockMode(ModeLoops->CbcEncrypt, In, Out, Size); }
void TKR_blockcipher::CbcDecrypt(const void* In, void* Out, std::int32_t Size) { RunBlockMode(ModeLoops->CbcDecrypt, In, Out, Size); }
void TKR_blockcipher::CfbBlockEncrypt(const void* In, void* Out, std::int32_t Size)
{
    RunBlockMode(ModeLoops->CfbBlockEncrypt, In, Out, Size);
}
void TKR_blockcipher::CfbBlockDecrypt(const void* In, void* Out, std::int32_t Size)
{
    RunBlockMode(ModeLoops->CfbBlockDecrypt, In, Out, Size);
}
// OFB only xors with a keystream, so encryption and decryption share one loop.
void TKR_blockcipher::OfbEncrypt(const void* In, void* Out, std::int32_t Size) { RunBlockMode(ModeLoops->Ofb, In, Out, Size); }
void TKR_blockcipher::OfbDecrypt(const void* In, void* Out, std::int32_t Size) { RunBlockMode(ModeLoops->Ofb, In, Out, Size); }

void TKR_blockcipher::Cfb8Encrypt(const void* In, void* Out, std::int32_t Size)
{
    CheckKeyed();
    // Count is in bytes here, so 8-bit CFB has no partial-block tail.
    if (Size > 0)
        ModeLoops->Cfb8Encrypt(*this, static_cast<const std::uint8_t*>(In), static_cast<std::uint8_t*>(Out), Size);
}

void TKR_blockcipher::Cfb8Decrypt(const void* In, void* Out, std::int32_t Size)
{
    CheckKeyed();
    if (Size > 0)
        ModeLoops->Cfb8Decrypt(*this, static_cast<const std::uint8_t*>(In), static_cast<std::uint8_t*>(Out), Size);
}
