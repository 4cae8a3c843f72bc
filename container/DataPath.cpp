#include "DataPath.h"

#include "SysUtils.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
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

// Plain bytes in memory, read from a source and written to a destination in
// large pieces, run through the cipher in place in between. The cipher's own
// stream calls move a call's bytes in pieces of KRconst::StreamPieceSize, a
// whole number of blocks for every cipher, so one buffer call over the same
// bytes leaves the same bytes and the same chain. The plain text is wiped
// when the path ends.
class TPlainBuffer {
public:
    // Not filled: the system maps the pages a block touches, no more.
    explicit TPlainBuffer(std::int32_t Size) : FBytes(new std::uint8_t[static_cast<std::size_t>(Size)]) {}
    ~TPlainBuffer() { SecureZero(FBytes.get(), static_cast<std::size_t>(FHeld)); }
    TPlainBuffer(const TPlainBuffer&) = delete;
    TPlainBuffer& operator=(const TPlainBuffer&) = delete;

    std::uint8_t* At(std::int32_t Offset) { return FBytes.get() + Offset; }
    // Up to Count bytes from the start; fewer only at the source's end.
    std::int32_t Read(TStream& Source, std::int32_t Count)
    {
        const std::int32_t n = std::max(0, Source.Read(FBytes.get(), Count));
        FHeld = std::max(FHeld, n);
        return n;
    }
    // The first Count bytes; the count the destination took.
    std::int32_t Write(TStream& Dest, std::int32_t Count)
    {
        return Count == 0 ? 0 : std::max(0, Dest.Write(FBytes.get(), Count));
    }

private:
    std::unique_ptr<std::uint8_t[]> FBytes;
    std::int32_t FHeld = 0;  // bytes that ever held data: the ones to wipe
};

constexpr std::int32_t CallsPerBlock = PlainBlockCalls;

// The plain reader's reads and writes on a thread of their own, so that the
// system's copying of one block overlaps the deciphering of the next. One
// job at a time: the block before out, then the block after in, into the
// same buffer. Source and Dest are touched only by the job while one runs.
class TBlockMover {
public:
    TBlockMover(TStream& Source, TStream& Dest) : FSource(Source), FDest(Dest) {}
    ~TBlockMover()
    {
        if (!FThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TBlockMover(const TBlockMover&) = delete;
    TBlockMover& operator=(const TBlockMover&) = delete;

    // Writes the first Put bytes of Block, then reads up to Get bytes into it.
    void Start(TPlainBuffer& Block, std::int32_t Put, std::int32_t Get)
    {
        if (!FThread.joinable())
            FThread = std::thread([this] { Run(); });
        {
            std::lock_guard<std::mutex> lock(FLock);
            FBlock = &Block;
            FPut = Put;
            FGet = Get;
            FBusy = true;
        }
        FWake.notify_all();
    }
    // The job's counts: bytes Dest took, bytes Source gave. A job that raised
    // raises here.
    std::pair<std::int32_t, std::int32_t> Wait()
    {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [this] { return !FBusy; });
        if (FFault)
            std::rethrow_exception(std::exchange(FFault, nullptr));
        return {FPut, FGet};
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            FWake.wait(lock, [this] { return FBusy || FQuit; });
            if (FQuit)
                return;
            TPlainBuffer& block = *FBlock;
            const std::int32_t put = FPut, get = FGet;
            lock.unlock();
            std::int32_t took = 0, gave = 0;
            std::exception_ptr fault;
            try {
                took = block.Write(FDest, put);
                if (took == put && get > 0)
                    gave = block.Read(FSource, get);
            } catch (...) {
                fault = std::current_exception();
            }
            lock.lock();
            FPut = took;
            FGet = gave;
            FFault = fault;
            FBusy = false;
            FWake.notify_all();
        }
    }

    TStream& FSource;
    TStream& FDest;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake;
    TPlainBuffer* FBlock = nullptr;
    std::int32_t FPut = 0, FGet = 0;
    bool FBusy = false, FQuit = false;
    std::exception_ptr FFault;
};

// The figures of the calls that Written bytes of plain output hold whole:
// every call but the region's last moves ChunkSize bytes.
TChunkStep WholeCalls(std::int64_t Written)
{
    TChunkStep s;
    s.Count = static_cast<std::int32_t>(Written / ChunkSize);
    s.Done = std::int64_t{s.Count} * ChunkSize;
    return s;
}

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
    TPlainBuffer call(ChunkSize);
    TChunkStep step;
    std::int32_t n;
    do {
        n = call.Read(Source, ChunkSize);
        if (n > 0)
            Cipher.EncryptBuffer(call.At(0), call.At(0), n);
        if (call.Write(Dest, n) != n)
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
    constexpr std::int32_t BlockBytes = CallsPerBlock * ChunkSize;
    TPlainBuffer blocks[2] = {TPlainBuffer(BlockBytes), TPlainBuffer(BlockBytes)};
    TBlockMover mover(Source, Dest);
    TChunkStep step;
    // Bytes asked of the source so far (never past the region) and taken by
    // the destination.
    std::int64_t asked = 0, written = 0;
    const auto nextWant = [&] {
        const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(Size - asked, 0, BlockBytes));
        asked += n;
        return n;
    };
    std::int32_t want = nextWant();
    std::int32_t got = blocks[0].Read(Source, want);
    std::int32_t before = 0;  // bytes of the block before, still to write
    for (std::size_t k = 0;; ++k) {
        TPlainBuffer& block = blocks[k % 2];
        TPlainBuffer& other = blocks[(k + 1) % 2];
        // Meanwhile the block before goes out and the next one comes in; a
        // block that came short was the source's end.
        const std::int32_t wantNext = got == want ? nextWant() : 0;
        const bool moving = before > 0 || wantNext > 0;
        if (moving)
            mover.Start(other, before, wantNext);

        // The block's calls: min(ChunkSize, bytes left) each.
        std::int32_t at = 0;
        TDataResult result = TDataResult::Done;
        for (std::int32_t calls = 0; result == TDataResult::Done && !step.Last && calls < CallsPerBlock; ++calls) {
            const auto callWant = static_cast<std::int32_t>(std::clamp<std::int64_t>(Size - step.Done, 0, ChunkSize));
            const std::int32_t n = std::min(callWant, got - at);
            if (n > 0)
                Cipher.DecryptBuffer(block.At(at), block.At(at), n);
            at += n;
            if (n != callWant) {
                result = TDataResult::ShortRead;  // the short call's bytes are written like any other
                break;
            }
            step.Done += n;
            ++step.Count;
            step.Last = n != ChunkSize;
            if (Report(OnChunk, step))
                result = TDataResult::Stopped;
        }

        const auto [put, gotNext] = moving ? mover.Wait() : std::pair<std::int32_t, std::int32_t>{0, 0};
        written += put;
        if (put != before)
            return Fail(TDataResult::ShortWrite, WholeCalls(written));
        if (result == TDataResult::Done && !step.Last) {
            before = at;
            got = gotNext;
            want = wantNext;
            continue;
        }
        // A stop leaves the source after its call.
        if (const std::int32_t unread = got - at + gotNext; unread > 0)
            Source.Seek(-unread, TSeekOrigin::soCurrent);
        const std::int32_t last = block.Write(Dest, at);
        written += last;
        if (last != at)
            return Fail(TDataResult::ShortWrite, WholeCalls(written));
        return {result, step};
    }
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
