#pragma once
// A full disk: a file-size limit (RLIMIT_FSIZE, the soft limit only) with
// SIGXFSZ ignored, so that a write past the limit fails with EFBIG, "File
// too large", as one on a full file system fails with ENOSPC; in a forked
// child (which must not touch the parent's display connection), or in this
// process for one scope.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>

namespace testutil {

// The limit in force for this process while the object lives; the old limit
// and signal disposition come back when it goes.
class TFileLimitScope {
public:
    explicit TFileLimitScope(rlim_t Limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit low = FOld;
        low.rlim_cur = Limit;
        FOldSignal = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &low);
    }
    ~TFileLimitScope()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        ::signal(SIGXFSZ, FOldSignal);
    }
    TFileLimitScope(const TFileLimitScope&) = delete;
    TFileLimitScope& operator=(const TFileLimitScope&) = delete;

private:
    rlimit FOld{};
    sighandler_t FOldSignal = SIG_DFL;
};

// Body's result as the exit code of a forked child under Limit; 255 when it
// raised, 254 when the child could not be made or ended otherwise.
inline int InChildWithFileLimit(rlim_t Limit, const std::function<int()>& Body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return 254;
    if (pid == 0) {
        const TFileLimitScope limit(Limit);
        int code = 255;
        try {
            code = Body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

}  // namespace testutil
