// Rijndael, Blowfish and CAST-128 against nettle: random keys of the sizes
// that each key rule maps onto the standard cipher, random data, all four
// modes over random cuts, against the reference modes over nettle's block
// function.
#include "Blowfish.h"
#include "Cast128.h"
#include "ReferenceModes.h"
#include "Rijndael.h"

#include <nettle/aes.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using ref::Bytes;

// Cross-checks Rijndael, Blowfish and CAST-128 against nettle. For each drawn key size, a Nettle*
// function maps our key rule onto an equivalent standard nettle key and wraps it in an
// encrypt/decrypt pair. ref::Chain then runs the reference modes over that pair. Each of 120
// trials per class draws a key, an optional IV, a mode and random cuts, and compares our buffered
// output and chain register with the reference. It then decrypts in place over the same cuts. The
// generator is seeded per class id, so every run sees the same draws.
struct Oracle {
    ref::BlockFn Enc, Dec;
};

// AES-128/192/256 chosen by the whole-byte count, the key padded with zeros.
Oracle NettleAes(Bytes key, int bits)
{
    // n counts whole bytes; the key gets the smallest AES size that holds them, 16, 24 or 32. For
    // example, 136 bits is 17 bytes and selects AES-192.
    const std::size_t n = static_cast<std::size_t>(bits / 8);
    key.resize(n <= 16 ? 16 : n <= 24 ? 24 : 32, 0);
    // Clears a partial trailing byte that the resize kept: at 4 bits the key has 1 byte, n is 0,
    // and that byte must become zero.
    std::fill(key.begin() + static_cast<std::ptrdiff_t>(n), key.end(), 0);
    if (key.size() == 16) {
        auto e = std::make_shared<aes128_ctx>(), d = std::make_shared<aes128_ctx>();
        aes128_set_encrypt_key(e.get(), key.data());
        aes128_set_decrypt_key(d.get(), key.data());
        // shared_ptr lets the lambdas own the contexts after this function returns. nettle takes
        // the output pointer before the input.
        return {[e](const std::uint8_t* i, std::uint8_t* o) { aes128_encrypt(e.get(), 16, o, i); },
                [d](const std::uint8_t* i, std::uint8_t* o) { aes128_decrypt(d.get(), 16, o, i); }};
    }
    if (key.size() == 24) {
        auto e = std::make_shared<aes192_ctx>(), d = std::make_shared<aes192_ctx>();
        aes192_set_encrypt_key(e.get(), key.data());
        aes192_set_decrypt_key(d.get(), key.data());
        return {[e](const std::uint8_t* i, std::uint8_t* o) { aes192_encrypt(e.get(), 16, o, i); },
                [d](const std::uint8_t* i, std::uint8_t* o) { aes192_decrypt(d.get(), 16, o, i); }};
    }
    auto e = std::make_shared<aes256_ctx>(), d = std::make_shared<aes256_ctx>();
    aes256_set_encrypt_key(e.get(), key.data());
    aes256_set_decrypt_key(d.get(), key.data());
    return {[e](const std::uint8_t* i, std::uint8_t* o) { aes256_encrypt(e.get(), 16, o, i); },
            [d](const std::uint8_t* i, std::uint8_t* o) { aes256_decrypt(d.get(), 16, o, i); }};
}

// Cyclic use of n bytes equals the standard key of those bytes repeated to at
// least nettle's 8-byte minimum.
Oracle NettleBlowfish(Bytes key, int bits)
{
    // Keeps whole bytes only, so 12 bits becomes 1 byte.
    key.resize(static_cast<std::size_t>(bits / 8));
    Bytes k = key;
    // Appends whole copies until nettle's minimum is reached: 3 bytes grow to 6, then 9. That is
    // still a multiple of 3, so cyclic use matches.
    while (k.size() < BLOWFISH_MIN_KEY_SIZE)
        k.insert(k.end(), key.begin(), key.end());
    auto c = std::make_shared<blowfish_ctx>();
    blowfish_set_key(c.get(), k.size(), k.data());  // false only flags a weak key
    return {[c](const std::uint8_t* i, std::uint8_t* o) { blowfish_encrypt(c.get(), 8, o, i); },
            [c](const std::uint8_t* i, std::uint8_t* o) { blowfish_decrypt(c.get(), 8, o, i); }};
}

// RFC 2144 2.5: shorter keys are padded with zero bytes; nettle takes 5 to 16
// bytes and, like us, gives 12 rounds up to 10 of them.
Oracle NettleCast128(Bytes key, int bits)
{
    // Grows short keys with zeros to nettle's minimum; 4 bits gives 0 whole bytes and so a key of
    // zeros.
    key.resize(std::max<std::size_t>(static_cast<std::size_t>(bits / 8), CAST5_MIN_KEY_SIZE), 0);
    // As for AES, clears a partial byte the resize left, for example the single drawn byte at 4
    // bits.
    std::fill(key.begin() + bits / 8, key.end(), 0);
    auto c = std::make_shared<cast128_ctx>();
    cast5_set_key(c.get(), key.size(), key.data());
    return {[c](const std::uint8_t* i, std::uint8_t* o) { cast128_encrypt(c.get(), 8, o, i); },
            [c](const std::uint8_t* i, std::uint8_t* o) { cast128_decrypt(c.get(), 8, o, i); }};
}

struct Case {
    const char* Name;
    const TKR_cipherclass& Class;
    int MinBits, MaxBits;  // key sizes drawn in steps of 4
    Oracle (*Reference)(Bytes, int);
};

// Blowfish draws start at 8 bits because 4 bits is refused.
const Case Cases[] = {
    {"Rijndael", CipherClassOf<TKR_rijndael>(), 4, 256, NettleAes},
    {"Blowfish", CipherClassOf<TKR_blowfish>(), 8, 448, NettleBlowfish},
    {"Cast128", CipherClassOf<TKR_cast128>(), 4, 128, NettleCast128},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class NettleCrossCheck : public ::testing::TestWithParam<Case> {};

// Paired by index with RefMode, so index m names the same mode in both arrays.
const TKR_ciphermode OurMode[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB};
const ref::Mode RefMode[] = {ref::Mode::CBC, ref::Mode::CFB8, ref::Mode::CFB, ref::Mode::OFB};

TEST_P(NettleCrossCheck, RandomKeysDataAndCutsInAllModes)
{
    const Case& c = GetParam();
    // A fixed seed plus the class id keeps each class's draws reproducible and different from the
    // others'.
    std::mt19937 rng(20240601u + static_cast<unsigned>(c.Class.Id));
    auto draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::unique_ptr<TKR_cipher> base(c.Class.Create(nullptr));
    auto* ours = dynamic_cast<TKR_blockcipher*>(base.get());
    ASSERT_NE(ours, nullptr);
    const auto bs = static_cast<std::size_t>(ours->BlockBytes);

    for (int trial = 0; trial < 120; ++trial) {
        // A multiple of 4 in [MinBits, MaxBits]; the key gets (bits + 7) / 8 bytes, so any partial
        // byte is there to be ignored.
        const int bits = 4 * draw(c.MinBits / 4, c.MaxBits / 4);
        Bytes key(static_cast<std::size_t>((bits + 7) / 8));
        for (auto& b : key)
            b = static_cast<std::uint8_t>(draw(0, 255));
        const Oracle o = c.Reference(key, bits);
        // An IV every third trial and the mode cycling over four means each mode is seen both with
        // and without an IV.
        const bool withIv = trial % 3 == 0;
        Bytes iv(bs);
        for (auto& b : iv)
            b = static_cast<std::uint8_t>(draw(0, 255));
        ref::Chain chain = withIv ? ref::Chain(o.Enc, o.Dec, bs, iv) : ref::Chain(o.Enc, o.Dec, bs);
        const int m = trial % 4;
        ours->CipherMode = OurMode[m];
        ours->SetupKey(key.data(), bits, withIv ? iv.data() : nullptr);
        ASSERT_EQ(Bytes(ours->StartVector, ours->StartVector + bs), chain.Start()) << "bits " << bits;

        // Cuts: whole blocks, off-boundary sizes and empty calls.
        const Bytes plain = [&] {
            // Up to 300 bytes in 8-bit CFB (m == 1), up to 3000 in the other modes.
            Bytes p(static_cast<std::size_t>(draw(0, m == 1 ? 300 : 3000)));
            for (auto& b : p)
                b = static_cast<std::uint8_t>(draw(0, 255));
            return p;
        }();
        std::vector<std::size_t> cuts;
        for (std::size_t left = plain.size(); left > 0;) {
            // One draw in three is a whole number of blocks (0 to 20), the rest are 0 to 400
            // bytes. Zero sizes give empty calls, and the last cut is clipped to what is left.
            std::size_t n = draw(0, 2) == 0 ? bs * static_cast<std::size_t>(draw(0, 20)) : static_cast<std::size_t>(draw(0, 400));
            n = std::min(n, left);
            cuts.push_back(n);
            left -= n;
        }
        const Bytes expected = chain.Encrypt(RefMode[m], plain, cuts);

        Bytes got(plain.size());
        std::size_t at = 0;
        for (std::size_t n : cuts) {
            ours->EncryptBuffer(plain.data() + at, got.data() + at, static_cast<std::int32_t>(n));
            at += n;
        }
        ASSERT_EQ(got, expected) << c.Name << " bits " << bits << " mode " << m << " trial " << trial;
        // After encryption the chain register must also match the reference chain's state.
        ASSERT_EQ(Bytes(ours->ChainVector, ours->ChainVector + bs), chain.Register());

        // Decryption in place with the same cuts restores the data.
        ours->RestartChain();
        at = 0;
        for (std::size_t n : cuts) {
            ours->DecryptBuffer(got.data() + at, got.data() + at, static_cast<std::int32_t>(n));
            at += n;
        }
        // Decryption must restore the plaintext exactly, using the same cuts and the same buffer
        // for input and output.
        ASSERT_EQ(got, plain) << c.Name << " bits " << bits << " mode " << m << " trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(Nettle, NettleCrossCheck, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

}  // namespace
