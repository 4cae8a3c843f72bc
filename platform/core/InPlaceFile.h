#pragma once
// Overwriting a file where it lies: the open that lets through only a file
// whose bytes belong to no other name.
#include "Classes.h"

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

}  // namespace kr
