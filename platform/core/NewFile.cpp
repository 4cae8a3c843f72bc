#include "NewFile.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kr {

namespace {

// proc(5) shows the mask since Linux 4.7; elsewhere it can only be read by
// setting it, and at once back.
mode_t CurrentUmask()
{
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// The open file itself, as proc(5) shows it to its own process.
std::string ProcPath(int Fd) { return "/proc/self/fd/" + std::to_string(Fd); }

}  // namespace

mode_t PlainCreateMode(mode_t Mode) { return Mode & ~CurrentUmask() & 0777; }

bool TakeAttributes(int Fd, const struct stat* Old, mode_t PlainMode, bool Executable)
{
    mode_t mode = PlainMode & 0777;
    if (Old) {
        const int err = errno;
        if (::fchown(Fd, Old->st_uid, Old->st_gid) != 0)
            ::fchown(Fd, static_cast<uid_t>(-1), Old->st_gid);  // the group alone, when it is one of ours
        errno = err;
        struct stat now {};
        const bool kept = ::fstat(Fd, &now) == 0 && now.st_uid == Old->st_uid && now.st_gid == Old->st_gid;
        mode_t old = Old->st_mode & 07777 & ~(S_ISUID | S_ISGID);
        if (Executable)
            old |= (old & 0444) >> 2;
        mode = kept ? old : old & PlainMode & 0777;
    }
    return ::fchmod(Fd, mode) == 0;
}

std::string ShortNameBeside(const std::string& Folder, const char* Suffix)
{
    char name[16];
    std::snprintf(name, sizeof name, ".%08x", static_cast<unsigned>(Random(0x7FFFFFFF)));
    return Folder + name + Suffix;
}

int CreateBeside(const std::string& Folder, const char* Suffix, std::string& Name)
{
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        Name = ShortNameBeside(Folder, Suffix);
        fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        Name.clear();
    return fd;
}

int OpenUnnamed(const std::string& Folder)
{
#ifdef O_TMPFILE
    const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Linked later through its proc(5) entry, which needs no privilege
    // (linkat with AT_EMPTY_PATH does): the entry must lead to this file.
    struct stat self {}, entry {};
    if (::fstat(fd, &self) == 0 && ::stat(ProcPath(fd).c_str(), &entry) == 0 && self.st_dev == entry.st_dev &&
        self.st_ino == entry.st_ino)
        return fd;
    ::close(fd);
#else
    (void)Folder;
#endif
    return -1;
}

bool LinkUnnamed(int Fd, const std::string& Name)
{
    if (::linkat(AT_FDCWD, ProcPath(Fd).c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // proc(5) gone meanwhile: the privileged way, which may still be open to this process.
    const int err = errno;
    if (err == ENOENT && ::access("/proc/self/fd", F_OK) != 0 && ::linkat(Fd, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    errno = err;
    return false;
}

bool NameUnnamed(int Fd, const std::string& Target, bool Replace, const char* Suffix)
{
    if (LinkUnnamed(Fd, Target))
        return true;
    if (!Replace || errno != EEXIST)
        return false;
    const std::string folder = ExtractFilePath(Target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = ShortNameBeside(folder, Suffix);
        if (LinkUnnamed(Fd, temp)) {
            if (::rename(temp.c_str(), Target.c_str()) == 0)
                return true;
            const int err = errno;
            ::unlink(temp.c_str());
            errno = err;
            return false;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace kr
