#include "InPlaceFile.h"

#include "OpenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

std::unique_ptr<TFileStream> OpenSoleFile(const std::string& FileName, TInPlaceRefusal& Refusal)
{
    Refusal = TInPlaceRefusal::OpenFailed;
    const int fd = OpenWithoutWaiting(FileName, O_RDWR | O_NOFOLLOW, false);
    if (fd < 0) {
        // ELOOP also comes from too many links on the way to the name.
        struct stat st {};
        const int err = errno;
        if (err == ELOOP && ::lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            Refusal = TInPlaceRefusal::SymbolicLink;
        errno = err;
        return nullptr;
    }
    auto file = std::make_unique<TFileStream>(FileName, TOwnedHandle{fd});
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return nullptr;
    if (!S_ISREG(st.st_mode))
        Refusal = TInPlaceRefusal::NotRegular;
    else if (st.st_nlink != 1)
        Refusal = TInPlaceRefusal::OtherNames;
    else
        Refusal = TInPlaceRefusal::None;
    if (Refusal != TInPlaceRefusal::None)
        return nullptr;
    return file;
}

bool FlushFileRange(int Handle, std::int64_t Offset, std::int64_t Count)
{
    int r;
    do
        r = ::sync_file_range(Handle, static_cast<off_t>(Offset), static_cast<off_t>(Count),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    while (r != 0 && errno == EINTR);
    if (r == 0)
        return true;
    if (errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
        return false;
    do
        r = ::fdatasync(Handle);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

}  // namespace kr
