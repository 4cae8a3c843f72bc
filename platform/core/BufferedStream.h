#pragma once
// Streams that move bytes to and from another stream in large blocks, for
// callers that read and write in small pieces (a cipher's 8192-byte pieces):
// fewer system calls, the same bytes in the same order. The blocks may
// carry plaintext: they are wiped when the stream goes.
#include "Classes.h"
#include "SecretMemory.h"

#include <cstdint>

// Reads ahead from Source. Positions are those of Source as the reader sees
// them; a seek drops what was read ahead. A Read that comes short carries
// the error number of Source's read that came short.
class TReadAheadStream : public TStream {
public:
    explicit TReadAheadStream(TStream& Source, std::int32_t BlockSize = 1 << 18);
    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return FSource.Size(); }
    int LastError() const override { return FError; }

private:
    TStream& FSource;
    kr::TSecretBytes FBlock;
    std::int32_t FHead = 0;  // next byte to hand out
    std::int32_t FTail = 0;  // end of the bytes read ahead
    int FError = 0;
};

// Gathers writes into blocks for Dest. A write that Dest takes short shows
// as a short count of the Write (or Flush) that sends the block: the bytes
// after the failure are not written, and every later call fails too, all of
// them with the error number of Dest's write that fell short.
class TWriteBehindStream : public TStream {
public:
    explicit TWriteBehindStream(TStream& Dest, std::int32_t BlockSize = 1 << 18);
    // Does not flush: a caller that wants the bytes calls Flush and looks at it.
    ~TWriteBehindStream() override = default;
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    // Sends what is gathered; false when Dest took less (then or before).
    bool Flush();
    int LastError() const override { return FError; }

private:
    // Dest took fewer bytes than it was given: this and every later call fail.
    void Failed();

    TStream& FDest;
    kr::TSecretBytes FBlock;
    std::int32_t FUsed = 0;
    bool FFailed = false;
    int FError = 0;
};
