#include "PendingFile.h"

#include "OpenFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void Refuse(const std::string& Target, int Err)
{
    throw EFCreateError("Cannot create file \"" + Target + "\". " + std::strerror(Err));
}
}  // namespace

TPendingFile::TPendingFile(const std::string& Target, bool Executable) : FTarget(Target)
{
    struct stat st {};
    const bool exists = ::stat(Target.c_str(), &st) == 0;
    if (ExtractFileName(Target).empty() || (exists && S_ISDIR(st.st_mode)))
        Refuse(Target, EISDIR);
    if (exists && ::access(Target.c_str(), W_OK) != 0)
        Refuse(Target, errno);
    const std::string folder = ExtractFilePath(Target);
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(Random(0x7FFFFFFF)));
        FTemp = folder + "." + ExtractFileName(Target) + suffix + ".part";
        fd = kr::OpenWithoutWaiting(FTemp, O_RDWR | O_CREAT | O_EXCL, true, Executable ? 0777 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        Refuse(Target, errno);
    ::close(fd);
    try {
        FStream = std::make_unique<TFileStream>(FTemp, fmOpenReadWrite);
    } catch (const EStreamError&) {
        const int err = errno;
        ::unlink(FTemp.c_str());
        Refuse(Target, err);
    }
}

TPendingFile::~TPendingFile() { Discard(); }

bool TPendingFile::Commit(bool Replace, bool Durable)
{
    if (!FStream)
        return false;
    // A file it replaces is lost with a crash between the rename and the
    // data reaching the disk: then the data goes to the disk first. A new
    // name risks nothing of the user's, and the flush would cost as much
    // again as the whole write.
    struct stat st {};
    const bool replaces = ::stat(FTarget.c_str(), &st) == 0;
    const bool lasting = replaces || Durable;
    const bool flushed = !lasting || ::fsync(FStream->Handle()) == 0;
    FStream.reset();
    if (!flushed || !(Replace ? ::rename(FTemp.c_str(), FTarget.c_str()) == 0 : RenameFile(FTemp, FTarget))) {
        const int err = errno;
        ::unlink(FTemp.c_str());
        FTemp.clear();
        errno = err;
        return false;
    }
    FTemp.clear();
    // The rename of flushed data is made lasting too. A new name's data is
    // left to the system's own write-back, and so is the name: flushing the
    // folder alone would make lasting a name whose data may not be there yet,
    // and its journal commit waits on every file written before it.
    if (lasting)
        kr::FlushFolder(ExtractFilePath(FTarget));
    return true;
}

void TPendingFile::Discard()
{
    FStream.reset();
    if (!FTemp.empty())
        ::unlink(FTemp.c_str());
    FTemp.clear();
}
