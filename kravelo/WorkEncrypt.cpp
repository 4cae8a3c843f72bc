#include "WorkEncrypt.h"

#include "BufferedStream.h"
#include "DataPath.h"
#include "FileState.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Main.h"
#include "ProgramFolder.h"
#include "PendingFile.h"
#include "Variabile.h"
#include "WorkChecksum.h"
#include "WorkFrame.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

void KR_EncryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    work::EncryptTask(InputPath, OutputPath, false, false);
}

void KR_CompressEncryptFile(const std::string& InputPath, const std::string& OutputPath)
{
    work::EncryptTask(InputPath, OutputPath, true, false);
}

namespace work {

namespace {

constexpr const char* FailedPrefix = "Encryption FAILED >> ";

// An option index the window cannot produce: the program ends at once.
[[noreturn]] void InternalError(const char* Message, TPendingFile& Output)
{
    MessageDlg(Message, mtError, mbOK, 0);
    Output.Discard();
    delete TaskCipher;
    TaskCipher = nullptr;
    std::exit(EXIT_FAILURE);
}

// Copies the extractor's program file whole to the start of Output. False
// and Error set when a read or write falls short.
bool CopyModule(TStream& Module, TPendingFile& Output, std::string& Error)
{
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
        const std::int32_t n = Module.Read(buf.data(), static_cast<std::int32_t>(buf.size()));
        if (n < static_cast<std::int32_t>(buf.size()) && Module.LastError() != 0) {
            Error = frame::FileErrorText("Error reading", ProgramFolder() + "extractor.dat", std::strerror(Module.LastError()));
            return false;
        }
        if (n == 0)
            return true;
        if (Output.Stream().Write(buf.data(), n) != n) {
            Error = frame::WriteErrorText(Output.Target(), Output.Stream().LastError());
            return false;
        }
    }
}

}  // namespace

void EncryptTask(const std::string& I, const std::string& O, bool Compress, bool Sfx)
{
    TMainForm& m = *MainForm;
    const frame::TTaskKind kind = Compress ? frame::TTaskKind::CompressEncrypt : frame::TTaskKind::Encrypt;
    TaskHeader.Clear();
    if (!FileExists(I)) {
        MessageDlg(UiTexts[19], mtError, mbOK, 0);
        m.edtEncInput->SetFocus();
        return;
    }
    // One file under two names is the same file, whatever the texts say.
    if (SameFile(I, O)) {
        ShowMessage(UiTexts[10]);
        m.edtEncOutput->SetFocus();
        return;
    }
    // A pipe or a device is never replaced by a file, whatever the answer.
    const TPendingFile::TOutputName at = TPendingFile::Inspect(O);
    if (!at.Refusal.empty()) {
        MessageDlg(frame::FileErrorText("Unable to create output file", O, at.Refusal), mtError, mbOK, 0);
        return;
    }
    // The checksum's pass begins the reads: the file must stay as it was
    // from there to the end of the data.
    kr::TFileState checksummed;
    if (OptIncludeCRC)
        FileCrc32(I, TaskHeader.Crc32, checksummed);
    if (Application->Terminated())
        return;  // closed during the checksum: no output is begun
    const bool replace = at.Taken;
    if (replace && MessageDlg(UiTexts[18], mtConfirmation, mbYesNoCancel, 0) != mrYes) {
        TaskHeader.Clear();
        return;
    }
    std::unique_ptr<TFileStream> in;
    try {
        in = std::make_unique<TFileStream>(I, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        MessageDlg(UiTexts[20], mtError, mbOK, 0);
        return;
    }
    kr::TChangeWatch watch(*in);
    const std::int64_t total = in->Size();
    if (OptIncludeCRC && !checksummed.Unchanged(watch.Start())) {
        in.reset();
        TaskHeader.Clear();
        frame::TaskFailed(FailedPrefix, I, frame::ChangedErrorText(I));
        return;
    }
    // A larger input's chunk table would not fit the 32766 bytes readers take.
    if (Compress && !kre::FitsCompressed(total)) {
        MessageDlg("Unable to compress \"" + I + "\": a compressed container holds at most " +
                       std::to_string(kre::MaxCompressedInput) + " bytes",
                   mtError, mbOK, 0);
        return;
    }
    std::unique_ptr<TPendingFile> out;
    try {
        out = std::make_unique<TPendingFile>(O, Sfx);
    } catch (const EStreamError&) {
        MessageDlg("Unable to create output file", mtError, mbOK, 0);
        return;
    }
    frame::TTaskCipherScope cipherScope;
    // Everything from here on ends in one of the frame's sequences; a failure
    // that raises takes the failure sequence with its cause.
    auto fail = [&](const std::string& Message) {
        in.reset();
        out->Discard();
        cipherScope.Free();
        frame::TaskFailed(FailedPrefix, I, Message);
    };
    // The cause comes with the failed write: the data path's blocks go out on
    // a thread of their own, whose errno this thread never sees.
    auto writeError = [&](int Error) { return frame::WriteErrorText(O, Error); };
    // The cipher moves 8192-byte pieces: the files see large blocks.
    TReadAheadStream source(*in);
    TWriteBehindStream dest(out->Stream());
    try {
        if (Sfx) {
            const std::string modulePath = ProgramFolder() + "extractor.dat";
            std::unique_ptr<TFileStream> module;
            try {
                module = std::make_unique<TFileStream>(modulePath, fmOpenRead | fmShareDenyWrite);
            } catch (const EStreamError&) {
                // Before the busy state: no log line; an existing output stays.
                MessageDlg("Unable to find SFX module. Please reinstall Kravelo!", mtError, mbOK, 0);
                return;
            }
            // A module replaced or rewritten while it is copied (a reinstall)
            // would give a program of no one version of it.
            kr::TChangeWatch moduleWatch(*module);
            std::string error;
            if (!CopyModule(*module, *out, error)) {
                fail(error);
                return;
            }
            if (moduleWatch.Changed()) {
                fail(frame::ChangedErrorText(modulePath));
                return;
            }
        }
        frame::EnterBusy("Task : Encrypting " + I);
        TaskHeader.SetSignature();
        TaskHeader.CipherId = OptAlgorithm < kre::CipherCount ? CipherIds[OptAlgorithm] : 0;
        TaskHeader.SetOrigName(kre::StoredNameOf(I));
        TaskHeader.SetCheckValue(kre::DrawCheckValue());
        TaskHeader.Mode = OptCipherMode;
        TaskHeader.IsCompressed = Compress;
        TaskHeader.HasCrc = OptIncludeCRC;
        TaskHeader.HasPasswordCheck = Compress || OptIncludePass;
        if (Compress) {
            TaskHeader.TableSize = static_cast<std::int32_t>(kre::TableSizeFor(total));
            TaskHeader.LastChunkSize = kre::LastChunkSizeFor(total);
        }
        TaskCipher = kre::CreateCipherByIndex(OptAlgorithm, MainForm);
        if (!TaskCipher)
            InternalError("Internal error : No cipher to burn !", *out);
        TKR_ciphermode mode;
        if (!kre::CipherModeOf(OptCipherMode, mode))
            InternalError("Internal error : Invalid ciphermode !", *out);
        kre::PrepareCipher(*TaskCipher, mode, m.edtPassword->SecretText());
        if (TaskHeader.HasPasswordCheck)
            TaskHeader.EncipherCheck(*TaskCipher);
        kre::WriteHeader(dest, TaskHeader);

        frame::LoopStart(kind);
        auto step = [&](const kre::TChunkStep& s) {
            return watch.Changed() || frame::ChunkStep(s.Done, total, s.Packed, kind, s.Last);
        };
        kre::TChunkTable table;
        const kre::TDataOutcome r = Compress ? kre::EncryptCompressed(*TaskCipher, source, dest, total, table, step)
                                             : kre::EncryptPlain(*TaskCipher, source, dest, total, step);
        // The container holds the bytes read, with a checksum of them: both
        // must be of the file as it was when the task began.
        if (watch.Seen() || (kre::SourceReadToItsEnd(r.Result) && watch.Changed())) {
            fail(frame::ChangedErrorText(I));
            return;
        }
        switch (r.Result) {
        case kre::TDataResult::Done: break;
        case kre::TDataResult::Stopped:
            in.reset();
            out->Discard();
            cipherScope.Free();
            m.edtPassword->SetText("");
            frame::LogLine("Encryption STOPPED >> ", I);
            frame::ResetTaskLine();
            frame::LeaveBusy();
            return;
        case kre::TDataResult::ShortRead:
            fail(frame::FileErrorText("Error reading", I, frame::ErrorCause(r.Error, "the file became shorter while it was read")));
            return;
        default: fail(writeError(r.Error)); return;
        }

        // The end sequence, with the closing writes of each kind of output.
        if (Compress)
            kre::WriteChunkTable(dest, table);
        m.btnStop->SetEnabled(false);
        if (Sfx)
            kre::WriteTrailer(dest, Compress ? table.TableSize() + r.Step.Packed : r.Step.Done);
        // With the wipe the input is about to go: its only copy reaches the disk first.
        if (!dest.Flush()) {
            fail(writeError(dest.LastError()));
            return;
        }
        if (!out->Commit(replace, OptEncWipeInput)) {
            fail(frame::CommitErrorText(O));
            return;
        }
        cipherScope.Free();
        TaskHeader.Clear();
        // The wipe takes the file that was read, which the task holds open
        // until then, whatever its name holds now.
        if (OptEncWipeInput)
            WipeFile(I, *in);
        in.reset();
        m.edtPassword->SetText("");
        frame::LogLine("Encryption OK >> ", I);
        frame::ResetTaskLine();
        SetNavigationEnabled(true);
        frame::SelectLastLogLine();
    } catch (const std::exception& e) {
        fail(dynamic_cast<const EWriteError*>(&e) ? writeError(dest.LastError()) : std::string(e.what()));
    }
}

}  // namespace work
