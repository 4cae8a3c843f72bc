#include "WorkChecksum.h"

#include "CRCForm.h"
#include "Crc32.h"
#include "Dialogs.h"
#include "FileState.h"
#include "InPlaceFile.h"
#include "Main.h"
#include "SecretMemory.h"
#include "Variabile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The wait window up and the main window disabled for one checksum or wipe.
class TWaitScope {
public:
    TWaitScope(const std::string& Path, const std::string& Title)
    {
        if (MainForm)
            MainForm->SetEnabled(false);
        if (formCRC) {
            formCRC->lblFileName->SetCaption(Path);
            formCRC->GroupBox1->SetCaption(Title);
            formCRC->Show();
        }
    }
    ~TWaitScope()
    {
        if (MainForm)
            MainForm->SetEnabled(true);
        if (formCRC)
            formCRC->Hide();
    }
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;
};

void ProcessMessages() { Application->ProcessMessages(); }

}  // namespace

bool Crc32OfStream(TStream& Source, std::uint32_t& Crc, const std::function<bool()>& BeforeRead)
{
    // The running value starts from 0, the preset of all bits set, and is the
    // final value after each piece (the convention zlib's crc32 keeps).
    std::uint32_t crc = 0;
    // The file's bytes pass through here (plaintext before an encryption).
    kr::TSecretBytes buffer(static_cast<std::size_t>(CrcReadSize));
    for (;;) {
        if (!BeforeRead())
            return false;
        bool failed = false;
        const std::int32_t n = ReadChecked(Source, buffer.data(), CrcReadSize, failed);
        if (failed)
            return false;
        if (n == 0)
            break;
        crc = kr::Crc32Update(crc, buffer.data(), static_cast<std::size_t>(n));
    }
    Crc = crc;
    return true;
}

void FileCrc32(const std::string& Path, std::uint32_t& Crc, kr::TFileState& Read)
{
    TWaitScope wait(Path, "  Calculating CRC32 for file  ");
    Crc = 0;  // the complement of the untouched preset: a file that cannot be opened
    Read = {};
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        return;
    }
    const kr::TFileState start = kr::StateOf(*file);
    // A read that fails part-way must not give the checksum of a shorter
    // file, which a stored CRC could then match: it gives 0 as well.
    std::uint32_t crc = 0;
    // A closed window gives the checksum up: nothing waits for it.
    if (Crc32OfStream(*file, crc, [] {
            ProcessMessages();
            return !Application->Terminated();
        }))
        Crc = crc;
    if (start.Unchanged(kr::StateOf(*file)))
        Read = start;
}

void FileCrc32(const std::string& Path, std::uint32_t& Crc)
{
    kr::TFileState read;
    FileCrc32(Path, Crc, read);
}

kr::TOverwrite OverwriteFile(TFileStream& File)
{
    return kr::OverwriteOpenFile(File, OptSecureWipe, [] { ProcessMessages(); });
}

namespace {

// Why a file was not overwritten, for the error box.
std::string RefusalText(kr::TInPlaceRefusal Refusal, int Error)
{
    switch (Refusal) {
    case kr::TInPlaceRefusal::SymbolicLink:
        return "It is a symbolic link: overwriting it would destroy the file it points to.";
    case kr::TInPlaceRefusal::OtherNames:
        return "It has other names (hard links): overwriting it would destroy the file under those names too.";
    case kr::TInPlaceRefusal::NotRegular: return "It is not a regular file.";
    case kr::TInPlaceRefusal::None:
    case kr::TInPlaceRefusal::OpenFailed: break;
    }
    return std::strerror(Error);
}

}  // namespace

namespace {

std::function<void(TWipeStep)> gWipeStepHook;

void Step(TWipeStep S)
{
    if (gWipeStepHook)
        gWipeStepHook(S);
}

void WipeError(const std::string& Path, const std::string& Text)
{
    MessageDlg("Unable to wipe file \"" + Path + "\": " + Text, mtError, mbOK, 0);
}

// The name no longer leads to the file the task read: whatever is there now
// is someone else's and has been left alone. The task's own file is
// overwritten through its descriptor when no name leads to it any more
// (nobody can reach its bytes by a name, so nothing of anyone's is lost), so
// that the plaintext the user asked to wipe does not outlive the move of its
// name; a file that still has a name elsewhere stays as it is there.
void NameTaken(const std::string& Path, const TFileStream& Read, const std::string& LeftAt)
{
    std::string text = kr::StateAt(Path).Known ? "another file has taken its name since it was read, and was left as it is"
                                               : "no file has this name any more";
    if (!LeftAt.empty())
        text += " (it is now \"" + LeftAt + "\")";
    text += ". ";
    if (kr::StateOf(Read).Links != 0) {
        WipeError(Path, text + "The file that was read has another name now and was left as it is.");
        return;
    }
    kr::TOverwrite overwrite;
    if (const std::unique_ptr<TFileStream> own = kr::ReopenForWriting(Read))
        overwrite = OverwriteFile(*own);
    if (overwrite.Done)
        text += "The file that was read has no name left: its data was overwritten.";
    else
        text += std::string("The file that was read has no name left, and its data could not be ") +
                (overwrite.Written ? "overwritten whole: " : "overwritten: ") + std::strerror(errno);
    WipeError(Path, text);
}

// Both wipes; Read, when given, is the file the task read, the only one
// this wipe may move, overwrite or delete.
void Wipe(const std::string& Path, const TFileStream* Read)
{
    if (Application->Terminated())
        return;
    TWaitScope wait(Path, "  Wipping file  ");
    const kr::TFileState own = Read ? kr::StateOf(*Read) : kr::TFileState{};
    const auto ours = [&](const kr::TFileState& S) { return !Read || own.SameFileAs(S); };
    const std::string wiped = ExtractFilePath(Path) + "wiped.file";
    Step(TWipeStep::Start);
    if (!ours(kr::StateAt(Path))) {
        NameTaken(Path, *Read, {});
        return;
    }
    Step(TWipeStep::BeforeMove);
    const bool moved = RenameFile(Path, wiped);
    // The look above came before the move: what the move took is looked at
    // again, and a file that took the name in between goes back to it.
    if (moved && !ours(kr::StateAt(wiped))) {
        NameTaken(Path, *Read, RenameFile(wiped, Path) ? std::string() : wiped);
        return;
    }
    Step(TWipeStep::BeforeOpen);
    const std::string target = moved ? wiped : Path;
    // A link renamed is still a link: what it reaches is decided on the
    // opened file, never on a name looked at before.
    kr::TInPlaceRefusal refusal = kr::TInPlaceRefusal::None;
    std::unique_ptr<TFileStream> file = kr::OpenSoleFile(target, refusal);
    // A file put at the moved name since is left where it was put.
    if (file && !ours(kr::StateOf(*file))) {
        file.reset();
        NameTaken(Path, *Read, {});
        return;
    }
    kr::TOverwrite overwrite;
    std::string cause;
    if (file) {
        overwrite = OverwriteFile(*file);
        if (!overwrite.Done)
            cause = std::strerror(errno);
        file.reset();
    } else {
        cause = RefusalText(refusal, errno);
    }
    if (overwrite.Done) {
        if (ours(kr::StateAt(target)))
            DeleteFile(target);  // a failed delete is not reported
        return;
    }
    // The user asked for a wipe that did not happen: the file goes back to
    // its name, and the user learns of it, and whether its bytes are still
    // all there or partly destroyed.
    if (moved && ours(kr::StateAt(wiped)))
        RenameFile(wiped, Path);
    const char* state = overwrite.Written ? "it was partly overwritten and left in place. " : "it was left in place. ";
    WipeError(Path, state + cause);
}

}  // namespace

void WipeFile(const std::string& Path) { Wipe(Path, nullptr); }

void WipeFile(const std::string& Path, const TFileStream& Read) { Wipe(Path, &Read); }

void SetWipeStepHook(std::function<void(TWipeStep)> Hook) { gWipeStepHook = std::move(Hook); }
