#pragma once
// SHA-1 of FIPS 180-1.
#include "KRcrypt.h"

class TKR_sha1 : public TKR_hash {
public:
    static constexpr std::int32_t ClassId = KRconst::IdSHA1;
    static constexpr const char* ClassAlgorithm = "SHA1";
    static constexpr std::int32_t ClassHashSize = 160;
    static bool RunKnownAnswerTest();

    using TKR_hash::TKR_hash;
    ~TKR_sha1() override;
    const TKR_hashclass& ClassType() const override { return HashClassOf<TKR_sha1>(); }

    void StartDigest() override;
    void FinishDigest(void* Digest) override;
    void WipeState() override;
    void FeedBytes(const void* Buffer, std::int32_t Size) override;

    // The 64-bit bit counter, held as the high 32 bits, then bits 16..31 and
    // 0..15 of the low half; additions carry across all three parts.
    std::uint32_t BitCountHigh = 0;
    std::uint16_t BitCountMid = 0;
    std::uint16_t BitCountLow = 0;
    std::int32_t BufferFill = 0;
    std::uint32_t ChainState[5] = {};
    std::uint8_t BlockBuffer[64] = {};

    std::uint64_t BitCount() const;

private:
    void AddBits(std::uint64_t Bits);
    void ProcessBlock();
};
