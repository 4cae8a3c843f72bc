// The plain paths move their 32767-byte calls in blocks, reading ahead and
// writing behind: against the calls the cipher library's stream operations
// make one by one, the same bytes, the same figures and the same chain after
// it, at every size around a call and a block, in every mode; a stop or a
// failure inside a block leaves what the calls one by one would. The writer
// and the reader alike.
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

// The region read one cipher stream call at a time, each call reported as
// the reader reports it.
TDataOutcome CallByCall(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Size,
                        const TChunkCallback& OnChunk = {})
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
        if (OnChunk && OnChunk(step))
            return {TDataResult::Stopped, step};
    } while (!step.Last);
    return {TDataResult::Done, step};
}

// The input enciphered one cipher stream call of ChunkSize bytes at a time,
// each call reported as the writer reports it.
TDataOutcome WriterCallByCall(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                              const TChunkCallback& OnChunk = {})
{
    TChunkStep step;
    do {
        const std::int32_t n = Cipher.EncryptFromStream(&Source, &Dest, ChunkSize);
        step.Done += n;
        ++step.Count;
        step.Last = n != ChunkSize;
        if (step.Last && step.Done < Total)
            return {TDataResult::ShortRead, step};
        if (OnChunk && OnChunk(step))
            return {TDataResult::Stopped, step};
    } while (!step.Last);
    return {TDataResult::Done, step};
}

// One of the two plain paths over a region (the writer's input) of Size bytes.
TDataOutcome PlainPath(bool Encrypt, TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Size,
                       const TChunkCallback& OnChunk = {})
{
    return Encrypt ? EncryptPlain(Cipher, Source, Dest, Size, OnChunk) : DecryptPlain(Cipher, Source, Dest, Size, OnChunk);
}

// The same region through the cipher's calls one by one.
TDataOutcome OneByOne(bool Encrypt, TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Size,
                      const TChunkCallback& OnChunk = {})
{
    return Encrypt ? WriterCallByCall(Cipher, Source, Dest, Size, OnChunk) : CallByCall(Cipher, Source, Dest, Size, OnChunk);
}

const char* PathName(bool Encrypt) { return Encrypt ? "writer" : "reader"; }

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

// Input enciphered by the cipher's calls one by one, with bytes of another
// record behind when Behind is set.
Bytes Enciphered(int Algorithm, TKR_ciphermode Mode, const Bytes& Input, bool Behind = true)
{
    auto c = Keyed(Algorithm, Mode);
    TMemoryStream in = kit::StreamOf(Input), out;
    EXPECT_TRUE(WriterCallByCall(*c, in, out, static_cast<std::int64_t>(Input.size())).Ok());
    Bytes e = out.Bytes();
    if (Behind)
        e.insert(e.end(), Trailer.begin(), Trailer.end());
    return e;
}

// A region of Size bytes of noise for either path: what it reads, and what
// it must write.
struct TRegion {
    Bytes Source, Expected;
};
TRegion RegionFor(bool Encrypt, std::int64_t Size)
{
    const Bytes input = tb::Noise(static_cast<std::size_t>(Size));
    if (Encrypt)
        return {input, Enciphered(0, cmCBC, input, false)};
    return {Enciphered(0, cmCBC, input), input};
}

}  // namespace

TEST(PlainBlocks, SameBytesFiguresAndChainAsTheCipherCallsOneByOne)
{
    const std::int64_t sizes[] = {0, 1, 15, ChunkSize - 1, ChunkSize, ChunkSize + 1, Block - 1, Block,
                                  Block + 17, 2 * Block, 2 * Block + ChunkSize, 3 * ChunkSize + 5};
    const TKR_ciphermode modes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB};
    for (const bool encrypt : {true, false})
        for (int algorithm = 0; algorithm < CipherCount; ++algorithm)
            for (const TKR_ciphermode mode : modes)
                for (const std::int64_t size : sizes) {
                    // Every cipher and mode across calls and just past a block;
                    // the block's own edges and more blocks for one cipher (more
                    // blocks in one mode). The byte-wide mode, which is slow and
                    // knows no block, within a call.
                    const bool edges = size == Block - 1 || size == Block;
                    if ((size > Block + 17 && (mode != cmCBC || algorithm > 0)) || (edges && algorithm > 0) ||
                        (size > ChunkSize + 1 && mode == cmCFB8bit))
                        continue;
                    const Bytes input = tb::Noise(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size + 1));
                    // The reader's region has the bytes of another record behind.
                    const Bytes source = encrypt ? input : Enciphered(algorithm, mode, input);
                    auto mine = Keyed(algorithm, mode), theirs = Keyed(algorithm, mode);
                    TMemoryStream src = kit::StreamOf(source), src2 = kit::StreamOf(source), out, out2;
                    std::vector<TChunkStep> steps, steps2;
                    const TDataOutcome r = PlainPath(encrypt, *mine, src, out, size, [&](const TChunkStep& S) {
                        steps.push_back(S);
                        return false;
                    });
                    const TDataOutcome r2 = OneByOne(encrypt, *theirs, src2, out2, size, [&](const TChunkStep& S) {
                        steps2.push_back(S);
                        return false;
                    });
                    const auto where = ::testing::Message()
                                       << PathName(encrypt) << " cipher " << algorithm << " mode " << mode << " size " << size;
                    ASSERT_TRUE(r.Ok()) << where;
                    ASSERT_TRUE(r2.Ok()) << where;
                    if (!encrypt) {
                        EXPECT_EQ(out.Bytes(), input) << where;
                    }
                    EXPECT_EQ(out.Bytes(), out2.Bytes()) << where;
                    ASSERT_EQ(steps.size(), steps2.size()) << where;
                    for (std::size_t i = 0; i < steps.size(); ++i) {
                        EXPECT_EQ(steps[i].Done, steps2[i].Done) << where << " call " << i;
                        EXPECT_EQ(steps[i].Count, steps2[i].Count) << where << " call " << i;
                        EXPECT_EQ(steps[i].Last, steps2[i].Last) << where << " call " << i;
                    }
                    EXPECT_EQ(r.Step.Count, r2.Step.Count) << where;
                    EXPECT_EQ(src.Position(), size) << where;  // a record behind stays unread
                    EXPECT_EQ(After(*mine), After(*theirs)) << where;
                }
}

TEST(PlainBlocks, ARegionCutShortFailsAtTheSameCallWithTheSameBytes)
{
    const std::int64_t size = 2 * Block + 100;
    for (const bool encrypt : {true, false}) {
        const TRegion region = RegionFor(encrypt, size);
        for (const std::int64_t cut : {std::int64_t{0}, std::int64_t{5}, std::int64_t{ChunkSize}, Block - 1, Block,
                                       Block + 3 * ChunkSize + 7, size - 1}) {
            const Bytes shorter(region.Source.begin(), region.Source.begin() + cut);
            auto mine = Keyed(0, cmCBC), theirs = Keyed(0, cmCBC);
            TMemoryStream src = kit::StreamOf(shorter), src2 = kit::StreamOf(shorter), out, out2;
            const TDataOutcome r = PlainPath(encrypt, *mine, src, out, size);
            const TDataOutcome r2 = OneByOne(encrypt, *theirs, src2, out2, size);
            const auto where = ::testing::Message() << PathName(encrypt) << " cut " << cut;
            EXPECT_EQ(r.Result, TDataResult::ShortRead) << where;
            EXPECT_EQ(r2.Result, TDataResult::ShortRead) << where;
            EXPECT_EQ(r.Step.Done, r2.Step.Done) << where;
            EXPECT_EQ(r.Step.Count, r2.Step.Count) << where;
            EXPECT_EQ(out.Bytes(), out2.Bytes()) << where;
        }
    }
}

TEST(PlainBlocks, AStopInsideABlockLeavesTheReportedChunksAndTheSourceAfterThem)
{
    const std::int64_t size = 2 * Block + 4 * std::int64_t{ChunkSize} + 5;
    for (const bool encrypt : {true, false}) {
        const TRegion region = RegionFor(encrypt, size);
        for (const std::int32_t stopAt : {1, 3, PlainBlockCalls, PlainBlockCalls + 1, 2 * PlainBlockCalls + 2, 2 * PlainBlockCalls + 5}) {
            const auto where = ::testing::Message() << PathName(encrypt) << " stop at " << stopAt;
            auto c = Keyed(0, cmCBC);
            TMemoryStream src = kit::StreamOf(region.Source), out;
            int calls = 0;
            const TDataOutcome r = PlainPath(encrypt, *c, src, out, size, [&](const TChunkStep& S) {
                ++calls;
                return S.Count == stopAt;
            });
            EXPECT_EQ(r.Result, TDataResult::Stopped) << where;
            EXPECT_EQ(calls, stopAt) << where;
            EXPECT_EQ(r.Step.Count, stopAt) << where;
            ASSERT_EQ(out.Size(), r.Step.Done) << where;
            EXPECT_TRUE(std::equal(out.Bytes().begin(), out.Bytes().end(), region.Expected.begin())) << where;
            // The source and the chain stand after the last reported call: the
            // rest of the region follows on.
            EXPECT_EQ(src.Position(), r.Step.Done) << where;
            TMemoryStream rest;
            const TDataOutcome more = PlainPath(encrypt, *c, src, rest, size - r.Step.Done);
            EXPECT_TRUE(more.Ok()) << where;
            EXPECT_TRUE(std::equal(rest.Bytes().begin(), rest.Bytes().end(), region.Expected.begin() + r.Step.Done)) << where;
        }
    }
}

TEST(PlainBlocks, AShortWriteReportsTheCallsWrittenWhole)
{
    const std::int64_t size = 2 * Block + 4 * std::int64_t{ChunkSize} + 5;
    for (const bool encrypt : {true, false}) {
        const TRegion region = RegionFor(encrypt, size);
        for (const std::int64_t room : {std::int64_t{0}, std::int64_t{100}, std::int64_t{ChunkSize}, Block - 1, Block,
                                        2 * Block + 7, size - 1}) {
            auto c = Keyed(0, cmCBC);
            TMemoryStream src = kit::StreamOf(region.Source);
            TFullSink full(room);
            const TDataOutcome r = PlainPath(encrypt, *c, src, full, size);
            EXPECT_EQ(r.Result, TDataResult::ShortWrite) << PathName(encrypt) << " " << room;
            EXPECT_EQ(r.Step.Count, room / ChunkSize) << PathName(encrypt) << " " << room;
            EXPECT_EQ(r.Step.Done, room / ChunkSize * ChunkSize) << PathName(encrypt) << " " << room;
        }
    }
}

TEST(PlainBlocks, ADestinationOrCallbackThatRaisesEndsThePathWithItsException)
{
    const std::int64_t size = 5 * Block;
    for (const bool encrypt : {true, false}) {
        const TRegion region = RegionFor(encrypt, size);
        for (const int nth : {1, 2, 4}) {
            auto c = Keyed(0, cmCBC);
            TMemoryStream src = kit::StreamOf(region.Source);
            TRaisingSink sink(nth);
            EXPECT_THROW(PlainPath(encrypt, *c, src, sink, size), std::runtime_error) << PathName(encrypt) << " " << nth;
        }
        auto c = Keyed(0, cmCBC);
        TMemoryStream src = kit::StreamOf(region.Source), out;
        EXPECT_THROW(PlainPath(encrypt, *c, src, out, size,
                               [](const TChunkStep& S) -> bool {
                                   if (S.Count == PlainBlockCalls + 3)
                                       throw std::runtime_error("window closed");
                                   return false;
                               }),
                     std::runtime_error)
            << PathName(encrypt);
    }
}
