#pragma once
// Stream adaptors over zlib: a compression stream that deflates what is
// written to it into a target stream, and a decompression stream that
// inflates from a source stream. Both speak the zlib format (RFC 1950).
#include "Classes.h"

#include <memory>

class EZlibError : public Exception { using Exception::Exception; };
class ECompressionError : public EZlibError { using EZlibError::EZlibError; };
class EDecompressionError : public EZlibError { using EZlibError::EZlibError; };

enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// Write-only. Deflates with 15 window bits, memory level 8 and the default
// strategy (clMax is level 9). The zlib stream is finished by Finish or, at
// the latest, when the object is destroyed; nothing written gives an empty
// but complete stream. Output that the target does not take raises
// EWriteError from Write or Finish (the destructor, which may not raise,
// drops that error: call Finish to see it).
class TCompressionStream : public TStream {
public:
    TCompressionStream(TCompressionLevel Level, TStream* Dest);
    ~TCompressionStream() override;

    std::int32_t Read(void* Buffer, std::int32_t Count) override;  // raises
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    // Only Seek(0, soCurrent): the count of bytes taken in so far.
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// Read-only. Read returns exactly the count asked, or raises
// EDecompressionError: for damaged data, for a source that ends before the
// zlib stream does, and for a zlib stream that ends before the count is
// reached. It never waits for more than the source gives (a read of the
// source that returns 0 is its end).
class TDecompressionStream : public TStream {
public:
    explicit TDecompressionStream(TStream* Source);
    ~TDecompressionStream() override;

    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;  // raises
    // True when the zlib stream has ended, its check value verified, with
    // nothing more to give: what a reader of one whole chunk must see after
    // taking the chunk's length. Raises on damaged data met on the way.
    bool AtEnd();
    // Only Seek(0, soCurrent): the count of bytes given out so far.
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

private:
    struct TState;
    std::unique_ptr<TState> F;
};
