#pragma once
// The data region of a container, written and read in the cutting that the
// format fixes, on one cipher object whose chain runs on from the check piece.
// Plain data: calls of ChunkSize bytes. Compressed data: each chunk of at most
// ChunkSize input bytes compressed on its own into memory and enciphered in
// one call, its length an entry of the chunk table.
//
// The paths know no window: a task keeps its own checks, questions, messages
// and log lines around these calls, and computes its figures in the callback
// that each path calls once per chunk. Expected damage (a chunk that does not
// inflate to its length, a read or write that falls short) comes back as a
// result, never as an exception.
#include "Container.h"

#include <cstdint>
#include <functional>

namespace kre {

enum class TDataResult : std::uint8_t {
    Done,        // the whole region moved
    Stopped,     // the callback asked to stop (also after the last chunk)
    ShortRead,   // the source gave fewer bytes than the region holds
    ShortWrite,  // the destination took fewer bytes than it was given (a full disk)
    BadChunk,    // a chunk does not inflate to exactly its length
};

// "Done", "ShortRead" etc.: the enumerator's name.
const char* DataResultName(TDataResult Result);

// The source was read to where the path ended by itself: all of it, or a
// read that fell short or a chunk that did not inflate (not a stop, nor a
// failed write). Then what the source's file is now tells whether the
// bytes read were of one version of it.
bool SourceReadToItsEnd(TDataResult Result);

// What a task counts after each chunk (each call, for plain data).
struct TChunkStep {
    // Plain paths: the sum of the counts the cipher calls returned so far.
    // Compressing writer: input bytes consumed into chunks so far.
    // Decompressing reader: the sum of the table entries handled so far.
    std::int64_t Done = 0;
    // Compressing writer: the sum of the chunks' zlib stream lengths so far.
    std::int64_t Packed = 0;
    // Chunks (calls) handled, this one included.
    std::int32_t Count = 0;
    // This was the last chunk (call) of the region.
    bool Last = false;
};

// Called once per chunk after it is written; true asks the path to stop,
// which it does at once, even after the last chunk. May be empty. The plain
// paths read and write their calls a block of several at a time, on a
// thread of their own while the cipher works on the block in hand: their
// callback comes once a call is enciphered or deciphered, and a destination
// that falls short is found when the block goes out. Whatever the end, when
// it returns the destination holds exactly the calls it reported (on
// ShortWrite: those it took whole) and the source stands after them. Source
// and Dest must not be touched by the callback.
using TChunkCallback = std::function<bool(const TChunkStep& Step)>;

struct TDataOutcome {
    TDataResult Result = TDataResult::Done;
    // The figures of the last chunk handled (on a failure: of the chunks
    // before the one that failed).
    TChunkStep Step;
    // ShortRead, ShortWrite: why the read or write fell short, an errno value
    // taken on the thread that made it (which need not be the caller's): 0
    // when the source simply ended, or the stream gave no cause.
    int Error = 0;

    bool Ok() const { return Result == TDataResult::Done; }
};

// Plain data from Source's position: the bytes and the chain of
// EncryptFromStream calls of ChunkSize bytes until one moves fewer (an empty
// last call when the input is a multiple of ChunkSize). Total is the input's
// length, measured before: exactly Total bytes are read, never what a source
// that grows meanwhile holds beyond them (the header and the figures rest on
// Total), and ShortRead comes when the source ends before it. Reads a block
// ahead of its calls; when it returns, the source stands after the last call.
TDataOutcome EncryptPlain(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                          const TChunkCallback& OnChunk = {});

// Compressed data: chunks of min(ChunkSize, Total - done) input bytes (an
// empty last chunk when Total is a multiple of ChunkSize), each compressed
// into one zlib stream and enciphered in one call. Table is emptied first and
// receives each chunk's length; writing it behind the data is the caller's
// step. Total must fit (FitsCompressed).
TDataOutcome EncryptCompressed(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Total,
                               TChunkTable& Table, const TChunkCallback& OnChunk = {});

// The plain paths' calls move this many at a time (1 MiB): one read and one
// write for all of them cost the system far less per byte than a read and a
// write of 32767 bytes each.
constexpr std::int32_t PlainBlockCalls = 32;

// Plain data region of Size bytes from Source's position: the bytes and the
// chain of DecryptFromStream calls of min(ChunkSize, bytes left) until one
// returns fewer than ChunkSize, which reproduces the writer's calls. Never
// reads past the region.
TDataOutcome DecryptPlain(TKR_cipher& Cipher, TStream& Source, TStream& Dest, std::int64_t Size,
                          const TChunkCallback& OnChunk = {});

// Compressed data region from Source's position: for each table entry in
// order, one DecryptFromStream call of its length into memory, inflated to
// exactly ChunkSize bytes (LastChunkSize for the last entry), which must end
// the zlib stream. An entry of 0 is no zlib stream: BadChunk.
TDataOutcome DecryptCompressed(TKR_cipher& Cipher, TStream& Source, TStream& Dest, const TChunkTable& Table,
                               std::int32_t LastChunkSize, const TChunkCallback& OnChunk = {});

// The region a reader of this container deciphers, from its first data byte
// (Info as ReadContainer or ReadSfxContainer filled it, the check piece done).
TDataOutcome DecryptData(TKR_cipher& Cipher, TStream& Source, TStream& Dest, const TContainerInfo& Info,
                         const TChunkCallback& OnChunk = {});

}  // namespace kre
