#include "WorkChecksum.h"

#include "CRCForm.h"
#include "Crc32.h"
#include "Dialogs.h"
#include "InPlaceFile.h"
#include "Main.h"
#include "SecretMemory.h"
#include "Variabile.h"

#include <cerrno>
#include <cstring>
#include <memory>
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

void FileCrc32(const std::string& Path, std::uint32_t& Crc)
{
    TWaitScope wait(Path, "  Calculating CRC32 for file  ");
    Crc = 0;  // the complement of the untouched preset: a file that cannot be opened
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        return;
    }
    // A read that fails part-way must not give the checksum of a shorter
    // file, which a stored CRC could then match: it gives 0 as well.
    std::uint32_t crc = 0;
    // A closed window gives the checksum up: nothing waits for it.
    if (Crc32OfStream(*file, crc, [] {
            ProcessMessages();
            return !Application->Terminated();
        }))
        Crc = crc;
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

void WipeFile(const std::string& Path)
{
    if (Application->Terminated())
        return;
    TWaitScope wait(Path, "  Wipping file  ");
    const std::string wiped = ExtractFilePath(Path) + "wiped.file";
    const bool moved = RenameFile(Path, wiped);
    const std::string target = moved ? wiped : Path;
    // A link renamed is still a link: what it reaches is decided on the
    // opened file, never on a name looked at before.
    kr::TInPlaceRefusal refusal = kr::TInPlaceRefusal::None;
    std::unique_ptr<TFileStream> file = kr::OpenSoleFile(target, refusal);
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
        DeleteFile(target);  // a failed delete is not reported
        return;
    }
    // The user asked for a wipe that did not happen: the file goes back to
    // its name, and the user learns of it, and whether its bytes are still
    // all there or partly destroyed.
    if (moved)
        RenameFile(wiped, Path);
    const char* state = overwrite.Written ? "it was partly overwritten and left in place. " : "it was left in place. ";
    MessageDlg("Unable to wipe file \"" + Path + "\": " + state + cause, mtError, mbOK, 0);
}
