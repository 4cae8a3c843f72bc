/*
 * Turns stat and fstat results into TFileState snapshots and compares them. A failed call gives a
 * snapshot with Known false, which SameFileAs, and so Unchanged, never matches. ReopenForWriting
 * opens the descriptor's /proc entry rather than the file's name.
 */
#include "FileState.h"

#include "OpenFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kr {

namespace {

// For example, tv_sec 2 and tv_nsec 5 give 2000000005.
std::int64_t Nanoseconds(const struct timespec& T) { return std::int64_t{T.tv_sec} * 1000000000 + T.tv_nsec; }

TFileState FromStat(int Result, const struct stat& St)
{
    TFileState s;
    // The fields stay zero and Known stays false.
    if (Result != 0)
        return s;
    s.Known = true;
    s.Device = St.st_dev;
    s.Inode = St.st_ino;
    s.Links = St.st_nlink;
    s.Size = St.st_size;
    s.Modified = Nanoseconds(St.st_mtim);
    s.Changed = Nanoseconds(St.st_ctim);
    return s;
}

}  // namespace

bool TFileState::SameFileAs(const TFileState& Other) const
{
    return Known && Other.Known && Device == Other.Device && Inode == Other.Inode;
}

bool TFileState::Unchanged(const TFileState& Later) const
{
    return SameFileAs(Later) && Size == Later.Size && Modified == Later.Modified && Changed == Later.Changed &&
           Links == Later.Links;
}

TFileState StateOf(const TFileStream& File)
{
    struct stat st {};
    const int r = ::fstat(File.Handle(), &st);
    return FromStat(r, st);
}

TFileState StateAt(const std::string& FileName)
{
    struct stat st {};
    const int r = ::stat(FileName.c_str(), &st);
    return FromStat(r, st);
}

std::unique_ptr<TFileStream> ReopenForWriting(const TFileStream& File)
{
    // The path through /proc/self/fd reaches the open file itself, not whatever its name leads to
    // now.
    const int fd = OpenWithoutWaiting("/proc/self/fd/" + std::to_string(File.Handle()), O_RDWR, true);
    if (fd < 0)
        return nullptr;
    return std::make_unique<TFileStream>(File.FileName(), TOwnedHandle{fd});
}

}  // namespace kr
