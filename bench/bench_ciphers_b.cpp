// RC2 (effective key length 1024) and GOST 28147-89: ours in the four modes,
// and the independent implementations at hand in CBC over the same buffer.
#include "BenchSupport.h"
#include "Gost.h"
#include "RC2.h"

#include <cryptopp/gost.h>
#include <cryptopp/modes.h>
#include <gcrypt.h>
#include <nettle/arctwo.h>
#include <nettle/cbc.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <cstdio>

namespace {

// The same 20-byte key every peer gets (ours takes its key from a password:
// the work per byte is the same).
const std::uint8_t kKey[32] = {0x5F, 0x1E, 0x93, 0x07, 0xC4, 0x2A, 0x81, 0x6D, 0x39, 0xE0,
                               0x74, 0xB2, 0x0C, 0xD5, 0x48, 0xFA, 0x13, 0x6E, 0xA9, 0x27};
// An 8-byte IV, one block of both RC2 and GOST, shared by every peer in this file that takes an
// IV.
const std::uint8_t kIv[8] = {};

// The IV lives in a shared array, so cbc_encrypt's chaining value carries from one call of the
// returned function to the next, and any copies of the function share it.
std::function<void(std::uint8_t*, std::size_t)> NettleRc2()
{
    auto ctx = std::make_shared<arctwo_ctx>();
    auto iv = std::make_shared<std::array<std::uint8_t, 8>>();
    // The key schedule is built once: 20 key bytes, effective key length 1024 bits, the RC2
    // variant ours is measured in.
    arctwo_set_key_ekb(ctx.get(), 20, kKey, 1024);
    return [ctx, iv](std::uint8_t* p, std::size_t n) {
        // Encrypts in place. CBC needs whole blocks: the buffer is 32767 * 32 = 1048544 bytes,
        // which is 131068 blocks of 8.
        cbc_encrypt(ctx.get(), reinterpret_cast<nettle_cipher_func*>(&arctwo_encrypt), 8, iv->data(), n, p, p);
    };
}

// rc2-cbc through EVP needs the legacy provider; nullptr when it does not load.
std::function<void(std::uint8_t*, std::size_t)> OpenSslRc2()
{
    // Both providers load on the first call only; later calls reuse the stored pointers, null ones
    // included.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    // Returning nullptr here lets Register leave the peer out and print a note rather than throw.
    EVP_CIPHER* cipher = legacy && deflt ? EVP_CIPHER_fetch(nullptr, "RC2-CBC", nullptr) : nullptr;
    if (!cipher)
        return nullptr;
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    unsigned keyBits = 1024;
    // The effective key bits go in after the key length but before the second init supplies the
    // key, so the schedule is built with 1024.
    OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_RC2_KEYBITS, &keyBits), OSSL_PARAM_END};
    // The && chain stops at the first step that fails, leaving ok false.
    const bool ok = EVP_EncryptInit_ex2(ctx.get(), cipher, nullptr, nullptr, nullptr) &&
                    EVP_CIPHER_CTX_set_key_length(ctx.get(), 20) && EVP_CIPHER_CTX_set_params(ctx.get(), params) &&
                    EVP_EncryptInit_ex2(ctx.get(), nullptr, kKey, kIv, nullptr) &&
                    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // Freed on both paths, whether or not setup succeeded.
    EVP_CIPHER_free(cipher);
    if (!ok)
        return nullptr;
    // The length passes as int, and 1048544 fits. out receives the count written and is not read.
    return [ctx](std::uint8_t* p, std::size_t n) {
        int out = 0;
        EVP_EncryptUpdate(ctx.get(), p, &out, p, static_cast<int>(n));
    };
}

// GOST takes a 32-byte key, so all 32 bytes of kKey are read, beyond the 20 listed.
std::function<void(std::uint8_t*, std::size_t)> CryptoppGost()
{
    auto enc = std::make_shared<CryptoPP::CBC_Mode<CryptoPP::GOST>::Encryption>(kKey, 32, kIv);
    return [enc](std::uint8_t* p, std::size_t n) { enc->ProcessData(p, p, n); };
}

std::function<void(std::uint8_t*, std::size_t)> GcryptGost()
{
    // libgcrypt expects its version check before any other call.
    gcry_check_version(nullptr);
    gcry_cipher_hd_t h = nullptr;
    gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_CBC, 0);
    static char oid[] = "1.2.643.2.2.30.0";  // the test S-boxes, as ours
    // The S-box table is chosen before the key is set.
    gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, oid, 0);
    gcry_cipher_setkey(h, kKey, 32);
    gcry_cipher_setiv(h, kIv, 8);
    // The handle is closed when the last copy of the returned function is destroyed.
    std::shared_ptr<gcry_cipher_handle> handle(h, gcry_cipher_close);
    return [handle](std::uint8_t* p, std::size_t n) { gcry_cipher_encrypt(handle.get(), p, n, nullptr, 0); };
}

// Runs once from the static initialiser, before main runs the benchmarks.
bool Register()
{
    kb::RegisterOurs("RC2", CipherClassOf<TKR_rc2>());
    kb::RegisterPeer("RC2", "nettle", NettleRc2);
    // Only a probe: RegisterPeer calls OpenSslRc2 again to build the encryptor it measures.
    if (OpenSslRc2())
        kb::RegisterPeer("RC2", "openssl", OpenSslRc2);
    else
        std::fprintf(stderr, "openssl rc2-cbc unavailable (legacy provider did not load)\n");
    kb::RegisterOurs("Gost", CipherClassOf<TKR_gost>());
    kb::RegisterPeer("Gost", "cryptopp", CryptoppGost);
    kb::RegisterPeer("Gost", "gcrypt", GcryptGost);
    return true;
}

const bool registered = Register();

}  // namespace
