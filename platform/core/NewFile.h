#pragma once
// New files that are to replace or join others in a folder: made for the
// user alone while they are written, under a short name or none, and given
// their final owner and permissions only as they take their name.
#include <string>
#include <sys/stat.h>

namespace kr {

// The permission bits a plain creat(2) asking for Mode gives: Mode less the
// process's file mode creation mask (umask).
mode_t PlainCreateMode(mode_t Mode);

// Gives the new file open at Fd what the file it replaces (Old, as stat(2)
// gave it) had: its owner and group where the process may set them (POSIX
// fchown: only a privileged process gives a file away, and a group only to
// one of its own), then its permission bits, never set-user-ID or
// set-group-ID: new data written over a set-ID program must not run with
// its owner's rights. An Executable file (a program) also gets execute
// wherever read is set, as a new program does under the usual umask, so
// that whoever could read the old file can run the new one. When owner and
// group could not both be kept, the bits are those both of that mode and of
// PlainMode: the new file is never open to more people than the old one
// was, nor than a new file would be. Without Old the file takes PlainMode.
// False, errno set, when the bits cannot be set.
bool TakeAttributes(int Fd, const struct stat* Old, mode_t PlainMode, bool Executable = false);

// Creates a new file in Folder ("" for the current one), exclusively and for
// the user alone (0600), under a hidden name of fixed length whatever the
// names beside it: "." + 8 hexadecimal digits + Suffix. The descriptor (read
// and write, close-on-exec) with Name set to the new file's path, or -1 with
// errno set.
int CreateBeside(const std::string& Folder, const char* Suffix, std::string& Name);

// The new name that CreateBeside would try first: Folder + a hidden name of
// fixed length ending in Suffix, for a file made otherwise (a link).
std::string ShortNameBeside(const std::string& Folder, const char* Suffix);

// A file in Folder that has no name at all until LinkUnnamed gives it one
// (Linux O_TMPFILE): a process that dies, or a power cut, leaves nothing. For
// the user alone (0600). -1 where the file system has no such files, or
// where the file could not be given a name later: the caller then makes a
// named one.
int OpenUnnamed(const std::string& Folder);

// Gives the file of OpenUnnamed the name Name, which must be free (an
// existing name fails with EEXIST and is left alone). False, errno set, when
// it cannot.
bool LinkUnnamed(int Fd, const std::string& Name);

// Gives the file of OpenUnnamed the name Target. A file there is replaced
// when Replace (a link never replaces a name: the file takes a short hidden
// name beside Target first, ending in Suffix, then replaces Target in one
// rename(2)), and otherwise stays, with EEXIST. False, errno set, when it
// cannot.
bool NameUnnamed(int Fd, const std::string& Target, bool Replace, const char* Suffix);

}  // namespace kr
