#pragma once
// AES of FIPS-197 (Rijndael with a 128-bit block). The AES key length follows
// the key's whole-byte count: up to 16 bytes AES-128, up to 24 AES-192, else
// AES-256, the key padded with zero bytes (a 160-bit key is AES-192).
#include "KRcrypt.h"

class TKR_rijndael : public TKR_blockcipher {
public:
    static constexpr std::int32_t ClassId = KRconst::IdRijndael;
    static constexpr const char* ClassAlgorithm = "Rijndael";
    static constexpr std::int32_t ClassMaxKeySize = 256;
    static constexpr std::int32_t ClassBlockSize = 128;
    static bool RunKnownAnswerTest();

    explicit TKR_rijndael(TComponent* Owner);
    ~TKR_rijndael() override;
    const TKR_cipherclass& ClassType() const override { return CipherClassOf<TKR_rijndael>(); }

    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) override;
    void WipeKey() override;
    void EncryptBlock(const void* In, void* Out) override;
    void DecryptBlock(const void* In, void* Out) override;

    // Key material; wiped to zero. Row r, words 0-3, is round key r, each word
    // holding its bytes least significant first; words 4-7 are unused.
    std::int32_t RoundCount = 0;
    std::uint32_t EncRoundKeys[15][8] = {};
    // The equivalent inverse cipher's round keys (FIPS-197 5.3.5).
    std::uint32_t DecRoundKeys[15][8] = {};

private:
    void WipeSchedule() noexcept;
};
