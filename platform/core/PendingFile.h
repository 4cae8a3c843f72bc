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
    // Creates the new file in Target's folder; raises EFCreateError naming
    // Target when it cannot, or when Target names a folder (or has no file
    // name at all).
    explicit TPendingFile(const std::string& Target);
    // Removes the new file unless it was committed.
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    TFileStream& Stream() { return *FStream; }
    const std::string& Target() const { return FTarget; }

    // Closes the file and moves it onto the target's name, replacing a file
    // there (whose replacement is flushed to the disk first, and the folder
    // after the move). False when any step fails: the new file is removed and
    // the target unchanged.
    bool Commit();
    // Closes and removes the new file; the target stays as it was.
    void Discard();

private:
    std::string FTarget;
    std::string FTemp;
    std::unique_ptr<TFileStream> FStream;
};
