#include "Processes.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// A finished child's status, or -2 while it runs (retrying on signals).
int Reap(pid_t Pid, bool Wait)
{
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(Pid, &status, Wait ? 0 : WNOHANG);
        if (r == Pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r == 0)
            return -2;
        if (errno != EINTR)
            return -1;
    }
}
}  // namespace

int StartProgram(const std::vector<std::string>& Args, bool DiscardOutput, int& Pid)
{
    if (Args.empty() || Args[0].empty())
        return ENOENT;
    std::vector<std::string> copies(Args);
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    if (::posix_spawn_file_actions_init(&files) != 0)
        return ENOMEM;
    if (DiscardOutput) {
        ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) {
        ::posix_spawn_file_actions_destroy(&files);
        return ENOMEM;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setpgroup(&attr, 0);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    ::posix_spawn_file_actions_destroy(&files);
    if (rc == 0)
        Pid = pid;
    return rc;
}

int ExecuteProgram(const std::vector<std::string>& Args, int TimeoutMs)
{
    int pid = 0;
    if (StartProgram(Args, true, pid) != 0)
        return -1;
    // A time-out ends the program together with whatever it started (its group).
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const int status = Reap(pid, false);
        if (status != -2)
            return status;
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs >= TimeoutMs) {
            ::kill(-pid, SIGKILL);
            Reap(pid, true);
            return -1;
        }
        const timespec pause {0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}
