#include "WorkDecrypt.h"

#include "BufferedStream.h"
#include "DataPath.h"
#include "FileState.h"
#include "Dialogs.h"
#include "Main.h"
#include "PendingFile.h"
#include "Variabile.h"
#include "WorkChecksum.h"
#include "WorkFrame.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr const char* FailedPrefix = "Decryption FAILED >> ";

// The container failure sequence: the log line, the window idle, the
// container closed; then the message.
void ContainerFailed(const std::string& I, std::unique_ptr<TFileStream>& In, const std::string& Message,
                     TMsgDlgType Kind = mtError)
{
    frame::LogLine(FailedPrefix, I);
    frame::ResetTaskLine();
    SetNavigationEnabled(true);
    In.reset();
    MessageDlg(Message, Kind, mbOK, 0);
}

// The partial plaintext of a stopped or failed task is overwritten where it
// lies, with the passes of WipeFile, before it goes (the file may have no
// name to wipe it by).
void WipePartialOutput(TPendingFile& Out)
{
    if (!OverwriteFile(Out.Stream()).Done)
        MessageDlg(frame::FileErrorText("Unable to wipe the partial output", Out.Target(), std::strerror(errno)),
                   mtError, mbOK, 0);
}

// Both decrypt tasks: KR_DecryptFile enters with Handoff set and passes a
// compressed container on; KR_CompressDecryptFile reads it again (the file
// may have changed in between) and restores it.
void DecryptTask(const std::string& I, const std::string& OutputFolder, bool Handoff)
{
    TMainForm& m = *MainForm;
    if (!FileExists(I)) {
        MessageDlg(UiTexts[19], mtError, mbOK, 0);
        m.edtDecInput->SetFocus();
        return;
    }
    std::unique_ptr<TFileStream> in;
    try {
        in = std::make_unique<TFileStream>(I, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        MessageDlg(UiTexts[20], mtError, mbOK, 0);
        return;
    }
    // What the task reads must stay the file it was from here to the end
    // of its data.
    kr::TChangeWatch watch(*in);
    // Header, and for compressed data the chunk table, through the
    // container's own reader; the stream then stands at the first data byte.
    kre::TContainerInfo info;
    const kre::TContainerFault fault = kre::ReadContainer(*in, info);
    TaskHeader = info.Header;
    switch (fault) {
    case kre::TContainerFault::None: break;
    case kre::TContainerFault::ShortFile:
    case kre::TContainerFault::BadSignature:
    // A cipher or mode this program does not know is damaged input too.
    case kre::TContainerFault::UnknownCipher:
    case kre::TContainerFault::UnknownMode: ContainerFailed(I, in, UiTexts[21]); return;
    default:
        ContainerFailed(I, in, "The file \"" + I + "\" is damaged: " + kre::FaultText(fault));
        return;
    }
    if (info.Header.IsCompressed && Handoff) {
        in.reset();
        KR_CompressDecryptFile(I, OutputFolder);
        return;
    }
    const std::string O = kre::RestoredPathOf(OutputFolder, info.Header.OrigName);
    if (O == I || SameFile(O, I)) {
        in.reset();
        ShowMessage(UiTexts[10]);
        m.edtDecOutput->SetFocus();
        return;
    }
    const TPendingFile::TOutputName at = TPendingFile::Inspect(O);
    if (!at.Refusal.empty()) {
        in.reset();
        MessageDlg(frame::FileErrorText("Unable to create output file", O, at.Refusal), mtError, mbOK, 0);
        return;
    }
    const bool replace = at.Taken;
    if (replace && MessageDlg(UiTexts[18], mtConfirmation, mbYesNoCancel, 0) != mrYes)
        return;
    std::unique_ptr<TPendingFile> out;
    try {
        out = std::make_unique<TPendingFile>(O);
    } catch (const EStreamError&) {
        in.reset();
        MessageDlg("Unable to create output file", mtError, mbOK, 0);
        return;
    }
    frame::TTaskCipherScope cipherScope;
    // Whatever plaintext a failure leaves in the output is overwritten before
    // the file goes, as on a stop; once the commit has the file, a failed
    // commit overwrites it before it removes it.
    out->OnCommitFailed = [&](TFileStream&) { WipePartialOutput(*out); };
    auto fail = [&](const std::string& Message) {
        in.reset();
        cipherScope.Free();
        if (out->Pending())
            WipePartialOutput(*out);
        out->Discard();
        frame::TaskFailed(FailedPrefix, I, Message);
    };
    // The cause comes with the failed write: the data path's blocks go out on
    // a thread of their own, whose errno this thread never sees.
    auto writeError = [&](int Error) { return frame::WriteErrorText(O, Error); };
    // The cipher moves 8192-byte pieces: the files see large blocks.
    TReadAheadStream source(*in);
    TWriteBehindStream dest(out->Stream());
    try {
        frame::EnterBusy("Task : Decrypting " + I);
        // Both known: the reader has checked them.
        TaskCipher = kre::CreateCipherById(TaskHeader.CipherId, MainForm);
        TKR_ciphermode mode = cmCBC;
        kre::CipherModeOf(TaskHeader.Mode, mode);
        kre::PrepareCipher(*TaskCipher, mode, m.edtPassword->SecretText());
        const std::int64_t total = in->Size();
        // Readers of compressed data always test the check bytes.
        if ((TaskHeader.HasPasswordCheck || TaskHeader.IsCompressed) && !TaskHeader.DecipherCheck(*TaskCipher)) {
            // The output was never moved into place: an existing file stays.
            out->Discard();
            cipherScope.Free();
            ContainerFailed(I, in, UiTexts[22], mtInformation);
            return;
        }
        frame::LoopStart(frame::TTaskKind::Decrypt);
        const kre::TDataOutcome r = kre::DecryptData(*TaskCipher, source, dest, info, [&](const kre::TChunkStep& s) {
            return watch.Changed() || frame::ChunkStep(s.Done, total, 0, frame::TTaskKind::Decrypt, s.Last);
        });
        // Plaintext of a container that another program changed meanwhile is
        // of no one version of it; a read that fell short or a chunk that
        // did not inflate then came of that change.
        if (watch.Seen() || (kre::SourceReadToItsEnd(r.Result) && watch.Changed())) {
            fail(frame::ChangedErrorText(I));
            return;
        }
        switch (r.Result) {
        case kre::TDataResult::Done: break;
        case kre::TDataResult::Stopped: {
            in.reset();
            cipherScope.Free();
            WipePartialOutput(*out);
            out->Discard();
            m.edtPassword->SetText("");
            frame::LogLine("Decryption STOPPED >> ", I);
            frame::ResetTaskLine();
            frame::LeaveBusy();
            return;
        }
        case kre::TDataResult::ShortRead:
            fail(frame::FileErrorText("Error reading", I, frame::ErrorCause(r.Error, "the file ends inside its data")));
            return;
        case kre::TDataResult::BadChunk:
            fail("The file \"" + I + "\" is damaged: a compressed chunk does not inflate to its length");
            return;
        default: fail(writeError(r.Error)); return;
        }

        m.btnStop->SetEnabled(false);
        // Moved into place before the CRC step, so a mismatch keeps it; with
        // the wipe the container is about to go, so the data reaches the disk first.
        if (!dest.Flush()) {
            fail(writeError(dest.LastError()));
            return;
        }
        if (!out->Commit(replace, OptDecWipeInput)) {
            fail(frame::CommitErrorText(O));
            return;
        }
        cipherScope.Free();
        if (TaskHeader.HasCrc) {
            std::uint32_t crc = 0;
            FileCrc32(O, crc);
            if (crc != TaskHeader.Crc32) {
                frame::LogLine("Decryption FAILED : ", I);
                frame::ResetTaskLine();
                SetNavigationEnabled(true);
                TaskHeader.Clear();
                MessageDlg("Invalid CRC32 for output file !", mtInformation, mbOK, 0);
                return;
            }
        }
        TaskHeader.Clear();
        // The wipe takes the container that was read, which the task holds
        // open until then, whatever its name holds now.
        if (OptDecWipeInput)
            WipeFile(I, *in);
        in.reset();
        m.edtPassword->SetText("");
        frame::LogLine("Decryption OK >> ", I);
        frame::ResetTaskLine();
        SetNavigationEnabled(true);
        m.lstJob->SetFocus();
        frame::SelectLastLogLine();
    } catch (const std::exception& e) {
        fail(dynamic_cast<const EWriteError*>(&e) ? writeError(dest.LastError()) : std::string(e.what()));
    }
}

}  // namespace

void KR_DecryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    DecryptTask(InputPath, OutputPath, true);
}

void KR_CompressDecryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    DecryptTask(InputPath, OutputPath, false);
}
