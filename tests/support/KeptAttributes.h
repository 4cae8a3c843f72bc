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

// What a replaced file's mode becomes: never set-user-ID or set-group-ID
// (new data must not run with the old owner's rights), and for a program
// (a self-decrypting output) execute wherever read is set, so that it runs.
struct TKeptMode {
    mode_t Old, Data, Program;
};
constexpr TKeptMode KeptModes[] = {
    {0600, 0600, 0700},
    {04755, 0755, 0755},
    {02640, 0640, 0750},
    {06604, 0604, 0705},
};

// Gives the file at Path the attributes a replacement must keep.
inline void MakePrivateOfAnother(const std::string& Path, mode_t Mode = 0600)
{
    if (::geteuid() == 0) {  // someone else's file, which a privileged process may keep so
        ASSERT_EQ(::chown(Path.c_str(), OtherOwner, OtherGroup), 0);
    }
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);  // after chown(2), which clears set-ID bits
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
