// The built program as a user starts it: its window on the X display, driven
// with xdotool (no window manager, so a window's origin is its client area's).
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const char* const Title = "   ::: Kravelo v0.5 beta 3 :::";

std::string Which(const std::string& Tool)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + Tool).c_str(), X_OK) == 0)
            return std::string(dir) + Tool;
    return {};
}

// Starts a program directly (never through a shell); its output goes to Output.
pid_t Spawn(const std::vector<std::string>& Argv, const std::string& Output = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& a : Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs a tool to its end; its output.
std::string RunTool(const std::vector<std::string>& Argv, const testutil::TempDir& Scratch)
{
    const std::string out = Scratch / "tool.out";
    const pid_t pid = Spawn(Argv, out);
    if (pid < 0)
        return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string text = testutil::ReadText(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool WaitFor(const std::function<bool()>& Condition, std::chrono::seconds Limit)
{
    const auto end = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < end) {
        if (Condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Condition();
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        Xdotool = Which("xdotool");
        if (Xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed";
        // The program runs from a folder of its own, so that what it writes
        // beside itself (its settings) stays there.
        Exe = Scratch / "kravelo";
        std::filesystem::copy_file(KR_BUILD_DIR "/kravelo/kravelo", Exe);
        std::filesystem::permissions(Exe, std::filesystem::perms::owner_all);
    }

    void TearDown() override
    {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }

    // A picture of the screen for a failure message.
    std::string Screenshot(const std::string& Name)
    {
        const std::string convert = Which("convert");
        const std::string dir = KR_BUILD_DIR "/forms-screens";
        std::filesystem::create_directories(dir);
        const std::string file = dir + "/" + Name + ".png";
        if (!convert.empty())
            RunTool({convert, "x:root", file}, Scratch);
        return std::filesystem::exists(file) ? file : "(no screenshot: ImageMagick's convert is missing)";
    }

    std::string FindWindow()
    {
        std::string id = RunTool({Xdotool, "search", "--onlyvisible", "--name", "Kravelo v0\\.5 beta 3"}, Scratch);
        return id.substr(0, id.find('\n'));
    }

    testutil::TempDir Scratch;
    std::string Xdotool, Exe;
    pid_t Pid = -1;
};

TEST_F(Program, StartsWithItsTitleAndEndsWhenExitIsClicked)
{
    Pid = Spawn({Exe});
    ASSERT_GT(Pid, 0);
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = FindWindow()).empty(); }, std::chrono::seconds(20)))
        << "no Kravelo window within 20 s; screen: " << Screenshot("program-start-timeout");
    EXPECT_EQ(RunTool({Xdotool, "getwindowname", window}, Scratch), Title);

    // Exit: the last button of the top bar (528, 8; 65 by 41).
    RunTool({Xdotool, "mousemove", "--window", window, "560", "28"}, Scratch);
    RunTool({Xdotool, "click", "1"}, Scratch);
    int status = -1;
    const bool ended = WaitFor([&] { return ::waitpid(Pid, &status, WNOHANG) == Pid; }, std::chrono::seconds(20));
    ASSERT_TRUE(ended) << "Kravelo did not end within 20 s of the click on Exit; screen: "
                       << Screenshot("program-exit-timeout");
    Pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
