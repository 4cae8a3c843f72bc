#include "PendingFile.h"

#include "NewFile.h"
#include "OpenFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* PendingSuffix = ".part";

[[noreturn]] void Refuse(const std::string& Target, int Err)
{
    throw EFCreateError("Cannot create file \"" + Target + "\". " + std::strerror(Err));
}

const char* KindOf(mode_t Mode)
{
    if (S_ISFIFO(Mode))
        return "a named pipe";
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return "a device";
    if (S_ISSOCK(Mode))
        return "a socket";
    return "something";
}

}  // namespace

TPendingFile::TOutputName TPendingFile::Inspect(const std::string& Target)
{
    TOutputName r;
    struct stat st {};
    if (Target.empty() || ::lstat(Target.c_str(), &st) != 0)
        return r;
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(Target.c_str(), &st) != 0) {
        r.Taken = true;  // a link that leads nowhere: only the link is there to replace
        return r;
    }
    // A folder is no output either; the create says so.
    if (S_ISREG(st.st_mode))
        r.Taken = true;
    else if (!S_ISDIR(st.st_mode))
        r.Refusal = std::string(link ? "it is a link to " : "it is ") + KindOf(st.st_mode) + ", not a regular file";
    return r;
}

TPendingFile::TPendingFile(const std::string& Target, bool Executable, bool Named)
    : FTarget(Target), FPlainMode(kr::PlainCreateMode(Executable ? 0777 : 0666)), FExecutable(Executable)
{
    struct stat st {};
    const bool exists = ::stat(Target.c_str(), &st) == 0;
    if (ExtractFileName(Target).empty() || (exists && S_ISDIR(st.st_mode)))
        Refuse(Target, EISDIR);
    if (exists && !S_ISREG(st.st_mode))
        Refuse(Target, EINVAL);
    if (exists && ::access(Target.c_str(), W_OK) != 0)
        Refuse(Target, errno);
    const std::string folder = ExtractFilePath(Target);
    int fd = Named ? -1 : kr::OpenUnnamed(folder);
    if (fd < 0 && (fd = kr::CreateBeside(folder, PendingSuffix, FTemp)) < 0)
        Refuse(Target, errno);
    FStream = std::make_unique<TFileStream>(Target, TOwnedHandle{fd});
}

TPendingFile::~TPendingFile() { Discard(); }

bool TPendingFile::Commit(bool Replace, bool Durable)
{
    if (!FStream)
        return false;
    // A file it replaces is lost with a crash between the rename and the
    // data reaching the disk: then the data goes to the disk first. A new
    // name risks nothing of the user's, and the flush would cost as much
    // again as the whole write. A link is replaced as it stands, so lstat.
    struct stat st {};
    const bool replaces = ::lstat(FTarget.c_str(), &st) == 0;
    const bool lasting = replaces || Durable;
    // The attributes are those of the file that the user sees replaced (the
    // one a link there leads to); a name expected free gets a new file's.
    const bool old = Replace && replaces && ::stat(FTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const int fd = FStream->Handle();
    // Moved while still open, so that a failure leaves the file to the
    // caller's OnCommitFailed before it goes; and moved while still the
    // user's alone (0600), so that no one the final permissions admit can
    // open it under a name meanwhile, nor while a failed commit overwrites it.
    const bool ok = (!lasting || ::fsync(fd) == 0) && MoveIntoPlace(Replace);
    const int err = errno;
    if (!ok && OnCommitFailed)
        OnCommitFailed(*FStream);
    // The data is whole under its name, the file it replaced gone: the commit
    // stands whatever this last step gives. A file that keeps 0600 because
    // fchown(2) or fchmod(2) fails is more private than the old one, never
    // less, and is the user's own, who can change it. (After a power cut the
    // same holds where these changes have not reached the disk.)
    if (ok)
        kr::TakeAttributes(fd, old ? &st : nullptr, FPlainMode, FExecutable);
    FStream.reset();
    if (!ok && !FTemp.empty())
        ::unlink(FTemp.c_str());
    FTemp.clear();
    if (!ok) {
        errno = err;
        return false;
    }
    // The move of flushed data is made lasting too. A new name's data is
    // left to the system's own write-back, and so is the name: flushing the
    // folder alone would make lasting a name whose data may not be there yet,
    // and its journal commit waits on every file written before it.
    if (lasting)
        kr::FlushFolder(ExtractFilePath(FTarget));
    return true;
}

bool TPendingFile::MoveIntoPlace(bool Replace)
{
    if (!FTemp.empty())
        return Replace ? ::rename(FTemp.c_str(), FTarget.c_str()) == 0 : RenameFile(FTemp, FTarget);
    return kr::NameUnnamed(FStream->Handle(), FTarget, Replace, PendingSuffix);
}

void TPendingFile::Discard()
{
    FStream.reset();
    if (!FTemp.empty())
        ::unlink(FTemp.c_str());
    FTemp.clear();
}
