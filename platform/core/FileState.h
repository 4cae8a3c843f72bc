#pragma once
// What the system says of a file a task reads, taken when the task begins
// and again when its reads end, so that the task can tell whether another
// program changed the file meanwhile (the comparison tar makes for "file
// changed as we read it"). Nothing here keeps another program off the
// file; a task that finds a change acts as if it had been refused.
#include "Classes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kr {

struct TFileState {
    bool Known = false;  // false: the file could not be looked at
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Links = 0;
    std::int64_t Size = 0;
    // Modification and status-change times (st_mtim, st_ctim), in
    // nanoseconds. A write changes both; so does a truncate, and an unlink
    // or rename of the file changes the second, as does a change of its
    // permissions.
    std::int64_t Modified = 0;
    std::int64_t Changed = 0;

    // Both known, and the same file (device and inode), whatever its name.
    bool SameFileAs(const TFileState& Other) const;
    // The same file, with the same size, times and number of names: nothing
    // has written, truncated, renamed or unlinked it since this was taken.
    // A write that lands within the same tick of the file system's clock as
    // the first look keeps both times, so it cannot be told.
    bool Unchanged(const TFileState& Later) const;
};

// fstat(2) of the open file.
TFileState StateOf(const TFileStream& File);
// stat(2) of what the name leads to now (a symbolic link is followed, so a
// link to the file counts as the file; whoever overwrites checks the link
// on the descriptor it opens).
TFileState StateAt(const std::string& FileName);

// The file a task reads, looked at again after each of its chunks, so that
// a change ends the task at once rather than at the end of a long read.
class TChangeWatch {
public:
    explicit TChangeWatch(const TFileStream& File) : FFile(File), FStart(StateOf(File)) {}
    // The file when the watch began.
    const TFileState& Start() const { return FStart; }
    // Looks again: true once the file is not as it was (and from then on).
    bool Changed()
    {
        FSeen = FSeen || !FStart.Unchanged(StateOf(FFile));
        return FSeen;
    }
    // A change found by an earlier look, without a new one.
    bool Seen() const { return FSeen; }

private:
    const TFileStream& FFile;
    TFileState FStart;
    bool FSeen = false;
};

// A second descriptor, for reading and writing, of the very file open at
// File (Linux's /proc/self/fd: the file itself, even once no name leads to
// it). Null, errno set, when the user may not write it.
std::unique_ptr<TFileStream> ReopenForWriting(const TFileStream& File);

}  // namespace kr
