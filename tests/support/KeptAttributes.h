#pragma once
// The attributes a replaced output must hand on: its mode (0600, a file of
// the user's alone, unless told) and, where the tests run as root, an owner
// and group other than the process's own.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testutil {

constexpr uid_t OtherOwner = 4321;
constexpr gid_t OtherGroup = 4322;

// Gives the file at Path the attributes a replacement must keep.
inline void MakePrivateOfAnother(const std::string& Path, mode_t Mode = 0600)
{
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
    if (::geteuid() == 0) {  // someone else's file, which a privileged process may keep so
        ASSERT_EQ(::chown(Path.c_str(), OtherOwner, OtherGroup), 0);
    }
}

// The file at Path still has them.
inline void ExpectPrivateOfAnother(const std::string& Path, mode_t Mode = 0600)
{
    struct stat st {};
    ASSERT_EQ(::stat(Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, Mode);
    if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, OtherOwner);
        EXPECT_EQ(st.st_gid, OtherGroup);
    }
}

}  // namespace testutil
