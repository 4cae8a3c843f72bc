// What the holders of secrets in the platform core hand back to the heap:
// nothing of what they held. This test program has a free() of its own,
// which the C++ run-time's operator delete and zlib call too: while a test
// watches, it looks in every block for pieces of the watched bytes before
// the C library gets the block.
#include "BufferedStream.h"
#include "FaultyStreams.h"
#include "FreeScan.h"
#include "InPlaceFile.h"
#include "SecretMemory.h"
#include "ZLib.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testutil::TFullSink;

// Bytes that no zlib stream makes smaller, drawn from Seed.
Bytes Noise(std::size_t N, std::uint32_t Seed)
{
    std::mt19937 draw(Seed);
    Bytes b(N);
    std::generate(b.begin(), b.end(), [&] { return static_cast<std::uint8_t>(draw()); });
    return b;
}

// The watched bytes' pieces, looked for in each freed block.
constexpr std::size_t PieceSize = 32;
constexpr int Pieces = 4;
std::atomic<bool> Watching{false};
const std::uint8_t* Piece[Pieces];
std::atomic<int> HeldBlocks{0};

#ifndef KR_SANITIZER_ALLOCATOR
bool HoldsAPiece(const void* Block, std::size_t Size)
{
    for (const std::uint8_t* p : Piece)
        if (memmem(Block, Size, p, PieceSize))
            return true;
    return false;
}
#endif

// Watches the frees of one scope for pieces of Data (from its start, its
// middle and its end): a copy of a part of Data that is not too small
// holds one of them.
class TFreeWatch {
public:
    explicit TFreeWatch(const Bytes& Data)
    {
        for (int i = 0; i < Pieces; ++i)
            Piece[i] = Data.data() + (Data.size() - PieceSize) * static_cast<std::size_t>(i) / (Pieces - 1) / PieceSize * PieceSize;
        HeldBlocks = 0;
        Watching = true;
    }
    ~TFreeWatch() { Watching = false; }
    TFreeWatch(const TFreeWatch&) = delete;
    TFreeWatch& operator=(const TFreeWatch&) = delete;
    // Blocks freed so far that held a piece.
    int Held() const { return HeldBlocks; }
};

// Hands out Data without a block of its own, at most Step bytes a read.
class TBytesSource final : public TStream {
public:
    explicit TBytesSource(const Bytes& Data, std::size_t Step = SIZE_MAX) : FData(Data), FStep(Step) {}
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        const auto n = static_cast<std::int32_t>(
            std::min({static_cast<std::size_t>(Count), FStep, FData.size() - FAt}));
        std::memcpy(Buffer, FData.data() + FAt, static_cast<std::size_t>(n));
        FAt += static_cast<std::size_t>(n);
        return n;
    }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return static_cast<std::int64_t>(FAt); }

private:
    const Bytes& FData;
    std::size_t FStep;
    std::size_t FAt = 0;
};

// Data in pieces of Step bytes, through Put.
void InPieces(const Bytes& Data, std::size_t Step, const std::function<void(const std::uint8_t*, std::size_t)>& Put)
{
    for (std::size_t at = 0; at < Data.size(); at += Step)
        Put(Data.data() + at, std::min(Step, Data.size() - at));
}

struct THolderCase {
    const char* Name;
    // Runs the holder over Data; Packed is Data as one zlib stream, Out
    // room for Data, both made and freed outside the watch.
    void (*Run)(const Bytes& Data, const Bytes& Packed, Bytes& Out);
};

const THolderCase HolderCases[] = {
    {"secret bytes that grow and are copied",
     [](const Bytes& Data, const Bytes&, Bytes&) {
         kr::TSecretBytes b;
         InPieces(Data, 1000, [&](const std::uint8_t* P, std::size_t N) { b.insert(b.end(), P, P + N); });
         kr::TSecretBytes copy = b;
         copy = kr::TSecretBytes(Data.begin(), Data.begin() + 100);
     }},
    {"secret text that grows, is copied and assigned",
     [](const Bytes& Data, const Bytes&, Bytes&) {
         kr::TSecretString s;
         InPieces(Data, 1000, [&](const std::uint8_t* P, std::size_t N) { s.append(reinterpret_cast<const char*>(P), N); });
         kr::TSecretString copy = s;
         kr::TSecretString moved = std::move(copy);
         moved = s;
         moved = kr::TSecretString(std::string_view(s).substr(PieceSize * 8));
     }},
    {"memory stream that grows, shrinks and is cleared",
     [](const Bytes& Data, const Bytes&, Bytes&) {
         TMemoryStream m;
         InPieces(Data, 1000, [&](const std::uint8_t* P, std::size_t N) { m.Write(P, static_cast<std::int32_t>(N)); });
         TMemoryStream copy = m;
         copy.SetSize(10);
         copy.SetSize(static_cast<std::int64_t>(Data.size()) * 2);
         m.Clear();
         m.Write(Data.data(), static_cast<std::int32_t>(Data.size()));
         TMemoryStream other;
         other.Write(Data.data(), static_cast<std::int32_t>(Data.size()));
         other = m;
         other = TMemoryStream();
     }},
    {"read-ahead stream",
     [](const Bytes& Data, const Bytes&, Bytes& Out) {
         TBytesSource source(Data);
         TReadAheadStream in(source);
         InPieces(Out, 8192, [&](const std::uint8_t* P, std::size_t N) {
             in.Read(const_cast<std::uint8_t*>(P), static_cast<std::int32_t>(N));
         });
     }},
    {"write-behind stream",
     [](const Bytes& Data, const Bytes&, Bytes&) {
         TFullSink sink(1 << 30);
         TWriteBehindStream out(sink);
         InPieces(Data, 8192, [&](const std::uint8_t* P, std::size_t N) { out.Write(P, static_cast<std::int32_t>(N)); });
         out.Flush();
     }},
    {"compression stream",
     [](const Bytes& Data, const Bytes&, Bytes&) {
         TFullSink sink(1 << 30);
         TCompressionStream z(TCompressionLevel::clMax, &sink);
         z.WriteBuffer(Data.data(), static_cast<std::int32_t>(Data.size()));
         z.Finish();
     }},
    // Inflate keeps a window of what it gave only when it is called more
    // than once: the stream comes in pieces.
    {"decompression stream",
     [](const Bytes& Data, const Bytes& Packed, Bytes& Out) {
         TBytesSource source(Packed, 1000);
         TDecompressionStream z(&source);
         InPieces(Out, 4096, [&](const std::uint8_t* P, std::size_t N) {
             z.Read(const_cast<std::uint8_t*>(P), static_cast<std::int32_t>(N));
         });
         EXPECT_TRUE(Out == Data);
     }},
    // The overwrite's block holds what its first read got when the read
    // fails part-way through it.
    {"overwrite in place whose read fails in a block",
     [](const Bytes& Data, const Bytes&, Bytes&) {
         testutil::TBadSector file(Data, static_cast<std::int64_t>(Data.size()) / 2);
         EXPECT_FALSE(kr::OverwriteBlocks(file, false, [] { return true; }, [] {}).Done);
     }},
};

TEST(FreedMemory, NoHolderOfSecretsHandsTheirBytesBackToTheHeap)
{
    if (const char* why = testutil::FreeScanUnavailable())
        GTEST_SKIP() << why;
    std::uint32_t seed = 1618033u;
    for (const THolderCase& c : HolderCases) {
        // Noise, new for each holder (a block that an earlier one left is no
        // finding here): the zlib streams hold it as it is (stored blocks),
        // and every buffer on the way holds a part of it.
        const Bytes data = Noise(40000, seed++);
        Bytes packed;
        {
            TMemoryStream m;
            {
                TCompressionStream z(TCompressionLevel::clMax, &m);
                z.WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));
            }
            packed = m.Bytes();
        }
        Bytes out(data.size());
        int held = 0;
        {
            TFreeWatch watch(data);
            c.Run(data, packed, out);
            held = watch.Held();
        }
        EXPECT_EQ(held, 0) << c.Name << ": freed blocks that still held the data";
    }
}

// The watch itself: a plain vector's bytes are seen when it goes.
TEST(FreedMemory, TheWatchSeesAPlainCopyFreed)
{
    if (const char* why = testutil::FreeScanUnavailable())
        GTEST_SKIP() << why;
    const Bytes data = Noise(4000, 2718281u);
    int held = 0;
    {
        TFreeWatch watch(data);
        { const Bytes copy = data; }
        held = watch.Held();
    }
    EXPECT_EQ(held, 1);
}

}  // namespace

#ifndef KR_SANITIZER_ALLOCATOR
// glibc's entry point behind free, which it exports for such wrappers.
extern "C" void __libc_free(void* Block) noexcept;

extern "C" void free(void* Block) noexcept
{
    if (Block && Watching.load() && HoldsAPiece(Block, malloc_usable_size(Block)))
        ++HeldBlocks;
    __libc_free(Block);
}
#endif
