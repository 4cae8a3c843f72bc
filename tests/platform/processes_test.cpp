// Running another program and waiting for it; folders and who may change them.
#include "FileCtrl.h"
#include "ProcessSetup.h"
#include "Processes.h"
#include "SelfChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testutil::ReadText;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteText;

TEST(Processes, ARunAnswersTheExitStatusAndAMissingProgramIsNotStarted)
{
    // The run answers the program's exit status.
    EXPECT_EQ(ExecuteProgram({"true"}), 0);
    EXPECT_EQ(ExecuteProgram({"sh", "-c", "exit 7"}), 7);
    // -1 covers a program that cannot be found, an empty argument list and a program killed by a
    // signal, so -1 does not tell these apart.
    EXPECT_EQ(ExecuteProgram({"kr-no-such-program-here"}), -1);
    EXPECT_EQ(ExecuteProgram({}), -1);
    EXPECT_EQ(ExecuteProgram({"sh", "-c", "kill -9 $$"}), -1);
}

TEST(Processes, ArgumentsArriveAsTheyAreWithoutAShell)
{
    TempDir dir;
    const std::string out = dir / "args";
    // The argument holds spaces, a semicolon, a redirect, $HOME, backticks and a glob. Passed
    // through a shell, the redirect would create "injected" and the rest would be expanded.
    const std::string tricky = "a b; echo no > '" + dir / "injected" + "' $HOME `x` *";
    // sh -c takes out as $0, then tricky and "" as $1 and $2. printf '%s|' prints each followed by
    // a bar, giving tricky + "|" + "" + "|", which is tricky + "||". The empty argument thus still
    // arrives as an argument of its own.
    ASSERT_EQ(ExecuteProgram({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, tricky, ""}), 0);
    EXPECT_EQ(ReadText(out), tricky + "||");
    EXPECT_FALSE(fs::exists(dir / "injected"));
}

TEST(Processes, ATimeOutEndsTheProgramAndWhatItStarted)
{
    TempDir dir;
    const std::string late = dir / "late";
    // A run cut off by its time-out answers -1. The background subshell would touch late after 2
    // seconds if it outlived the shell.
    EXPECT_EQ(ExecuteProgram({"sh", "-c", "(sleep 2; touch \"$0\") & sleep 30", late}, 200), -1);
    // Its child went with it: nothing appears after the child's time.
    EXPECT_EQ(ExecuteProgram({"sleep", "2.5"}), 0);
    // The 2.5-second wait above outlasts the subshell's 2-second sleep, so a late file would mean
    // the time-out ended only the shell and not what it started.
    EXPECT_FALSE(fs::exists(late));
}

// The programs run with a core-file limit of 0 (PrepareProcess); what they
// start must not: a browser or file manager would lose its own dumps. In a
// child of this test program, which PrepareProcess changes for good.
constexpr const char* CoreChild = "KR_CORE_LIMIT_CHILD";

TEST(Processes, CoreLimitChildSide)
{
    // Set only when AStartedProgramGetsTheUsersCoreLimitBack runs this test through
    // RunTestInChild. Exit codes 2 to 4 name the step that failed.
    const char* out = std::getenv(CoreChild);
    if (!out)
        GTEST_SKIP() << "runs only as the child of AStartedProgramGetsTheUsersCoreLimitBack";
    // PrepareProcess must leave this process's own soft core limit at 0 before the programs it
    // starts are asked for theirs.
    PrepareProcess();
    rlimit own{};
    if (::getrlimit(RLIMIT_CORE, &own) != 0 || own.rlim_cur != 0)
        ::_exit(2);
    const std::string o = out;
    // Both ways a program is started: waited for, and left to run.
    const std::string soft = "awk '/^Max core file size/ { print $5 }' /proc/self/limits > \"$0\".tmp && mv \"$0\".tmp \"$0\"";
    if (ExecuteProgram({"sh", "-c", soft, o + ".run"}) != 0)
        ::_exit(3);
    int pid = 0;
    // This program is not waited for, so the parent polls for its file.
    if (StartProgram({"sh", "-c", soft, o + ".start"}, true, pid) != 0)
        ::_exit(4);
    ::_exit(0);
}

TEST(Processes, AStartedProgramGetsTheUsersCoreLimitBack)
{
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max < 1024 * 1024)
        GTEST_SKIP() << "the hard core-file limit leaves no room for a soft one to tell apart";
    // A soft limit of the user's own, below the hard one: 1 MiB.
    rlimit user = own;
    user.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &user), 0);
    TempDir dir;
    const std::string out = dir / "limit";
    // AddressSanitizer would lower the child's limit itself before main.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const ScopedEnv keep("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":disable_coredump=0").c_str());
    const int status = testutil::RunTestInChild("Processes.CoreLimitChildSide", CoreChild, out);
    // The limit is put back before the status is checked, so a failing child does not leave the
    // lowered limit to later tests.
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &own), 0);
    ASSERT_EQ(status, 0);
    // 1048576 is the 1 MiB soft limit set above. A 0 would mean the program kept PrepareProcess's
    // limit.
    EXPECT_EQ(ReadText(out + ".run"), "1048576\n");
    // Waits up to 1000 × 10 ms, ten seconds, for the program that was left to run.
    for (int i = 0; i < 1000 && !fs::exists(out + ".start"); ++i)
        ::usleep(10000);
    EXPECT_EQ(ReadText(out + ".start"), "1048576\n");
}

TEST(Processes, AFailedStartSaysWhyAndLeavesNoChild)
{
    TempDir dir;
    WriteText(dir / "not-executable", "#!/bin/sh\n");
    int pid = 0;
    // A failed start answers the cause: ENOENT for no such program, EACCES for a file without
    // execute permission.
    EXPECT_EQ(StartProgram({"kr-no-such-program-here"}, true, pid), ENOENT);
    EXPECT_EQ(StartProgram({dir / "not-executable"}, true, pid), EACCES);
    EXPECT_EQ(StartProgram({dir / "missing/program"}, true, pid), ENOENT);
    {
        // With dir first on PATH, "not-executable" is found there and refused. "true" is not in
        // dir, and the search goes on to /usr/bin and /bin.
        ScopedEnv path("PATH", (dir.Path() + ":/usr/bin:/bin").c_str());
        EXPECT_EQ(StartProgram({"not-executable"}, true, pid), EACCES);
        EXPECT_EQ(ExecuteProgram({"true"}), 0);  // found further along
    }
    EXPECT_EQ(pid, 0);
    // Asking for any child without waiting fails with ECHILD, so none of the failed starts left a
    // process behind.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // nothing left to reap
    EXPECT_EQ(errno, ECHILD);
}

TEST(FileCtrl, ForceDirectoriesMakesThePathAndFailsOnAFile)
{
    TempDir dir;
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    // A trailing slash on a path that already exists still succeeds.
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c/"));
    WriteText(dir / "file", "");
    // A regular file in the path makes the call fail, and the file is not taken for a folder.
    EXPECT_FALSE(ForceDirectories(dir / "file/sub"));
    EXPECT_FALSE(DirectoryExists(dir / "file"));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST(FileCtrl, TheDesktopsFoldersComeFromAbsoluteSettingsOrTheHomeFolder)
{
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/here");
        ScopedEnv config("XDG_CONFIG_HOME", "/config/here/");
        // An absolute setting is used as given, with a trailing slash added when it lacks one.
        EXPECT_EQ(XdgDataHome(), "/data/here/");
        EXPECT_EQ(XdgConfigHome(), "/config/here/");
    }
    for (const char* ignored : {"relative/data", ""}) {
        ScopedEnv data("XDG_DATA_HOME", ignored);
        ScopedEnv config("XDG_CONFIG_HOME", ignored);
        // A relative or empty setting is ignored in favour of the default under HOME.
        EXPECT_EQ(XdgDataHome(), "/home/someone/.local/share/");
        EXPECT_EQ(XdgConfigHome(), "/home/someone/.config/");
    }
}

TEST(FileCtrl, OnlyOwnerMayWriteRefusesWhatOthersMayChange)
{
    TempDir dir;
    const std::string f = dir / "lib.so";
    WriteText(f, "");
    for (const auto& [mode, trusted] : std::vector<std::pair<unsigned, bool>>{
             {0755, true}, {0700, true}, {0444, true}, {0775, false}, {0757, false}, {0666, false}}) {
        fs::permissions(f, fs::perms(mode));
        EXPECT_EQ(OnlyOwnerMayWrite(f), trusted) << std::oct << mode;
    }
    fs::permissions(f, fs::perms(0755));
    fs::create_symlink(f, dir / "link.so");
    EXPECT_TRUE(OnlyOwnerMayWrite(dir / "link.so"));  // what the link names counts
    // A missing file or an empty name fails rather than passing.
    EXPECT_FALSE(OnlyOwnerMayWrite(dir / "missing.so"));
    EXPECT_FALSE(OnlyOwnerMayWrite(""));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(OnlyOwnerMayWrite(f));  // neither the user's nor root's
    }
    EXPECT_TRUE(OnlyOwnerMayWrite(dir.Path()));
    // Write permission for everyone fails even with the sticky bit set.
    fs::permissions(dir.Path(), fs::perms(01777));
    EXPECT_FALSE(OnlyOwnerMayWrite(dir.Path()));
}

}  // namespace
