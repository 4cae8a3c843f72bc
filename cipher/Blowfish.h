#pragma once
// Blowfish as its designer published it: 64-bit block, 16 rounds, keys of
// 1 to 56 bytes used cyclically.
#include "KRcrypt.h"

class TKR_blowfish : public TKR_blockcipher {
public:
    static constexpr std::int32_t ClassId = KRconst::IdBlowfish;
    static constexpr const char* ClassAlgorithm = "Blowfish";
    static constexpr std::int32_t ClassMaxKeySize = 448;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_blowfish(TComponent* Owner);
    ~TKR_blowfish() override;
    const TKR_cipherclass& ClassType() const override { return CipherClassOf<TKR_blowfish>(); }

    // A size with no whole key byte (4 bits) is refused with "Invalid key
    // size" and leaves the object unkeyed.
    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) override;
    void WipeKey() override;
    void EncryptBlock(const void* In, void* Out) override;
    void DecryptBlock(const void* In, void* Out) override;

    // Key material; wiped to 0xFF bytes.
    std::uint32_t SBoxes[4][256];
    std::uint32_t PArray[18];

private:
    void WipeSchedule() noexcept;
};
