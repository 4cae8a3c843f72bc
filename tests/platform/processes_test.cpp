// Running another program and waiting for it; folders and who may change them.
#include "FileCtrl.h"
#include "Processes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testutil::ReadText;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteText;

TEST(Processes, ARunAnswersTheExitStatusAndAMissingProgramIsNotStarted)
{
    EXPECT_EQ(ExecuteProgram({"true"}), 0);
    EXPECT_EQ(ExecuteProgram({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(ExecuteProgram({"kr-no-such-program-here"}), -1);
    EXPECT_EQ(ExecuteProgram({}), -1);
    EXPECT_EQ(ExecuteProgram({"sh", "-c", "kill -9 $$"}), -1);
}

TEST(Processes, ArgumentsArriveAsTheyAreWithoutAShell)
{
    TempDir dir;
    const std::string out = dir / "args";
    const std::string tricky = "a b; echo no > '" + dir / "injected" + "' $HOME `x` *";
    ASSERT_EQ(ExecuteProgram({"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", out, tricky, ""}), 0);
    EXPECT_EQ(ReadText(out), tricky + "||");
    EXPECT_FALSE(fs::exists(dir / "injected"));
}

TEST(Processes, ATimeOutEndsTheProgramAndWhatItStarted)
{
    TempDir dir;
    const std::string late = dir / "late";
    EXPECT_EQ(ExecuteProgram({"sh", "-c", "(sleep 2; touch \"$0\") & sleep 30", late}, 200), -1);
    // Its child went with it: nothing appears after the child's time.
    EXPECT_EQ(ExecuteProgram({"sleep", "2.5"}), 0);
    EXPECT_FALSE(fs::exists(late));
}

TEST(FileCtrl, ForceDirectoriesMakesThePathAndFailsOnAFile)
{
    TempDir dir;
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c/"));
    WriteText(dir / "file", "");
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
        EXPECT_EQ(XdgDataHome(), "/data/here/");
        EXPECT_EQ(XdgConfigHome(), "/config/here/");
    }
    for (const char* ignored : {"relative/data", ""}) {
        ScopedEnv data("XDG_DATA_HOME", ignored);
        ScopedEnv config("XDG_CONFIG_HOME", ignored);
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
    EXPECT_FALSE(OnlyOwnerMayWrite(dir / "missing.so"));
    EXPECT_FALSE(OnlyOwnerMayWrite(""));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(OnlyOwnerMayWrite(f));  // neither the user's nor root's
    }
    EXPECT_TRUE(OnlyOwnerMayWrite(dir.Path()));
    fs::permissions(dir.Path(), fs::perms(01777));
    EXPECT_FALSE(OnlyOwnerMayWrite(dir.Path()));
}

}  // namespace
