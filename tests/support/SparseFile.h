#pragma once
// Sparse files for the tests of the overwrite in place: data at chosen
// places and holes elsewhere, and the storage the file system gave them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// Bytes of a sparse file and where they lie.
struct TDataPiece {
    std::int64_t At;
    std::string Bytes;
};

// A file of Size bytes at Path holding Pieces, written where they lie into
// a file first given its size (ftruncate), so that all else is holes where
// the file system keeps them. False when it could not be made.
inline bool WriteSparse(const std::string& Path, std::int64_t Size, const std::vector<TDataPiece>& Pieces)
{
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(Size)) == 0;
    for (const TDataPiece& p : Pieces)
        ok = ok && ::pwrite(fd, p.Bytes.data(), p.Bytes.size(), static_cast<off_t>(p.At)) ==
                       static_cast<ssize_t>(p.Bytes.size());
    return ::close(fd) == 0 && ok;
}

// The storage the file system has given the file at Path, in bytes
// (st_blocks counts units of 512 bytes); -1 when it cannot be told.
inline std::int64_t AllocatedBytes(const std::string& Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

}  // namespace testutil
