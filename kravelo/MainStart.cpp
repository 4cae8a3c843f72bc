// The Start button: the request checks, the password re-entry and the task chosen.
#include "Main.h"
#include "MainStart.h"

#include "Dialogs.h"
#include "Variabile.h"
#include "WinApi.h"
#include "WorkTasks.h"

#include <memory>

// btnStartClick reaches the file routines only through this table, so replacing one of its fields
// changes which routine a complete request runs.
TStartTasks StartTasks{KR_EncryptFile, KR_CompressEncryptFile, KR_EncryptFileSfx, KR_CompressEncryptFileSfx,
                       KR_DecryptFile};

namespace {

// The index of the encryption page in PageControl1; any other active page takes the decryption
// branch.
constexpr int PageEncrypt = 0;

// A failed check: its text in the plain box, then the focus on the field.
void Refuse(const std::string& Text, TControl* Field)
{
    // The message comes first and the focus after it; with a null Field the focus stays where it
    // was.
    ShowMessage(Text);
    if (Field)
        Field->SetFocus();
}

}  // namespace

void TMainForm::btnStartClick(TComponent* Sender)
{
    (void)Sender;
    // The checks run in order, and the first one that fails shows its text and returns, so no task
    // starts and later fields are not looked at.
    if (PageControl1->ActivePageIndex() == PageEncrypt) {
        if (edtEncInput->Text().empty())
            return Refuse(UiTexts[8], edtEncInput);
        if (edtEncOutput->Text().empty())
            return Refuse(UiTexts[9], edtEncOutput);
        // This is exact equality of the two edit texts as typed, so two spellings of one file are
        // not caught here.
        if (edtEncInput->Text() == edtEncOutput->Text())
            return Refuse(UiTexts[10], edtEncOutput);
        // The password is looked at where it lies: no copy of it here but
        // the retyped one, wiped at once.
        if (edtPassword->GetTextLen() == 0)
            return Refuse(UiTexts[11], edtPassword);
        // It starts empty, so the dialog opens with an empty edit; PasswordQuery puts the typed
        // text in it only on OK.
        std::string retyped;
        // Cancel or closing the dialog ends the request silently, with no message and no focus
        // change.
        if (!PasswordQuery(UiTexts[12], UiTexts[13], retyped))
            return;
        // The result is kept before the wipe, so the retyped copy is zeroed whether the two match
        // or not.
        const bool same = edtPassword->TextEquals(retyped);
        SecureZero(retyped.data(), retyped.size());
        if (!same)
            return Refuse(UiTexts[14], edtPassword);
        // OptSelfExtract picks between the self-extracting pair and the plain pair, and
        // OptCompress picks within that pair. For example, OptSelfExtract false and OptCompress
        // true gives CompressEncryptFile.
        const TTaskRoutine task = OptSelfExtract
                                      ? (OptCompress ? StartTasks.CompressEncryptFileSfx : StartTasks.EncryptFileSfx)
                                      : (OptCompress ? StartTasks.CompressEncryptFile : StartTasks.EncryptFile);
        // The routine gets the shared path variables, not the edit texts checked above; the edits
        // are only tested for being empty.
        task(EncInputPath, EncOutputPath);
        return;
    }
    if (edtDecInput->Text().empty())
        return Refuse(UiTexts[15], edtDecInput);
    if (edtDecOutput->Text().empty())
        return Refuse(UiTexts[16], edtDecOutput);
    // Unlike encryption, decryption asks for no second entry of the password.
    if (edtPassword->GetTextLen() == 0)
        return Refuse(UiTexts[11], edtPassword);
    StartTasks.DecryptFile(DecInputPath, DecOutputPath);
}

// ---- the re-entry dialog ------------------------------------------------------------------

void GetAverageCharSize(TCanvas* Canvas, TSize& Size)
{
    // Averaging all 52 letters gives a width that fits mixed-case text better than any one
    // character would.
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TSize extent;
    GetTextExtentPointA(Canvas->Handle(), Letters, 52, &extent);
    // Integer division truncates; for example, an extent of 370 pixels gives 370 / 52 = 7.
    Size.cx = extent.cx / 52;
    Size.cy = extent.cy;
}

// Each MulDiv turns dialog units into pixels. For example, with DU = {7, 16}, ClientWidth = 180 *
// 7 / 4 = 315 and ClientHeight = 63 * 16 / 8 = 126.
TPasswordQueryGeometry PasswordQueryGeometry(const TSize& DU)
{
    TPasswordQueryGeometry g;
    g.ClientWidth = MulDiv(180, DU.cx, 4);
    g.ClientHeight = MulDiv(63, DU.cy, 8);
    g.Left = MulDiv(8, DU.cx, 4);
    g.PromptTop = MulDiv(8, DU.cy, 8);
    g.EditTop = MulDiv(19, DU.cy, 8);
    g.EditWidth = MulDiv(164, DU.cx, 4);
    g.ButtonTop = MulDiv(41, DU.cy, 8);
    g.ButtonWidth = MulDiv(50, DU.cx, 4);
    g.ButtonHeight = MulDiv(14, DU.cy, 8);
    g.OkLeft = MulDiv(38, DU.cx, 4);
    g.CancelLeft = MulDiv(92, DU.cx, 4);
    return g;
}

TPasswordQueryForm::TPasswordQueryForm(const std::string& Caption, const std::string& Prompt,
                                       const std::string& Value)
    : TForm(Application)
{
    // The canvas takes the form's font before measuring, so DU matches the font the child controls
    // inherit.
    Canvas()->Font = Font();
    SetColor(KrWindowColor);
    GetAverageCharSize(Canvas(), DU);
    const TPasswordQueryGeometry g = PasswordQueryGeometry(DU);

    SetBorderStyle(bsToolWindow);
    SetCaption(Caption);
    SetClientWidth(g.ClientWidth);
    SetClientHeight(g.ClientHeight);
    SetPosition(poScreenCenter);

    lblPrompt = new TLabel(this);
    lblPrompt->SetParent(this);
    lblPrompt->SetCaption(Prompt);  // the label sizes itself to its text
    lblPrompt->SetLeft(g.Left);
    lblPrompt->SetTop(g.PromptTop);

    edtValue = new TFlatEdit(this);
    edtValue->SetParent(this);
    edtValue->SetColorBorder(clBlack);
    edtValue->SetColorFlat(Color());
    // Only the edit's top and width come from the geometry; its left follows the label, and its
    // height stays its own default.
    edtValue->SetBounds(lblPrompt->Left(), g.EditTop, g.EditWidth, edtValue->Height());
    edtValue->SetMaxLength(255);
    edtValue->SetText(Value);
    edtValue->SetPasswordChar('*');
    // With all the text selected, the first keystroke replaces any preset value.
    edtValue->SelectAll();
    SetActiveControl(edtValue);

    btnOK = new TButton(this);
    btnOK->SetParent(this);
    btnOK->SetCaption("OK");
    btnOK->SetModalResult(mrOk);
    // As the default button it takes Enter, and its mrOk closes the modal dialog.
    btnOK->SetDefault(true);
    btnOK->SetBounds(g.OkLeft, g.ButtonTop, g.ButtonWidth, g.ButtonHeight);

    btnCancel = new TButton(this);
    btnCancel->SetParent(this);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetModalResult(mrCancel);
    // As the cancel button it takes Escape, which gives mrCancel.
    btnCancel->SetCancel(true);
    btnCancel->SetBounds(g.CancelLeft, g.ButtonTop, g.ButtonWidth, g.ButtonHeight);
}

bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value)
{
    // Freed on every way out, an exception included; the edit wipes its text.
    const auto form = std::make_unique<TPasswordQueryForm>(Caption, Prompt, Value);
    // Any result other than mrOk returns false and leaves Value as it was.
    if (form->ShowModal() != mrOk)
        return false;
    // What Value held goes wiped (an assignment could free it as it was).
    SecureZero(Value.data(), Value.size());
    Value.clear();
    Value.append(form->edtValue->SecretText());
    return true;
}
