#pragma once
// What another program does to a file while a task reads it, as editors,
// downloads and sync tools do: the cases, and the file each leaves.
#include "TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testutil {

enum class TChange {
    Appended,     // bytes added at the end
    Overwritten,  // bytes rewritten in place, the size kept
    RenamedOver,  // a new version written beside it and renamed onto its name
};

constexpr TChange AllChanges[] = {TChange::Appended, TChange::Overwritten, TChange::RenamedOver};

inline const char* ChangeName(TChange C)
{
    switch (C) {
    case TChange::Appended: return "appended";
    case TChange::Overwritten: return "overwritten in place";
    case TChange::RenamedOver: return "renamed over";
    }
    return "?";
}

// Sets the file's times back to 2001, so that the next write shows in its
// modification time whatever the granularity of the file system's clock.
inline void AgeFile(const std::string& File)
{
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, File.c_str(), old, 0);
}

// Does C to File and gives the bytes that File holds then.
inline Bytes Change(TChange C, const std::string& File)
{
    Bytes now = ReadBytes(File);
    switch (C) {
    case TChange::Appended: {
        const Bytes more(70000, 0x5A);
        now.insert(now.end(), more.begin(), more.end());
        WriteBytes(File, now);
        break;
    }
    case TChange::Overwritten: {
        // The last bytes, which no reader has reached yet.
        const std::size_t n = std::min<std::size_t>(now.size(), 100);
        for (std::size_t i = now.size() - n; i < now.size(); ++i)
            now[i] ^= 0xFF;
        const int fd = ::open(File.c_str(), O_WRONLY);
        ::pwrite(fd, now.data() + now.size() - n, n, static_cast<off_t>(now.size() - n));
        ::close(fd);
        break;
    }
    case TChange::RenamedOver:
        now.assign(now.size() / 2 + 1, 0x33);
        WriteBytes(File + ".new", now);
        std::rename((File + ".new").c_str(), File.c_str());
        break;
    }
    return now;
}

}  // namespace testutil
