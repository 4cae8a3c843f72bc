#pragma once
// Blowfish as its designer published it: 64-bit block, 16 rounds, keys of
// 1 to 56 bytes used cyclically.
#include "KRblockbase.h"

// Key material; wiped to 0xFF bytes.
struct TKR_blowfishkeys {
    static constexpr std::uint8_t Fill = 0xFF;
    std::uint32_t SBoxes[4][256];
    std::uint32_t PArray[18];
};

class TKR_blowfish : public TKR_fixedblockcipher<TKR_blowfish, TKR_blowfishkeys> {
public:
    static constexpr std::int32_t ClassId = KRconst::IdBlowfish;
    static constexpr const char* ClassAlgorithm = "Blowfish";
    static constexpr std::int32_t ClassMaxKeySize = 448;
    static constexpr std::int32_t ClassBlockSize = 64;
    static bool RunKnownAnswerTest();

    explicit TKR_blowfish(TComponent* Owner);

private:
    friend TKR_fixedblockcipher;
    // A size with no whole key byte (4 bits) is refused with "Invalid key
    // size" and leaves the object unkeyed.
    const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
};
