#include "DataPath.h"

#include "SecretMemory.h"
#include "SysUtils.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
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

// A source or destination as the cipher's stream calls see it: reads and
// writes go through, and the first of each that falls short is remembered
// with its cause, since the calls return only the count read, and go on
// after a short piece (whose cause a later piece would overwrite).
class TCheckedStream final : public TStream {
public:
    explicit TCheckedStream(TStream& Inner) : FInner(Inner) {}
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        const std::int32_t n = FInner.Read(Buffer, Count);
        if (n != Count && !FShortRead) {
            FShortRead = true;
            FReadError = FInner.LastError();
        }
        return n;
    }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        const std::int32_t n = FInner.Write(Buffer, Count);
        if (n != Count && !FShortWrite) {
            FShortWrite = true;
            FWriteError = FInner.LastError();
        }
        return n;
    }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override { return FInner.Seek(Offset, Origin); }
    bool ShortWrite() const { return FShortWrite; }
    int ReadError() const { return FReadError; }
    int WriteError() const { return FWriteError; }

private:
    TStream& FInner;
    bool FShortRead = false, FShortWrite = false;
    int FReadError = 0, FWriteError = 0;
};

// The bytes one read or write moved, and why it moved fewer than asked.
struct TMoved {
    std::int32_t Count = 0;
    int Error = 0;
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
    // Up to Count bytes from the start; fewer only at the source's end or on
    // a failed read. The error number is read on the thread that read.
    TMoved Read(TStream& Source, std::int32_t Count)
    {
        TMoved m{std::max(0, Source.Read(FBytes.get(), Count))};
        if (m.Count < Count)
            m.Error = Source.LastError();
        FHeld = std::max(FHeld, m.Count);
        return m;
    }
    // The first Count bytes; the count the destination took.
    TMoved Write(TStream& Dest, std::int32_t Count)
    {
        if (Count == 0)
            return {};
        TMoved m{std::max(0, Dest.Write(FBytes.get(), Count))};
        if (m.Count != Count)
            m.Error = Dest.LastError();
        return m;
    }

private:
    std::unique_ptr<std::uint8_t[]> FBytes;
    std::int32_t FHeld = 0;  // bytes that ever held data: the ones to wipe
};

constexpr std::int32_t CallsPerBlock = PlainBlockCalls;
// Blocks in flight: the one the cipher works on and those read ahead or
// still to write. More than two let the I/O thread fall behind for a while
// (a busy machine, a disk that stalls) without making the cipher wait.
constexpr int RingBlocks = 4;

// The plain paths' reads and writes on a thread of their own, so that the
// system's copying of blocks overlaps the cipher's work. Jobs run one at a
// time in the order they were queued, so the source is read and the
// destination written in order. Once a read comes short (the source's end)
// later reads give nothing; once a write falls short or a job raises, later
// jobs are skipped. A block's buffer is the job's until the job is done.
class TBlockMover {
public:
    TBlockMover(TStream& Source, TStream& Dest) : FSource(Source), FDest(Dest) { FThread = std::thread([this] { Run(); }); }
    // Ends after the job in hand; the jobs still queued are dropped.
    ~TBlockMover()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TBlockMover(const TBlockMover&) = delete;
    TBlockMover& operator=(const TBlockMover&) = delete;

    // Queues a write of the first Count bytes of Block.
    void Put(TPlainBuffer& Block, std::int32_t Count) { Queue({&Block, Count, nullptr}); }
    // Queues a read of up to Count bytes into Block, whose result lands in
    // Got; the job's ticket.
    std::uint64_t Get(TPlainBuffer& Block, std::int32_t Count, TMoved& Got) { return Queue({&Block, Count, &Got}); }
    // Waits for the job of this ticket and those before it. A job that
    // raised raises here. False when a write fell short.
    bool Wait(std::uint64_t Ticket)
    {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [&] { return FDone > Ticket || FFault; });
        if (FFault)
            std::rethrow_exception(std::exchange(FFault, nullptr));
        return !FFailed;
    }
    // Waits for every job queued.
    bool Drain() { return Wait(FQueued - 1); }
    // Bytes the destination took, and why the write that fell short did.
    std::int64_t Written() const { return FWritten; }
    int WriteError() const { return FWriteError; }

private:
    struct TJob {
        TPlainBuffer* Block;
        std::int32_t Count;
        TMoved* Got;  // a read's result; none for a write
    };

    std::uint64_t Queue(const TJob& Job)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FJobs.push_back(Job);
        }
        FWake.notify_all();
        return FQueued++;
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            FWake.wait(lock, [this] { return FQuit || !FJobs.empty(); });
            if (FQuit)
                return;
            const TJob job = FJobs.front();
            FJobs.pop_front();
            const bool skip = FFailed || (job.Got && FEnded);
            lock.unlock();
            TMoved moved;
            std::exception_ptr fault;
            if (!skip) {
                try {
                    moved = job.Got ? job.Block->Read(FSource, job.Count) : job.Block->Write(FDest, job.Count);
                } catch (...) {
                    fault = std::current_exception();
                }
            }
            lock.lock();
            if (fault) {
                FFault = fault;
                FFailed = true;
            } else if (job.Got) {
                *job.Got = moved;
                FEnded = FEnded || moved.Count < job.Count;
            } else if (!skip) {
                FWritten += moved.Count;
                if (moved.Count != job.Count) {
                    FFailed = true;
                    FWriteError = moved.Error;
                }
            }
            ++FDone;
            FWake.notify_all();
        }
    }

    TStream& FSource;
    TStream& FDest;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    std::uint64_t FQueued = 0;  // the window's side only
    std::uint64_t FDone = 0;
    bool FEnded = false, FFailed = false, FQuit = false;
    std::int64_t FWritten = 0;
    int FWriteError = 0;
    std::exception_ptr FFault;
    std::thread FThread;  // last: it starts once the rest is made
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

TDataOutcome Fail(TDataResult Result, const TChunkStep& Step, int Error = 0) { return {Result, Step, Error}; }

// The callback's answer for Step; a path without one never stops.
bool Report(const TChunkCallback& OnChunk, const TChunkStep& Step) { return OnChunk && OnChunk(Step); }

// Both plain paths: their calls, CallsPerBlock at a time in one buffer of a
// ring, while the mover sends the blocks before and fetches the blocks after.
// The calls never read past Limit bytes. Encrypting, they take ChunkSize
// bytes each from an input of Limit bytes, and a last call before Limit is
// a short read. Deciphering, they cut a region of Limit bytes, and a
// call that gets fewer bytes than it asks is a short read (its bytes written
// like any other, itself not counted).
TDataOutcome PlainBlocks(TKR_cipher& Cipher, bool Encrypt, TStream& Source, TStream& Dest, std::int64_t Limit,
                         const TChunkCallback& OnChunk)
{
    constexpr std::int32_t BlockBytes = CallsPerBlock * ChunkSize;
    TPlainBuffer blocks[RingBlocks] = {TPlainBuffer(BlockBytes), TPlainBuffer(BlockBytes), TPlainBuffer(BlockBytes),
                                       TPlainBuffer(BlockBytes)};
    static_assert(std::size(blocks) == RingBlocks);
    TMoved got[RingBlocks];
    std::uint64_t ticket[RingBlocks] = {};
    TBlockMover mover(Source, Dest);
    TChunkStep step;
    std::int64_t asked = 0;  // bytes asked of the source so far, never past Limit
    const auto nextWant = [&] {
        const auto n = static_cast<std::int32_t>(std::clamp<std::int64_t>(Limit - asked, 0, BlockBytes));
        asked += n;
        return n;
    };
    for (int i = 0; i < RingBlocks; ++i)
        ticket[i] = mover.Get(blocks[i], nextWant(), got[i]);
    const auto shortWrite = [&] { return Fail(TDataResult::ShortWrite, WholeCalls(mover.Written()), mover.WriteError()); };
    for (std::size_t k = 0;; ++k) {
        const std::size_t i = k % RingBlocks;
        TPlainBuffer& block = blocks[i];
        if (!mover.Wait(ticket[i])) {
            mover.Drain();
            return shortWrite();
        }

        // The block's calls: min(ChunkSize, bytes left) each; a block that
        // came short was the source's end.
        std::int32_t at = 0;
        TDataResult result = TDataResult::Done;
        for (std::int32_t calls = 0; result == TDataResult::Done && !step.Last && calls < CallsPerBlock; ++calls) {
            const auto callWant = static_cast<std::int32_t>(std::clamp<std::int64_t>(Limit - step.Done, 0, ChunkSize));
            const std::int32_t n = std::min(callWant, got[i].Count - at);
            if (n > 0) {
                if (Encrypt)
                    Cipher.EncryptBuffer(block.At(at), block.At(at), n);
                else
                    Cipher.DecryptBuffer(block.At(at), block.At(at), n);
            }
            at += n;
            if (!Encrypt && n != callWant) {
                result = TDataResult::ShortRead;
                break;
            }
            step.Done += n;
            ++step.Count;
            step.Last = n != ChunkSize;
            if (Encrypt && step.Last && step.Done < Limit)
                result = TDataResult::ShortRead;
            else if (Report(OnChunk, step))
                result = TDataResult::Stopped;
        }

        mover.Put(block, at);
        if (result == TDataResult::Done && !step.Last) {
            ticket[i] = mover.Get(block, nextWant(), got[i]);
            continue;
        }
        if (!mover.Drain())
            return shortWrite();
        // A stop leaves the source after its call: the bytes read ahead, of
        // this block and the blocks after it, go back.
        std::int64_t unread = got[i].Count - at;
        for (int j = 0; j < RingBlocks; ++j)
            if (static_cast<std::size_t>(j) != i)
                unread += got[j].Count;
        if (unread > 0)
            Source.Seek(-unread, TSeekOrigin::soCurrent);
        return {result, step, result == TDataResult::ShortRead ? got[i].Error : 0};
    }
}

}  // namespace

const char* DataResultName(TDataResult Result)
{
    const auto i = static_cast<std::size_t>(Result);
    return i < std::size(ResultNames) ? ResultNames[i] : "?";
}

bool SourceReadToItsEnd(TDataResult Result)
{
    return Result != TDataResult::Stopped && Result != TDataResult::ShortWrite;
}

TDataOutcome EncryptPlain(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                          const TChunkCallback& OnChunk)
{
    return PlainBlocks(Cipher, true, Source, Dest, Total, OnChunk);
}

TDataOutcome EncryptCompressed(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                               TChunkTable& Table, const TChunkCallback& OnChunk)
{
    Table.Entries.clear();
    TCheckedStream out(Dest);
    TMemoryStream packed;
    TChunkStep step;
    std::int32_t taken;
    do {
        const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(Total - step.Done, 0, ChunkSize));
        taken = CompressChunk(Source, count, packed);
        if (taken != count)
            return Fail(TDataResult::ShortRead, step, Source.LastError());
        const auto s = static_cast<std::int32_t>(packed.Size());
        packed.SetPosition(0);
        Cipher.EncryptFromStream(&packed, &out, s);
        if (out.ShortWrite())
            return Fail(TDataResult::ShortWrite, step, out.WriteError());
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
    return PlainBlocks(Cipher, false, Source, Dest, Size, OnChunk);
}

TDataOutcome DecryptCompressed(TKR_cipher& Cipher, TStream& Source, TStream& Dest, const TChunkTable& Table,
                               std::int32_t LastChunkSize, const TChunkCallback& OnChunk)
{
    TCheckedStream in(Source);
    TMemoryStream packed;
    kr::TSecretBytes chunk(ChunkSize);
    TChunkStep step;
    const std::int32_t count = Table.Count();
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t L = Table.Entries[static_cast<std::size_t>(k)];
        const bool last = k + 1 == count;
        const std::int32_t want = last ? LastChunkSize : ChunkSize;
        if (L == 0)
            return Fail(TDataResult::BadChunk, step);
        packed.Clear();
        if (Cipher.DecryptFromStream(&in, &packed, L) != L)
            return Fail(TDataResult::ShortRead, step, in.ReadError());
        if (!InflateChunk(packed, chunk.data(), want))
            return Fail(TDataResult::BadChunk, step);
        if (Dest.Write(chunk.data(), want) != want)
            return Fail(TDataResult::ShortWrite, step, Dest.LastError());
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
