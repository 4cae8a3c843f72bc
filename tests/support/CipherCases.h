#pragma once
// The one table of the six block ciphers that every cipher suite runs over:
// per cipher its class constants, where its key schedule lies and the byte it
// is wiped with, the key sizes it refuses, how to key an independent
// implementation for our key rule (nettle; libgcrypt for GOST 28147-89 with
// the GOST R 34.11-94 test S-boxes) and which key sizes to draw, and the
// switch of a cipher with a second kernel. A registered cipher without a row
// fails the registry test.
#include "Blowfish.h"
#include "Cast128.h"
#include "Gost.h"
#include "RC2.h"
#include "ReferenceModes.h"
#include "Rijndael.h"
#include "TestBytes.h"
#include "Twofish.h"

#include <gcrypt.h>
#include <nettle/aes.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/twofish.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace cases {

using tb::Bytes;

// An oracle keyed with the key bytes our class takes from (Key, SizeInBits).
struct Oracle {
    ref::BlockFn Enc, Dec;
};

// The first Bits / 8 bytes of Key, zero-extended to N bytes.
inline Bytes WholeBytes(const Bytes& Key, int Bits, std::size_t N)
{
    Bytes k(N, 0);
    std::copy_n(Key.begin(), std::min<std::size_t>(static_cast<std::size_t>(Bits / 8), N), k.begin());
    return k;
}

template <class Ctx, class EncFn, class DecFn>
inline Oracle NettleOracle(std::shared_ptr<Ctx> E, std::shared_ptr<Ctx> D, EncFn* Enc, DecFn* Dec, std::size_t Bs)
{
    return {[E, Enc, Bs](const std::uint8_t* i, std::uint8_t* o) { Enc(E.get(), Bs, o, i); },
            [D, Dec, Bs](const std::uint8_t* i, std::uint8_t* o) { Dec(D.get(), Bs, o, i); }};
}

// Twofish: zero-extended to 16, 24 or 32 bytes by the bit count.
inline Oracle NettleTwofish(const Bytes& Key, int Bits)
{
    const Bytes k = WholeBytes(Key, Bits, Bits <= 128 ? 16 : Bits <= 192 ? 24 : 32);
    auto c = std::make_shared<twofish_ctx>();
    twofish_set_key(c.get(), k.size(), k.data());
    return NettleOracle(c, c, &twofish_encrypt, &twofish_decrypt, TWOFISH_BLOCK_SIZE);
}

// AES-128/192/256 chosen by the whole-byte count, the key padded with zeros.
inline Oracle NettleAes(const Bytes& Key, int Bits)
{
    const std::size_t n = static_cast<std::size_t>(Bits / 8);
    const Bytes k = WholeBytes(Key, Bits, n <= 16 ? 16 : n <= 24 ? 24 : 32);
    if (k.size() == 16) {
        auto e = std::make_shared<aes128_ctx>(), d = std::make_shared<aes128_ctx>();
        aes128_set_encrypt_key(e.get(), k.data());
        aes128_set_decrypt_key(d.get(), k.data());
        return NettleOracle(e, d, &aes128_encrypt, &aes128_decrypt, AES_BLOCK_SIZE);
    }
    if (k.size() == 24) {
        auto e = std::make_shared<aes192_ctx>(), d = std::make_shared<aes192_ctx>();
        aes192_set_encrypt_key(e.get(), k.data());
        aes192_set_decrypt_key(d.get(), k.data());
        return NettleOracle(e, d, &aes192_encrypt, &aes192_decrypt, AES_BLOCK_SIZE);
    }
    auto e = std::make_shared<aes256_ctx>(), d = std::make_shared<aes256_ctx>();
    aes256_set_encrypt_key(e.get(), k.data());
    aes256_set_decrypt_key(d.get(), k.data());
    return NettleOracle(e, d, &aes256_encrypt, &aes256_decrypt, AES_BLOCK_SIZE);
}

// Cyclic use of n bytes equals the standard key of those bytes repeated to at
// least nettle's 8-byte minimum.
inline Oracle NettleBlowfish(const Bytes& Key, int Bits)
{
    const Bytes key(Key.begin(), Key.begin() + Bits / 8);
    Bytes k = key;
    while (k.size() < BLOWFISH_MIN_KEY_SIZE)
        k.insert(k.end(), key.begin(), key.end());
    auto c = std::make_shared<blowfish_ctx>();
    blowfish_set_key(c.get(), k.size(), k.data());  // false only flags a weak key
    return NettleOracle(c, c, &blowfish_encrypt, &blowfish_decrypt, BLOWFISH_BLOCK_SIZE);
}

// RFC 2144 2.5: shorter keys are padded with zero bytes; nettle takes 5 to 16
// bytes and, like us, gives 12 rounds up to 10 of them.
inline Oracle NettleCast128(const Bytes& Key, int Bits)
{
    const Bytes k = WholeBytes(Key, Bits, std::max<std::size_t>(static_cast<std::size_t>(Bits / 8), CAST5_MIN_KEY_SIZE));
    auto c = std::make_shared<cast128_ctx>();
    cast5_set_key(c.get(), k.size(), k.data());
    return NettleOracle(c, c, &cast128_encrypt, &cast128_decrypt, CAST128_BLOCK_SIZE);
}

inline Oracle NettleRc2(const Bytes& Key, int Bits)
{
    auto c = std::make_shared<arctwo_ctx>();
    arctwo_set_key_ekb(c.get(), static_cast<std::size_t>(Bits / 8), Key.data(), 1024);
    return NettleOracle(c, c, &arctwo_encrypt, &arctwo_decrypt, ARCTWO_BLOCK_SIZE);
}

// A short key is extended with zero bytes to the full 32.
inline Oracle GcryptGost(const Bytes& Key, int Bits)
{
    gcry_check_version(nullptr);
    gcry_cipher_hd_t h = nullptr;
    EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0), 0u);
    std::shared_ptr<gcry_cipher_handle> handle(h, gcry_cipher_close);
    // id-GostR3411-94-TestParamSet (RFC 4357). gcry_cipher_set_sbox is this
    // call, but its macro ends in a semicolon.
    static char oid[] = "1.2.643.2.2.30.0";
    EXPECT_EQ(gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, oid, 0), 0u);
    const Bytes k = WholeBytes(Key, Bits, 32);
    EXPECT_EQ(gcry_cipher_setkey(h, k.data(), k.size()), 0u);
    return {[handle](const std::uint8_t* i, std::uint8_t* o) { gcry_cipher_encrypt(handle.get(), o, 8, i, 8); },
            [handle](const std::uint8_t* i, std::uint8_t* o) { gcry_cipher_decrypt(handle.get(), o, 8, i, 8); }};
}

// Where a class keeps its key material.
struct Region {
    std::size_t Offset, Size;
};

template <class T, class M, class Holder>
Region RegionOf(const TKR_blockcipher& c, M Holder::*member)
{
    const auto& t = static_cast<const T&>(c);
    return {static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&(t.*member)) - reinterpret_cast<const std::uint8_t*>(&c)),
            sizeof(t.*member)};
}

template <class T>
TKR_blockcipher* BuildAt(void* Storage)
{
    static_assert(sizeof(T) <= 8192 && alignof(T) <= 64);
    return new (Storage) T(nullptr);
}

struct CipherCase {
    const char* Name;
    const TKR_cipherclass& (*Class)();
    std::int32_t Id, MaxKeySize, BlockSize;
    std::uint8_t Fill;
    // The schedule's regions and its round count (nullptr where it has none).
    std::function<std::vector<Region>(const TKR_blockcipher&)> Schedule;
    std::function<const std::int32_t*(const TKR_blockcipher&)> Rounds;
    std::vector<std::int32_t> Refused;  // key sizes in bits
    TKR_blockcipher* (*ConstructAt)(void* Storage);
    Oracle (*Peer)(const Bytes& Key, int Bits);
    // Random key sizes come from MinBits..MaxKeySize in steps of 4; the
    // listed ones (the length classes of the key rule) are always run.
    int MinBits;
    std::vector<int> EveryKeyBits;
    // A cipher with a second kernel: forces its table kernel while set.
    void (*ForceTableKernel)(bool On) = nullptr;
};

inline void PrintTo(const CipherCase& c, std::ostream* os) { *os << c.Name; }

inline const std::vector<CipherCase>& All()
{
    static const std::vector<CipherCase> all{
        // Twofish: the three standard lengths, the password key, and sizes
        // that are zero-extended or use only the whole bytes of a half byte.
        {"Twofish", &CipherClassOf<TKR_twofish>, 6, 256, 128, 0xFF,
         [](const TKR_blockcipher& c) {
             return std::vector<Region>{RegionOf<TKR_twofish>(c, &TKR_twofish::SubKeys),
                                        RegionOf<TKR_twofish>(c, &TKR_twofish::KeySBoxes)};
         },
         nullptr, {0, -8, 130, 260}, &BuildAt<TKR_twofish>, NettleTwofish, 4,
         {128, 160, 192, 256, 4, 8, 64, 124, 132, 136, 164, 188, 196, 200, 252}},
        {"Rijndael", &CipherClassOf<TKR_rijndael>, 9, 256, 128, 0x00,
         [](const TKR_blockcipher& c) {
             return std::vector<Region>{RegionOf<TKR_rijndael>(c, &TKR_rijndael::EncRoundKeys),
                                        RegionOf<TKR_rijndael>(c, &TKR_rijndael::DecRoundKeys)};
         },
         [](const TKR_blockcipher& c) { return &static_cast<const TKR_rijndael&>(c).RoundCount; },
         {0, -8, 130, 260}, &BuildAt<TKR_rijndael>, NettleAes, 4, {4, 128, 132, 136, 160, 192, 196, 200, 256},
         &TKR_rijndael::ForceTableKernel},
        {"Blowfish", &CipherClassOf<TKR_blowfish>, 5, 448, 64, 0xFF,
         [](const TKR_blockcipher& c) {
             return std::vector<Region>{RegionOf<TKR_blowfish>(c, &TKR_blowfish::SBoxes),
                                        RegionOf<TKR_blowfish>(c, &TKR_blowfish::PArray)};
         },
         nullptr, {0, -8, 4, 130, 452}, &BuildAt<TKR_blowfish>, NettleBlowfish, 8, {8, 12, 56, 64, 160, 444, 448}},
        {"Cast128", &CipherClassOf<TKR_cast128>, 7, 128, 64, 0xFF,
         [](const TKR_blockcipher& c) {
             return std::vector<Region>{RegionOf<TKR_cast128>(c, &TKR_cast128::MaskKeys),
                                        RegionOf<TKR_cast128>(c, &TKR_cast128::RotateKeys)};
         },
         [](const TKR_blockcipher& c) { return &static_cast<const TKR_cast128&>(c).RoundCount; },
         {0, -8, 130, 132}, &BuildAt<TKR_cast128>, NettleCast128, 4, {4, 36, 40, 80, 84, 88, 128}},
        {"RC2", &CipherClassOf<TKR_rc2>, 1, 1024, 64, 0x00,
         [](const TKR_blockcipher& c) { return std::vector<Region>{RegionOf<TKR_rc2>(c, &TKR_rc2::ExpandedKey)}; },
         nullptr, {0, -8, 130, 1028, 4}, &BuildAt<TKR_rc2>, NettleRc2, 8, {8, 12, 64, 128, 160, 1020, 1024}},
        {"Gost", &CipherClassOf<TKR_gost>, 8, 256, 64, 0x00,
         [](const TKR_blockcipher& c) { return std::vector<Region>{RegionOf<TKR_gost>(c, &TKR_gost::KeyWords)}; },
         nullptr, {0, -8, 130, 260}, &BuildAt<TKR_gost>, GcryptGost, 4, {4, 8, 128, 132, 160, 252, 256}},
    };
    return all;
}

// The suites' parameter name: the algorithm.
inline std::string NameOf(const ::testing::TestParamInfo<CipherCase>& I) { return I.param.Name; }

// The row of a class, nullptr if none.
inline const CipherCase* Find(const TKR_cipherclass& Class)
{
    for (const CipherCase& c : All())
        if (&c.Class() == &Class)
            return &c;
    return nullptr;
}

inline bool Refuses(const CipherCase& C, std::int32_t Bits)
{
    return std::find(C.Refused.begin(), C.Refused.end(), Bits) != C.Refused.end();
}

inline std::unique_ptr<TKR_blockcipher> Make(const CipherCase& C, TComponent* Owner = nullptr)
{
    return std::unique_ptr<TKR_blockcipher>(dynamic_cast<TKR_blockcipher*>(C.Class().Create(Owner)));
}

inline Bytes StartOf(const TKR_blockcipher& C) { return Bytes(C.StartVector, C.StartVector + C.BlockBytes); }
inline Bytes ChainOf(const TKR_blockcipher& C) { return Bytes(C.ChainVector, C.ChainVector + C.BlockBytes); }
inline Bytes ScratchOf(const TKR_blockcipher& C) { return Bytes(C.ScratchBlock, C.ScratchBlock + C.BlockBytes); }

// The kernels a row runs on: the one keying picks, and for a cipher with a
// second kernel the table kernel as well. Objects keyed inside Fn get that
// kernel; the switch is put back after each run.
template <class Fn>
void ForEachKernel(const CipherCase& C, Fn&& F)
{
    struct Forced {
        void (*Set)(bool);
        explicit Forced(void (*S)(bool), bool On) : Set(S) { Set(On); }
        ~Forced() { Set(false); }
    };
    {
        SCOPED_TRACE("kernel picked by keying");
        F();
    }
    if (C.ForceTableKernel) {
        SCOPED_TRACE("table kernel");
        Forced forced(C.ForceTableKernel, true);
        F();
    }
}

}  // namespace cases
