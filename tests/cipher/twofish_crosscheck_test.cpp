// Twofish against an independent implementation (nettle): raw blocks under
// random keys of every accepted length, and the four modes over random cuts
// against the reference modes driven by nettle's block function.
#include "ReferenceModes.h"
#include "Twofish.h"

#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>
#include <nettle/twofish.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

using ref::Bytes;

// nettle keyed as our key rule says: the whole bytes of the key, zero-extended
// to 16, 24 or 32 bytes by the bit count.
struct NettleTwofish {
    twofish_ctx ctx{};
    NettleTwofish(const std::uint8_t* Key, int Bits)
    {
        const std::size_t n = Bits <= 128 ? 16 : Bits <= 192 ? 24 : 32;
        Bytes k(n, 0);
        std::memcpy(k.data(), Key, static_cast<std::size_t>(Bits / 8));
        twofish_set_key(&ctx, n, k.data());
    }
    ref::BlockFn Enc() const
    {
        return [this](const std::uint8_t* In, std::uint8_t* Out) { twofish_encrypt(&ctx, 16, Out, In); };
    }
    ref::BlockFn Dec() const
    {
        return [this](const std::uint8_t* In, std::uint8_t* Out) { twofish_decrypt(&ctx, 16, Out, In); };
    }
};

struct Rng {
    std::mt19937 gen{20240229};
    std::size_t Below(std::size_t N) { return std::uniform_int_distribution<std::size_t>(0, N - 1)(gen); }
    Bytes Data(std::size_t N)
    {
        Bytes b(N);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(gen());
        return b;
    }
    // Call sizes adding up to N: short ones on and off block boundaries,
    // empty calls, and the stream's 8192-byte pieces.
    std::vector<std::size_t> Cuts(std::size_t N)
    {
        static const std::size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 8191, 8192};
        std::vector<std::size_t> cuts;
        for (std::size_t left = N; left > 0;) {
            const std::size_t n = std::min(left, Below(3) ? sizes[Below(std::size(sizes))] : Below(600));
            cuts.push_back(n);
            left -= n;
        }
        return cuts;
    }
};

struct ModeCase {
    TKR_ciphermode Ours;
    ref::Mode Ref;
};
const ModeCase kModes[] = {{cmCBC, ref::Mode::CBC}, {cmCFB8bit, ref::Mode::CFB8}, {cmCFBblock, ref::Mode::CFB}, {cmOFB, ref::Mode::OFB}};

Bytes RunOurs(TKR_twofish& C, TKR_ciphermode Mode, Bytes Data, const std::vector<std::size_t>& Cuts, bool Encrypt)
{
    C.CipherMode = Mode;
    std::size_t at = 0;
    for (std::size_t n : Cuts) {
        auto* p = Data.data() + at;
        const auto size = static_cast<std::int32_t>(n);
        Encrypt ? C.EncryptBuffer(p, p, size) : C.DecryptBuffer(p, p, size);
        at += n;
    }
    return Data;
}

// Every accepted length class: the three standard ones, the password key,
// and sizes that are zero-extended or use only whole bytes of a half byte.
const int kKeyBits[] = {128, 160, 192, 256, 4, 8, 64, 124, 132, 136, 164, 188, 196, 200, 252};

TEST(TwofishCrossCheck, BlocksUnderRandomKeysOfEveryLength)
{
    Rng rng;
    TKR_twofish ours(nullptr);
    for (int bits : kKeyBits) {
        for (int round = 0; round < 8; ++round) {
            const Bytes key = rng.Data(32);
            ours.SetupKey(key.data(), bits, nullptr);
            const NettleTwofish peer(key.data(), bits);
            const Bytes zero(16, 0);
            Bytes iv(16);
            peer.Enc()(zero.data(), iv.data());
            ASSERT_EQ(Bytes(ours.StartVector, ours.StartVector + 16), iv) << bits << " bits";
            for (int b = 0; b < 16; ++b) {
                const Bytes p = rng.Data(16);
                Bytes want(16), got(16), back(16);
                peer.Enc()(p.data(), want.data());
                ours.EncryptBlock(p.data(), got.data());
                ASSERT_EQ(got, want) << bits << " bits";
                ours.DecryptBlock(got.data(), back.data());
                ASSERT_EQ(back, p) << bits << " bits";
            }
        }
    }
}

TEST(TwofishCrossCheck, FourModesOverRandomCuts)
{
    Rng rng;
    TKR_twofish enc(nullptr), dec(nullptr);
    for (int bits : {128, 160, 192, 256, 132, 200}) {
        for (const auto& m : kModes) {
            for (int round = 0; round < 6; ++round) {
                const Bytes key = rng.Data(32);
                const bool withIV = round % 2 == 1;
                const Bytes iv = rng.Data(16);
                enc.SetupKey(key.data(), bits, withIV ? iv.data() : nullptr);
                dec.SetupKey(key.data(), bits, withIV ? iv.data() : nullptr);
                const NettleTwofish peer(key.data(), bits);
                auto chain = withIV ? ref::Chain(peer.Enc(), peer.Dec(), 16, iv) : ref::Chain(peer.Enc(), peer.Dec(), 16);
                const std::size_t n = m.Ours == cmCFB8bit ? rng.Below(300) : rng.Below(20000);
                const Bytes plain = rng.Data(n);
                const auto cuts = rng.Cuts(n);
                const Bytes want = chain.Encrypt(m.Ref, plain, cuts);
                ASSERT_EQ(RunOurs(enc, m.Ours, plain, cuts, true), want) << bits << " bits, mode " << int(m.Ours);
                EXPECT_EQ(Bytes(enc.ChainVector, enc.ChainVector + 16), chain.Register());
                ASSERT_EQ(RunOurs(dec, m.Ours, want, cuts, false), plain) << bits << " bits, mode " << int(m.Ours);
            }
        }
    }
}

// The programs' path: the key is SHA-1 of the password, 160 bits, so
// Twofish-192 with 4 zero bytes; the chain starts from E(zero block).
TEST(TwofishCrossCheck, PasswordKeyIsSha1AsTwofish192)
{
    Rng rng;
    for (const std::string& pw : std::vector<std::string>{"", "a", "Kravelo", std::string(200, 'x')}) {
        std::uint8_t digest[SHA1_DIGEST_SIZE];
        sha1_ctx h;
        sha1_init(&h);
        sha1_update(&h, pw.size(), reinterpret_cast<const std::uint8_t*>(pw.data()));
        sha1_digest(&h, sizeof digest, digest);
        const NettleTwofish peer(digest, 160);
        for (const auto& m : kModes) {
            TKR_twofish ours(nullptr);
            ours.CipherMode = m.Ours;
            ours.SetupKeyFromPassword(pw);
            ref::Chain chain(peer.Enc(), peer.Dec(), 16);
            const Bytes plain = rng.Data(777);
            const std::vector<std::size_t> cuts{8, 500, 269};
            EXPECT_EQ(RunOurs(ours, m.Ours, plain, cuts, true), chain.Encrypt(m.Ref, plain, cuts));
        }
    }
}

// The reference modes themselves agree with nettle's standard CBC, CFB and
// CFB-8 wherever those are defined the same (whole blocks in one call; CFB
// also ends with a keystream tail).
TEST(ReferenceModes, AgreeWithNettleStandardModes)
{
    Rng rng;
    const Bytes key = rng.Data(24), iv = rng.Data(16);
    const NettleTwofish peer(key.data(), 192);
    auto* f = reinterpret_cast<nettle_cipher_func*>(&twofish_encrypt);
    const Bytes plain = rng.Data(16 * 40 + 5);
    const Bytes whole(plain.begin(), plain.end() - 5);

    Bytes v = iv, want(whole.size());
    cbc_encrypt(&peer.ctx, f, 16, v.data(), whole.size(), want.data(), whole.data());
    EXPECT_EQ(ref::Chain(peer.Enc(), peer.Dec(), 16, iv).Encrypt(ref::Mode::CBC, whole, {whole.size()}), want);

    v = iv;
    want.resize(plain.size());
    cfb_encrypt(&peer.ctx, f, 16, v.data(), plain.size(), want.data(), plain.data());
    EXPECT_EQ(ref::Chain(peer.Enc(), peer.Dec(), 16, iv).Encrypt(ref::Mode::CFB, plain, {plain.size()}), want);

    v = iv;
    cfb8_encrypt(&peer.ctx, f, 16, v.data(), plain.size(), want.data(), plain.data());
    EXPECT_EQ(ref::Chain(peer.Enc(), peer.Dec(), 16, iv).Encrypt(ref::Mode::CFB8, plain, {plain.size()}), want);
}

}  // namespace
