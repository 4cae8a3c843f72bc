// RC2 and GOST against independent implementations: nettle's arctwo with
// the effective key length 1024, and libgcrypt's GOST 28147-89 with the
// GOST R 34.11-94 test S-boxes. Raw blocks under random keys, then the four
// modes over random cuts against the reference modes built on the peer's
// block function.
#include "Gost.h"
#include "RC2.h"
#include "ReferenceModes.h"

#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/arctwo.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A peer keyed with the key bytes our class takes from (Key, SizeInBits).
class Peer {
public:
    virtual ~Peer() = default;
    virtual void Key(const Bytes& key, std::int32_t bits) = 0;
    virtual void Encrypt(const std::uint8_t* in, std::uint8_t* out) = 0;
    virtual void Decrypt(const std::uint8_t* in, std::uint8_t* out) = 0;
};

class NettleRc2 : public Peer {
public:
    void Key(const Bytes& key, std::int32_t bits) override
    {
        arctwo_set_key_ekb(&ctx, static_cast<std::size_t>(bits / 8), key.data(), 1024);
    }
    void Encrypt(const std::uint8_t* in, std::uint8_t* out) override { arctwo_encrypt(&ctx, 8, out, in); }
    void Decrypt(const std::uint8_t* in, std::uint8_t* out) override { arctwo_decrypt(&ctx, 8, out, in); }

private:
    arctwo_ctx ctx{};
};

class GcryptGost : public Peer {
public:
    GcryptGost()
    {
        gcry_check_version(nullptr);
        EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0), 0u);
        // id-GostR3411-94-TestParamSet (RFC 4357). gcry_cipher_set_sbox is this
        // call, but its macro ends in a semicolon.
        static char oid[] = "1.2.643.2.2.30.0";
        EXPECT_EQ(gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, oid, 0), 0u);
    }
    ~GcryptGost() override { gcry_cipher_close(h); }
    // A short key is extended with zero bytes to the full 32.
    void Key(const Bytes& key, std::int32_t bits) override
    {
        Bytes full(32, 0);
        std::copy(key.begin(), key.begin() + bits / 8, full.begin());
        EXPECT_EQ(gcry_cipher_setkey(h, full.data(), full.size()), 0u);
    }
    void Encrypt(const std::uint8_t* in, std::uint8_t* out) override { gcry_cipher_encrypt(h, out, 8, in, 8); }
    void Decrypt(const std::uint8_t* in, std::uint8_t* out) override { gcry_cipher_decrypt(h, out, 8, in, 8); }

private:
    gcry_cipher_hd_t h = nullptr;
};

struct Case {
    const char* Name;
    const TKR_cipherclass& (*Class)();
    std::unique_ptr<Peer> (*MakePeer)();
    std::int32_t MinKeyBytes;  // random keys of MinKeyBytes..MaxKeySize/8 bytes
};

const Case kCases[] = {
    {"RC2", &CipherClassOf<TKR_rc2>, [] { return std::unique_ptr<Peer>(new NettleRc2); }, 1},
    {"Gost", &CipherClassOf<TKR_gost>, [] { return std::unique_ptr<Peer>(new GcryptGost); }, 0},
};

struct ModeCase {
    TKR_ciphermode Ours;
    ref::Mode Ref;
};
const ModeCase kModes[] = {{cmCBC, ref::Mode::CBC}, {cmCFB8bit, ref::Mode::CFB8}, {cmCFBblock, ref::Mode::CFB}, {cmOFB, ref::Mode::OFB}};

Bytes Random(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

std::int32_t KeyBits(std::mt19937& rng, const Case& c)
{
    const std::int32_t maxBytes = c.Class().MaxKeySize / 8;
    const std::int32_t bytes = std::uniform_int_distribution<std::int32_t>(c.MinKeyBytes, maxBytes)(rng);
    // Now and then an odd multiple of 4 bits: only the whole bytes count
    // (a GOST key of 4 bits has none and is all zero).
    return bytes * 8 + ((bytes == 0 || (rng() % 4 == 0 && bytes < maxBytes)) ? 4 : 0);
}

std::unique_ptr<TKR_blockcipher> Ours(const Case& c, const Bytes& key, std::int32_t bits, TKR_ciphermode m)
{
    std::unique_ptr<TKR_blockcipher> ours(static_cast<TKR_blockcipher*>(c.Class().Create(nullptr)));
    ours->CipherMode = m;
    ours->SetupKey(key.data(), bits, nullptr);
    return ours;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class OracleCrossCheck : public ::testing::TestWithParam<Case> {};

TEST_P(OracleCrossCheck, RawBlocksUnderRandomKeys)
{
    const Case& c = GetParam();
    std::mt19937 rng(0x5EED0001);
    auto peer = c.MakePeer();
    for (int k = 0; k < 200; ++k) {
        const std::int32_t bits = KeyBits(rng, c);
        const Bytes key = Random(rng, 129);
        auto ours = Ours(c, key, bits, cmCBC);
        peer->Key(key, bits);
        for (int b = 0; b < 4; ++b) {
            const Bytes in = Random(rng, 8);
            Bytes want(8), got(8), back(8);
            peer->Encrypt(in.data(), want.data());
            ours->EncryptBlock(in.data(), got.data());
            ASSERT_EQ(got, want) << c.Name << " key bits " << bits << " key " << k;
            peer->Decrypt(in.data(), want.data());
            ours->DecryptBlock(in.data(), got.data());
            ASSERT_EQ(got, want) << c.Name << " decryption, key bits " << bits << " key " << k;
        }
    }
}

TEST_P(OracleCrossCheck, FourModesOverRandomCuts)
{
    const Case& c = GetParam();
    std::mt19937 rng(0x5EED0002);
    auto peer = c.MakePeer();
    for (int round = 0; round < 24; ++round)
        for (const ModeCase& m : kModes) {
            const std::int32_t bits = KeyBits(rng, c);
            const Bytes key = Random(rng, 129);
            const Bytes plain = Random(rng, std::uniform_int_distribution<std::size_t>(0, 3000)(rng));
            std::vector<std::size_t> cuts;
            for (std::size_t left = plain.size(); left > 0;) {
                // Short cuts, on and off block boundaries, and now and then an empty call.
                std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
                if (rng() % 3 == 0)
                    n = 8 * std::uniform_int_distribution<std::size_t>(1, 64)(rng);
                n = std::min(n, left);
                cuts.push_back(n);
                left -= n;
            }
            peer->Key(key, bits);
            ref::Chain enc([&](const std::uint8_t* i, std::uint8_t* o) { peer->Encrypt(i, o); },
                           [&](const std::uint8_t* i, std::uint8_t* o) { peer->Decrypt(i, o); }, 8);
            auto ours = Ours(c, key, bits, m.Ours);
            Bytes want(plain), got(plain), back(plain.size());
            std::size_t at = 0;
            for (std::size_t n : cuts) {
                enc.Encrypt(m.Ref, want.data() + at, n);
                ours->EncryptBuffer(got.data() + at, got.data() + at, static_cast<std::int32_t>(n));  // in place
                at += n;
            }
            ASSERT_EQ(got, want) << c.Name << " mode " << int(m.Ours) << " round " << round;
            auto dec = Ours(c, key, bits, m.Ours);
            at = 0;
            for (std::size_t n : cuts) {
                dec->DecryptBuffer(want.data() + at, back.data() + at, static_cast<std::int32_t>(n));
                at += n;
            }
            ASSERT_EQ(back, plain) << c.Name << " mode " << int(m.Ours) << " round " << round;
        }
}

INSTANTIATE_TEST_SUITE_P(Peers, OracleCrossCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

// The oracle itself is used as its authors meant: nettle with the RFC's own
// effective lengths gives the RFC 2268 section 5 ciphertexts.
TEST(CrossCheckOracle, NettleReproducesRfc2268)
{
    arctwo_ctx ctx;
    const std::uint8_t zero[8] = {}, key[16] = {0x88, 0xBC, 0xA9, 0x0E, 0x90, 0x87, 0x5A, 0x7F,
                                                0x0F, 0x79, 0xC3, 0x84, 0x62, 0x7B, 0xAF, 0xB2};
    std::uint8_t out[8];
    arctwo_set_key_ekb(&ctx, 8, zero, 63);
    arctwo_encrypt(&ctx, 8, out, zero);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0xEB, 0xB7, 0x73, 0xF9, 0x93, 0x27, 0x8E, 0xFF}));
    arctwo_set_key_ekb(&ctx, 16, key, 128);
    arctwo_encrypt(&ctx, 8, out, zero);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x22, 0x69, 0x55, 0x2A, 0xB0, 0xF8, 0x5C, 0xA6}));
}

}  // namespace
