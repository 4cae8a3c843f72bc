#pragma once
// Twofish (Schneier et al., "Twofish: A 128-Bit Block Cipher", 1998): 128-bit
// block, 16 rounds, full keying. Keys of up to 256 bits; a key length that is
// not 128, 192 or 256 is zero-extended to the next of them.
#include "KRcrypt.h"

class TKR_twofish : public TKR_blockcipher {
public:
    static constexpr std::int32_t ClassId = KRconst::IdTwofish;
    static constexpr const char* ClassAlgorithm = "Twofish";
    static constexpr std::int32_t ClassMaxKeySize = 256;
    static constexpr std::int32_t ClassBlockSize = 128;
    static bool RunKnownAnswerTest();

    explicit TKR_twofish(TComponent* Owner);
    // The base destructors cannot reach this class's wipe: wipe here.
    ~TKR_twofish() override;
    const TKR_cipherclass& ClassType() const override { return CipherClassOf<TKR_twofish>(); }

    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) override;
    void WipeKey() override;
    void EncryptBlock(const void* In, void* Out) override;
    void DecryptBlock(const void* In, void* Out) override;

    // K0..K39: input whitening, output whitening, two per round.
    std::uint32_t SubKeys[40];
    // KeySBoxes[j][x]: the key-dependent S-box of byte lane j at x times
    // column j of the MDS matrix, so g(X) is four lookups xored together.
    alignas(64) std::uint32_t KeySBoxes[4][256];

    // MdsTables[j][x]: MDS column j times the last q of lane j applied to x.
    // Key-independent; built by the first construction in the process.
    alignas(64) static std::uint32_t MdsTables[4][256];
    static bool MdsTablesBuilt;
    static void BuildMdsTables();
};
