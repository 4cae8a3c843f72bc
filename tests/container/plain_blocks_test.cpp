// The plain paths move their 32767-byte calls in blocks, reading ahead and
// writing behind: against the calls the cipher library's stream operations
// make one by one, the same bytes, the same figures and the same chain after
// it, at every size around a call and a block, in every mode; a stop or a
// failure inside a block leaves what the calls one by one would.
#include "ContainerKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace kre;

namespace {

using kit::Bytes;
using kit::TFullSink;

constexpr std::int64_t Block = std::int64_t{PlainBlockCalls} * ChunkSize;

std::unique_ptr<TKR_blockcipher> Keyed(int Algorithm, TKR_ciphermode Mode)
{
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(Algorithm, nullptr));
    PrepareCipher(*c, Mode, "secret");
    return c;
}

// The region read one cipher stream call at a time.
TDataOutcome CallByCall(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Size)
{
    TChunkStep step;
    do {
        const auto want = static_cast<std::int32_t>(std::clamp<std::int64_t>(Size - step.Done, 0, ChunkSize));
        const std::int32_t n = Cipher.DecryptFromStream(&Source, &Dest, want);
        if (n != want)
            return {TDataResult::ShortRead, step};
        step.Done += n;
        ++step.Count;
        step.Last = n != ChunkSize;
    } while (!step.Last);
    return {TDataResult::Done, step};
}

// What a cipher gives for the same bytes after the path: its chain.
Bytes After(TKR_cipher& Cipher)
{
    Bytes probe = tb::Counting(100);
    Cipher.DecryptBuffer(probe.data(), probe.data(), 100);
    return probe;
}

// A destination that raises on its Nth write.
class TRaisingSink final : public TStream {
public:
    explicit TRaisingSink(int Nth) : FLeft(Nth) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t Count) override
    {
        if (--FLeft == 0)
            throw std::runtime_error("device gone");
        return Count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }

private:
    int FLeft;
};

const Bytes Trailer = {0xEE, 0xEE, 0xEE, 0xEE};

// Input enciphered by the plain writer, with bytes of another record behind.
Bytes Enciphered(int Algorithm, TKR_ciphermode Mode, const Bytes& Input)
{
    auto c = Keyed(Algorithm, Mode);
    TMemoryStream in = kit::StreamOf(Input), out;
    EXPECT_TRUE(EncryptPlain(*c, in, out, static_cast<std::int64_t>(Input.size())).Ok());
    Bytes e = out.Bytes();
    e.insert(e.end(), Trailer.begin(), Trailer.end());
    return e;
}

}  // namespace

TEST(PlainBlocks, SameBytesFiguresAndChainAsTheCipherCallsOneByOne)
{
    const std::int64_t sizes[] = {0, 1, 15, ChunkSize - 1, ChunkSize, ChunkSize + 1, Block - 1, Block,
                                  Block + 17, 2 * Block, 2 * Block + ChunkSize, 3 * ChunkSize + 5};
    const TKR_ciphermode modes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB};
    for (int algorithm = 0; algorithm < CipherCount; ++algorithm)
        for (const TKR_ciphermode mode : modes)
            for (const std::int64_t size : sizes) {
                // Every cipher and mode across calls and just past a block; the
                // block's own edges and more blocks for one cipher (more blocks
                // in one mode). The byte-wide mode, which is slow and knows no
                // block, within a call.
                const bool edges = size == Block - 1 || size == Block;
                if ((size > Block + 17 && (mode != cmCBC || algorithm > 0)) || (edges && algorithm > 0) ||
                    (size > ChunkSize + 1 && mode == cmCFB8bit))
                    continue;
                const Bytes input = tb::Noise(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size + 1));
                const Bytes enc = Enciphered(algorithm, mode, input);
                auto mine = Keyed(algorithm, mode), theirs = Keyed(algorithm, mode);
                TMemoryStream src = kit::StreamOf(enc), src2 = kit::StreamOf(enc), out, out2;
                const TDataOutcome r = DecryptPlain(*mine, src, out, size);
                const TDataOutcome r2 = CallByCall(*theirs, src2, out2, size);
                const auto where = ::testing::Message() << "cipher " << algorithm << " mode " << mode << " size " << size;
                ASSERT_TRUE(r.Ok()) << where;
                EXPECT_EQ(out.Bytes(), input) << where;
                EXPECT_EQ(out.Bytes(), out2.Bytes()) << where;
                EXPECT_EQ(r.Step.Done, r2.Step.Done) << where;
                EXPECT_EQ(r.Step.Count, r2.Step.Count) << where;
                EXPECT_EQ(r.Step.Last, r2.Step.Last) << where;
                EXPECT_EQ(src.Position(), size) << where;  // the record behind stays unread
                EXPECT_EQ(After(*mine), After(*theirs)) << where;
            }
}

TEST(PlainBlocks, ARegionCutShortFailsAtTheSameCallWithTheSameBytes)
{
    const std::int64_t size = 2 * Block + 100;
    const Bytes input = tb::Noise(static_cast<std::size_t>(size));
    const Bytes enc = Enciphered(0, cmCBC, input);
    for (const std::int64_t cut : {std::int64_t{0}, std::int64_t{5}, std::int64_t{ChunkSize}, Block - 1, Block,
                                   Block + 3 * ChunkSize + 7, size - 1}) {
        const Bytes shorter(enc.begin(), enc.begin() + cut);
        auto mine = Keyed(0, cmCBC), theirs = Keyed(0, cmCBC);
        TMemoryStream src = kit::StreamOf(shorter), src2 = kit::StreamOf(shorter), out, out2;
        const TDataOutcome r = DecryptPlain(*mine, src, out, size);
        const TDataOutcome r2 = CallByCall(*theirs, src2, out2, size);
        EXPECT_EQ(r.Result, TDataResult::ShortRead) << cut;
        EXPECT_EQ(r2.Result, TDataResult::ShortRead) << cut;
        EXPECT_EQ(r.Step.Done, r2.Step.Done) << cut;
        EXPECT_EQ(r.Step.Count, r2.Step.Count) << cut;
        EXPECT_EQ(out.Bytes(), out2.Bytes()) << cut;
    }
}

TEST(PlainBlocks, AStopInsideABlockLeavesTheReportedChunksAndTheSourceAfterThem)
{
    const std::int64_t size = 2 * Block + 4 * std::int64_t{ChunkSize} + 5;
    const Bytes input = tb::Noise(static_cast<std::size_t>(size));
    const Bytes enc = Enciphered(0, cmCBC, input);
    for (const std::int32_t stopAt : {1, 3, PlainBlockCalls, PlainBlockCalls + 1, 2 * PlainBlockCalls + 2, 2 * PlainBlockCalls + 5}) {
        auto c = Keyed(0, cmCBC);
        TMemoryStream src = kit::StreamOf(enc), out;
        int calls = 0;
        const TDataOutcome r = DecryptPlain(*c, src, out, size, [&](const TChunkStep& S) {
            ++calls;
            return S.Count == stopAt;
        });
        EXPECT_EQ(r.Result, TDataResult::Stopped) << stopAt;
        EXPECT_EQ(calls, stopAt);
        EXPECT_EQ(r.Step.Count, stopAt);
        ASSERT_EQ(out.Size(), r.Step.Done) << stopAt;
        EXPECT_TRUE(std::equal(out.Bytes().begin(), out.Bytes().end(), input.begin())) << stopAt;
        // The source and the chain stand after the last reported call: the
        // rest of the region follows on.
        EXPECT_EQ(src.Position(), r.Step.Done) << stopAt;
        TMemoryStream rest;
        const TDataOutcome more = DecryptPlain(*c, src, rest, size - r.Step.Done);
        EXPECT_TRUE(more.Ok()) << stopAt;
        EXPECT_TRUE(std::equal(rest.Bytes().begin(), rest.Bytes().end(), input.begin() + r.Step.Done)) << stopAt;
    }
}

TEST(PlainBlocks, AShortWriteReportsTheCallsWrittenWhole)
{
    const std::int64_t size = 2 * Block + 4 * std::int64_t{ChunkSize} + 5;
    const Bytes input = tb::Noise(static_cast<std::size_t>(size));
    const Bytes enc = Enciphered(0, cmCBC, input);
    for (const std::int64_t room : {std::int64_t{0}, std::int64_t{100}, std::int64_t{ChunkSize}, Block - 1, Block,
                                    2 * Block + 7, size - 1}) {
        auto c = Keyed(0, cmCBC);
        TMemoryStream src = kit::StreamOf(enc);
        TFullSink full(room);
        const TDataOutcome r = DecryptPlain(*c, src, full, size);
        EXPECT_EQ(r.Result, TDataResult::ShortWrite) << room;
        EXPECT_EQ(r.Step.Count, room / ChunkSize) << room;
        EXPECT_EQ(r.Step.Done, room / ChunkSize * ChunkSize) << room;
    }
}

TEST(PlainBlocks, ADestinationOrCallbackThatRaisesEndsThePathWithItsException)
{
    const std::int64_t size = 5 * Block;
    const Bytes enc = Enciphered(0, cmCBC, tb::Noise(static_cast<std::size_t>(size)));
    for (const int nth : {1, 2, 4}) {
        auto c = Keyed(0, cmCBC);
        TMemoryStream src = kit::StreamOf(enc);
        TRaisingSink sink(nth);
        EXPECT_THROW(DecryptPlain(*c, src, sink, size), std::runtime_error) << nth;
    }
    auto c = Keyed(0, cmCBC);
    TMemoryStream src = kit::StreamOf(enc), out;
    EXPECT_THROW(DecryptPlain(*c, src, out, size,
                              [](const TChunkStep& S) -> bool {
                                  if (S.Count == PlainBlockCalls + 3)
                                      throw std::runtime_error("window closed");
                                  return false;
                              }),
                 std::runtime_error);
}
