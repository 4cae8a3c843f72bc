// The data paths on their own: what the callback sees per chunk, the stop
// request, and the typed failures for a source that ends early, a destination
// that takes fewer bytes and a damaged chunk.
#include "ContainerKit.h"
#include "FileLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

using namespace kre;

namespace {

using kit::Bytes;
using kit::TFullSink;

// Makes a fresh cipher from index 0, prepared in the given mode with one fixed password. Every
// call yields the same key from a new start, so a writer and a reader built by separate calls
// agree. Each path below gets its own cipher because the chain moves on as bytes pass through it.
std::unique_ptr<TKR_blockcipher> Keyed(TKR_ciphermode Mode = cmCBC)
{
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(0, nullptr));
    PrepareCipher(*c, Mode, "secret");
    return c;
}

// Shared by the tests that pass Record; each clears it before running a path. Record keeps every
// step and returns false, so it never asks a path to stop.
std::vector<TChunkStep> Steps;
bool Record(const TChunkStep& S)
{
    Steps.push_back(S);
    return false;
}

// What the compressed reader needs: the packed bytes, the table the writer filled, and the last
// chunk size that a header would carry.
struct TCompressed {
    Bytes Data;  // the enciphered chunks
    TChunkTable Table;
    std::int32_t Last = 0;
};

// Returns a value, so it uses EXPECT rather than ASSERT, since gtest allows ASSERT only in
// functions returning void. Last is worked out from the input length exactly as LastChunkSizeFor
// gives it.
TCompressed Compress(const Bytes& Input)
{
    TCompressed r;
    auto c = Keyed();
    TMemoryStream in = kit::StreamOf(Input), out;
    EXPECT_TRUE(EncryptCompressed(*c, in, out, static_cast<std::int64_t>(Input.size()), r.Table).Ok());
    r.Data = out.Bytes();
    r.Last = LastChunkSizeFor(static_cast<std::int64_t>(Input.size()));
    return r;
}

}  // namespace

TEST(DataPath, PlainCallbackOncePerCallWithTheCountsReturned)
{
    // 2 x 32767: three calls, the last one of 0 bytes (the writer's and the reader's).
    const Bytes input = kit::Pattern(2 * ChunkSize);
    auto c = Keyed();
    TMemoryStream in = kit::StreamOf(input), enc;
    Steps.clear();
    // For 65534 bytes the writer makes two full calls of 32767 and a third that reads 0 bytes.
    // Only a call shorter than ChunkSize marks Last.
    ASSERT_TRUE(EncryptPlain(*c, in, enc, static_cast<std::int64_t>(input.size()), Record).Ok());
    ASSERT_EQ(Steps.size(), 3u);
    EXPECT_EQ(Steps[0].Done, ChunkSize);
    EXPECT_EQ(Steps[2].Done, 2 * ChunkSize);
    // The second call still read a full 32767 bytes, so it is not Last, even though nothing
    // remains after it.
    EXPECT_FALSE(Steps[1].Last);
    EXPECT_TRUE(Steps[2].Last);

    auto d = Keyed();
    TMemoryStream src = kit::StreamOf(enc.Bytes()), out;
    Steps.clear();
    // The reader is given the plain length. It needs the same empty third call to see the end,
    // which is why r.Step.Count is 3.
    const TDataOutcome r = DecryptPlain(*d, src, out, static_cast<std::int64_t>(input.size()), Record);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(Steps.size(), 3u);
    EXPECT_EQ(r.Step.Count, 3);
    EXPECT_EQ(out.Bytes(), input);
}

TEST(DataPath, CompressedCallbackCountsInputAndPackedBytes)
{
    // 32772 bytes make two chunks, 32767 and 5. Because the second is short, Last falls on it and
    // no empty third call follows, unlike the plain path.
    const Bytes input = kit::Pattern(ChunkSize + 5);
    auto c = Keyed();
    TMemoryStream in = kit::StreamOf(input), enc;
    TChunkTable table;
    Steps.clear();
    ASSERT_TRUE(EncryptCompressed(*c, in, enc, static_cast<std::int64_t>(input.size()), table, Record).Ok());
    ASSERT_EQ(Steps.size(), 2u);
    EXPECT_EQ(Steps[0].Done, ChunkSize);
    EXPECT_EQ(Steps[1].Done, ChunkSize + 5);
    // Packed totals the compressed bytes written so far. The table itself is not written to enc,
    // so enc holds exactly the sum of the entries.
    EXPECT_EQ(Steps[1].Packed, table.PackedSize());
    EXPECT_EQ(enc.Size(), table.PackedSize());
    EXPECT_TRUE(Steps[1].Last);

    // The reader counts the compressed bytes of the entries handled.
    auto d = Keyed();
    TMemoryStream src = kit::StreamOf(enc.Bytes()), out;
    Steps.clear();
    // The 5 is the last chunk size, LastChunkSizeFor(32772).
    ASSERT_TRUE(DecryptCompressed(*d, src, out, table, 5, Record).Ok());
    ASSERT_EQ(Steps.size(), 2u);
    // The reader's Done counts packed bytes, so after the first entry it equals that entry, not
    // 32767.
    EXPECT_EQ(Steps[0].Done, table.Entries[0]);
    EXPECT_EQ(Steps[1].Done, table.PackedSize());
    EXPECT_EQ(out.Bytes(), input);
}

TEST(DataPath, StopAfterTheLastChunkIsStillAStop)
{
    const Bytes input = kit::Pattern(1000);
    for (const bool compress : {false, true}) {
        auto c = Keyed();
        TMemoryStream in = kit::StreamOf(input), out;
        TChunkTable table;
        int calls = 0;
        // Stops only on a step marked Last. With 1000 bytes the first call is already short and so
        // Last; it both finishes the data and asks to stop.
        const auto stop = [&](const TChunkStep& S) {
            ++calls;
            return S.Last;
        };
        const TDataOutcome r = compress ? EncryptCompressed(*c, in, out, 1000, table, stop)
                                        : EncryptPlain(*c, in, out, 1000, stop);
        // A stop on the last call is still reported as Stopped, not Done, with all 1000 bytes
        // counted.
        EXPECT_EQ(r.Result, TDataResult::Stopped) << compress;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(r.Step.Done, 1000);
    }
}

// A source that holds more than the length measured (a file that grew):
// both writers take exactly that length, which the header and the figures
// rest on, and leave the source right after it.
TEST(DataPath, TheWritersReadExactlyTheLengthTheyAreGiven)
{
    // 3 MiB of source, more than either length asked for.
    const Bytes input = kit::Pattern(3 * 1048576);
    // 70000 ends inside a call, since 2 x 32767 = 65534 leaves 4466 over. 32767 x 40 ends exactly
    // on a call, where a reader that went on for an empty call would move into the extra bytes.
    for (const std::int64_t total : {std::int64_t{70000}, std::int64_t{32767} * 40}) {
        for (const bool compress : {false, true}) {
            SCOPED_TRACE(std::to_string(total) + (compress ? " compressed" : " plain"));
            auto c = Keyed();
            TMemoryStream in = kit::StreamOf(input), out;
            TChunkTable table;
            std::int64_t last = 0;
            const auto step = [&](const TChunkStep& S) {
                last = S.Done;
                return false;
            };
            const TDataOutcome r = compress ? EncryptCompressed(*c, in, out, total, table, step)
                                            : EncryptPlain(*c, in, out, total, step);
            ASSERT_TRUE(r.Ok());
            EXPECT_EQ(r.Step.Done, total);
            EXPECT_EQ(last, total);
            // The source position is checked against the length given, not against the source's
            // size.
            EXPECT_EQ(in.Position(), total);
            // Only the plain output has a size known in advance; the packed size depends on the
            // data.
            if (!compress) {
                EXPECT_EQ(out.Size(), total);
            }
        }
    }
}

TEST(DataPath, ShortReadsAreTyped)
{
    const Bytes input = kit::Pattern(50000);
    auto c = Keyed();
    TMemoryStream in = kit::StreamOf(input), out;
    // The source holds fewer bytes than its length said.
    EXPECT_EQ(EncryptPlain(*c, in, out, 60000).Result, TDataResult::ShortRead);
    TChunkTable table;
    TMemoryStream in2 = kit::StreamOf(input);
    EXPECT_EQ(EncryptCompressed(*c, in2, out, 60000, table).Result, TDataResult::ShortRead);

    // A region cut short: plain, and a chunk whose entry claims more than is there.
    TMemoryStream cut = kit::StreamOf(Bytes(input.begin(), input.begin() + 40000));
    // Any bytes decipher, so the plain input serves as the region. The first call takes 32767
    // bytes; the second wants 50000 - 32767 = 17233 but finds only 7233, which makes it the call
    // that falls short.
    const TDataOutcome r = DecryptPlain(*c, cut, out, 50000);
    EXPECT_EQ(r.Result, TDataResult::ShortRead);
    EXPECT_EQ(r.Step.Done, ChunkSize);  // the call before the one that fell short
    TCompressed z = Compress(input);
    // Dropping the final byte leaves the last chunk's entry claiming one byte more than the stream
    // holds.
    z.Data.pop_back();
    auto d = Keyed();
    TMemoryStream src = kit::StreamOf(z.Data);
    EXPECT_EQ(DecryptCompressed(*d, src, out, z.Table, z.Last).Result, TDataResult::ShortRead);
}

TEST(DataPath, ShortWritesAreTyped)
{
    const Bytes input = kit::Pattern(50000);
    // Every room is below the 50000 bytes each of these paths writes, including 0 and one byte
    // short.
    for (const std::int64_t room : {0, 100, ChunkSize, 49999}) {
        auto c = Keyed();
        TMemoryStream in = kit::StreamOf(input);
        TFullSink full(room);
        EXPECT_EQ(EncryptPlain(*c, in, full, 50000).Result, TDataResult::ShortWrite) << room;
        // The plain input again serves as ciphertext for the reader, which writes 50000 bytes.
        TMemoryStream enc = kit::StreamOf(input);
        TFullSink full2(room);
        EXPECT_EQ(DecryptPlain(*c, enc, full2, 50000).Result, TDataResult::ShortWrite) << room;
        const TCompressed z = Compress(input);
        auto d = Keyed();
        TMemoryStream src = kit::StreamOf(z.Data);
        TFullSink full3(room);
        EXPECT_EQ(DecryptCompressed(*d, src, full3, z.Table, z.Last).Result, TDataResult::ShortWrite) << room;
    }
    auto c = Keyed();
    TMemoryStream in = kit::StreamOf(input);
    // The compressing writer is tried once, with 10 bytes of room for its packed output.
    TFullSink full(10);
    TChunkTable table;
    EXPECT_EQ(EncryptCompressed(*c, in, full, 50000, table).Result, TDataResult::ShortWrite);
}

TEST(DataPath, DamagedChunksAreTyped)
{
    // 3 x 32767 = 98301 bytes give four entries, the last chunk empty, so Entries[3] exists for
    // the swap.
    const Bytes input = kit::Pattern(3 * ChunkSize);
    struct Case {
        const char* Name;
        void (*Spoil)(TCompressed&);
    };
    // Each case spoils one thing: a bit in the first chunk, a Last one shorter than the real final
    // chunk, a zero entry, or the first and fourth entries exchanged so the first read takes the
    // wrong length.
    const Case cases[] = {
        {"flipped byte", [](TCompressed& z) { z.Data[z.Table.Entries[0] / 2] ^= 1; }},
        {"last chunk too long", [](TCompressed& z) { z.Last -= 1; }},
        {"entry of 0", [](TCompressed& z) { z.Table.Entries[1] = 0; }},
        {"chunk swapped ahead", [](TCompressed& z) { std::swap(z.Table.Entries[0], z.Table.Entries[3]); }},
    };
    for (const Case& k : cases) {
        TCompressed z = Compress(input);
        k.Spoil(z);
        auto d = Keyed();
        TMemoryStream src = kit::StreamOf(z.Data), out;
        EXPECT_EQ(DecryptCompressed(*d, src, out, z.Table, z.Last).Result, TDataResult::BadChunk) << k.Name;
    }
    EXPECT_STREQ(DataResultName(TDataResult::BadChunk), "BadChunk");
}

// A failed read or write comes back with its cause, on every path; a source
// that simply ends comes back with none. The plain paths are taken over
// several blocks, whose writes and reads run on a thread of their own.
TEST(DataPath, AFailedReadOrWriteComesBackWithItsCause)
{
    // Three full blocks plus 5 bytes, so the plain paths go through more than one block and end in
    // a short call.
    const std::int64_t big = 3 * std::int64_t{PlainBlockCalls} * ChunkSize + 5;
    const Bytes input = tb::Noise(static_cast<std::size_t>(big));
    // The plain reader's source is this input enciphered by the plain writer.
    const Bytes plain = [&] {
        auto c = Keyed();
        TMemoryStream in = kit::StreamOf(input), out;
        EXPECT_TRUE(EncryptPlain(*c, in, out, big).Ok());
        return out.Bytes();
    }();
    const TCompressed z = Compress(input);
    using TPath = TDataOutcome (*)(TStream & Source, TStream & Dest, std::int64_t Size, const TCompressed& Z);
    struct Case {
        const char* Name;
        TPath Run;
        const Bytes* Source;
    };
    const Case cases[] = {
        {"plain writer", [](TStream& S, TStream& D, std::int64_t N, const TCompressed&) { return EncryptPlain(*Keyed(), S, D, N); }, &input},
        {"compressing writer",
         [](TStream& S, TStream& D, std::int64_t N, const TCompressed&) {
             TChunkTable t;
             return EncryptCompressed(*Keyed(), S, D, N, t);
         },
         &input},
        {"plain reader", [](TStream& S, TStream& D, std::int64_t N, const TCompressed&) { return DecryptPlain(*Keyed(), S, D, N); }, &plain},
        {"compressed reader",
         [](TStream& S, TStream& D, std::int64_t, const TCompressed& Z) { return DecryptCompressed(*Keyed(), S, D, Z.Table, Z.Last); },
         &z.Data},
    };
    for (const Case& k : cases) {
        const auto size = static_cast<std::int64_t>(k.Source->size());
        // The compressed reader ignores n; for the other paths n is the source length.
        const std::int64_t n = k.Source == &z.Data ? big : size;
        // A failure early in the first call and one midway through the source.
        for (const std::int64_t at : {std::int64_t{100}, size / 2}) {
            TMemoryStream src = kit::StreamOf(*k.Source);
            // A destination that fills at `at` bytes and reports ENOSPC as its cause.
            TFullSink full(at, ENOSPC);
            const TDataOutcome w = k.Run(src, full, n, z);
            EXPECT_EQ(w.Result, TDataResult::ShortWrite) << k.Name << " " << at;
            EXPECT_EQ(w.Error, ENOSPC) << k.Name << " " << at;

            // A source that fails with EIO when reading reaches `at`.
            testutil::TBadSector bad(*k.Source, at, EIO);
            TMemoryStream out;
            const TDataOutcome r = k.Run(bad, out, n, z);
            EXPECT_EQ(r.Result, TDataResult::ShortRead) << k.Name << " " << at;
            EXPECT_EQ(r.Error, EIO) << k.Name << " " << at;

            TMemoryStream cut = kit::StreamOf(Bytes(k.Source->begin(), k.Source->begin() + at)), out2;
            const TDataOutcome e = k.Run(cut, out2, n, z);
            EXPECT_EQ(e.Result, TDataResult::ShortRead) << k.Name << " " << at;
            // A source that just ends has no failing call, so Error stays 0.
            EXPECT_EQ(e.Error, 0) << k.Name << " " << at;
        }
    }
}

// On a real file whose size limit falls after the first block: errno is the
// writing thread's own, and the outcome still says EFBIG.
TEST(DataPath, AFullDiskAfterTheFirstBlockSaysFileTooLarge)
{
    testutil::TempDir dir;
    // Exactly three blocks, so the limit at half the size falls in the second block.
    const std::int64_t size = 3 * std::int64_t{PlainBlockCalls} * ChunkSize;
    const Bytes input = tb::Noise(static_cast<std::size_t>(size));
    for (const bool encrypt : {true, false}) {
        // The limit is set in a child process and only its exit code comes back. Codes: 1 = not a
        // short write, 2 = short write without EFBIG, 0 = pass.
        const int code = testutil::InChildWithFileLimit(static_cast<rlim_t>(size / 2), [&] {
            auto c = Keyed();
            TMemoryStream src = kit::StreamOf(input);
            TFileStream out(dir / "out", fmCreate);
            // Cleared, so an EFBIG seen afterwards comes from this path.
            errno = 0;
            const TDataOutcome r = encrypt ? EncryptPlain(*c, src, out, size) : DecryptPlain(*c, src, out, size);
            return r.Result != TDataResult::ShortWrite ? 1 : r.Error != EFBIG ? 2 : 0;
        });
        EXPECT_EQ(code, 0) << (encrypt ? "writer" : "reader");
    }
}
