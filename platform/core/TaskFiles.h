#pragma once
// The files of a file task: an input opened for reading (regular files only,
// never waiting on a FIFO or a device), and an output written to a new file
// of its own in the output's folder that takes the output's name only when
// the task has succeeded. Until then an existing file of that name stays as
// it was, byte for byte. Both remember why a read or write fell short.
#include "Classes.h"

#include <cstdint>
#include <string>

// A stream over one open file descriptor, owned. Read and Write move the full
// count unless the file ends or the system refuses (a full disk, a file-size
// limit); the cause of the last such failure is kept.
class TTaskFile : public TStream {
public:
    TTaskFile(const TTaskFile&) = delete;
    TTaskFile& operator=(const TTaskFile&) = delete;
    ~TTaskFile() override;

    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override;

    // The system's text for the last failed read or write; empty when none failed.
    const std::string& LastError() const { return FLastError; }
    // Flushes the file's data to the disk; false (and LastError) on failure.
    bool Sync();
    // Closes the descriptor; false (and LastError) when the system reports a
    // failure of an earlier write at this point.
    bool Close();
    bool IsOpen() const { return FHandle >= 0; }

protected:
    explicit TTaskFile(int Handle) : FHandle(Handle) {}
    void Fail(int Err);

private:
    int FHandle = -1;
    std::string FLastError;
};

// The input of a task, opened for reading.
class TTaskInput : public TTaskFile {
public:
    // Null and Error set when the file cannot be opened or is no regular file.
    static TTaskInput* Open(const std::string& FileName, std::string& Error);

private:
    using TTaskFile::TTaskFile;
};

// The output of a task, written under a temporary name in the output's own
// folder: created exclusively, never through a link, with the mode a plain
// create would give (0666, or 0777 for a program, less the umask).
class TTaskOutput : public TTaskFile {
public:
    // Null and Error set when no file can be created in the output's folder.
    static TTaskOutput* Create(const std::string& OutputPath, bool Executable, std::string& Error);
    // Removes the temporary file unless it has been committed.
    ~TTaskOutput() override;

    const std::string& TempPath() const { return FTempPath; }
    const std::string& OutputPath() const { return FOutputPath; }
    // Closes the file and moves it onto the output's name: over an existing
    // file when Replace is set (the user agreed to overwrite it), else only
    // when the name is still free. False (and Error) when the move fails;
    // the temporary file is then still there.
    bool Commit(bool Replace, std::string& Error);
    // Closes and removes the temporary file (when it is still there).
    void Discard();
    bool Committed() const { return FCommitted; }

private:
    TTaskOutput(int Handle, std::string TempPath, std::string OutputPath)
        : TTaskFile(Handle), FTempPath(std::move(TempPath)), FOutputPath(std::move(OutputPath)) {}
    std::string FTempPath;
    std::string FOutputPath;
    bool FCommitted = false;
};

// True when both names lead to one file (same device and inode, links
// followed); false when either does not exist.
bool SameFile(const std::string& A, const std::string& B);
// Whether a task may put a new file at this name: no folder stands there,
// and an existing file there is one the user may write.
bool OutputReplaceable(const std::string& FileName);
// The system's text for the current errno.
std::string LastSystemError();
