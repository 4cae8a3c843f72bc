/*
 * Checks, creates and resolves folders through POSIX stat, mkdir, getenv and realpath.
 * ForceDirectories makes a path one folder at a time and relies on DirectoryExists to accept
 * folders already there. Both XDG folders come from BaseFolder, which falls back to the home
 * folder.
 */
#include "FileCtrl.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool DirectoryExists(const std::string& Dir)
{
    struct stat st {};
    return !Dir.empty() && ::stat(Dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& Dir)
{
    if (Dir.empty())
        return false;
    const std::string path = IncludeTrailingPathDelimiter(Dir);
    // The search starts at 1 so that a leading '/' never makes an empty or root mkdir, and the
    // added trailing delimiter makes the last folder a prefix too: "/a/b" becomes "/a/b/", which
    // makes "/a", then "/a/b".
    for (std::size_t p = path.find(PathDelim, 1); p != std::string::npos; p = path.find(PathDelim, p + 1)) {
        const std::string part = path.substr(0, p);
        // A plain file of that name also gives EEXIST, so the name must be checked as a folder.
        if (::mkdir(part.c_str(), 0755) != 0 && !(errno == EEXIST && DirectoryExists(part)))
            return false;
    }
    return DirectoryExists(path);
}

namespace {
std::string BaseFolder(const char* Variable, const char* BelowHome)
{
    const char* value = std::getenv(Variable);
    // Only an absolute setting is used; an unset or relative one falls back to the home folder.
    if (value && value[0] == PathDelim)  // a relative setting is to be ignored
        return IncludeTrailingPathDelimiter(value);
    const std::string home = GetHomePath();
    if (home.empty())
        return {};
    return IncludeTrailingPathDelimiter(home) + BelowHome;
}
}  // namespace

std::string XdgDataHome() { return BaseFolder("XDG_DATA_HOME", ".local/share/"); }
std::string XdgConfigHome() { return BaseFolder("XDG_CONFIG_HOME", ".config/"); }

bool OnlyOwnerMayWrite(const std::string& Path)
{
    struct stat st {};
    if (Path.empty() || ::stat(Path.c_str(), &st) != 0)
        return false;
    // A path owned by root passes as well as one owned by the effective user.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string ResolvedPath(const std::string& Path)
{
    if (Path.empty())
        return {};
    // With a null buffer, realpath allocates the result with malloc, so it is released with free
    // once copied.
    char* real = ::realpath(Path.c_str(), nullptr);
    if (!real)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}
