// Twofish: ours in the four modes over calls of 32767 bytes, and the peers in
// CBC with the same 192-bit key size that a password key gives.
#include "Peers.h"
#include "Twofish.h"

#include <cryptopp/twofish.h>
#include <nettle/twofish.h>

namespace {
constexpr std::size_t kKeyBytes = 24;  // the password key's 20 bytes, zero-extended

const bool registered = [] {
    kb::RegisterOurs("Twofish", CipherClassOf<TKR_twofish>(), {.Decrypt = true});
    kb::RegisterPeer("Twofish", "nettle", [] {
        auto ctx = std::make_shared<twofish_ctx>();
        twofish_set_key(ctx.get(), kKeyBytes, kb::kPeerKey);
        return kb::Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&twofish_encrypt), TWOFISH_BLOCK_SIZE);
    });
    kb::RegisterPeer("Twofish", "cryptopp", [] { return kb::CryptoPp<CryptoPP::Twofish>(kKeyBytes); });
    return true;
}();
}  // namespace
