#include "Main.h"

#include "SelfFile.h"
#include "png_ex_decrypt.h"

#include "Crc32.h"
#include "Dialogs.h"
#include "FileState.h"
#include "InPlaceFile.h"
#include "PendingFile.h"
#include "ShlObj.h"
#include "WinApi.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

using namespace kre;

TMainForm* MainForm = nullptr;
TContainerHeader TaskHeader;

namespace {

constexpr TColor WindowColor = 15395562;  // 0xEAEAEA

// The texts the extractor shares with the main program's readers, and its own.
constexpr const char* MsgInvalidSfx = "Invalid self-decrypt file!";
constexpr const char* MsgInvalidType = "Invalid input file type !";
constexpr const char* MsgCannotOpen = "Unable to open input file";
constexpr const char* MsgOverwrite = "Output file already exists - Overwrite?";
constexpr const char* MsgSamePath = "Input and output must not be the same !";
constexpr const char* MsgCannotCreate = "Unable to create output file";
constexpr const char* MsgWrongPassword = "Invalid password !";
constexpr const char* MsgBadCrc = "Invalid CRC32 for output file !";
// A container that breaks off or a disk that fills up while the data moves.
constexpr const char* MsgCannotRead = "Unable to read input file";
constexpr const char* MsgCannotWrite = "Unable to write output file";
constexpr const char* MsgDamaged = "Damaged data in input file";
constexpr const char* MsgCannotWipe = "Unable to wipe the partial output";

constexpr std::int32_t CrcPiece = 65521;

template <class T>
T* Put(TMainForm* Form, int L, int T0, int W, int H, const std::string& Caption = {})
{
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(L, T0, W, H);
    if (!Caption.empty())
        c->SetCaption(Caption);
    return c;
}

TFlatEdit* Edit(TMainForm* Form, int L, int T0, int W, int H)
{
    auto* e = Put<TFlatEdit>(Form, L, T0, W, H);
    e->SetColorFlat(WindowColor);
    e->SetColorBorder(clBlack);
    return e;
}

TSpeedButton* Button(TMainForm* Form, int L, int T0, int W, int H, const std::string& Caption)
{
    auto* b = Put<TSpeedButton>(Form, L, T0, W, H, Caption);
    b->SetFlat(true);
    return b;
}

void ErrorBox(const std::string& Text) { MessageDlg(Text, mtError, mbOK, 0); }
void InformationBox(const char* Text) { MessageDlg(Text, mtInformation, mbOK, 0); }

std::function<void()> gRestoreStepHook;

// The plaintext that a failed restore has written is overwritten where it
// lies before the file goes (it may have no name to wipe it by): one pass
// of zeros, the program having no wipe options.
void WipePartialOutput(TPendingFile& Out)
{
    if (!kr::OverwriteOpenFile(Out.Stream(), false, [] { Application->ProcessMessages(); }).Done)
        ErrorBox(std::string(MsgCannotWipe) + " \"" + Out.Target() + "\": " + std::strerror(errno));
}

// The failures that end the attempt in front of the data: the container
// itself is no self-decrypting program, or its own header says so.
bool NotAContainer(TContainerFault F)
{
    return F == TContainerFault::NotSfx || F == TContainerFault::BadPayloadSize || F == TContainerFault::ShortFile ||
           F == TContainerFault::BadSignature;
}

// The message of a data path that failed, naming the file and the cause it
// came back with (the plain path's writes run on a thread of their own: errno
// here is not theirs).
std::string DataFailureText(const TDataOutcome& R, const std::string& Input, const std::string& Output)
{
    if (R.Result != TDataResult::ShortRead && R.Result != TDataResult::ShortWrite)
        return MsgDamaged;
    const bool reading = R.Result == TDataResult::ShortRead;
    const std::string text = std::string(reading ? MsgCannotRead : MsgCannotWrite) + " \"" + (reading ? Input : Output) + "\"";
    return R.Error != 0 ? text + ": " + std::strerror(R.Error) : text;
}

}  // namespace

void SetRestoreStepHook(std::function<void()> Hook) { gRestoreStepHook = std::move(Hook); }

int ProgressPercent(std::int64_t Done, std::int64_t Payload)
{
    return Payload > 0 ? static_cast<int>(Done * 100 / Payload) : 100;
}

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Kravelo Extractor");
    SetBorderStyle(bsToolWindow);
    SetPosition(poScreenCenter);
    SetColor(WindowColor);
    Font().SetName("MS Sans Serif");
    Font().SetSize(8);
    SetClientWidth(433);
    SetClientHeight(136);

    lblFileName = new TStaticText(this);
    lblFileName->SetParent(this);
    lblFileName->SetAutoSize(false);
    lblFileName->SetBounds(0, 8, 433, 17);
    lblFileName->SetAlignment(taCenter);
    lblFileName->SetCaption("File : none");
    Bevel1 = Put<TBevel>(this, 0, 25, 433, 7);
    Bevel1->SetShape(bsBottomLine);
    Label1 = Put<TLabel>(this, 8, 56, 46, 13, "Password");
    edtPassword = Edit(this, 96, 48, 241, 19);
    edtPassword->SetPasswordChar('*');
    SpeedButton2 = Button(this, 344, 48, 81, 19, "Decrypt");
    TPicture glyph;
    glyph.LoadFromPngData(png_ex_decrypt, png_ex_decryptSize);
    SpeedButton2->SetGlyph(glyph);
    Label2 = Put<TLabel>(this, 8, 80, 75, 13, "Output directory");
    edtOutDir = Edit(this, 96, 72, 241, 19);
    edtOutDir->SetReadOnly(true);
    SpeedButton1 = Button(this, 344, 72, 81, 19, "Browse...");
    ProgressBar1 = Put<TFlatProgressBar>(this, 8, 104, 417, 9);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);
    ProgressBar1->SetColorElement(clBlack);
    ProgressBar1->SetColorBorder(clBlack);
    Label3 = new TLabel(this);
    Label3->SetParent(this);
    Label3->SetAutoSize(false);
    Label3->SetBounds(0, 117, 433, 13);
    Label3->SetAlignment(taCenter);
    Label3->SetCaption(std::string("Kravelo - professional encryption software. ") + MakerHomePage);
    Label3->Font().SetColor(clBlue);
    Label3->SetCursor(crHandPoint);
    // Tab order: the password first, then the output folder.
    SetActiveControl(edtPassword);

    auto bind = [this](void (TMainForm::*Handler)(TComponent*)) {
        return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
    };
    OnCreate = bind(&TMainForm::FormCreate);
    SpeedButton2->OnClick = bind(&TMainForm::SpeedButton2Click);
    SpeedButton1->OnClick = bind(&TMainForm::SpeedButton1Click);
    Label3->OnClick = bind(&TMainForm::Label3Click);
}

void TMainForm::FormCreate(TComponent* Sender)
{
    (void)Sender;
    bool sfx = false;
    try {
        TFileStream self(SelfFileName(), fmOpenRead | fmShareDenyNone);
        TSfxTrailer trailer;
        sfx = ReadTrailer(self, trailer) && trailer.IsSfx();
        TContainerSpan span;
        // The stored name is shown even from a damaged header; a header that
        // lies outside the file leaves the design text.
        if (sfx && LocateSfxContainer(self.Size(), trailer, span) == TContainerFault::None) {
            self.SetPosition(span.HeaderPos);
            if (ReadHeader(self, TaskHeader))
                lblFileName->SetCaption("File to decrypt : " + TaskHeader.OrigName);
        }
    } catch (const EStreamError&) {
        sfx = false;  // its own file unreadable: no payload to be found
    }
    if (!sfx) {
        ShowMessage(MsgInvalidSfx);
        Application->Terminate();
        return;
    }
    edtOutDir->SetText(SelfFolder());
}

void TMainForm::SpeedButton2Click(TComponent* Sender)
{
    (void)Sender;
    if (edtPassword->GetTextLen() == 0) {
        ShowMessage("Please enter the password !");
        edtPassword->SetFocus();
        return;
    }
    if (edtOutDir->Text().empty()) {
        ShowMessage("Please select output directory !");
        edtOutDir->SetFocus();
        return;
    }
    // Cleared whatever the outcome, also when the attempt raises.
    struct TClear {
        TFlatEdit* Edit;
        ~TClear() { Edit->SetText(""); }
    } clear{edtPassword};
    KR_DecryptFile(SelfFileName(), edtOutDir->Text());
}

void TMainForm::SpeedButton1Click(TComponent* Sender)
{
    (void)Sender;
    BROWSEINFOA info;
    info.hwndOwner = 0;
    info.pidlRoot = nullptr;
    info.lpszTitle = "Please select output path...";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    const TItemIdList list(SHBrowseForFolderA(&info));
    if (!list)
        return;
    std::vector<char> path(MAX_PATH + 1, '\0');
    if (SHGetPathFromIDListA(list.get(), path.data()))
        edtOutDir->SetText(path.data());
}

void TMainForm::Label3Click(TComponent* Sender)
{
    (void)Sender;
    ShellExecuteA(0, nullptr, MakerHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TMainForm::SetBusy(bool Busy)
{
    if (!Busy)
        ProgressBar1->SetPosition(0);
    SpeedButton1->SetEnabled(!Busy);
    SpeedButton2->SetEnabled(!Busy);
}

void TMainForm::KR_DecryptFile(const std::string& InputPath, const std::string& OutputFolder)
{
    std::unique_ptr<TFileStream> input;
    try {
        input = std::make_unique<TFileStream>(InputPath, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError&) {
        ErrorBox(MsgCannotOpen);
        return;
    }
    TContainerInfo info;
    const TContainerFault fault = ReadSfxContainer(*input, info);
    TaskHeader = info.Header;
    if (NotAContainer(fault)) {
        input.reset();
        ErrorBox(MsgInvalidSfx);
        return;
    }
    if (info.Header.IsCompressed) {
        input.reset();
        KR_CompressDecryptFile(InputPath, OutputFolder);
        return;
    }
    // An unknown cipher or mode is a damaged header, refused before any output.
    if (fault != TContainerFault::None) {
        input.reset();
        ErrorBox(MsgInvalidSfx);
        return;
    }
    Restore(std::move(input), info, InputPath, OutputFolder);
}

void TMainForm::KR_CompressDecryptFile(const std::string& InputPath, const std::string& OutputFolder)
{
    std::unique_ptr<TFileStream> input;
    try {
        input = std::make_unique<TFileStream>(InputPath, fmOpenRead | fmShareExclusive);
    } catch (const EStreamError&) {
        ErrorBox(MsgCannotOpen);
        return;
    }
    TContainerInfo info;
    const TContainerFault fault = ReadSfxContainer(*input, info);
    TaskHeader = info.Header;
    // The signature, and for compressed data the table's own limits and that
    // every chunk lies within the data region, before any output exists.
    if (fault != TContainerFault::None || !info.Header.IsCompressed) {
        input.reset();
        ErrorBox(MsgInvalidType);
        return;
    }
    Restore(std::move(input), info, InputPath, OutputFolder);
}

void TMainForm::Restore(std::unique_ptr<TFileStream> Input, const TContainerInfo& Info, const std::string& InputPath,
                        const std::string& OutputFolder)
{
    const TContainerHeader& h = Info.Header;
    // The program's own file, read just now, must stay as it is to the end
    // of its data: a copy saved over it meanwhile is of no one version.
    kr::TChangeWatch watch(*Input);
    const std::string output = RestoredPathOf(OutputFolder, h.OrigName);
    // By text, and by identity: another name for the program's own file.
    if (output == InputPath || SameFile(InputPath, output)) {
        Input.reset();
        ShowMessage(MsgSamePath);
        edtOutDir->SetFocus();
        return;
    }
    // A pipe or a device is never replaced by a file, whatever the answer.
    const TPendingFile::TOutputName at = TPendingFile::Inspect(output);
    if (!at.Refusal.empty()) {
        Input.reset();
        MessageDlg(std::string(MsgCannotCreate) + " \"" + output + "\": " + at.Refusal, mtError, mbOK, 0);
        return;
    }
    if (at.Taken && MessageDlg(MsgOverwrite, mtConfirmation, mbYesNoCancel, 0) != mrYes)
        return;
    // The restored file appears under its name only once its data is whole.
    std::unique_ptr<TPendingFile> out;
    try {
        out = std::make_unique<TPendingFile>(output);
    } catch (const EStreamError&) {
        Input.reset();
        ErrorBox(MsgCannotCreate);
        return;
    }

    // A failed commit leaves the whole plaintext: it goes overwritten too.
    out->OnCommitFailed = [&](TFileStream&) { WipePartialOutput(*out); };
    SetBusy(true);
    // Idle again however the attempt ends, an exception included.
    struct TIdle {
        TMainForm* Form;
        ~TIdle() { Form->SetBusy(false); }
    } idle{this};
    TKR_ciphermode mode = cmCBC;
    CipherModeOf(h.Mode, mode);
    std::unique_ptr<TKR_blockcipher> cipher(CreateCipherById(h.CipherId, this));
    PrepareCipher(*cipher, mode, edtPassword->SecretText());
    // Readers of compressed data test the check piece whatever the flag says.
    if ((h.HasPasswordCheck || h.IsCompressed) && !TaskHeader.DecipherCheck(*cipher)) {
        SetBusy(false);
        Input.reset();
        out->Discard();
        cipher.reset();
        InformationBox(MsgWrongPassword);
        return;
    }

    const std::int64_t payload = Info.Trailer.PayloadSize;
    TDataOutcome moved;
    try {
        moved = DecryptData(*cipher, *Input, out->Stream(), Info, [&](const TChunkStep& Step) {
            if (watch.Changed())
                return true;
            ProgressBar1->SetPosition(ProgressPercent(Step.Done, payload));
            Application->ProcessMessages();
            if (gRestoreStepHook)
                gRestoreStepHook();
            return Application->Terminated();  // the window closed: the restore fails
        });
    } catch (...) {
        // A restore that raises (the memory exhausted, say) fails as any
        // other does: what it wrote is overwritten before the file goes. The
        // data path has let go of the file by now.
        Input.reset();
        cipher.reset();
        WipePartialOutput(*out);
        throw;
    }
    // A read that fell short or a chunk that did not inflate then came of the change.
    const bool changed = watch.Seen() || (SourceReadToItsEnd(moved.Result) && watch.Changed());
    Input.reset();
    cipher.reset();
    if (!moved.Ok() || changed) {
        WipePartialOutput(*out);
        SetBusy(false);
        out->Discard();
        ErrorBox(changed ? std::string(MsgCannotRead) + " \"" + InputPath + "\": the file changed while it was read"
                         : DataFailureText(moved, InputPath, output));
        return;
    }
    // A file that took the name after the look above was never agreed to.
    if (!out->Commit(at.Taken)) {
        const int err = errno;
        SetBusy(false);
        ErrorBox(std::string(MsgCannotWrite) + " \"" + output + "\": " + std::strerror(err));
        return;
    }
    out.reset();

    if (h.HasCrc && FileCrc32(output) != h.Crc32) {
        SetBusy(false);
        TaskHeader.Clear();
        InformationBox(MsgBadCrc);
        return;
    }
    TaskHeader.Clear();
    if (h.IsCompressed)
        edtPassword->SetText("");
}

std::uint32_t TMainForm::FileCrc32(const std::string& FileName)
{
    std::unique_ptr<TFileStream> f;
    try {
        f = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError&) {
        return 0;
    }
    SetEnabled(false);
    struct TEnable {
        TMainForm* Form;
        ~TEnable() { Form->SetEnabled(true); }
    } enable{this};
    kr::TSecretBytes piece(CrcPiece);  // the restored plaintext
    std::uint32_t crc = 0;
    for (;;) {
        Application->ProcessMessages();
        // The window closed: the check is given up (the file stays, as a
        // mismatch leaves it).
        if (Application->Terminated())
            return 0;
        const std::int32_t n = f->Read(piece.data(), CrcPiece);
        if (n <= 0)
            break;
        crc = kr::Crc32Update(crc, piece.data(), static_cast<std::size_t>(n));
    }
    return crc;
}
