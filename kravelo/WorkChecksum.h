#pragma once
// The CRC-32 of a whole file and the wiping of a file. Both show the wait
// window with the file's path and keep the main window disabled while they
// run, and leave it enabled with the wait window hidden when they return.
#include "Classes.h"
#include "FileState.h"
#include "InPlaceFile.h"

#include <cstdint>
#include <functional>
#include <string>

// Pieces of the checksum's reads (0xFFF1).
constexpr std::int32_t CrcReadSize = 65521;

// The CRC-32 of ISO-HDLC (zlib, PNG: reflected polynomial 0xEDB88320, preset
// and final complement) of the file at Path into Crc. A file that cannot be
// opened, or whose read fails part-way, gives 0, as an empty file does; so
// does a checksum that the program's end (its window closed) cuts short.
void FileCrc32(const std::string& Path, std::uint32_t& Crc);
// The same, and in Read the file as it was when the pass began: not Known
// when it could not be opened, or when it changed during the pass (its
// checksum is then of no one version of it).
void FileCrc32(const std::string& Path, std::uint32_t& Crc, kr::TFileState& Read);

// Moves the file to "wiped.file" in its folder (keeping its name when that
// fails, for instance because "wiped.file" exists), overwrites its data in
// place with 0x00 (with OptSecureWipe also 0x01 and then 0x2A, all passes of
// a span before the next; the holes of a sparse file hold no data and are
// passed over: kr::OverwriteOpenFile), and deletes it.
// Only a regular file with one name, named without a symbolic link, is
// overwritten: the bytes of a link's target or of a second hard link are
// someone else's too. A file that is refused or cannot be overwritten goes
// back to its own name, and an error box names it and says why, and whether
// the overwrite had begun (the file then holds part of its data only).
// Once the program is ending (its window closed) no wipe begins; one that
// has begun runs to its end, as no stop reaches it: cut short, it would
// leave the file partly overwritten, under its name or as "wiped.file".
void WipeFile(const std::string& Path);
// The wipe after a task: only the file the task read, open at Read, is
// wiped, however its name was used meanwhile. A file that has taken the
// name is never moved, overwritten or deleted (one caught by the move is
// put back), and the box says so; the task's own file is then overwritten
// through its descriptor when no name leads to it any more, and otherwise
// left under the name it has now.
void WipeFile(const std::string& Path, const TFileStream& Read);

// Where a test stands in for another program during a wipe: before the
// look at the name, between that look and the move to "wiped.file", and
// between the move and the open of the moved file.
enum class TWipeStep { Start, BeforeMove, BeforeOpen };
void SetWipeStepHook(std::function<void(TWipeStep)> Hook);

// The overwriting of WipeFile, with the passes OptSecureWipe asks for, of
// the file open at File, from its start (kr::OverwriteOpenFile), the
// messages processed after each block. Not Done, errno set, when a read, a
// write or a flush fails.
kr::TOverwrite OverwriteFile(TFileStream& File);

// The checksum loop of FileCrc32 over an open stream: BeforeRead runs before
// every read of CrcReadSize bytes, the last one (of 0 bytes) included, and
// gives false to give the checksum up. False when a read fails or the
// checksum was given up.
bool Crc32OfStream(TStream& Source, std::uint32_t& Crc, const std::function<bool()>& BeforeRead);
