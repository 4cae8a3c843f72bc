#pragma once
// The independent implementations the benchmark measures ours against:
// OpenSSL's EVP interface, nettle's CBC over a block function, Crypto++'s
// CBC mode and libgcrypt, each keyed once for a run over the whole buffer.
#include "BenchSupport.h"

#include <cryptopp/cpu.h>
#include <cryptopp/modes.h>
#include <gcrypt.h>
#include <nettle/cbc.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace kb {

// SHA-1("abc"): any 20 bytes do; AES-192 takes them with 4 zero bytes.
inline constexpr std::uint8_t kPeerKey[32] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e, 0x25,
                                              0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};

// ---- OpenSSL EVP ------------------------------------------------------------

// Blowfish, CAST5 and RC2 live in OpenSSL 3's legacy provider; false when it
// does not load.
inline bool LoadOpenSslProviders()
{
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
    }();
    return loaded;
}

// EVP cipher Name ("AES-192-CBC", ...) keyed with the peer key; Params, when
// given, go to the context before the key (RC2's effective key bits).
inline Encryptor OpenSsl(const char* Name, int KeyBytes, bool Encrypt = true, const OSSL_PARAM* Params = nullptr)
{
    LoadOpenSslProviders();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, Name, nullptr);
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const std::uint8_t iv[16] = {};
    const bool ok = cipher && EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, Encrypt ? 1 : 0, nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_key_length(ctx.get(), KeyBytes) == 1 &&
                    (!Params || EVP_CIPHER_CTX_set_params(ctx.get(), Params) == 1) &&
                    EVP_CipherInit_ex2(ctx.get(), nullptr, kPeerKey, iv, Encrypt ? 1 : 0, nullptr) == 1;
    EVP_CIPHER_free(cipher);
    if (!ok)
        throw std::runtime_error(std::string("OpenSSL cannot set up ") + Name);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return [ctx](std::uint8_t* p, std::size_t n) {
        int out = 0;
        EVP_CipherUpdate(ctx.get(), p, &out, p, static_cast<int>(n));
    };
}

// OPENSSL_ia32cap="~MASK" clears the capability bits of MASK: bit 57 is
// AES-NI, bit 41 SSSE3 (without it OpenSSL has no vector-permute AES either).
inline std::string OpenSslAesName()
{
    const char* cap = std::getenv("OPENSSL_ia32cap");
    if (!cap || cap[0] != '~')
        return "openssl-aesni";
    const unsigned long long cleared = std::strtoull(cap + 1, nullptr, 0);
    if (!(cleared >> 57 & 1))
        return "openssl-aesni";
    return (cleared >> 41 & 1) ? "openssl" : "openssl-vpaes";
}

// ---- nettle -----------------------------------------------------------------

template <class Ctx>
Encryptor Nettle(std::shared_ptr<Ctx> ctx, nettle_cipher_func* f, std::size_t blockBytes)
{
    auto iv = std::make_shared<std::array<std::uint8_t, 16>>();
    return [ctx, f, iv, blockBytes](std::uint8_t* p, std::size_t n) { cbc_encrypt(ctx.get(), f, blockBytes, iv->data(), n, p, p); };
}

inline std::string NettleAesName()
{
    const char* o = std::getenv("NETTLE_FAT_OVERRIDE");
    return (!o || std::strstr(o, "aesni")) ? "nettle-aesni" : "nettle";
}

// ---- Crypto++ -----------------------------------------------------------------

// Crypto++ asks HasAESNI() when it keys and when it encrypts: set the answer
// before both, so a table-driven object keeps to its tables.
template <class Cipher>
Encryptor CryptoPp(std::size_t keyBytes, bool aesni = true)
{
    CryptoPP::HasAESNI();  // runs the detection once
    const bool has = CryptoPP::g_hasAESNI;
    CryptoPP::g_hasAESNI = has && aesni;
    const std::uint8_t iv[16] = {};
    auto enc = std::make_shared<typename CryptoPP::CBC_Mode<Cipher>::Encryption>(kPeerKey, keyBytes, iv);
    return [enc, use = has && aesni](std::uint8_t* p, std::size_t n) {
        CryptoPP::g_hasAESNI = use;
        enc->ProcessData(p, p, n);
    };
}

// ---- libgcrypt ----------------------------------------------------------------

// Algo in Mode keyed with KeyBytes of Key; Setup runs on the handle first
// (GOST's S-boxes).
inline Encryptor Gcrypt(int Algo, int Mode, std::size_t KeyBytes, bool Encrypt = true, const std::uint8_t* Key = kPeerKey,
                        void (*Setup)(gcry_cipher_hd_t) = nullptr)
{
    gcry_check_version(nullptr);
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, Algo, Mode, 0) != 0)
        throw std::runtime_error("libgcrypt cannot open the cipher");
    std::shared_ptr<gcry_cipher_handle> handle(h, gcry_cipher_close);
    if (Setup)
        Setup(h);
    const std::uint8_t iv[16] = {};
    gcry_cipher_setkey(h, Key, KeyBytes);
    gcry_cipher_setiv(h, iv, gcry_cipher_get_algo_blklen(Algo));
    if (Encrypt)
        return [handle](std::uint8_t* p, std::size_t n) { gcry_cipher_encrypt(handle.get(), p, n, nullptr, 0); };
    return [handle](std::uint8_t* p, std::size_t n) { gcry_cipher_decrypt(handle.get(), p, n, nullptr, 0); };
}

}  // namespace kb
