#pragma once
// AES of FIPS-197 (Rijndael with a 128-bit block). The AES key length follows
// the key's whole-byte count: up to 16 bytes AES-128, up to 24 AES-192, else
// AES-256, the key padded with zero bytes (a 160-bit key is AES-192).
#include "KRblockbase.h"

// Key material; wiped to zero. Row r, words 0-3, is round key r, each word
// holding its bytes least significant first (so a row's first 16 bytes are
// the round key's bytes in order); words 4-7 are unused.
struct TKR_rijndaelkeys {
    static constexpr std::uint8_t Fill = 0x00;
    std::int32_t RoundCount;
    alignas(16) std::uint32_t EncRoundKeys[15][8];
    // The equivalent inverse cipher's round keys (FIPS-197 5.3.5).
    alignas(16) std::uint32_t DecRoundKeys[15][8];
};

class TKR_rijndael : public TKR_fixedblockcipher<TKR_rijndael, TKR_rijndaelkeys> {
public:
    static constexpr std::int32_t ClassId = KRconst::IdRijndael;
    static constexpr const char* ClassAlgorithm = "Rijndael";
    static constexpr std::int32_t ClassMaxKeySize = 256;
    static constexpr std::int32_t ClassBlockSize = 128;
    static bool RunKnownAnswerTest();

    explicit TKR_rijndael(TComponent* Owner);

    // Keying picks the kernel: the processor's AES instructions where cpuid
    // reports them, else the tables. Both take the same schedule.
    static bool AesInstructionsAvailable();
    bool UsesAesInstructions() const;
    // For the tests, which run every vector on both kernels: while set, keying
    // picks the table kernel whatever the processor offers.
    static void ForceTableKernel(bool On);

private:
    friend TKR_fixedblockcipher;
    const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
};
