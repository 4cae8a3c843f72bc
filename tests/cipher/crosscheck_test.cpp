// The six block ciphers against independent implementations: nettle for
// Twofish, AES, Blowfish, CAST-128 and RC2 (effective key length 1024),
// libgcrypt for GOST 28147-89 with the GOST R 34.11-94 test S-boxes. One row
// per cipher says how to key the oracle for our key rule and which key sizes
// to draw; every row then runs raw blocks, the four modes over random cuts
// (against the reference modes driven by the oracle's block function), the
// initial vector and chaining register, and the password key. Last, the
// oracles themselves are checked against published results.
#include "CipherCases.h"

#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using cases::Bytes;
using cases::ChainOf;
using cases::CipherCase;
using cases::Make;
using cases::Oracle;
using cases::StartOf;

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

class CrossCheck : public ::testing::TestWithParam<CipherCase> {};

// Raw blocks: encryption and decryption of random blocks against the oracle,
// decryption of our ciphertext back, and the initial vector E(zero block).
void RawBlocksUnderRandomKeys(const CipherCase& c)
{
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
void FourModesOverRandomCuts(const CipherCase& c)
{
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
void PasswordKeyIsSha1(const CipherCase& c)
{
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

// Each kernel of a cipher with two is checked against the oracle above.
TEST_P(CrossCheck, RawBlocksUnderRandomKeys)
{
    cases::ForEachKernel(GetParam(), [this] { RawBlocksUnderRandomKeys(GetParam()); });
}
TEST_P(CrossCheck, FourModesOverRandomCuts)
{
    cases::ForEachKernel(GetParam(), [this] { FourModesOverRandomCuts(GetParam()); });
}
TEST_P(CrossCheck, PasswordKeyIsSha1)
{
    cases::ForEachKernel(GetParam(), [this] { PasswordKeyIsSha1(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CrossCheck, ::testing::ValuesIn(cases::All()), cases::NameOf);

// ---- the two kernels of Rijndael ----------------------------------------------

// The AES-instruction kernel against the table kernel, call by call: output,
// chaining register and scratch block after every call of a random size
// (partial blocks and tails included), the four modes both ways, with and
// without an IV, and the start vector.
TEST(RijndaelKernels, AgreeCallByCall)
{
    if (!TKR_rijndael::AesInstructionsAvailable())
        GTEST_SKIP() << "the processor has no AES instructions: only the table kernel runs";
    Rng rng(0xAE5u);
    const int listed[] = {4, 128, 136, 160, 192, 200, 256};
    for (int trial = 0; trial < 64; ++trial) {
        const ModeCase& m = kModes[trial % 4];
        const bool encrypt = trial / 4 % 2 == 0, withIv = trial % 3 == 0;
        const int bits = trial < 7 * 4 ? listed[trial / 4] : rng.KeyBits(4, 256);
        const Bytes key = rng.Data(32), iv = rng.Data(16);
        TKR_rijndael fast(nullptr), tables(nullptr);
        for (TKR_rijndael* c : {&fast, &tables}) {
            c->WipeKey();  // every chaining buffer starts as the same fill
            c->CipherMode = m.Ours;
        }
        fast.SetupKey(key.data(), bits, withIv ? iv.data() : nullptr);
        TKR_rijndael::ForceTableKernel(true);
        tables.SetupKey(key.data(), bits, withIv ? iv.data() : nullptr);
        TKR_rijndael::ForceTableKernel(false);
        ASSERT_TRUE(fast.UsesAesInstructions());
        ASSERT_FALSE(tables.UsesAesInstructions());
        ASSERT_EQ(StartOf(fast), StartOf(tables)) << bits << " bits";

        const std::size_t n = rng.Below(m.Ours == cmCFB8bit ? 700 : 5000);
        Bytes a = rng.Data(n), b = a;
        std::size_t at = 0;
        for (std::size_t cut : rng.Cuts(n, 16)) {
            const auto size = static_cast<std::int32_t>(cut);
            for (auto [c, p] : {std::pair{&fast, a.data() + at}, std::pair{&tables, b.data() + at}})
                encrypt ? c->EncryptBuffer(p, p, size) : c->DecryptBuffer(p, p, size);
            at += cut;
            const std::string where = std::to_string(bits) + " bits, mode " + std::to_string(int(m.Ours)) +
                                      (encrypt ? " encrypting" : " decrypting") + ", trial " + std::to_string(trial) +
                                      ", after " + std::to_string(at) + " bytes";
            ASSERT_EQ(a, b) << where;
            ASSERT_EQ(ChainOf(fast), ChainOf(tables)) << where;
            ASSERT_EQ(cases::ScratchOf(fast), cases::ScratchOf(tables)) << where;
        }
    }
}

// The switch reaches only objects keyed while it is set; a raw block is the
// same on both.
TEST(RijndaelKernels, TheSwitchTakesEffectAtKeying)
{
    const Bytes key = tb::Counting(24);
    TKR_rijndael before(nullptr), forced(nullptr);
    before.SetupKey(key.data(), 192, nullptr);
    TKR_rijndael::ForceTableKernel(true);
    forced.SetupKey(key.data(), 192, nullptr);
    EXPECT_FALSE(forced.UsesAesInstructions());
    EXPECT_EQ(before.UsesAesInstructions(), TKR_rijndael::AesInstructionsAvailable());
    TKR_rijndael::ForceTableKernel(false);
    EXPECT_FALSE(forced.UsesAesInstructions()) << "an object keeps its kernel until keyed again";
    forced.SetupKey(key.data(), 192, nullptr);
    EXPECT_EQ(forced.UsesAesInstructions(), TKR_rijndael::AesInstructionsAvailable());
    EXPECT_FALSE(TKR_rijndael(nullptr).UsesAesInstructions()) << "an unkeyed object has no kernel in use";
}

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
    const Oracle peer = cases::NettleTwofish(key, 192);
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
