// Twofish: ours in the four modes over calls of 32767 bytes, and the peers in
// CBC with the same 192-bit key size that a password key gives.
#include "BenchSupport.h"
#include "Twofish.h"

#include <array>

#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>
#include <nettle/cbc.h>
#include <nettle/twofish.h>

namespace {
const std::uint8_t kKey[24] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e, 0x25, 0x71,
                               0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d, 0, 0, 0, 0};

const bool registered = [] {
    kb::RegisterOurs("Twofish", CipherClassOf<TKR_twofish>());
    kb::RegisterPeer("Twofish", "nettle", [] {
        auto ctx = std::make_shared<twofish_ctx>();
        twofish_set_key(ctx.get(), sizeof kKey, kKey);
        auto iv = std::make_shared<std::array<std::uint8_t, 16>>();
        return [ctx, iv](std::uint8_t* p, std::size_t n) {
            cbc_encrypt(ctx.get(), reinterpret_cast<nettle_cipher_func*>(&twofish_encrypt), TWOFISH_BLOCK_SIZE,
                        iv->data(), n, p, p);
        };
    });
    kb::RegisterPeer("Twofish", "cryptopp", [] {
        const std::uint8_t iv[16] = {};
        auto enc = std::make_shared<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption>(kKey, sizeof kKey, iv);
        return [enc](std::uint8_t* p, std::size_t n) { enc->ProcessData(p, p, n); };
    });
    return true;
}();
}  // namespace
