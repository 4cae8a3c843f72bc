// The algorithm class registry of KRcrypt. The start-up order is written out
// here, not left to the order of static initialisers across files.
#include "Blowfish.h"
#include "Cast128.h"
#include "Gost.h"
#include "KRcrypt.h"
#include "RC2.h"
#include "Rijndael.h"
#include "Sha1.h"
#include "Twofish.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

TKR_cipherinfo* CipherClassList = nullptr;
TKR_hashinfo* HashClassList = nullptr;

namespace {
std::string Lower(std::string S)
{
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return S;
}
}  // namespace

void RegisterCipherClass(const TKR_cipherclass& Class, bool RegFlag)
{
    auto* entry = new TKR_cipherinfo;
    entry->ClassRef = &Class;
    entry->LowerName = Lower(Class.Algorithm);
    entry->AlgorithmId = Class.Id;
    entry->RegFlag = RegFlag;
    entry->NextEntry = CipherClassList;
    CipherClassList = entry;
}

void RegisterHashClass(const TKR_hashclass& Class)
{
    auto* entry = new TKR_hashinfo;
    entry->ClassRef = &Class;
    entry->LowerName = Lower(Class.Algorithm);
    entry->AlgorithmId = Class.Id;
    entry->NextEntry = HashClassList;
    HashClassList = entry;
}

void ReleaseClassRegistry()
{
    while (CipherClassList) {
        TKR_cipherinfo* next = CipherClassList->NextEntry;
        delete CipherClassList;
        CipherClassList = next;
    }
    while (HashClassList) {
        TKR_hashinfo* next = HashClassList->NextEntry;
        delete HashClassList;
        HashClassList = next;
    }
}

void InitializeClassRegistry()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ReleaseClassRegistry();
    RegisterHashClass(HashClassOf<TKR_sha1>());
    // The cipher modules start in this order; each links its class in front,
    // so the list reads twofish, rijndael, blowfish, rc2, gost, cast128.
    RegisterCipherClass(CipherClassOf<TKR_cast128>(), true);
    RegisterCipherClass(CipherClassOf<TKR_gost>(), true);
    RegisterCipherClass(CipherClassOf<TKR_rc2>(), true);
    RegisterCipherClass(CipherClassOf<TKR_blowfish>(), true);
    RegisterCipherClass(CipherClassOf<TKR_rijndael>(), true);
    RegisterCipherClass(CipherClassOf<TKR_twofish>(), true);
    std::atexit(ReleaseClassRegistry);
}

const TKR_cipherclass* FindCipherClass(const std::string& Algorithm)
{
    InitializeClassRegistry();
    const std::string name = Lower(Algorithm);
    for (const TKR_cipherinfo* e = CipherClassList; e; e = e->NextEntry)
        if (e->LowerName == name)
            return e->ClassRef;
    return nullptr;
}
