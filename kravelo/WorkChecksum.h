#pragma once
// The CRC-32 of a whole file and the wiping of a file. Both show the wait
// window with the file's path and keep the main window disabled while they
// run, and leave it enabled with the wait window hidden when they return.
#include "Classes.h"

#include <cstdint>
#include <functional>
#include <string>

// Pieces of the checksum's reads (0xFFF1) and blocks of the wipe.
constexpr std::int32_t CrcReadSize = 65521;
constexpr std::int32_t WipeBlockSize = 32768;
// The blocks that each pass of a wipe covers before its writes are sent to
// the device (8 MiB): one wait for the device per span, not per block.
constexpr std::int32_t WipeSpanBlocks = 256;

// The CRC-32 of ISO-HDLC (zlib, PNG: reflected polynomial 0xEDB88320, preset
// and final complement) of the file at Path into Crc. A file that cannot be
// opened, or whose read fails part-way, gives 0, as an empty file does.
void FileCrc32(const std::string& Path, std::uint32_t& Crc);

// Moves the file to "wiped.file" in its folder (keeping its name when that
// fails, for instance because "wiped.file" exists), overwrites it in place
// with 0x00 (with OptSecureWipe also 0x01 and then 0x2A, all passes of a
// span before the next), makes the writes reach the device, and deletes it.
// Only a regular file with one name, named without a symbolic link, is
// overwritten: the bytes of a link's target or of a second hard link are
// someone else's too. A file that is refused or cannot be overwritten is
// left as it was under its own name, and an error box names it and says why.
void WipeFile(const std::string& Path);

// The overwriting of WipeFile, with the passes OptSecureWipe asks for, of
// the file open at File, from its start: each span's passes reach the
// device in turn, and the messages are processed after each block. False,
// errno set, when a read, a write or a flush fails.
bool OverwriteFile(TFileStream& File);

// The checksum loop of FileCrc32 over an open stream: BeforeRead runs before
// every read of CrcReadSize bytes, the last one (of 0 bytes) included. False
// when a read fails.
bool Crc32OfStream(TStream& Source, std::uint32_t& Crc, const std::function<void()>& BeforeRead);

// The overwriting of WipeFile over an open stream, from its start, in spans
// of WipeSpanBlocks blocks: the first pass reads each block (its length is
// what the later passes write) and overwrites it; with three passes each
// pass covers the whole span, and SyncSpan(Offset, Count) then makes its
// writes reach the device, so that a later pass does not merely replace an
// earlier one in memory. Every byte thus gets 0x00, 0x01, 0x2A in that
// order, each on the device before the next. Sync makes every write reach
// the device once at the end; EachBlock runs after each block written.
// False when a read, a write or a sync fails.
bool OverwriteBlocks(TStream& File, bool ThreePasses,
                     const std::function<bool(std::int64_t Offset, std::int64_t Count)>& SyncSpan,
                     const std::function<bool()>& Sync, const std::function<void()>& EachBlock);
// The same with Sync also after each pass of a span.
bool OverwriteBlocks(TStream& File, bool ThreePasses, const std::function<bool()>& Sync,
                     const std::function<void()>& EachBlock);

// Read, telling a failed read from the end of the source.
std::int32_t ReadChecked(TStream& Source, void* Buffer, std::int32_t Count, bool& Failed);
