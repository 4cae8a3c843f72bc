// Blowfish and CAST-128: ours in the four modes over calls of 32767 bytes,
// and the peers in CBC over the same buffer with the key sizes that a
// password key gives (Blowfish with 20 bytes, CAST-128 with 16).
#include "Blowfish.h"
#include "Cast128.h"
#include "Peers.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>

namespace {
const bool registered = [] {
    using namespace kb;
    RegisterOurs("Blowfish", CipherClassOf<TKR_blowfish>());
    RegisterPeer("Blowfish", "openssl", [] { return OpenSsl("BF-CBC", 20); });
    RegisterPeer("Blowfish", "nettle", [] {
        auto ctx = std::make_shared<blowfish_ctx>();
        blowfish_set_key(ctx.get(), 20, kPeerKey);
        return Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&blowfish_encrypt), BLOWFISH_BLOCK_SIZE);
    });
    RegisterPeer("Blowfish", "cryptopp", [] { return CryptoPp<CryptoPP::Blowfish>(20); });

    RegisterOurs("Cast128", CipherClassOf<TKR_cast128>());
    RegisterPeer("Cast128", "openssl", [] { return OpenSsl("CAST5-CBC", 16); });
    RegisterPeer("Cast128", "nettle", [] {
        auto ctx = std::make_shared<cast128_ctx>();
        cast128_set_key(ctx.get(), kPeerKey);
        return Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&cast128_encrypt), CAST128_BLOCK_SIZE);
    });
    RegisterPeer("Cast128", "cryptopp", [] { return CryptoPp<CryptoPP::CAST128>(16); });
    return true;
}();
}  // namespace
