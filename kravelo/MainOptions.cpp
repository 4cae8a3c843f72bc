// The option controls and the browse buttons: each keeps a program-wide
// option or request path equal to what the window shows.
#include "Main.h"

#include "Dialogs.h"
#include "ShlObj.h"
#include "Variabile.h"

#include <memory>
#include <vector>

namespace {

// The output that goes with the self-decrypting box: a program or a container.
std::string OutputExtension(const TFlatCheckBox* SelfExtract)
{
    // The extension that matches the self-decrypting box: checked gives ".exe", unchecked ".kre".
    return SelfExtract->Checked() ? ".exe" : ".kre";
}

// The shell's folder chooser; true and Folder set when the user chose one.
bool ChooseFolder(const char* Title, std::string& Folder)
{
    // Room for a full path and its terminating zero, for the display name the chooser writes.
    std::vector<char> displayName(MAX_PATH + 1);
    BROWSEINFOA info{};
    info.hwndOwner = 0;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName.data();
    info.lpszTitle = Title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    // The chooser returns an empty list when the user cancels, and then Folder is left unchanged.
    const TItemIdList list(SHBrowseForFolderA(&info));
    if (!list)
        return false;
    // Zero-filled, so Folder holds only the characters written before the first terminating zero.
    std::vector<char> path(MAX_PATH + 1);
    SHGetPathFromIDListA(list.get(), path.data());
    Folder = path.data();
    return true;
}

}  // namespace

// ---- check boxes and lists ------------------------------------------------------------

void TMainForm::chkEncCompressClick(TComponent* Sender)
{
    (void)Sender;
    // Each check box handler copies the box's state into its program-wide option, so the option
    // always equals what the box shows after a click.
    OptCompress = chkEncCompress->Checked();
}

void TMainForm::chkEncWipeInputClick(TComponent* Sender)
{
    (void)Sender;
    OptEncWipeInput = chkEncWipeInput->Checked();
}

void TMainForm::chkIncludePassClick(TComponent* Sender)
{
    (void)Sender;
    OptIncludePass = chkIncludePass->Checked();
}

void TMainForm::chkIncludeCRCClick(TComponent* Sender)
{
    (void)Sender;
    OptIncludeCRC = chkIncludeCRC->Checked();
}

void TMainForm::chkEncSelfExtractClick(TComponent* Sender)
{
    (void)Sender;
    // An empty output stays empty; otherwise only the extension is swapped, so
    // "C:\data\report.kre" becomes "C:\data\report.exe" when the box is checked.
    if (!edtEncOutput->Text().empty())
        edtEncOutput->SetText(ChangeFileExt(edtEncOutput->Text(), OutputExtension(chkEncSelfExtract)));
    // Set directly so EncOutputPath matches the edit after the extension swap.
    EncOutputPath = edtEncOutput->Text();
    OptSelfExtract = chkEncSelfExtract->Checked();
}

void TMainForm::chkDecWipeInputClick(TComponent* Sender)
{
    (void)Sender;
    OptDecWipeInput = chkDecWipeInput->Checked();
}

void TMainForm::chkShowHintClick(TComponent* Sender)
{
    (void)Sender;
    SetShowHint(chkShowHint->Checked());
}

void TMainForm::chk3PassWipeClick(TComponent* Sender)
{
    (void)Sender;
    OptSecureWipe = chk3PassWipe->Checked();
}

void TMainForm::FlatComboBox1Change(TComponent* Sender)
{
    (void)Sender;
    // The list holds six entries, so the index 0 to 5 fits in a byte.
    OptAlgorithm = static_cast<std::uint8_t>(edtAlgorithm->ItemIndex());
}

void TMainForm::edtCipherModeChange(TComponent* Sender)
{
    (void)Sender;
    OptCipherMode = static_cast<std::uint8_t>(edtCipherMode->ItemIndex());
}

void TMainForm::edtEncOutputChange(TComponent* Sender)
{
    (void)Sender;
    EncOutputPath = edtEncOutput->Text();
}

// ---- browse buttons -----------------------------------------------------------------------

void TMainForm::btnEncInputClick(TComponent* Sender)
{
    (void)Sender;
    // The dialog is freed when the handler returns; OpenDlg points to it only while it exists and
    // is reset to null before the return.
    const auto dialog = std::make_unique<TOpenDialog>(this);
    OpenDlg = dialog.get();
    dialog->Filter = "All files (*.*)|*.*|Text files (*.txt)|*.TXT|Programs (*.exe)|*.EXE";
    dialog->FileName.clear();
    if (dialog->Execute()) {
        edtEncInput->SetText(dialog->FileName);
        edtEncInput->SetHint(edtEncInput->Text());
        // EncInputPath feeds the output proposal: with the self-decrypting box unchecked,
        // "notes.txt" gives "notes.kre".
        EncInputPath = edtEncInput->Text();
        // The proposal replaces whatever output was there.
        edtEncOutput->SetText(ChangeFileExt(EncInputPath, OutputExtension(chkEncSelfExtract)));
        edtEncOutput->SetHint(edtEncOutput->Text());
        EncOutputPath = edtEncOutput->Text();
    }
    OpenDlg = nullptr;
}

void TMainForm::btnEncOutputClick(TComponent* Sender)
{
    (void)Sender;
    const auto dialog = std::make_unique<TSaveDialog>(this);
    SaveDlg = dialog.get();
    dialog->Filter = "Kravelo files (*.kre)|*.KRE|All files (*.*)|*.*";
    dialog->FileName.clear();
    // No question about an existing file here: the encrypt task asks.
    if (dialog->Execute()) {
        // Whatever extension the user typed is replaced, so "backup.zip" becomes "backup.kre", or
        // "backup.exe" with the self-decrypting box checked.
        edtEncOutput->SetText(ChangeFileExt(dialog->FileName, OutputExtension(chkEncSelfExtract)));
        edtEncOutput->SetHint(edtEncOutput->Text());
        EncOutputPath = edtEncOutput->Text();
    }
    SaveDlg = nullptr;
}

void TMainForm::btnDecInputClick(TComponent* Sender)
{
    (void)Sender;
    const auto dialog = std::make_unique<TOpenDialog>(this);
    OpenDlg = dialog.get();
    dialog->Filter = "Kravelo files (*.kre)|*.KRE|All files (*.*)|*.*";
    dialog->FileName.clear();
    if (dialog->Execute()) {
        edtDecInput->SetText(dialog->FileName);
        edtDecInput->SetHint(edtDecInput->Text());
        // The proposed output folder is the container's own folder, the same proposal FormCreate
        // makes for a container named on the command line.
        edtDecOutput->SetText(ExtractFilePath(dialog->FileName));
        edtDecOutput->SetHint(edtDecOutput->Text());
        DecOutputPath = edtDecOutput->Text();
        DecInputPath = edtDecInput->Text();
    }
    OpenDlg = nullptr;
}

void TMainForm::btnDecOutputClick(TComponent* Sender)
{
    (void)Sender;
    std::string folder;
    // A cancelled chooser leaves both the edit and DecOutputPath as they were.
    if (!ChooseFolder("Please select output path...", folder))
        return;
    // The hint keeps the folder of the container chosen last.
    edtDecOutput->SetText(folder);
    DecOutputPath = edtDecOutput->Text();
}

void TMainForm::btnTempPathClick(TComponent* Sender)
{
    (void)Sender;
    std::string folder;
    // The chosen folder is only shown in the edit; no program-wide path is set here.
    if (ChooseFolder("Please select temporary files path...", folder))
        edtTempPath->SetText(folder);
}

// ---- the temporary folder's radio buttons (the folder is only shown) -------------------------

void TMainForm::FlatRadioButton1Click(TComponent* Sender)
{
    (void)Sender;
    // Going back to the system's folder discards any folder chosen with Browse and shows the
    // system's one again.
    edtTempPath->SetEnabled(false);
    btnTempPath->SetEnabled(false);
    edtTempPath->SetText(GetWindowsTempPath());
}

void TMainForm::FlatRadioButton2Click(TComponent* Sender)
{
    (void)Sender;
    // Only enables choosing; the edit keeps its current folder until Browse returns a new one.
    edtTempPath->SetEnabled(true);
    btnTempPath->SetEnabled(true);
}
