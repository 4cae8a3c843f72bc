#pragma once
// One test of this test program run again in a child process, for what a
// test cannot survive itself (a file-size limit, a kill in the middle of a
// task): the child gets the test's environment plus one variable that tells
// its side what to do, and whatever limits and signal dispositions the
// caller has set meanwhile.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testutil {

// Runs the test Filter ("Suite.Name") of this program with the variables
// Added put in its environment and waits for it: its exit code, 128 + the
// signal that ended it, or 300 when it could not start.
inline int RunTestInChild(const std::string& Filter, const std::vector<std::pair<std::string, std::string>>& Added)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto& [name, value] : Added)
        env.push_back(name + "=" + value);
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

// The same with the one variable Name=Value added, which tells the child's
// side what to do.
inline int RunTestInChild(const std::string& Filter, const std::string& Name, const std::string& Value)
{
    return RunTestInChild(Filter, {{Name, Value}});
}

}  // namespace testutil
