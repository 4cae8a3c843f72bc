#pragma once
// Overwriting a file where it lies: the open that lets through only a file
// whose bytes belong to no other name, and the overwrite itself, which the
// wipe and both programs' failed restores share.
#include "Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kr {

// Why a file was not opened for an overwrite in place.
enum class TInPlaceRefusal {
    None,
    SymbolicLink,  // the name is a link: the bytes are another file's
    OtherNames,    // a hard link: other names hold the same bytes
    NotRegular,    // a device, FIFO or socket
    OpenFailed,    // errno tells why (missing, no access, a folder...)
};

// Opens FileName for reading and writing only when overwriting it reaches
// nothing but that file: a regular file with a single name (st_nlink 1),
// the name itself no symbolic link (POSIX O_NOFOLLOW). The checks are made
// on the opened descriptor (fstat), so a name swapped after a look cannot
// redirect the overwrite. Null, with Refusal set, otherwise.
std::unique_ptr<TFileStream> OpenSoleFile(const std::string& FileName, TInPlaceRefusal& Refusal);

// The blocks of an overwrite, and the blocks that each pass covers before
// its writes are sent to the device (32 MiB): one wait for the device per
// pass of a span, not per block. Each wait also empties the drive's own
// cache, which can cost a spinning disk tens of milliseconds: three passes
// over 256 MiB wait 24 times.
constexpr std::int32_t WipeBlockSize = 32768;
constexpr std::int32_t WipeSpanBlocks = 1024;

// How an overwrite ended: Done when every byte it covers got every pass and
// each sync succeeded; Written when any byte was written, so that one that
// failed has left the file partly overwritten (not as it was).
struct TOverwrite {
    bool Done = false;
    bool Written = false;
};

// Where a file's data lies: the first run of it at or after From, as
// [Start, End) (End past the file's end: up to the end); false when no data
// follows From. The parts between runs are holes, which hold no bytes.
using TNextData = std::function<bool(std::int64_t From, std::int64_t& Start, std::int64_t& End)>;

// Overwrites File from its position to its end (only its runs of data when
// NextData is given), in spans of WipeSpanBlocks blocks: the first pass
// reads each block (its length is what the later passes write) and
// overwrites it with 0x00; with ThreePasses the passes with 0x01 and then
// 0x2A each cover the whole span in turn, and Sync runs after each pass of a
// span, so that a later pass does not merely replace an earlier one in
// memory: every byte gets 0x00, 0x01, 0x2A in that order, each on the device
// before the next. A block never reaches past the end of its run (a write
// into a hole would give the file blocks it did not have); a span may take
// blocks of several runs. Sync also runs once at the end; EachBlock runs
// after each block written. Not Done when a read, a write or a sync fails.
TOverwrite OverwriteBlocks(TStream& File, bool ThreePasses, const std::function<bool()>& Sync,
                           const std::function<void()>& EachBlock, const TNextData& NextData = {});

// OverwriteBlocks over the data of the open file File, from its start: its
// holes are passed over (lseek(2) SEEK_DATA and SEEK_HOLE, POSIX.1-2024), so
// that a sparse file costs what its data costs and the overwrite does not
// fill the disk with blocks the file never had; where the file system cannot tell the holes,
// the whole file is overwritten. Each sync is an fdatasync(2): unlike a
// flush of a range (sync_file_range), it also empties the drive's own write
// cache and commits on NFS, so that each pass reaches the medium. The
// file's size does not change, so its metadata need not follow. Not Done,
// with errno set, when a read, a write or a flush fails.
TOverwrite OverwriteOpenFile(TFileStream& File, bool ThreePasses, const std::function<void()>& EachBlock);

}  // namespace kr
