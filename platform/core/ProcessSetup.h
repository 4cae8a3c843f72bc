#pragma once
// What each of the programs sets for its own process first thing in main,
// before any window opens or a password can be typed.
#include <sys/resource.h>

// Core dumps off for this process: not dumpable (prctl(2) PR_SET_DUMPABLE,
// which also keeps other processes of the user from reading its memory
// through ptrace or /proc) and a core-file size limit of 0. A crash while a
// password or a key is in memory then leaves nothing of it on the disk.
// The hard limit stays; the flag goes with an exec, and programs started
// from here get the soft limit back (StartProgram), so that they are as
// dumpable as the user's others.
//
// SIGXFSZ ignored: a write past the file-size limit (RLIMIT_FSIZE) then
// fails with EFBIG (POSIX write()) instead of ending the process, so that
// the task that made it reports the file and the cause and removes what it
// wrote, as it does for a full disk. Programs started from here get the
// default action back (StartProgram).
void PrepareProcess();

// The core-file size limit the process had before PrepareProcess lowered
// it, for the programs it starts; false when it has not.
bool UserCoreLimit(rlimit& Limit);
