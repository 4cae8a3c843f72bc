#pragma once
// The one way the platform core opens a file that a user or a file names.
#include <string>

namespace kr {

// open(2) with Flags (O_CLOEXEC added; O_CREAT makes the file with Mode, 0666
// by default, less the umask) that never waits: a FIFO or device named where a file is meant
// would otherwise block the open for good. The flag is cleared once the open
// is done, so reads and writes wait as on any file. A folder fails with
// EISDIR; with RegularOnly anything but a regular file fails with EINVAL.
// The descriptor, or -1 with errno set.
int OpenWithoutWaiting(const std::string& FileName, int Flags, bool RegularOnly, unsigned Mode = 0666);

// A rename is durable only once the folder that holds the name is on the
// disk too (POSIX fsync on the folder; a file system that cannot flush a
// folder says so with EINVAL, and the file itself is flushed already).
// Best effort: errno is kept.
void FlushFolder(const std::string& Folder);

}  // namespace kr
