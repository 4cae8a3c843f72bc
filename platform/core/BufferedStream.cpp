/*
 * Puts a block buffer between a caller and another stream, one class for each direction. The
 * reader fills its block from the source and hands it out in pieces between FHead and FTail. The
 * writer gathers bytes in its block and sends them when the block is full, on a seek, or on Flush.
 * A transfer at least a block long, with nothing buffered, skips the copy. After a short write,
 * the writer refuses all later Write and Flush calls.
 */
#include "BufferedStream.h"

#include <algorithm>
#include <cstring>

TReadAheadStream::TReadAheadStream(TStream& Source, std::int32_t BlockSize)
    : FSource(Source), FBlock(static_cast<std::size_t>(BlockSize))
{
}

std::int32_t TReadAheadStream::Read(void* Buffer, std::int32_t Count)
{
    auto* out = static_cast<std::uint8_t*>(Buffer);
    std::int32_t done = 0;
    FError = 0;
    // Source's read of Want bytes, which gave Got: why it came short.
    const auto check = [this](std::int32_t Got, std::int32_t Want) {
        if (Got < Want)
            FError = FSource.LastError();
        return Got;
    };
    while (done < Count) {
        if (FHead == FTail) {
            // A large read goes straight through.
            if (Count - done >= static_cast<std::int32_t>(FBlock.size()))
                return done + check(std::max(0, FSource.Read(out + done, Count - done)), Count - done);
            FHead = 0;
            const auto want = static_cast<std::int32_t>(FBlock.size());
            FTail = check(std::max(0, FSource.Read(FBlock.data(), want)), want);
            // Nothing came, at the end of the source or on a failure: return what was copied so
            // far.
            if (FTail == 0)
                break;
        }
        const std::int32_t n = std::min(Count - done, FTail - FHead);
        std::memcpy(out + done, FBlock.data() + FHead, static_cast<std::size_t>(n));
        FHead += n;
        done += n;
    }
    if (done == Count)
        FError = 0;  // a block that came short before, and then the rest arrived
    return done;
}

std::int64_t TReadAheadStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    const std::int64_t ahead = FTail - FHead;
    // A position query keeps the buffer. For example, a source at 262144 with 1000 bytes unread
    // gives 261144.
    if (Origin == TSeekOrigin::soCurrent && Offset == 0)
        return FSource.Position() - ahead;
    // A relative seek counts from the reader's position, so the read-ahead is taken off the
    // source's position first.
    if (Origin == TSeekOrigin::soCurrent)
        Offset -= ahead;
    FHead = FTail = 0;
    return FSource.Seek(Offset, Origin);
}

TWriteBehindStream::TWriteBehindStream(TStream& Dest, std::int32_t BlockSize)
    : FDest(Dest), FBlock(static_cast<std::size_t>(BlockSize))
{
}

std::int32_t TWriteBehindStream::Write(const void* Buffer, std::int32_t Count)
{
    if (FFailed)
        return 0;
    const auto* in = static_cast<const std::uint8_t*>(Buffer);
    std::int32_t done = 0;
    while (done < Count) {
        // A block or more with nothing gathered goes straight out, as the
        // reader hands large reads straight through: no copy.
        if (FUsed == 0 && Count - done >= static_cast<std::int32_t>(FBlock.size())) {
            const std::int32_t n = std::max(0, FDest.Write(in + done, Count - done));
            if (n != Count - done)
                Failed();
            return done + n;
        }
        // The block is sent only when it is full and more bytes wait, so a write that exactly
        // fills it leaves it gathered.
        if (FUsed == static_cast<std::int32_t>(FBlock.size()) && !Flush())
            return done;  // short: the gathered bytes did not all go
        // For example, with 100 bytes used in a 262144-byte block, a 300000-byte write copies
        // 262044 bytes now; the next pass sends the block and gathers the remaining 37956.
        const std::int32_t n = std::min(Count - done, static_cast<std::int32_t>(FBlock.size()) - FUsed);
        std::memcpy(FBlock.data() + FUsed, in + done, static_cast<std::size_t>(n));
        FUsed += n;
        done += n;
    }
    return done;
}

std::int64_t TWriteBehindStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    if (Origin == TSeekOrigin::soCurrent && Offset == 0)
        return FDest.Position() + FUsed;
    Flush();
    return FDest.Seek(Offset, Origin);
}

bool TWriteBehindStream::Flush()
{
    if (FFailed)
        return false;
    if (FUsed > 0 && FDest.Write(FBlock.data(), FUsed) != FUsed)
        Failed();
    FUsed = 0;
    return !FFailed;
}

void TWriteBehindStream::Failed()
{
    FFailed = true;
    FError = FDest.LastError();
}
