#pragma once
// One test of this test program run again in a child process, for what a
// test cannot survive itself (a file-size limit, a kill in the middle of a
// task): the child gets the test's environment plus one variable that tells
// its side what to do, and whatever limits and signal dispositions the
// caller has set meanwhile.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace testutil {

// Runs the test Filter ("Suite.Name") of this program with Name=Value added
// to the environment and waits for it: its exit code, 128 + the signal that
// ended it, or 300 when it could not start.
inline int RunTestInChild(const std::string& Filter, const std::string& Name, const std::string& Value)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(Name + "=" + Value);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filter = "--gtest_filter=" + Filter;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return 300;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 300;
}

}  // namespace testutil
