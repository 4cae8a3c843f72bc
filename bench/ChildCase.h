#pragma once
// Measured cases that need a process of their own (a peak resident size, say):
// the benchmark program starts itself again (posix_spawn of /proc/self/exe)
// with KR_BENCH_CHILD naming the case and KR_BENCH_ARG its argument, never a
// bare fork, whose child would share the parent's display connection. The
// child's main runs the case at once and ends with its result; its figures
// come back on its standard output.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kb {

// A case's body: its argument in, its figures printed to Out; the exit code
// out (0 when it measured).
using TChildBody = std::function<int(const std::string& Arg, std::FILE* Out)>;

inline std::map<std::string, TChildBody>& ChildCases()
{
    static std::map<std::string, TChildBody> cases;
    return cases;
}

// From a static initialiser: static const bool r = kb::RegisterChildCase(...).
inline bool RegisterChildCase(const std::string& Name, TChildBody Body)
{
    ChildCases()[Name] = std::move(Body);
    return true;
}

// First thing in main: in a child, runs its case and ends the process (with
// exit, so that static objects clean up after it); otherwise returns.
inline void RunChildCaseIfAsked()
{
    const char* name = std::getenv("KR_BENCH_CHILD");
    if (!name)
        return;
    const auto it = ChildCases().find(name);
    const char* arg = std::getenv("KR_BENCH_ARG");
    const int code = it == ChildCases().end() ? 125 : it->second(arg ? arg : "", stdout);
    std::fflush(stdout);
    std::exit(code);
}

// The peak resident size of this program image so far (VmHWM of
// /proc/self/status, KiB; -1 when unknown). Not getrusage's ru_maxrss, which
// also holds the peak of the image that exec replaced: the parent's, for a
// child that posix_spawn started on the parent's memory.
inline long PeakResidentKiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

struct TChildResult {
    bool Measured = false;  // it started, ran its case and ended with 0
    std::string Output;     // what it printed
};

// Starts case Name with Arg in a new process of this program and waits for it.
inline TChildResult RunChildCase(const std::string& Name, const std::string& Arg)
{
    TChildResult r;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("KR_BENCH_CHILD=", 0) != 0 && v.rfind("KR_BENCH_ARG=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("KR_BENCH_CHILD=" + Name);
    env.push_back("KR_BENCH_ARG=" + Arg);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, out[1]);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    char piece[4096];
    ssize_t n;
    while (started && (n = ::read(out[0], piece, sizeof piece)) > 0)
        r.Output.append(piece, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    r.Measured = started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace kb
