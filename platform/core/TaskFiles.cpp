/*
 * Wraps an owned file descriptor as a stream for a task. TTaskInput opens only regular files for
 * reading. TTaskOutput writes to a hidden, exclusively created file beside the output; Commit
 * renames it onto the output's name, and otherwise Discard or the destructor removes it. Read and
 * Write loop until the whole count has moved, retrying interrupted calls, and FLastError keeps the
 * system's text for the failure that stopped them. The expected order is Create, Write, then
 * Commit or Discard; Close may run again harmlessly, because it marks the descriptor closed.
 */
#include "TaskFiles.h"

#include "SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TTaskFile::~TTaskFile()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TTaskFile::Fail(int Err) { FLastError = std::strerror(Err); }

std::int32_t TTaskFile::Read(void* Buffer, std::int32_t Count)
{
    std::int32_t total = 0;
    auto* p = static_cast<std::uint8_t*>(Buffer);
    while (total < Count) {
        // A short read does not end the loop: it asks again for the rest. It stops only at end of
        // file (n is 0, with no error kept) or on a real error.
        const ssize_t n = ::read(FHandle, p + total, static_cast<std::size_t>(Count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(errno);
        if (n <= 0)
            break;
        total += static_cast<std::int32_t>(n);
    }
    return total;
}

std::int32_t TTaskFile::Write(const void* Buffer, std::int32_t Count)
{
    std::int32_t total = 0;
    const auto* p = static_cast<const std::uint8_t*>(Buffer);
    while (total < Count) {
        const ssize_t n = ::write(FHandle, p + total, static_cast<std::size_t>(Count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing with no error set is a full disk too.
            Fail(n < 0 ? errno : ENOSPC);
            break;
        }
        total += static_cast<std::int32_t>(n);
    }
    return total;
}

std::int64_t TTaskFile::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    int whence = SEEK_SET;
    if (Origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (Origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    const off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t TTaskFile::Size()
{
    struct stat st {};
    return ::fstat(FHandle, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool TTaskFile::Sync()
{
    if (::fsync(FHandle) == 0)
        return true;
    Fail(errno);
    return false;
}

bool TTaskFile::Close()
{
    if (FHandle < 0)
        return true;
    const int r = ::close(FHandle);
    // The descriptor is marked closed before the result is checked, so neither the destructor nor
    // a later Close tries to close it again; an interrupted close counts as success.
    FHandle = -1;
    if (r != 0 && errno != EINTR) {
        Fail(errno);
        return false;
    }
    return true;
}

// ---- input ------------------------------------------------------------------

TTaskInput* TTaskInput::Open(const std::string& FileName, std::string& Error)
{
    // Non-blocking, so that a FIFO without a writer does not hold the task.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Error = LastSystemError();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat itself fails, st stays zeroed, so the error text is then "not a regular file"
        // rather than the folder error.
        Error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return nullptr;
    }
    // Once the file is known to be regular, blocking mode is restored so that later reads wait
    // normally.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return new TTaskInput(fd);
}

// ---- output -----------------------------------------------------------------

TTaskOutput* TTaskOutput::Create(const std::string& OutputPath, bool Executable, std::string& Error)
{
    const std::string folder = ExtractFilePath(OutputPath);
    const std::string name = ExtractFileName(OutputPath);
    if (name.empty()) {
        Error = std::strerror(EISDIR);
        return nullptr;
    }
    // A plain create gives 0666 (a program 0777); the umask takes its part.
    const mode_t mode = Executable ? 0777 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(Random(0x7FFFFFFF)));
        // For the output "dir/report.txt" this gives a name like "dir/.report.txt.1a2b3c4d.part":
        // hidden and in the same folder, so the later rename stays on one file system. The name is
        // cut at 200 characters to leave room for the suffix.
        const std::string temp = folder + "." + name.substr(0, 200) + "." + suffix + ".part";
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return new TTaskOutput(fd, temp, OutputPath);
        // Only a name clash draws a new random suffix; after 100 clashes the create gives up with
        // EEXIST.
        if (errno != EEXIST) {
            Error = LastSystemError();
            return nullptr;
        }
    }
    Error = std::strerror(EEXIST);
    return nullptr;
}

TTaskOutput::~TTaskOutput() { Discard(); }

bool TTaskOutput::Commit(bool Replace, std::string& Error)
{
    // Closing first means that a write error the system reports only at close stops the commit
    // before the output's name changes.
    if (!Close()) {
        Error = LastError();
        return false;
    }
    if (Replace ? ::rename(FTempPath.c_str(), FOutputPath.c_str()) == 0 : RenameFile(FTempPath, FOutputPath)) {
        FCommitted = true;
        return true;
    }
    Error = errno == EEXIST ? "a file of this name has appeared meanwhile" : LastSystemError();
    return false;
}

void TTaskOutput::Discard()
{
    Close();
    // Clearing the path makes a second Discard, such as the destructor's after an explicit one,
    // remove nothing.
    if (!FCommitted && !FTempPath.empty())
        ::unlink(FTempPath.c_str());
    FTempPath.clear();
}

// ---- names ------------------------------------------------------------------

bool SameFile(const std::string& A, const std::string& B)
{
    struct stat a {}, b {};
    if (::stat(A.c_str(), &a) != 0 || ::stat(B.c_str(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool OutputReplaceable(const std::string& FileName)
{
    struct stat st {};
    // A name that does not exist yet is free to take; any other stat failure leaves its errno for
    // LastSystemError.
    if (::stat(FileName.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::access(FileName.c_str(), W_OK) == 0;
}

std::string LastSystemError() { return std::strerror(errno); }
