#pragma once
// How an output that a task is writing shows from outside: the files a
// process holds open in a folder, as proc(5) lists them, and a second handle
// on one of them that outlives the task's; and whether the folder takes files
// that have no name at all (Linux O_TMPFILE), which is how a pending output
// is kept where it can be.
#include "NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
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

// How far a task of process Pid has written its pending output in Folder:
// the size of the largest file it holds open there but Except (an input it
// reads from the same folder); -1 while it holds none.
inline std::int64_t PendingOutputSize(pid_t Pid, const std::string& Folder, const std::string& Except = {})
{
    std::error_code ec;
    const std::string folder = std::filesystem::canonical(Folder, ec).string() + "/";
    const std::string except = Except.empty() ? std::string() : std::filesystem::canonical(Except, ec).string();
    std::int64_t size = -1;
    for (const TOpenFile& f : OpenFilesIn(Pid, folder)) {
        struct stat st {};
        if (f.Target != except && ::stat(f.Entry.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            size = std::max<std::int64_t>(size, st.st_size);
    }
    return size;
}

// A second handle on the one file this process holds open in Folder (a
// task's pending output, which may have no name), taken through proc(5): it
// keeps the file readable after the task lets go of it. -1 when there is not
// exactly one.
inline int HoldTheOpenFileIn(const std::string& Folder)
{
    const std::vector<TOpenFile> open = OpenFilesIn(::getpid(), Folder);
    return open.size() == 1 ? ::open(open[0].Entry.c_str(), O_RDONLY | O_CLOEXEC) : -1;
}

// Everything a held handle's file holds, from its start; the handle closed.
inline std::vector<std::uint8_t> ReadAndClose(int Fd)
{
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[65536];
    ssize_t n;
    while (Fd >= 0 && (n = ::pread(Fd, piece, sizeof piece, static_cast<off_t>(bytes.size()))) > 0)
        bytes.insert(bytes.end(), piece, piece + n);
    if (Fd >= 0)
        ::close(Fd);
    return bytes;
}

// Waits, 30 s at most, until the file a held handle is on holds at least
// Bytes: what a task has written, which on a plain path goes out on a
// thread of its own.
inline void WaitUntilItHolds(int Fd, std::size_t Bytes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    struct stat st {};
    while (::fstat(Fd, &st) == 0 && st.st_size < static_cast<off_t>(Bytes) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

inline bool TakesUnnamedFiles(const std::string& Folder)
{
    const int fd = kr::OpenUnnamed(Folder);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

}  // namespace testutil
