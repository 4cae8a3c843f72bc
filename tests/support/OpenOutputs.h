#pragma once
// How an output that a task is writing shows from outside: the files a
// process holds open in a folder, as proc(5) lists them, and whether the
// folder takes files that have no name at all (Linux O_TMPFILE), which is
// how a pending output is kept where it can be.
#include "NewFile.h"

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testutil {

struct TOpenFile {
    std::string Entry;   // "/proc/<pid>/fd/<n>": stat(2) on it reaches the file
    std::string Target;  // what the entry shows: the path, or "<folder>/#<inode> (deleted)" for a nameless file
};

// The files process Pid holds open whose path lies in Folder (with its '/').
inline std::vector<TOpenFile> OpenFilesIn(pid_t Pid, const std::string& Folder)
{
    std::vector<TOpenFile> files;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", ec)) {
        std::error_code rc;
        const std::string target = std::filesystem::read_symlink(fd.path(), rc).string();
        if (!rc && target.compare(0, Folder.size(), Folder) == 0)
            files.push_back({fd.path().string(), target});
    }
    return files;
}

inline bool TakesUnnamedFiles(const std::string& Folder)
{
    const int fd = kr::OpenUnnamed(Folder);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

}  // namespace testutil
