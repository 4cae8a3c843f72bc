#pragma once
// GOST 28147-89 block cipher (the 32-round cycles of simple substitution),
// with the S-boxes of the GOST R 34.11-94 test parameter set.
#include "KRblockbase.h"

// K0..K7: the key bytes as little-endian words.
struct TKR_gostkeys {
    static constexpr std::uint8_t Fill = 0x00;
    std::uint32_t KeyWords[8];
};

class TKR_gost : public TKR_fixedblockcipher<TKR_gost, TKR_gostkeys> {
public:
    static constexpr std::int32_t ClassId = KRconst::IdGost;
    static constexpr const char* ClassAlgorithm = "Gost";
    static constexpr std::int32_t ClassMaxKeySize = 256;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_gost(TComponent* Owner);

private:
    friend TKR_fixedblockcipher;
    // A key shorter than 256 bits is extended with zero bytes.
    const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
};
