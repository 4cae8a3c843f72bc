/*
 * Opens named files without blocking on a FIFO or device, checks the type, then restores blocking
 * mode; also flushes a folder so a rename into it lasts.
 */
#include "OpenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kr {

int OpenWithoutWaiting(const std::string& FileName, int Flags, bool RegularOnly, unsigned Mode)
{
    const int fd = ::open(FileName.c_str(), Flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(Mode));
    if (fd < 0)
        return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (RegularOnly && !S_ISREG(st.st_mode))
        err = EINVAL;
    else if (const int fl = ::fcntl(fd, F_GETFL); fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
        err = errno;
    // Each failed check closes the descriptor, then restores the saved errno, which close could
    // overwrite.
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

void FlushFolder(const std::string& Folder)
{
    const int err = errno;
    // An empty Folder means the current folder.
    const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    errno = err;
}

}  // namespace kr
