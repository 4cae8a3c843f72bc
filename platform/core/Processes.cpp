#include "Processes.h"

#include "ProcessSetup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <cstdlib>
#include <pthread.h>
#include <sys/resource.h>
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

namespace {

// Where execvp(3) would look for Name, in its order: Name itself when it
// holds a '/', else each $PATH entry (an empty one is the current folder).
std::vector<std::string> CandidatesFor(const std::string& Name)
{
    if (Name.find('/') != std::string::npos)
        return {Name};
    const char* path = std::getenv("PATH");
    const std::string entries = path ? path : "/bin:/usr/bin";
    std::vector<std::string> found;
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = entries.find(':', from);
        const std::string dir = entries.substr(from, to == std::string::npos ? std::string::npos : to - from);
        found.push_back(dir.empty() ? Name : dir + "/" + Name);
        if (to == std::string::npos)
            return found;
        from = to + 1;
    }
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeProgram(const std::vector<std::string>& Candidates, char* const* Argv, bool DiscardOutput,
                                const rlimit* Core, int Report)
{
    ::setpgid(0, 0);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        ::sigaction(s, &fallback, nullptr);  // SIGKILL, SIGSTOP and the C library's own refuse; no matter
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (Core)
        ::setrlimit(RLIMIT_CORE, Core);
    if (DiscardOutput) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3 && null >= 0; ++fd)
            ::dup2(null, fd);
        if (null > 2)
            ::close(null);
    }
    // As execvp: a program found but not executable says EACCES, unless
    // another is found later.
    int err = ENOENT;
    for (const std::string& c : Candidates) {
        ::execve(c.c_str(), Argv, environ);
        if (errno == EACCES || err != EACCES)
            err = errno == ENOTDIR ? ENOENT : errno;
    }
    while (::write(Report, &err, sizeof err) < 0 && errno == EINTR) {
    }
    ::_exit(127);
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
    const std::vector<std::string> candidates = CandidatesFor(Args[0]);

    // The user's own core-file limit back (this process runs with 0), as
    // far as the hard limit still allows. posix_spawn(3) cannot set a
    // limit in the child, hence fork and exec.
    rlimit user{}, now{};
    const bool core = UserCoreLimit(user) && ::getrlimit(RLIMIT_CORE, &now) == 0;
    if (core) {  // RLIM_INFINITY is the largest value
        user.rlim_cur = std::min(user.rlim_cur, now.rlim_max);
        user.rlim_max = now.rlim_max;
    }

    // The exec's failure comes back through a pipe that the exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    // No handler of this process may run in the child before the defaults
    // are back: every signal is held across the fork.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        BecomeProgram(candidates, argv.data(), DiscardOutput, core ? &user : nullptr, report[1]);
    }
    const int forkErr = errno;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return forkErr;
    }
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        Reap(pid, true);
        return err;
    }
    Pid = pid;
    return 0;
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
