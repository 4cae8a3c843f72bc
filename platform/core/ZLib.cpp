#include "ZLib.h"

#include "SysUtils.h"

#include <cstddef>
#include <cstdlib>
#include <zlib.h>

namespace {
constexpr std::size_t kBufferSize = 65536;
constexpr int kWindowBits = 15;  // zlib format, 32 KB window (RFC 1950)
constexpr int kMemLevel = 8;

int LevelOf(TCompressionLevel Level)
{
    switch (Level) {
    case TCompressionLevel::clNone: return Z_NO_COMPRESSION;
    case TCompressionLevel::clFastest: return Z_BEST_SPEED;
    case TCompressionLevel::clDefault: return Z_DEFAULT_COMPRESSION;
    case TCompressionLevel::clMax: return Z_BEST_COMPRESSION;
    }
    return Z_DEFAULT_COMPRESSION;
}

// zlib's own state holds the data it works on (deflate's window and
// pending output, inflate's window): its blocks come from here, each with
// its size in front, and are wiped before they are freed (zlib.h's zalloc
// and zfree).
constexpr std::size_t kSizeRoom = alignof(std::max_align_t);

voidpf WipedAlloc(voidpf, uInt Items, uInt Size)
{
    const std::size_t bytes = std::size_t{Items} * Size;
    auto* block = static_cast<unsigned char*>(std::malloc(kSizeRoom + bytes));
    if (!block)
        return Z_NULL;
    *reinterpret_cast<std::size_t*>(block) = bytes;
    return block + kSizeRoom;
}

void WipedFree(voidpf, voidpf Address)
{
    if (!Address)
        return;
    auto* block = static_cast<unsigned char*>(Address) - kSizeRoom;
    SecureZero(block, kSizeRoom + *reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

// A stream whose state comes and goes through the wiping pair.
z_stream WipedStream()
{
    z_stream z{};
    z.zalloc = WipedAlloc;
    z.zfree = WipedFree;
    return z;
}

std::string ZMessage(const z_stream& Z, int Code)
{
    if (Z.msg)
        return Z.msg;
    switch (Code) {
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_NEED_DICT: return "preset dictionary needed";
    case Z_VERSION_ERROR: return "incompatible zlib version";
    default: return "error " + std::to_string(Code);
    }
}
}  // namespace

// ---- TCompressionStream -----------------------------------------------------

struct TCompressionStream::TState {
    TStream* Dest = nullptr;
    z_stream Z = WipedStream();
    bool Open = false;
    bool Finished = false;
    unsigned char Out[kBufferSize];  // stored blocks carry the input as it is

    TState() = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ~TState() { SecureZero(Out, sizeof Out); }

    // Runs deflate over what Z holds, handing every full or final output
    // buffer to the target.
    void Pump(int Flush)
    {
        for (;;) {
            Z.next_out = Out;
            Z.avail_out = kBufferSize;
            const int rc = deflate(&Z, Flush);
            if (rc == Z_STREAM_ERROR)
                throw ECompressionError("Compression failed: " + ZMessage(Z, rc));
            const auto have = static_cast<std::int32_t>(kBufferSize - Z.avail_out);
            Dest->WriteBuffer(Out, have);
            if (Flush == Z_FINISH ? rc == Z_STREAM_END : (Z.avail_in == 0 && Z.avail_out != 0))
                return;
        }
    }
};

TCompressionStream::TCompressionStream(TCompressionLevel Level, TStream* Dest) : F(std::make_unique<TState>())
{
    if (!Dest)
        throw ECompressionError("Compression stream without a target");
    F->Dest = Dest;
    const int rc = deflateInit2(&F->Z, LevelOf(Level), Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw ECompressionError("Compression failed: " + ZMessage(F->Z, rc));
    F->Open = true;
}

TCompressionStream::~TCompressionStream()
{
    try {
        Finish();
    } catch (...) {
        // A destructor may not raise; Finish reports the failure to callers who ask.
    }
    if (F->Open)
        deflateEnd(&F->Z);
}

void TCompressionStream::Finish()
{
    if (F->Finished)
        return;
    F->Finished = true;
    F->Z.next_in = nullptr;
    F->Z.avail_in = 0;
    F->Pump(Z_FINISH);
}

std::int32_t TCompressionStream::Read(void*, std::int32_t) { throw ECompressionError("Invalid stream operation"); }

std::int32_t TCompressionStream::Write(const void* Buffer, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    if (F->Finished)
        throw ECompressionError("Compression stream already finished");
    F->Z.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
    F->Z.avail_in = static_cast<uInt>(Count);
    F->Pump(Z_NO_FLUSH);
    return Count;
}

std::int64_t TCompressionStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    if (Offset == 0 && Origin == TSeekOrigin::soCurrent)
        return static_cast<std::int64_t>(F->Z.total_in);
    throw ECompressionError("Invalid stream operation");
}

// ---- TDecompressionStream ---------------------------------------------------

struct TDecompressionStream::TState {
    TStream* Source = nullptr;
    z_stream Z = WipedStream();
    bool Open = false;
    bool Ended = false;       // the zlib stream's end (and its check value) was reached
    bool SourceDone = false;  // the source gave 0 bytes
    unsigned char In[kBufferSize];  // stored blocks carry the output as it is

    TState() = default;
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;
    ~TState() { SecureZero(In, sizeof In); }

    bool Refill()
    {
        if (SourceDone)
            return false;
        const std::int32_t n = Source->Read(In, static_cast<std::int32_t>(kBufferSize));
        if (n <= 0) {
            SourceDone = true;
            return false;
        }
        Z.next_in = In;
        Z.avail_in = static_cast<uInt>(n);
        return true;
    }

    void Check(int Rc)
    {
        if (Rc == Z_DATA_ERROR || Rc == Z_NEED_DICT || Rc == Z_MEM_ERROR || Rc == Z_STREAM_ERROR)
            throw EDecompressionError("Damaged compressed data: " + ZMessage(Z, Rc));
    }

    // With the output complete, takes in what is left of the zlib stream
    // when it is no more than its end, so that the check value is verified
    // too. Needs no output space; stops where more data would follow.
    void Settle()
    {
        unsigned char none;
        while (!Ended) {
            if (Z.avail_in == 0 && !Refill())
                return;
            Z.next_out = &none;
            Z.avail_out = 0;
            const int rc = inflate(&Z, Z_NO_FLUSH);
            Check(rc);
            if (rc == Z_STREAM_END)
                Ended = true;
            else if (Z.avail_in != 0)
                return;  // stopped for want of output space: more output follows
        }
    }
};

TDecompressionStream::TDecompressionStream(TStream* Source) : F(std::make_unique<TState>())
{
    if (!Source)
        throw EDecompressionError("Decompression stream without a source");
    F->Source = Source;
    const int rc = inflateInit2(&F->Z, kWindowBits);
    if (rc != Z_OK)
        throw EDecompressionError("Decompression failed: " + ZMessage(F->Z, rc));
    F->Open = true;
}

TDecompressionStream::~TDecompressionStream()
{
    if (F->Open)
        inflateEnd(&F->Z);
}

std::int32_t TDecompressionStream::Read(void* Buffer, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    z_stream& z = F->Z;
    z.next_out = static_cast<Bytef*>(Buffer);
    z.avail_out = static_cast<uInt>(Count);
    while (z.avail_out > 0) {
        if (F->Ended)
            throw EDecompressionError("Compressed data holds fewer bytes than asked (" +
                                      std::to_string(Count - static_cast<std::int32_t>(z.avail_out)) + " of " +
                                      std::to_string(Count) + ")");
        if (z.avail_in == 0 && !F->Refill())
            throw EDecompressionError("Compressed data ends early");
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        F->Check(rc);
        if (rc == Z_STREAM_END)
            F->Ended = true;
        else if (z.avail_in == inBefore && z.avail_out == outBefore)
            throw EDecompressionError("Damaged compressed data: no progress");
    }
    F->Settle();
    return Count;
}

bool TDecompressionStream::AtEnd()
{
    F->Settle();
    return F->Ended;
}

std::int32_t TDecompressionStream::Write(const void*, std::int32_t) { throw EDecompressionError("Invalid stream operation"); }

std::int64_t TDecompressionStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    if (Offset == 0 && Origin == TSeekOrigin::soCurrent)
        return static_cast<std::int64_t>(F->Z.total_out);
    throw EDecompressionError("Invalid stream operation");
}
