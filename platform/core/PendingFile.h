#pragma once
// An output file that appears under its name only once it is complete: the
// data goes to a new file in the target's folder, which has no name at all
// where the file system allows it (a process killed meanwhile, or a power
// cut, then leaves nothing) and otherwise a short hidden one, created
// exclusively. It is readable by the user alone until the writer commits it:
// then it moves onto the target's name and only there takes its final owner
// and permissions. Until then an existing file of that name stays as it was; a writer
// that fails or gives up leaves nothing behind.
#include "Classes.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class TPendingFile {
public:
    // What an output's name holds before a task asks the user anything.
    struct TOutputName {
        // A file is there, or a symbolic link (even one that leads nowhere):
        // a commit that replaces replaces it, a link itself and never the
        // file it leads to.
        bool Taken = false;
        // Set when the name leads to something that no output may replace
        // (a named pipe, a device, a socket): the reason, such as "it is a
        // named pipe, not a regular file".
        std::string Refusal;
    };
    static TOutputName Inspect(const std::string& Target);

    // Creates the new file in Target's folder (with a name when Named, even
    // where it could have none); raises EFCreateError naming Target when it
    // cannot, when Target names a folder (or has no file name at all) or
    // anything but a regular file, or when an existing Target is one the
    // user may not write (a plain create would fail on it too). A commit
    // gives a new output the mode a plain create gives (0666, or 0777 for a
    // program, less the umask); a program that replaces a file can be run
    // by whoever could read that file.
    explicit TPendingFile(const std::string& Target, bool Executable = false, bool Named = false);
    // Removes the new file unless it was committed.
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Its data, until a commit or a discard lets go of the file.
    bool Pending() const { return FStream != nullptr; }
    TFileStream& Stream() { return *FStream; }
    const std::string& Target() const { return FTarget; }
    // The new file's own name while it is pending; empty when it has none,
    // and after a commit.
    const std::string& TempName() const { return FTemp; }

    // Moves the new file onto the target's name, replacing a file there
    // (whose replacement is flushed to the disk first, and the folder after
    // the move), then gives it the owner, group and permissions of the file
    // it replaced (see kr::TakeAttributes) and closes it. Without Replace a
    // file that has taken the name meanwhile is never replaced; with Durable
    // the data and the folder reach the disk even under a new name (its
    // source is about to go). False, errno set, when the flush or the move
    // fails: the new file, still the user's alone, is removed and the target
    // unchanged. Once moved it is committed, even where its attributes could
    // not be set: it then stays the user's alone.
    bool Commit(bool Replace = true, bool Durable = false);
    // Runs when a commit fails, with the new file still open and still the
    // user's alone, before it is removed: a writer of plaintext overwrites it
    // there, as the file's blocks would otherwise go back to the file system
    // as they are.
    std::function<void(TFileStream&)> OnCommitFailed;
    // Closes and removes the new file; the target stays as it was.
    void Discard();

private:
    bool MoveIntoPlace(bool Replace);

    std::string FTarget;
    std::string FTemp;
    mode_t FPlainMode = 0;
    bool FExecutable = false;
    std::unique_ptr<TFileStream> FStream;
};
