#pragma once
// Waiting for a connection (a socket or a pipe) to have something to read,
// for at most a given time, asleep meanwhile.

// True once Handle (a file descriptor) can be read without blocking, or has
// reached its end or an error (a read then says which); false when
// Milliseconds passed first. A signal does not cut the wait short.
bool WaitForInput(int Handle, int Milliseconds);
