#pragma once
// CAST-128 of RFC 2144: 64-bit block, keys up to 128 bits padded with zero
// bytes; 12 rounds for up to 10 whole key bytes, else 16.
#include "KRcrypt.h"

class TKR_cast128 : public TKR_blockcipher {
public:
    static constexpr std::int32_t ClassId = KRconst::IdCast128;
    static constexpr const char* ClassAlgorithm = "Cast128";
    static constexpr std::int32_t ClassMaxKeySize = 128;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_cast128(TComponent* Owner);
    ~TKR_cast128() override;
    const TKR_cipherclass& ClassType() const override { return CipherClassOf<TKR_cast128>(); }

    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) override;
    void WipeKey() override;
    void EncryptBlock(const void* In, void* Out) override;
    void DecryptBlock(const void* In, void* Out) override;

    // Key material: Km1..Km16 and Kr1..Kr16 (0..31), wiped to 0xFF bytes;
    // RoundCount 12 or 16 while keyed, 0 when wiped.
    std::uint32_t MaskKeys[16];
    std::uint32_t RotateKeys[16];
    std::int32_t RoundCount = 0;

private:
    void WipeSchedule() noexcept;
};
