// The six block ciphers against independent implementations: nettle for
// Twofish, AES, Blowfish, CAST-128 and RC2 (effective key length 1024),
// libgcrypt for GOST 28147-89 with the GOST R 34.11-94 test S-boxes. One row
// per cipher says how to key the oracle for our key rule and which key sizes
// to draw; every row then runs raw blocks, the four modes over random cuts
// (against the reference modes driven by the oracle's block function), the
// initial vector and chaining register, and the password key. Last, the
// oracles themselves are checked against published results.
#include "Blowfish.h"
#include "Cast128.h"
#include "Gost.h"
#include "RC2.h"
#include "ReferenceModes.h"
#include "Rijndael.h"
#include "Twofish.h"

#include <gcrypt.h>
#include <nettle/aes.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>
#include <nettle/twofish.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ref::Bytes;

// An oracle keyed with the key bytes our class takes from (Key, SizeInBits).
struct Oracle {
    ref::BlockFn Enc, Dec;
};

// The first Bits / 8 bytes of Key, zero-extended to N bytes.
Bytes WholeBytes(const Bytes& Key, int Bits, std::size_t N)
{
    Bytes k(N, 0);
    std::copy_n(Key.begin(), std::min<std::size_t>(static_cast<std::size_t>(Bits / 8), N), k.begin());
    return k;
}

template <class Ctx, class EncFn, class DecFn>
Oracle NettleOracle(std::shared_ptr<Ctx> E, std::shared_ptr<Ctx> D, EncFn* Enc, DecFn* Dec, std::size_t Bs)
{
    return {[E, Enc, Bs](const std::uint8_t* i, std::uint8_t* o) { Enc(E.get(), Bs, o, i); },
            [D, Dec, Bs](const std::uint8_t* i, std::uint8_t* o) { Dec(D.get(), Bs, o, i); }};
}

// Twofish: zero-extended to 16, 24 or 32 bytes by the bit count.
Oracle NettleTwofish(const Bytes& Key, int Bits)
{
    const Bytes k = WholeBytes(Key, Bits, Bits <= 128 ? 16 : Bits <= 192 ? 24 : 32);
    auto c = std::make_shared<twofish_ctx>();
    twofish_set_key(c.get(), k.size(), k.data());
    return NettleOracle(c, c, &twofish_encrypt, &twofish_decrypt, TWOFISH_BLOCK_SIZE);
}

// AES-128/192/256 chosen by the whole-byte count, the key padded with zeros.
Oracle NettleAes(const Bytes& Key, int Bits)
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
Oracle NettleBlowfish(const Bytes& Key, int Bits)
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
Oracle NettleCast128(const Bytes& Key, int Bits)
{
    const Bytes k = WholeBytes(Key, Bits, std::max<std::size_t>(static_cast<std::size_t>(Bits / 8), CAST5_MIN_KEY_SIZE));
    auto c = std::make_shared<cast128_ctx>();
    cast5_set_key(c.get(), k.size(), k.data());
    return NettleOracle(c, c, &cast128_encrypt, &cast128_decrypt, CAST128_BLOCK_SIZE);
}

Oracle NettleRc2(const Bytes& Key, int Bits)
{
    auto c = std::make_shared<arctwo_ctx>();
    arctwo_set_key_ekb(c.get(), static_cast<std::size_t>(Bits / 8), Key.data(), 1024);
    return NettleOracle(c, c, &arctwo_encrypt, &arctwo_decrypt, ARCTWO_BLOCK_SIZE);
}

// A short key is extended with zero bytes to the full 32.
Oracle GcryptGost(const Bytes& Key, int Bits)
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

struct Case {
    const char* Name;
    const TKR_cipherclass& (*Class)();
    Oracle (*Peer)(const Bytes& Key, int Bits);
    // Random key sizes come from MinBits..MaxKeySize in steps of 4; the
    // listed ones (the length classes of the key rule) are always run.
    int MinBits;
    std::vector<int> EveryKeyBits;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const Case kCases[] = {
    // Twofish: the three standard lengths, the password key, and sizes that
    // are zero-extended or use only the whole bytes of a half byte.
    {"Twofish", &CipherClassOf<TKR_twofish>, NettleTwofish, 4,
     {128, 160, 192, 256, 4, 8, 64, 124, 132, 136, 164, 188, 196, 200, 252}},
    {"Rijndael", &CipherClassOf<TKR_rijndael>, NettleAes, 4, {4, 128, 132, 136, 160, 192, 196, 200, 256}},
    {"Blowfish", &CipherClassOf<TKR_blowfish>, NettleBlowfish, 8, {8, 12, 56, 64, 160, 444, 448}},
    {"Cast128", &CipherClassOf<TKR_cast128>, NettleCast128, 4, {4, 36, 40, 80, 84, 88, 128}},
    {"RC2", &CipherClassOf<TKR_rc2>, NettleRc2, 8, {8, 12, 64, 128, 160, 1020, 1024}},
    {"Gost", &CipherClassOf<TKR_gost>, GcryptGost, 4, {4, 8, 128, 132, 160, 252, 256}},
};

struct ModeCase {
    TKR_ciphermode Ours;
    ref::Mode Ref;
};
const ModeCase kModes[] = {{cmCBC, ref::Mode::CBC}, {cmCFB8bit, ref::Mode::CFB8}, {cmCFBblock, ref::Mode::CFB}, {cmOFB, ref::Mode::OFB}};

struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned Seed) : gen(Seed) {}
    std::size_t Below(std::size_t N) { return std::uniform_int_distribution<std::size_t>(0, N - 1)(gen); }
    Bytes Data(std::size_t N)
    {
        Bytes b(N);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(gen());
        return b;
    }
    // A size from MinBits..Max in steps of 4.
    int KeyBits(int MinBits, int Max) { return MinBits + 4 * static_cast<int>(Below(static_cast<std::size_t>((Max - MinBits) / 4 + 1))); }
    // Call sizes adding up to N: short ones on and off block boundaries,
    // empty calls, runs of whole blocks and the stream's 8192-byte pieces.
    std::vector<std::size_t> Cuts(std::size_t N, std::size_t Bs)
    {
        static const std::size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 8191, 8192};
        std::vector<std::size_t> cuts;
        for (std::size_t left = N; left > 0;) {
            std::size_t n = 0;
            switch (Below(4)) {
            case 0: n = sizes[Below(std::size(sizes))]; break;
            case 1: n = Bs * Below(65); break;
            case 2: n = Below(41); break;
            default: n = Below(600); break;
            }
            n = std::min(n, left);
            cuts.push_back(n);
            left -= n;
        }
        return cuts;
    }
};

std::unique_ptr<TKR_blockcipher> Make(const Case& C)
{
    return std::unique_ptr<TKR_blockcipher>(dynamic_cast<TKR_blockcipher*>(C.Class().Create(nullptr)));
}

Bytes StartOf(const TKR_blockcipher& C) { return Bytes(C.StartVector, C.StartVector + C.BlockBytes); }
Bytes ChainOf(const TKR_blockcipher& C) { return Bytes(C.ChainVector, C.ChainVector + C.BlockBytes); }

// Ours over the cuts, from In to Out (the same buffer or not).
void RunOurs(TKR_blockcipher& C, bool Encrypt, const Bytes& In, Bytes& Out, const std::vector<std::size_t>& Cuts)
{
    std::size_t at = 0;
    for (std::size_t n : Cuts) {
        const auto size = static_cast<std::int32_t>(n);
        Encrypt ? C.EncryptBuffer(In.data() + at, Out.data() + at, size) : C.DecryptBuffer(In.data() + at, Out.data() + at, size);
        at += n;
    }
}

class CrossCheck : public ::testing::TestWithParam<Case> {};

// Raw blocks: encryption and decryption of random blocks against the oracle,
// decryption of our ciphertext back, and the initial vector E(zero block).
TEST_P(CrossCheck, RawBlocksUnderRandomKeys)
{
    const Case& c = GetParam();
    Rng rng(0x5EED0001u + static_cast<unsigned>(c.Class().Id));
    auto ours = Make(c);
    const auto bs = static_cast<std::size_t>(ours->BlockBytes);
    std::vector<int> sizes;
    for (int bits : c.EveryKeyBits)
        sizes.insert(sizes.end(), 4, bits);
    for (int k = 0; k < 150; ++k)
        sizes.push_back(rng.KeyBits(c.MinBits, c.Class().MaxKeySize));
    for (int bits : sizes) {
        const Bytes key = rng.Data(129);
        ours->SetupKey(key.data(), bits, nullptr);
        const Oracle peer = c.Peer(key, bits);
        Bytes iv(bs);
        peer.Enc(Bytes(bs, 0).data(), iv.data());
        ASSERT_EQ(StartOf(*ours), iv) << c.Name << ", " << bits << " bits";
        for (int b = 0; b < 4; ++b) {
            const Bytes in = rng.Data(bs);
            Bytes want(bs), got(bs), back(bs);
            peer.Enc(in.data(), want.data());
            ours->EncryptBlock(in.data(), got.data());
            ASSERT_EQ(got, want) << c.Name << ", " << bits << " bits";
            ours->DecryptBlock(got.data(), back.data());
            ASSERT_EQ(back, in) << c.Name << ", " << bits << " bits";
            peer.Dec(in.data(), want.data());
            ours->DecryptBlock(in.data(), got.data());
            ASSERT_EQ(got, want) << c.Name << " decryption, " << bits << " bits";
        }
    }
}

// The four modes over random cuts, with and without an IV, in place and
// apart; the start vector and the chaining register after each run; then
// decryption in the same cuts, by a second object or after RestartChain.
TEST_P(CrossCheck, FourModesOverRandomCuts)
{
    const Case& c = GetParam();
    Rng rng(20240229u + static_cast<unsigned>(c.Class().Id));
    auto enc = Make(c), dec = Make(c);
    const auto bs = static_cast<std::size_t>(enc->BlockBytes);
    // Every listed size in every mode, then random sizes.
    const int listed = 4 * static_cast<int>(c.EveryKeyBits.size());
    for (int trial = 0; trial < listed + 64; ++trial) {
        const ModeCase& m = kModes[trial % 4];
        const int bits = trial < listed ? c.EveryKeyBits[static_cast<std::size_t>(trial / 4)]
                                        : rng.KeyBits(c.MinBits, c.Class().MaxKeySize);
        const Bytes key = rng.Data(129), iv = rng.Data(bs);
        const bool withIv = trial % 3 == 1, inPlace = trial % 2 == 0, restart = trial % 5 < 2;
        const Oracle peer = c.Peer(key, bits);
        auto chain = withIv ? ref::Chain(peer.Enc, peer.Dec, bs, iv) : ref::Chain(peer.Enc, peer.Dec, bs);
        enc->CipherMode = m.Ours;
        enc->SetupKey(key.data(), bits, withIv ? iv.data() : nullptr);
        ASSERT_EQ(StartOf(*enc), chain.Start()) << c.Name << ", " << bits << " bits";

        const std::size_t n = rng.Below(m.Ours == cmCFB8bit ? 3000 : trial % 8 == 0 ? 20000 : 3000);
        const Bytes plain = rng.Data(n);
        const auto cuts = rng.Cuts(n, bs);
        const Bytes want = chain.Encrypt(m.Ref, plain, cuts);
        Bytes got = inPlace ? plain : Bytes(n, 0xA5);
        RunOurs(*enc, true, inPlace ? got : plain, got, cuts);
        const std::string where = std::string(c.Name) + ", " + std::to_string(bits) + " bits, mode " +
                                  std::to_string(int(m.Ours)) + ", trial " + std::to_string(trial);
        ASSERT_EQ(got, want) << where;
        ASSERT_EQ(ChainOf(*enc), chain.Register()) << where;

        TKR_blockcipher* d = enc.get();
        if (restart) {
            enc->RestartChain();
        } else {
            dec->CipherMode = m.Ours;
            dec->SetupKey(key.data(), bits, withIv ? iv.data() : nullptr);
            d = dec.get();
        }
        Bytes back = inPlace ? got : Bytes(n, 0x5A);
        RunOurs(*d, false, inPlace ? back : got, back, cuts);
        ASSERT_EQ(back, plain) << where;
    }
}

// The programs' path: the key is SHA-1 of the password, 160 bits (128 for
// CAST-128), and the chain starts from E(zero block).
TEST_P(CrossCheck, PasswordKeyIsSha1)
{
    const Case& c = GetParam();
    Rng rng(7u);
    for (const std::string& pw : std::vector<std::string>{"", "a", "Kravelo", std::string(200, 'x')}) {
        Bytes digest(SHA1_DIGEST_SIZE);
        sha1_ctx h;
        sha1_init(&h);
        sha1_update(&h, pw.size(), reinterpret_cast<const std::uint8_t*>(pw.data()));
        sha1_digest(&h, digest.size(), digest.data());
        const Oracle peer = c.Peer(digest, std::min(160, c.Class().MaxKeySize));
        for (const ModeCase& m : kModes) {
            auto ours = Make(c);
            ours->CipherMode = m.Ours;
            ours->SetupKeyFromPassword(pw);
            ref::Chain chain(peer.Enc, peer.Dec, static_cast<std::size_t>(ours->BlockBytes));
            const Bytes plain = rng.Data(777);
            const std::vector<std::size_t> cuts{8, 500, 269};
            Bytes got = plain;
            RunOurs(*ours, true, got, got, cuts);
            EXPECT_EQ(got, chain.Encrypt(m.Ref, plain, cuts)) << c.Name << ", password \"" << pw.substr(0, 8) << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CrossCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

// ---- the oracles themselves ---------------------------------------------------

// The reference modes agree with nettle's standard CBC, CFB and CFB-8
// wherever those are defined the same (whole blocks in one call; CFB also
// ends with a keystream tail).
TEST(ReferenceModes, AgreeWithNettleStandardModes)
{
    Rng rng(20240229u);
    const Bytes key = rng.Data(24), iv = rng.Data(16);
    twofish_ctx ctx;
    twofish_set_key(&ctx, key.size(), key.data());
    const Oracle peer = NettleTwofish(key, 192);
    auto* f = reinterpret_cast<nettle_cipher_func*>(&twofish_encrypt);
    const Bytes plain = rng.Data(16 * 40 + 5);
    const Bytes whole(plain.begin(), plain.end() - 5);

    Bytes v = iv, want(whole.size());
    cbc_encrypt(&ctx, f, 16, v.data(), whole.size(), want.data(), whole.data());
    EXPECT_EQ(ref::Chain(peer.Enc, peer.Dec, 16, iv).Encrypt(ref::Mode::CBC, whole, {whole.size()}), want);

    v = iv;
    want.resize(plain.size());
    cfb_encrypt(&ctx, f, 16, v.data(), plain.size(), want.data(), plain.data());
    EXPECT_EQ(ref::Chain(peer.Enc, peer.Dec, 16, iv).Encrypt(ref::Mode::CFB, plain, {plain.size()}), want);

    v = iv;
    cfb8_encrypt(&ctx, f, 16, v.data(), plain.size(), want.data(), plain.data());
    EXPECT_EQ(ref::Chain(peer.Enc, peer.Dec, 16, iv).Encrypt(ref::Mode::CFB8, plain, {plain.size()}), want);
}

// nettle's RC2 with the RFC's own effective lengths gives the RFC 2268
// section 5 ciphertexts.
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
