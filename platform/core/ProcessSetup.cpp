/*
 * Lowers the core-file limit and ignores SIGXFSZ at startup, remembering the limit first seen so
 * UserCoreLimit can hand it to started programs.
 */
#include "ProcessSetup.h"

#include <csignal>
#include <sys/prctl.h>

namespace {
rlimit gUserCore{};
bool gLowered = false;
}  // namespace

void PrepareProcess()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        // Saved only until a lowering succeeds; afterwards the current limit is already 0 and
        // would overwrite the user's.
        if (!gLowered)
            gUserCore = core;
        core.rlim_cur = 0;
        gLowered = ::setrlimit(RLIMIT_CORE, &core) == 0 || gLowered;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

bool UserCoreLimit(rlimit& Limit)
{
    if (gLowered)
        Limit = gUserCore;
    return gLowered;
}
