#pragma once
// RC2 of RFC 2268, with the effective key length fixed at 1024 bits.
#include "KRblockbase.h"

// K[0..63] of RFC 2268: the expanded key bytes as little-endian words.
struct TKR_rc2keys {
    static constexpr std::uint8_t Fill = 0x00;
    std::uint16_t ExpandedKey[64];
};

class TKR_rc2 : public TKR_fixedblockcipher<TKR_rc2, TKR_rc2keys> {
public:
    static constexpr std::int32_t ClassId = KRconst::IdRC2;
    static constexpr const char* ClassAlgorithm = "RC2";
    static constexpr std::int32_t ClassMaxKeySize = 1024;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_rc2(TComponent* Owner);

private:
    friend TKR_fixedblockcipher;
    // A key of SizeInBits / 8 whole bytes (1 to 128); 4 bits give none and
    // are refused with "Invalid key size".
    const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
};
