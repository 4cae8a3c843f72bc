#pragma once
// Running another program and waiting for it.
#include <string>
#include <vector>

// Starts Args[0], found along $PATH, with Args as its argument list, directly
// (never through a shell), with default signal handling, the core-file
// limit the user gave this program (see PrepareProcess) and in a process
// group of its own (a Ctrl-C meant for this program does not reach it);
// with DiscardOutput its input and output are /dev/null. Returns 0 and sets
// Pid, or the error number (ENOENT: no such program).
int StartProgram(const std::vector<std::string>& Args, bool DiscardOutput, int& Pid);

// Starts Args[0], found along $PATH, with Args as its argument list, directly
// (never through a shell), with no input and its output thrown away, and
// waits for it to end, at most TimeoutMs milliseconds: past that it and the
// processes it started are killed. Returns its exit status (0 to 255);
// -1 when it could not be started (no such program among the causes), did
// not end in time or ended by a signal.
int ExecuteProgram(const std::vector<std::string>& Args, int TimeoutMs = 20000);
