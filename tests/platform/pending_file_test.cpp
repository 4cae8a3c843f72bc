// The pending output: the mode of a plain create, and a commit that never
// replaces a file which took the name meanwhile unless asked to.
#include "PendingFile.h"
#include "TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using testutil::ReadText;
using testutil::TempDir;
using testutil::WriteText;

mode_t ModeOf(const std::string& F)
{
    struct stat st {};
    return ::stat(F.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PendingFile, TakesTheModeOfAPlainCreate)
{
    TempDir d;
    const mode_t old = ::umask(027);
    for (bool exe : {false, true}) {
        TPendingFile f(d / (exe ? "p.exe" : "p.kre"), exe);
        f.Stream().Write("x", 1);
        EXPECT_TRUE(f.Commit());
    }
    ::umask(old);
    EXPECT_EQ(ModeOf(d / "p.kre"), 0640u);
    EXPECT_EQ(ModeOf(d / "p.exe"), 0750u);
}

TEST(PendingFile, ANameTakenMeanwhileIsReplacedOnlyWhenAsked)
{
    TempDir d;
    {
        TPendingFile f(d / "out");
        f.Stream().Write("new", 3);
        WriteText(d / "out", "appeared");
        EXPECT_FALSE(f.Commit(false));
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(ReadText(d / "out"), "appeared");
    {
        TPendingFile f(d / "out");
        f.Stream().Write("new", 3);
        EXPECT_TRUE(f.Commit(true, true));
    }
    EXPECT_EQ(ReadText(d / "out"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
