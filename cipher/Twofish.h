#pragma once
// Twofish (Schneier et al., "Twofish: A 128-Bit Block Cipher", 1998): 128-bit
// block, 16 rounds, full keying. Keys of up to 256 bits; a key length that is
// not 128, 192 or 256 is zero-extended to the next of them.
#include "KRblockbase.h"

// Key material; wiped to 0xFF bytes.
struct TKR_twofishkeys {
    static constexpr std::uint8_t Fill = 0xFF;
    // K0..K39: input whitening, output whitening, two per round.
    std::uint32_t SubKeys[40];
    // KeySBoxes[j][x]: the key-dependent S-box of byte lane j at x times
    // column j of the MDS matrix, so g(X) is four lookups xored together.
    alignas(64) std::uint32_t KeySBoxes[4][256];
};

class TKR_twofish : public TKR_fixedblockcipher<TKR_twofish, TKR_twofishkeys> {
public:
    static constexpr std::int32_t ClassId = KRconst::IdTwofish;
    static constexpr const char* ClassAlgorithm = "Twofish";
    static constexpr std::int32_t ClassMaxKeySize = 256;
    static constexpr std::int32_t ClassBlockSize = 128;
    static bool RunKnownAnswerTest();

    explicit TKR_twofish(TComponent* Owner);

    // MdsTables[j][x]: MDS column j times the last q of lane j applied to x.
    // Key-independent; built by the first construction in the process.
    alignas(64) static std::uint32_t MdsTables[4][256];
    static bool MdsTablesBuilt;
    static void BuildMdsTables();

private:
    friend TKR_fixedblockcipher;
    const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
};
