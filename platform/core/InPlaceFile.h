#pragma once
// Overwriting a file where it lies: the open that lets through only a file
// whose bytes belong to no other name, and the flush of one range of writes.
#include "Classes.h"

#include <cstdint>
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

// Makes the writes to Count bytes of the open file from Offset reach the
// device and waits for them (Linux sync_file_range, waiting before and
// after the write-out, so pages already under write-out are written again;
// fdatasync where the file system lacks it). Metadata is left to a later
// fsync. False, with errno set, when it fails.
bool FlushFileRange(int Handle, std::int64_t Offset, std::int64_t Count);

}  // namespace kr
