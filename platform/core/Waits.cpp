/*
 * Waits with poll for one descriptor to become readable, aiming at a single deadline fixed on
 * entry.
 */
#include "Waits.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

bool WaitForInput(int Handle, int Milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(Milliseconds < 0 ? 0 : Milliseconds);
    for (;;) {
        // Each retry after a signal polls only for the time left, so interruptions never extend
        // the wait; a negative time polls once without waiting.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{Handle, POLLIN, 0};
        const int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return r != 0;  // the time is up; another failure is for the read to report
    }
}
