#pragma once
// RC2 of RFC 2268, with the effective key length fixed at 1024 bits.
#include "KRcrypt.h"

class TKR_rc2 : public TKR_blockcipher {
public:
    static constexpr std::int32_t ClassId = KRconst::IdRC2;
    static constexpr const char* ClassAlgorithm = "RC2";
    static constexpr std::int32_t ClassMaxKeySize = 1024;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_rc2(TComponent* Owner);
    ~TKR_rc2() override;
    const TKR_cipherclass& ClassType() const override { return CipherClassOf<TKR_rc2>(); }

    // A key of SizeInBits / 8 whole bytes (1 to 128); 4 bits give none and
    // are refused with "Invalid key size".
    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) override;
    void WipeKey() override;
    void EncryptBlock(const void* In, void* Out) override;
    void DecryptBlock(const void* In, void* Out) override;

    // K[0..63] of RFC 2268: the expanded key bytes as little-endian words.
    std::uint16_t ExpandedKey[64] = {};

private:
    void WipeSchedule() noexcept;
};
