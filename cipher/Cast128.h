#pragma once
// CAST-128 of RFC 2144: 64-bit block, keys up to 128 bits padded with zero
// bytes; 12 rounds for up to 10 whole key bytes, else 16.
#include "KRblockbase.h"

// Key material: Km1..Km16 and Kr1..Kr16 (0..31), wiped to 0xFF bytes;
// RoundCount 12 or 16 while keyed, 0 when wiped.
struct TKR_cast128keys {
    static constexpr std::uint8_t Fill = 0xFF;
    std::uint32_t MaskKeys[16];
    std::uint32_t RotateKeys[16];
    std::int32_t RoundCount;
};

class TKR_cast128 : public TKR_fixedblockcipher<TKR_cast128, TKR_cast128keys> {
public:
    static constexpr std::int32_t ClassId = KRconst::IdCast128;
    static constexpr const char* ClassAlgorithm = "Cast128";
    static constexpr std::int32_t ClassMaxKeySize = 128;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_cast128(TComponent* Owner);

private:
    friend TKR_fixedblockcipher;
    const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
};
