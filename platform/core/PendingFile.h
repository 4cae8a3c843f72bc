#pragma once
// An output file that appears under its name only once it is complete: the
// data goes to a new file beside the target, created exclusively, and is
// moved onto the target's name when the writer commits it. Until then an
// existing file of that name stays as it was; a writer that fails or gives up
// leaves nothing behind.
#include "Classes.h"

#include <memory>
#include <string>

class TPendingFile {
public:
    // Creates the new file in Target's folder, with the mode a plain create
    // gives (0666, or 0777 for a program, less the umask); raises
    // EFCreateError naming Target when it cannot, when Target names a folder
    // (or has no file name at all), or when an existing Target is one the
    // user may not write (a plain create would fail on it too).
    explicit TPendingFile(const std::string& Target, bool Executable = false);
    // Removes the new file unless it was committed.
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    TFileStream& Stream() { return *FStream; }
    const std::string& Target() const { return FTarget; }
    // The new file's own name while it is pending (empty after a commit).
    const std::string& TempName() const { return FTemp; }

    // Closes the file and moves it onto the target's name, replacing a file
    // there (whose replacement is flushed to the disk first, and the folder
    // after the move). Without Replace a file that has taken the name
    // meanwhile is never replaced; with Durable the data and the folder reach
    // the disk even under a new name (its source is about to go). False,
    // errno set, when any step fails: the new file is removed and the target
    // unchanged.
    bool Commit(bool Replace = true, bool Durable = false);
    // Closes and removes the new file; the target stays as it was.
    void Discard();

private:
    std::string FTarget;
    std::string FTemp;
    std::unique_ptr<TFileStream> FStream;
};
