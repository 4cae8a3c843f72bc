// Rijndael, Blowfish and CAST-128: ours in the four modes over calls of 32767
// bytes, and the peers in CBC over the same buffer with the key sizes that a
// password key gives (AES-192, Blowfish with 20 bytes, CAST-128 with 16).
//
// AES peers that use the processor's AES instructions carry "-aesni" in
// their name; the table-driven ones do not. Crypto++ is switched to its table
// code in-process; OpenSSL and nettle choose when the library loads, so their
// table code is measured by starting the benchmark with
//   OPENSSL_ia32cap="~0x200020200000000"   (no AES-NI, no SSSE3: table AES)
//   NETTLE_FAT_OVERRIDE=none
#include "BenchSupport.h"
#include "Blowfish.h"
#include "Cast128.h"
#include "Rijndael.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <cryptopp/aes.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/cpu.h>
#include <cryptopp/modes.h>
#include <nettle/aes.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace {
// SHA-1("abc"): any 20 bytes do; AES-192 takes them with 4 zero bytes.
const std::uint8_t kKey[24] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e, 0x25, 0x71,
                               0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d, 0, 0, 0, 0};

using Encryptor = std::function<void(std::uint8_t*, std::size_t)>;

// ---- OpenSSL EVP ------------------------------------------------------------

// Blowfish and CAST5 live in OpenSSL 3's legacy provider.
void LoadOpenSslProviders()
{
    static const bool loaded = [] {
        OSSL_PROVIDER_load(nullptr, "default");
        return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr;
    }();
    if (!loaded)
        throw std::runtime_error("OpenSSL legacy provider not available");
}

Encryptor OpenSsl(const char* name, int keyBytes)
{
    LoadOpenSslProviders();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const std::uint8_t iv[16] = {};
    if (!cipher || EVP_EncryptInit_ex2(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_key_length(ctx.get(), keyBytes) != 1 ||
        EVP_EncryptInit_ex2(ctx.get(), nullptr, kKey, iv, nullptr) != 1)
        throw std::runtime_error(std::string("OpenSSL cannot set up ") + name);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    EVP_CIPHER_free(cipher);
    return [ctx](std::uint8_t* p, std::size_t n) {
        int out = 0;
        EVP_EncryptUpdate(ctx.get(), p, &out, p, static_cast<int>(n));
    };
}

// OPENSSL_ia32cap="~MASK" clears the capability bits of MASK: bit 57 is
// AES-NI, bit 41 SSSE3 (without it OpenSSL has no vector-permute AES either).
std::string OpenSslAesName()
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

std::string NettleAesName()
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
    auto enc = std::make_shared<typename CryptoPP::CBC_Mode<Cipher>::Encryption>(kKey, keyBytes, iv);
    return [enc, use = has && aesni](std::uint8_t* p, std::size_t n) {
        CryptoPP::g_hasAESNI = use;
        enc->ProcessData(p, p, n);
    };
}

const bool registered = [] {
    kb::RegisterOurs("Rijndael", CipherClassOf<TKR_rijndael>());
    kb::RegisterPeer("Rijndael", OpenSslAesName(), [] { return OpenSsl("AES-192-CBC", 24); });
    kb::RegisterPeer("Rijndael", NettleAesName(), [] {
        auto ctx = std::make_shared<aes192_ctx>();
        aes192_set_encrypt_key(ctx.get(), kKey);
        return Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&aes192_encrypt), AES_BLOCK_SIZE);
    });
    kb::RegisterPeer("Rijndael", "cryptopp-aesni", [] { return CryptoPp<CryptoPP::AES>(24, true); });
    kb::RegisterPeer("Rijndael", "cryptopp", [] { return CryptoPp<CryptoPP::AES>(24, false); });

    kb::RegisterOurs("Blowfish", CipherClassOf<TKR_blowfish>());
    kb::RegisterPeer("Blowfish", "openssl", [] { return OpenSsl("BF-CBC", 20); });
    kb::RegisterPeer("Blowfish", "nettle", [] {
        auto ctx = std::make_shared<blowfish_ctx>();
        blowfish_set_key(ctx.get(), 20, kKey);
        return Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&blowfish_encrypt), BLOWFISH_BLOCK_SIZE);
    });
    kb::RegisterPeer("Blowfish", "cryptopp", [] { return CryptoPp<CryptoPP::Blowfish>(20); });

    kb::RegisterOurs("Cast128", CipherClassOf<TKR_cast128>());
    kb::RegisterPeer("Cast128", "openssl", [] { return OpenSsl("CAST5-CBC", 16); });
    kb::RegisterPeer("Cast128", "nettle", [] {
        auto ctx = std::make_shared<cast128_ctx>();
        cast128_set_key(ctx.get(), kKey);
        return Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&cast128_encrypt), CAST128_BLOCK_SIZE);
    });
    kb::RegisterPeer("Cast128", "cryptopp", [] { return CryptoPp<CryptoPP::CAST128>(16); });
    return true;
}();
}  // namespace
