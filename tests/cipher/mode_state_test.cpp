// What the chaining routines leave behind, beyond their output: ChainVector
// and ScratchBlock after every call, against a block-by-block model driven
// through the raw block operations; unknown modes, negative sizes, the stream
// loop's piece sizes and short reads; SHA-1's counter and buffer.
#include "CipherCases.h"
#include "KRcrypt.h"
#include "Sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace {

using cases::Bytes;

// The chaining steps written out one block (or byte) at a time over the raw
// block operations of a second object with the same key.
struct Model {
    TKR_blockcipher& K;
    Bytes CV, Scratch;
    std::size_t BS;

    Bytes E(Bytes B) const
    {
        K.EncryptBlock(B.data(), B.data());
        return B;
    }
    Bytes D(Bytes B) const
    {
        K.DecryptBlock(B.data(), B.data());
        return B;
    }
    static void Xor(std::uint8_t* Dst, const std::uint8_t* Src, std::size_t N)
    {
        for (std::size_t i = 0; i < N; ++i)
            Dst[i] ^= Src[i];
    }

    // Mode 0..3 as TKR_ciphermode; In is copied first, so In may equal Out.
    void Run(int Mode, bool Encrypt, const std::uint8_t* InP, std::uint8_t* Out, std::int32_t Size)
    {
        if (Size <= 0)
            return;
        const Bytes In(InP, InP + Size);
        const auto n = static_cast<std::size_t>(Size);
        if (Mode == cmCFB8bit) {
            for (std::size_t i = 0; i < n; ++i) {
                Scratch = E(CV);
                Out[i] = static_cast<std::uint8_t>(In[i] ^ Scratch[0]);
                CV.erase(CV.begin());
                CV.push_back(Encrypt ? Out[i] : In[i]);
            }
            return;
        }
        std::size_t at = 0;
        for (; at + BS <= n; at += BS) {
            const Bytes block(In.begin() + static_cast<std::ptrdiff_t>(at), In.begin() + static_cast<std::ptrdiff_t>(at + BS));
            std::uint8_t* o = Out + at;
            if (Mode == cmCBC && Encrypt) {
                Bytes t = block;
                Xor(t.data(), CV.data(), BS);
                CV = E(t);
                std::memcpy(o, CV.data(), BS);
            } else if (Mode == cmCBC) {
                Scratch = block;
                Bytes t = D(block);
                Xor(t.data(), CV.data(), BS);
                std::memcpy(o, t.data(), BS);
                CV = Scratch;
            } else if (Mode == cmCFBblock && Encrypt) {
                CV = E(CV);
                Xor(CV.data(), block.data(), BS);
                std::memcpy(o, CV.data(), BS);
            } else if (Mode == cmCFBblock) {
                Scratch = block;
                CV = E(CV);
                Bytes t = block;
                Xor(t.data(), CV.data(), BS);
                std::memcpy(o, t.data(), BS);
                CV = Scratch;
            } else {
                CV = E(CV);
                Bytes t = block;
                Xor(t.data(), CV.data(), BS);
                std::memcpy(o, t.data(), BS);
            }
        }
        if (at < n) {  // the tail: CV := E(CV), not fed back
            CV = E(CV);
            for (std::size_t i = at; i < n; ++i)
                Out[i] = static_cast<std::uint8_t>(In[i] ^ CV[i - at]);
        }
    }
};

class ModeState : public ::testing::TestWithParam<cases::CipherCase> {
protected:
    std::unique_ptr<TKR_blockcipher> Make() const { return cases::Make(GetParam()); }
    static Bytes Chain(const TKR_blockcipher& C) { return cases::ChainOf(C); }
    static Bytes Scratch(const TKR_blockcipher& C) { return cases::ScratchOf(C); }
};

using Routine = void (TKR_blockcipher::*)(const void*, void*, std::int32_t);
struct RoutineCase {
    const char* Name;
    Routine Fn;
    int Mode;
    bool Encrypt;
};
const RoutineCase kRoutines[] = {
    {"CbcEncrypt", &TKR_blockcipher::CbcEncrypt, cmCBC, true},
    {"CbcDecrypt", &TKR_blockcipher::CbcDecrypt, cmCBC, false},
    {"Cfb8Encrypt", &TKR_blockcipher::Cfb8Encrypt, cmCFB8bit, true},
    {"Cfb8Decrypt", &TKR_blockcipher::Cfb8Decrypt, cmCFB8bit, false},
    {"CfbBlockEncrypt", &TKR_blockcipher::CfbBlockEncrypt, cmCFBblock, true},
    {"CfbBlockDecrypt", &TKR_blockcipher::CfbBlockDecrypt, cmCFBblock, false},
    {"OfbEncrypt", &TKR_blockcipher::OfbEncrypt, cmOFB, true},
    {"OfbDecrypt", &TKR_blockcipher::OfbDecrypt, cmOFB, false},
};

// Every routine, called directly and through the buffer operations, in place
// and apart, over calls of whole blocks, tails alone, blocks with a tail, 0
// and negative sizes: Out, ChainVector and ScratchBlock after each call are
// those of the steps (ScratchBlock: the last ciphertext block in CBC and
// full-block CFB decryption, the last keystream block in 8-bit CFB, and
// untouched otherwise, by tails too).
TEST_P(ModeState, ChainAndScratchAfterEveryCall)
{
    // On every kernel of the cipher.
    cases::ForEachKernel(GetParam(), [this] {
        std::mt19937 gen(99);
        auto c = Make(), k = Make();
        const auto bs = static_cast<std::size_t>(c->BlockBytes);
        const std::int32_t sizes[] = {1, 0, -3, static_cast<std::int32_t>(bs), 3, static_cast<std::int32_t>(3 * bs + 5),
                                      static_cast<std::int32_t>(bs - 1), static_cast<std::int32_t>(2 * bs), 37, 8191};
        for (const auto& r : kRoutines) {
            for (int via = 0; via < 2; ++via) {
                for (bool inPlace : {false, true}) {
                    SCOPED_TRACE(std::string(r.Name) + (via ? " via buffer op" : "") + (inPlace ? " in place" : ""));
                    c->WipeKey();
                    c->SetupKeyFromPassword("state");
                    k->SetupKeyFromPassword("state");
                    c->CipherMode = static_cast<TKR_ciphermode>(r.Mode);
                    // A known ScratchBlock to start from, so that "untouched" shows.
                    for (std::size_t i = 0; i < bs; ++i)
                        c->ScratchBlock[i] = static_cast<std::uint8_t>(0xC0 + i);
                    Model m{*k, Chain(*c), Scratch(*c), bs};
                    for (std::int32_t n : sizes) {
                        SCOPED_TRACE(n);
                        Bytes in(8200), out(8200, 0x6B), want(8200, 0x6B);
                        for (auto& b : in)
                            b = static_cast<std::uint8_t>(gen());
                        if (inPlace)
                            out = want = in;
                        const std::uint8_t* src = inPlace ? out.data() : in.data();
                        if (via == 0)
                            (c.get()->*r.Fn)(src, out.data(), n);
                        else if (r.Encrypt)
                            c->EncryptBuffer(src, out.data(), n);
                        else
                            c->DecryptBuffer(src, out.data(), n);
                        m.Run(r.Mode, r.Encrypt, inPlace ? want.data() : in.data(), want.data(), n);
                        ASSERT_EQ(out, want);
                        ASSERT_EQ(Chain(*c), m.CV);
                        ASSERT_EQ(Scratch(*c), m.Scratch);
                    }
                }
            }
        }
    });
}

// Any other value of CipherMode: both buffer operations do nothing and raise
// nothing, keyed or not, and so the stream operations copy the data as it is.
TEST_P(ModeState, UnknownModeLeavesEverythingAndRaisesNothing)
{
    for (bool keyed : {true, false}) {
        for (int mode : {4, 5, 0x7F, 0xFF}) {
            SCOPED_TRACE(std::to_string(mode) + (keyed ? " keyed" : " unkeyed"));
            auto c = Make();
            c->WipeKey();
            if (keyed)
                c->SetupKeyFromPassword("mode");
            c->CipherMode = static_cast<TKR_ciphermode>(mode);
            const Bytes chain = Chain(*c), scratch = Scratch(*c);
            Bytes in(40, 0x11), out(40, 0x22);
            EXPECT_NO_THROW(c->EncryptBuffer(in.data(), out.data(), 40));
            EXPECT_NO_THROW(c->DecryptBuffer(in.data(), out.data(), 40));
            EXPECT_EQ(out, Bytes(40, 0x22));
            EXPECT_EQ(Chain(*c), chain);
            EXPECT_EQ(Scratch(*c), scratch);
            TMemoryStream src, dst;
            src.Write(in.data(), 40);
            src.SetPosition(0);
            EXPECT_EQ(c->DecryptFromStream(&src, &dst, 40), 40);
            EXPECT_EQ(dst.Bytes(), in);
        }
    }
}

// A source that delivers at most Limit bytes a read, and a destination whose
// write reports nothing written; both note what they were asked.
struct ShortSource : TMemoryStream {
    std::int32_t Limit = 0;
    std::vector<std::int32_t> Asked;
    std::vector<const void*> Buffers;
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        Asked.push_back(Count);
        Buffers.push_back(Buffer);
        return TMemoryStream::Read(Buffer, Count < Limit ? Count : Limit);
    }
};
struct SilentSink : TMemoryStream {
    std::vector<std::int32_t> Sizes;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        Sizes.push_back(Count);
        TMemoryStream::Write(Buffer, Count);
        return 0;
    }
};

// Pieces of 8192 and one remainder from one buffer; a short read does not
// end the loop; the count a write returns is ignored; the bytes read are
// returned; each piece is enciphered as its own call.
TEST_P(ModeState, StreamPiecesShortReadsAndIgnoredWrites)
{
    Bytes plain(40000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 13 + 1);
    for (std::int32_t limit : {100000, 1000}) {
        SCOPED_TRACE(limit);
        ShortSource src;
        src.Write(plain.data(), static_cast<std::int32_t>(plain.size()));
        src.SetPosition(0);
        src.Limit = limit;
        SilentSink dst;
        auto c = Make();
        c->SetupKeyFromPassword("pieces");
        const std::int32_t got = c->EncryptFromStream(&src, &dst, 32767);
        EXPECT_EQ(src.Asked, (std::vector<std::int32_t>{8192, 8192, 8192, 8191}));
        for (const void* b : src.Buffers)
            EXPECT_EQ(b, src.Buffers[0]);
        const std::int32_t each = limit < 8191 ? limit : 0;
        const std::vector<std::int32_t> pieces =
            each ? std::vector<std::int32_t>(4, each) : std::vector<std::int32_t>{8192, 8192, 8192, 8191};
        EXPECT_EQ(dst.Sizes, pieces);
        std::int32_t total = 0;
        for (auto n : pieces)
            total += n;
        EXPECT_EQ(got, total);

        auto d = Make();
        d->SetupKeyFromPassword("pieces");
        Bytes want(plain.begin(), plain.begin() + total);
        std::uint8_t* p = want.data();
        for (auto n : pieces) {
            d->EncryptBuffer(p, p, n);
            p += n;
        }
        EXPECT_EQ(dst.Bytes(), want);
        EXPECT_EQ(Chain(*c), Chain(*d));
    }
    // Size 0 and negative sizes read nothing.
    ShortSource src;
    src.Write(plain.data(), 10);
    src.SetPosition(0);
    SilentSink dst;
    auto c = Make();
    c->SetupKeyFromPassword("pieces");
    EXPECT_EQ(c->EncryptFromStream(&src, &dst, 0), 0);
    EXPECT_EQ(c->DecryptFromStream(&src, &dst, -5), 0);
    EXPECT_TRUE(src.Asked.empty());
    EXPECT_TRUE(dst.Sizes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ciphers, ModeState, ::testing::ValuesIn(cases::All()), cases::NameOf);

// ---- SHA-1 ------------------------------------------------------------------

bool ZeroFrom(const TKR_sha1& H, std::int32_t From)
{
    for (std::int32_t i = From; i < 64; ++i)
        if (H.BlockBuffer[i] != 0)
            return false;
    return true;
}

// The counter's three parts carry into one another and wrap at 2^64; the
// buffer is zero beyond BufferFill at every step, and all zero after the
// digest.
TEST(Sha1State, CounterPartsCarryAndBufferStaysZeroBeyondFill)
{
    TKR_sha1 h(nullptr);
    h.StartDigest();
    const Bytes data(8192, 0xAB);
    std::int32_t fill = 0;
    for (std::int32_t n : {0, 1, 54, 1, 8, 63, 64, 65, 3}) {
        h.FeedBytes(data.data(), n);
        fill = (fill + n) % 64;
        ASSERT_EQ(h.BufferFill, fill) << n;
        ASSERT_TRUE(ZeroFrom(h, fill)) << n;
    }
    h.StartDigest();
    h.FeedBytes(data.data(), 8192);  // 65536 bits: the low part carries into the middle one
    EXPECT_EQ(h.BitCountLow, 0u);
    EXPECT_EQ(h.BitCountMid, 1u);
    EXPECT_EQ(h.BitCountHigh, 0u);
    h.BitCountMid = 0xFFFF;
    h.BitCountLow = 0xFFF8;
    h.FeedBytes(data.data(), 1);  // carries through both 16-bit parts
    EXPECT_EQ(h.BitCountLow, 0u);
    EXPECT_EQ(h.BitCountMid, 0u);
    EXPECT_EQ(h.BitCountHigh, 1u);
    h.BitCountHigh = 0xFFFFFFFF;
    h.BitCountMid = 0xFFFF;
    h.BitCountLow = 0xFFF8;
    h.FeedBytes(data.data(), 2);  // wraps modulo 2^64
    EXPECT_EQ(h.BitCount(), 8u);
    std::uint8_t d[20];
    h.FinishDigest(d);
    EXPECT_FALSE(h.DigestStarted);
    EXPECT_EQ(h.BitCount(), 0u);
    EXPECT_EQ(h.BufferFill, 0);
    EXPECT_TRUE(ZeroFrom(h, 0));
    for (auto w : h.ChainState)
        EXPECT_EQ(w, 0u);
}

}  // namespace
