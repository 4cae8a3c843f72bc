// RC2 (effective key length 1024) and GOST 28147-89: ours in the four modes,
// and the independent implementations at hand in CBC over the same buffer
// (ours takes its key from a password: the work per byte is the same).
#include "Gost.h"
#include "Peers.h"
#include "RC2.h"

#include <cryptopp/gost.h>
#include <nettle/arctwo.h>
#include <openssl/core_names.h>

#include <cstdio>

namespace {

kb::Encryptor NettleRc2()
{
    auto ctx = std::make_shared<arctwo_ctx>();
    auto iv = std::make_shared<std::array<std::uint8_t, 8>>();
    arctwo_set_key_ekb(ctx.get(), 20, kb::kPeerKey, 1024);
    return [ctx, iv](std::uint8_t* p, std::size_t n) {
        cbc_encrypt(ctx.get(), reinterpret_cast<nettle_cipher_func*>(&arctwo_encrypt), 8, iv->data(), n, p, p);
    };
}

kb::Encryptor OpenSslRc2()
{
    static unsigned keyBits = 1024;
    static const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_RC2_KEYBITS, &keyBits),
                                        OSSL_PARAM_END};
    return kb::OpenSsl("RC2-CBC", 20, true, params);
}

kb::Encryptor CryptoppGost()
{
    const std::uint8_t iv[8] = {};
    auto enc = std::make_shared<CryptoPP::CBC_Mode<CryptoPP::GOST>::Encryption>(kb::kPeerKey, 32, iv);
    return [enc](std::uint8_t* p, std::size_t n) { enc->ProcessData(p, p, n); };
}

kb::Encryptor GcryptGost()
{
    return kb::Gcrypt(GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_CBC, 32, true, kb::kPeerKey, [](gcry_cipher_hd_t h) {
        static char oid[] = "1.2.643.2.2.30.0";  // the test S-boxes, as ours
        gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, oid, 0);
    });
}

bool Register()
{
    kb::RegisterOurs("RC2", CipherClassOf<TKR_rc2>());
    kb::RegisterPeer("RC2", "nettle", NettleRc2);
    if (kb::LoadOpenSslProviders())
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
