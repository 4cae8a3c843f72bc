#pragma once
// GOST 28147-89 block cipher (the 32-round cycles of simple substitution),
// with the S-boxes of the GOST R 34.11-94 test parameter set.
#include "KRcrypt.h"

class TKR_gost : public TKR_blockcipher {
public:
    static constexpr std::int32_t ClassId = KRconst::IdGost;
    static constexpr const char* ClassAlgorithm = "Gost";
    static constexpr std::int32_t ClassMaxKeySize = 256;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_gost(TComponent* Owner);
    ~TKR_gost() override;
    const TKR_cipherclass& ClassType() const override { return CipherClassOf<TKR_gost>(); }

    // A key shorter than 256 bits is extended with zero bytes.
    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) override;
    void WipeKey() override;
    void EncryptBlock(const void* In, void* Out) override;
    void DecryptBlock(const void* In, void* Out) override;

    // K0..K7: the key bytes as little-endian words.
    std::uint32_t KeyWords[8] = {};

private:
    void WipeSchedule() noexcept;
};
