#pragma once
// Every algorithm index x chaining mode x kind of output x {password check,
// CRC-32}, the options the window can produce for an encryption.
#include "TaskKit.h"

#include <string>
#include <vector>

namespace testutil {

struct TTaskCase {
    int Algorithm = 0;  // index of the algorithm list
    int Mode = 0;       // TKR_ciphermode ordinal
    TOutputKind Kind = TOutputKind::Plain;
    bool PasswordCheck = false;
    bool Crc = false;
};

inline const char* AlgorithmName(int Index)
{
    static const char* const names[] = {"Twofish", "Rijndael", "RC2", "Gost", "Cast128", "Blowfish"};
    return names[Index];
}

inline std::vector<TTaskCase> AllTaskCases()
{
    std::vector<TTaskCase> cases;
    for (int a = 0; a < 6; ++a)
        for (int m = 0; m < 4; ++m)
            for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed, TOutputKind::Sfx, TOutputKind::CompressedSfx})
                for (int v = 0; v < 4; ++v)
                    cases.push_back({a, m, k, (v & 1) != 0, (v & 2) != 0});
    return cases;
}

inline std::string TaskCaseName(const TTaskCase& c)
{
    static const char* const modes[] = {"CBC", "CFB8", "CFB", "OFB"};
    static const char* const kinds[] = {"Plain", "Compressed", "Sfx", "CompressedSfx"};
    return std::string(AlgorithmName(c.Algorithm)) + "_" + modes[c.Mode] + "_" + kinds[static_cast<int>(c.Kind)] +
           (c.PasswordCheck ? "_Check" : "") + (c.Crc ? "_Crc" : "");
}

}  // namespace testutil
