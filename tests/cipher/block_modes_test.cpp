// What the block modes of the cipher base class do, run for every cipher of
// the one cipher table: sizes of 0, tails, the cut of the calls, the check
// bytes after key set-up, restarts, a mode changed mid-stream, the password
// key and the stream operations.
#include "CipherCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using cases::Bytes;
using tb::Sha1Of;

Bytes Pattern(std::size_t N, std::uint8_t Seed = 0) { return tb::Counting(N, Seed); }

class BlockCipher : public ::testing::TestWithParam<cases::CipherCase> {
protected:
    const TKR_cipherclass& Class() const { return GetParam().Class(); }
    std::unique_ptr<TKR_blockcipher> Make(TComponent* Owner = nullptr) const { return cases::Make(GetParam(), Owner); }
    std::unique_ptr<TKR_blockcipher> Keyed(TKR_ciphermode Mode, const std::string& Password = "base class") const
    {
        auto c = Make();
        c->CipherMode = Mode;
        c->WipeKey();
        c->SetupKeyFromPassword(Password);
        return c;
    }
    static Bytes Chain(const TKR_blockcipher& C) { return cases::ChainOf(C); }
    static Bytes Start(const TKR_blockcipher& C) { return cases::StartOf(C); }
    static Bytes E(TKR_blockcipher& C, Bytes Block)
    {
        C.EncryptBlock(Block.data(), Block.data());
        return Block;
    }
    // Data enciphered (or deciphered) in calls of the given sizes by a fresh
    // object of the password.
    Bytes Run(TKR_ciphermode Mode, Bytes Data, const std::vector<std::int32_t>& Cuts, bool Encrypt = true) const
    {
        auto c = Keyed(Mode);
        std::uint8_t* p = Data.data();
        for (auto n : Cuts) {
            Encrypt ? c->EncryptBuffer(p, p, n) : c->DecryptBuffer(p, p, n);
            p += n;
        }
        return Data;
    }
};

const TKR_ciphermode kAllModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB};
const TKR_ciphermode kBlockModes[] = {cmCBC, cmCFBblock, cmOFB};

TEST_P(BlockCipher, SizeZeroChangesNothing)
{
    for (auto m : kAllModes) {
        for (bool midStream : {false, true}) {
            auto c = Keyed(m);
            Bytes in = Pattern(8), out(8, 0x33);
            if (midStream)
                c->EncryptBuffer(in.data(), in.data(), 5);
            const Bytes chain = Chain(*c);
            c->EncryptBuffer(in.data(), out.data(), 0);
            c->DecryptBuffer(in.data(), out.data(), 0);
            EXPECT_EQ(out, Bytes(8, 0x33)) << int(m);
            EXPECT_EQ(Chain(*c), chain) << int(m);
        }
    }
}

// Right after key set-up a call shorter than a block is a tail: the bytes
// xor the first bytes of E(StartVector), and StartVector is E(zero block).
TEST_P(BlockCipher, CbcShortCallIsTailOfInitialVector)
{
    auto c = Keyed(cmCBC);
    const Bytes iv = E(*c, Bytes(c->BlockBytes, 0));
    EXPECT_EQ(Start(*c), iv);
    const Bytes ks = E(*c, iv);
    const Bytes plain = Pattern(5);
    Bytes ct = plain;
    c->EncryptBuffer(ct.data(), ct.data(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ct[i], plain[i] ^ ks[i]);
    EXPECT_EQ(Chain(*c), ks);
    auto d = Keyed(cmCBC);
    d->DecryptBuffer(ct.data(), ct.data(), 5);
    EXPECT_EQ(ct, plain);
}

// The block modes depend on the cut: calls that end on block boundaries give
// the one-call result, others do not, and must be deciphered in the same cut.
TEST_P(BlockCipher, BlockModesDependOnTheCut)
{
    const Bytes plain = Pattern(16);
    for (auto m : kBlockModes) {
        SCOPED_TRACE(int(m));
        const Bytes whole = Run(m, plain, {16});
        for (const std::vector<std::int32_t>& cuts : {std::vector<std::int32_t>{8, 8}, {7, 9}, {0, 16, 0}, {1, 15}}) {
            const Bytes cut = Run(m, plain, cuts);
            const bool onBoundaries = cuts[0] % (Class().BlockSize / 8) == 0;
            EXPECT_EQ(cut == whole, onBoundaries) << cuts[0] << "+" << cuts[1];
            EXPECT_EQ(Run(m, cut, cuts, false), plain);
            if (!onBoundaries) {
                EXPECT_NE(Run(m, cut, {16}, false), plain);
            }
        }
    }
}

TEST_P(BlockCipher, Cfb8DoesNotDependOnTheCut)
{
    const Bytes plain = Pattern(16);
    const Bytes whole = Run(cmCFB8bit, plain, {16});
    EXPECT_EQ(Run(cmCFB8bit, plain, {5, 11}), whole);
    EXPECT_EQ(Run(cmCFB8bit, plain, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), whole);
    EXPECT_EQ(Run(cmCFB8bit, whole, {9, 7}, false), plain);
}

// The container's 8 check bytes, enciphered first: a tail for a 128-bit
// cipher (the chain then holds E(StartVector)); one full block for a 64-bit
// cipher, which in CBC leaves its own ciphertext in the chain.
TEST_P(BlockCipher, CheckBytesAfterKeySetup)
{
    for (auto m : kBlockModes) {
        auto c = Keyed(m);
        const Bytes next = E(*c, Start(*c));
        Bytes check = Pattern(8);
        c->EncryptBuffer(check.data(), check.data(), 8);
        if (c->BlockBytes > 8) {
            EXPECT_EQ(Chain(*c), next) << int(m);
        } else if (m == cmCBC) {
            EXPECT_EQ(Chain(*c), check);
        }
    }
}

TEST_P(BlockCipher, OfbRestartRoundTrip)
{
    auto c = Keyed(cmOFB);
    const Bytes plain = Pattern(100);
    Bytes b = plain;
    c->EncryptBuffer(b.data(), b.data(), 100);
    EXPECT_NE(b, plain);
    c->RestartChain();
    EXPECT_EQ(Chain(*c), Start(*c));
    c->EncryptBuffer(b.data(), b.data(), 100);
    EXPECT_EQ(b, plain);
}

// A mode set mid-stream continues from the current chaining register: the
// same as a new object whose initial vector is that register.
TEST_P(BlockCipher, ModeChangeContinuesFromChain)
{
    const Bytes key = Sha1Of("mode change");
    const std::int32_t bits = std::min(160, Class().MaxKeySize);
    auto c = Make();
    c->SetupKey(key.data(), bits, nullptr);
    Bytes first = Pattern(40), second = Pattern(40, 9);
    c->EncryptBuffer(first.data(), first.data(), 40);
    const Bytes reg = Chain(*c);
    c->CipherMode = cmOFB;
    EXPECT_EQ(Chain(*c), reg);
    Bytes got = second;
    c->EncryptBuffer(got.data(), got.data(), 40);
    auto d = Make();
    d->CipherMode = cmOFB;
    d->SetupKey(key.data(), bits, reg.data());
    d->EncryptBuffer(second.data(), second.data(), 40);
    EXPECT_EQ(got, second);
}

TEST_P(BlockCipher, PasswordKeyIsSha1Digest)
{
    for (const std::string pw : {"", "p", "a longer password with spaces"}) {
        auto c = Keyed(cmCBC, pw);
        auto d = Make();
        d->SetupKey(Sha1Of(pw).data(), std::min(160, Class().MaxKeySize), nullptr);
        EXPECT_EQ(Start(*c), Start(*d));
        EXPECT_EQ(Chain(*c), Start(*c));
        EXPECT_EQ(E(*c, Pattern(c->BlockBytes)), E(*d, Pattern(d->BlockBytes)));
        EXPECT_EQ(c->ComponentCount(), 0) << "the hash lives only inside the call";
    }
}

TEST_P(BlockCipher, StreamReadsWhatTheSourceHolds)
{
    const Bytes plain = Pattern(100);
    TMemoryStream src, dst;
    src.Write(plain.data(), 100);
    src.SetPosition(0);
    auto c = Keyed(cmCBC);
    EXPECT_EQ(c->EncryptFromStream(&src, &dst, 32767), 100);
    ASSERT_EQ(dst.Size(), 100);
    EXPECT_EQ(dst.Bytes(), Run(cmCBC, plain, {100}));  // one piece, with its tail
    EXPECT_EQ(c->EncryptFromStream(&src, &dst, 0), 0);
    EXPECT_EQ(dst.Size(), 100);

    TMemoryStream back;
    dst.SetPosition(0);
    auto d = Keyed(cmCBC);
    EXPECT_EQ(d->DecryptFromStream(&dst, &back, 32767), 100);
    EXPECT_EQ(back.Bytes(), plain);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, BlockCipher, ::testing::ValuesIn(cases::All()), cases::NameOf);

}  // namespace
