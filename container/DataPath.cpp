#include "DataPath.h"

#include "SysUtils.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace kre {

namespace {

constexpr const char* ResultNames[] = {"Done", "Stopped", "ShortRead", "ShortWrite", "BadChunk"};
static_assert(std::size(ResultNames) == static_cast<std::size_t>(TDataResult::BadChunk) + 1);

// The destination as the cipher's stream calls see it: their writes go
// through, and one that falls short is remembered, since the calls themselves
// return the count read and not the count written.
class TWriteCheck final : public TStream {
public:
    explicit TWriteCheck(TStream& Dest) : FDest(Dest) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        const std::int32_t n = FDest.Write(Buffer, Count);
        if (n != Count)
            FShort = true;
        return n;
    }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override { return FDest.Seek(Offset, Origin); }
    bool Short() const { return FShort; }

private:
    TStream& FDest;
    bool FShort = false;
};

// One plain call's bytes: read whole into memory, run through the cipher in
// place and written in one piece. The cipher's own stream calls move the same
// bytes in pieces of KRconst::StreamPieceSize, a whole number of blocks for
// every cipher, so one buffer call leaves the same bytes and the same chain;
// doing it here saves three reads and writes in four. The plain text is wiped
// when the path ends.
class TCallBuffer {
public:
    TCallBuffer() : FBytes(static_cast<std::size_t>(ChunkSize)) {}
    ~TCallBuffer() { SecureZero(FBytes.data(), FBytes.size()); }
    TCallBuffer(const TCallBuffer&) = delete;
    TCallBuffer& operator=(const TCallBuffer&) = delete;

    std::uint8_t* Data() { return FBytes.data(); }
    // Up to Count bytes (Count <= ChunkSize); fewer only at the source's end.
    std::int32_t Read(TStream& Source, std::int32_t Count)
    {
        const std::int32_t n = Source.Read(FBytes.data(), Count);
        return n < 0 ? 0 : n;
    }
    // False when the destination took fewer than Count bytes (a full disk).
    bool Write(TStream& Dest, std::int32_t Count) { return Count == 0 || Dest.Write(FBytes.data(), Count) == Count; }

private:
    std::vector<std::uint8_t> FBytes;
};

TDataOutcome Fail(TDataResult Result, const TChunkStep& Step) { return {Result, Step}; }

// The callback's answer for Step; a path without one never stops.
bool Report(const TChunkCallback& OnChunk, const TChunkStep& Step) { return OnChunk && OnChunk(Step); }

}  // namespace

const char* DataResultName(TDataResult Result)
{
    const auto i = static_cast<std::size_t>(Result);
    return i < std::size(ResultNames) ? ResultNames[i] : "?";
}

TDataOutcome EncryptPlain(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                          const TChunkCallback& OnChunk)
{
    TCallBuffer call;
    TChunkStep step;
    std::int32_t n;
    do {
        n = call.Read(Source, ChunkSize);
        if (n > 0)
            Cipher.EncryptBuffer(call.Data(), call.Data(), n);
        if (!call.Write(Dest, n))
            return Fail(TDataResult::ShortWrite, step);
        step.Done += n;
        ++step.Count;
        step.Last = n != ChunkSize;
        if (step.Last && step.Done < Total)
            return Fail(TDataResult::ShortRead, step);
        if (Report(OnChunk, step))
            return {TDataResult::Stopped, step};
    } while (!step.Last);
    return {TDataResult::Done, step};
}

TDataOutcome EncryptCompressed(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                               TChunkTable& Table, const TChunkCallback& OnChunk)
{
    Table.Entries.clear();
    TWriteCheck out(Dest);
    TMemoryStream packed;
    TChunkStep step;
    std::int32_t taken;
    do {
        const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(Total - step.Done, 0, ChunkSize));
        taken = CompressChunk(Source, count, packed);
        if (taken != count)
            return Fail(TDataResult::ShortRead, step);
        const auto s = static_cast<std::int32_t>(packed.Size());
        packed.SetPosition(0);
        Cipher.EncryptFromStream(&packed, &out, s);
        if (out.Short())
            return Fail(TDataResult::ShortWrite, step);
        Table.Append(s);
        step.Done += taken;
        step.Packed += s;
        ++step.Count;
        step.Last = taken != ChunkSize;
        if (Report(OnChunk, step))
            return {TDataResult::Stopped, step};
    } while (!step.Last);
    return {TDataResult::Done, step};
}

TDataOutcome DecryptPlain(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Size,
                          const TChunkCallback& OnChunk)
{
    TCallBuffer call;
    TChunkStep step;
    std::int32_t n;
    do {
        const auto want = static_cast<std::int32_t>(std::clamp<std::int64_t>(Size - step.Done, 0, ChunkSize));
        n = call.Read(Source, want);
        if (n > 0)
            Cipher.DecryptBuffer(call.Data(), call.Data(), n);
        if (!call.Write(Dest, n))
            return Fail(TDataResult::ShortWrite, step);
        if (n != want)
            return Fail(TDataResult::ShortRead, step);
        step.Done += n;
        ++step.Count;
        step.Last = n != ChunkSize;
        if (Report(OnChunk, step))
            return {TDataResult::Stopped, step};
    } while (!step.Last);
    return {TDataResult::Done, step};
}

TDataOutcome DecryptCompressed(TKR_cipher& Cipher, TStream& Source, TStream& Dest, const TChunkTable& Table,
                               std::int32_t LastChunkSize, const TChunkCallback& OnChunk)
{
    TMemoryStream packed;
    std::vector<std::uint8_t> chunk(ChunkSize);
    TChunkStep step;
    const std::int32_t count = Table.Count();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t L = Table.Entries[static_cast<std::size_t>(k)];
        const bool last = k + 1 == count;
        const std::int32_t want = last ? LastChunkSize : ChunkSize;
        if (L == 0)
            return Fail(TDataResult::BadChunk, step);
        packed.Clear();
        if (Cipher.DecryptFromStream(&Source, &packed, L) != L)
            return Fail(TDataResult::ShortRead, step);
        if (!InflateChunk(packed, chunk.data(), want))
            return Fail(TDataResult::BadChunk, step);
        if (Dest.Write(chunk.data(), want) != want)
            return Fail(TDataResult::ShortWrite, step);
        step.Done += L;
        ++step.Count;
        step.Last = last;
        if (Report(OnChunk, step))
            return {TDataResult::Stopped, step};
    }
    return {TDataResult::Done, step};
}

TDataOutcome DecryptData(TKR_cipher& Cipher, TStream& Source, TStream& Dest, const TContainerInfo& Info,
                         const TChunkCallback& OnChunk)
{
    const TContainerHeader& h = Info.Header;
    if (h.IsCompressed)
        return DecryptCompressed(Cipher, Source, Dest, Info.Table, h.LastChunkSize, OnChunk);
    return DecryptPlain(Cipher, Source, Dest, Info.Span.TablePos(h) - Info.Span.DataPos(), OnChunk);
}

}  // namespace kre
