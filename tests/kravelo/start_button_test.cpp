// The Start button: the request checks of both pages with their messages and
// focus, the password re-entry, the dialog's geometry and the task chosen.
#include "RequestFixture.h"
#include "WorkTasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testutil::RequestFixture;
using testutil::TaskRuns;

// The field a refused request leaves the focus on.
using TField = TControl* (*)(TMainForm&);
// Each accessor returns one edit of the main form, so a table row can name the field that should
// hold the focus after a refusal and call it once the form exists.
TControl* EncInput(TMainForm& M) { return M.edtEncInput; }
TControl* EncOutput(TMainForm& M) { return M.edtEncOutput; }
TControl* DecInput(TMainForm& M) { return M.edtDecInput; }
TControl* DecOutput(TMainForm& M) { return M.edtDecOutput; }
TControl* Password(TMainForm& M) { return M.edtPassword; }

// Fixture for the Start button: helpers fill one page's request, count the modal dialogs the seam
// saw, and check the whole outcome of a refusal. Answers for boxes and for the re-entry dialog
// must be queued on Seam before Start is clicked.
class StartButton : public RequestFixture {
protected:
    // The Encrypt page's request as the browse buttons and typing leave it.
    void EncryptRequest(const std::string& Input, const std::string& Output, const std::string& Password)
    {
        // Clicking the page button first decides which set of checks Start runs on the fields
        // filled below.
        Main().btnEncrypt->Click();
        Main().edtEncInput->SetText(Input);
        // The stored path is set as well as the edit text, as a browse would leave it.
        EncInputPath = Input;
        Main().edtEncOutput->SetText(Output);
        Main().edtPassword->SetText(Password);
    }
    // Unlike the Encrypt page, the output here is a folder, and both its edit and its stored path
    // are set.
    void DecryptRequest(const std::string& Input, const std::string& Folder, const std::string& Password)
    {
        Main().btnDecrypt->Click();
        Main().edtDecInput->SetText(Input);
        DecInputPath = Input;
        Main().edtDecOutput->SetText(Folder);
        DecOutputPath = Folder;
        Main().edtPassword->SetText(Password);
    }
    // Counts only the modal calls (the re-entry dialog) among all the calls the seam recorded;
    // message boxes are left out.
    int ModalCalls() const
    {
        int n = 0;
        for (const TInteractionCall& c : Seam->Calls)
            n += c.Kind == TCallKind::Modal;
        return n;
    }
    // Checks a refusal in full: exactly one box with Text, shown plain under the title Kravelo,
    // the focus on Focus, no task run, and every queued answer used. Row is added to each failure
    // so the table row can be told apart.
    void ExpectRefused(const std::string& Text, TControl* Focus, const std::string& Row)
    {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text}) << Row;
        // Stops the check here when no call was made, since back() is only used on a non-empty
        // vector.
        ASSERT_FALSE(Seam->Calls.empty()) << Row;
        EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Plain) << Row;
        EXPECT_EQ(Seam->Calls.back().Title, "Kravelo") << Row;
        EXPECT_EQ(Main().ActiveControl(), Focus) << Row;
        EXPECT_TRUE(TaskRuns.empty()) << Row;
        EXPECT_TRUE(Seam->AllAnswersUsed()) << Row;
    }
};

// Walks every refusal of both pages; each row gives the fields, the index of the expected message
// in UiTexts and the field that must get the focus.
TEST_F(StartButton, EveryCheckOfBothPagesShowsItsMessageAndMovesTheFocus)
{
    struct TRow {
        bool encrypt;
        const char *input, *output, *password;
        int text;
        TField focus;
    };
    const TRow rows[] = {
        // Encrypt page. Only the first message, even with every field empty.
        {true, "", "", "", 8, EncInput},
        {true, "", "/out/a.kre", "pw", 8, EncInput},
        {true, "/in/a.txt", "", "pw", 9, EncOutput},
        // The same path is refused before the password is looked at.
        {true, "/in/a.txt", "/in/a.txt", "", 10, EncOutput},
        {true, "/in/a.txt", "/in/a.txt", "pw", 10, EncOutput},
        {true, "/in/a.txt", "/out/a.kre", "", 11, Password},
        // Decrypt page (the output is the folder).
        {false, "", "", "", 15, DecInput},
        {false, "", "/out/", "pw", 15, DecInput},
        {false, "/in/a.kre", "", "pw", 16, DecOutput},
        // No password: the message, the focus, and no dialog.
        {false, "/in/a.kre", "/out/", "", 11, Password},
    };
    for (const TRow& r : rows) {
        // Describes the row so each failing expectation names its case.
        const std::string row = std::string(r.encrypt ? "encrypt" : "decrypt") + " input '" + r.input +
                                "' output '" + r.output + "' password '" + r.password + "'";
        // Each row starts with no recorded calls and the focus on Start, so the focus check shows
        // that the refusal moved it.
        Seam->Calls.clear();
        Main().SetActiveControl(Main().btnStart);
        if (r.encrypt)
            EncryptRequest(r.input, r.output, r.password);
        else
            DecryptRequest(r.input, r.output, r.password);
        // One OK answer for the single box; ExpectRefused then checks that it was consumed.
        Seam->QueueBox(mrOk);
        Main().btnStart->Click();
        ExpectRefused(UiTexts[r.text], r.focus(Main()), row);
        // Even rows that pass every path check are refused before the re-entry dialog opens.
        EXPECT_EQ(ModalCalls(), 0) << row;
    }
}

// Paths are compared with case: /in/Report.txt and /in/report.txt pass the same-path check, shown
// by no box and one re-entry dialog, which Cancel ends.
TEST_F(StartButton, TheSameTextsDifferingInCaseAreTwoPaths)
{
    Seam->QueueModal(mrCancel);
    EncryptRequest("/in/Report.txt", "/in/report.txt", "pw");
    Main().btnStart->Click();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(ModalCalls(), 1);
}

// Decrypt asks for no re-entry: the task runs with the folder as its output and the seam records
// no call at all.
TEST_F(StartButton, ACompleteDecryptRequestRunsTheDecryptTaskWithoutADialog)
{
    DecryptRequest("/in/a.kre", "/restore", "pw");
    Main().btnStart->Click();
    ASSERT_EQ(TaskRuns.size(), 1u);
    EXPECT_EQ(TaskRuns[0].Task, "KR_DecryptFile");
    EXPECT_EQ(TaskRuns[0].Input, "/in/a.kre");
    EXPECT_EQ(TaskRuns[0].Output, "/restore");
    EXPECT_TRUE(Seam->Calls.empty());
}

// The queued text matches the password, so only the Cancel result stops the task; the focus stays
// on Start and the password edit keeps its text.
TEST_F(StartButton, ACancelledReentryStartsNothingAndShowsNothing)
{
    Seam->QueueModal(mrCancel, "pw");
    EncryptRequest("/in/a.txt", "/out/a.kre", "pw");
    Main().SetActiveControl(Main().btnStart);
    Main().btnStart->Click();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(TaskRuns.empty());
    EXPECT_EQ(Main().ActiveControl(), Main().btnStart);
    EXPECT_EQ(Main().edtPassword->Text(), "pw");
    EXPECT_TRUE(Seam->AllAnswersUsed());
}

// The dialog uses the English caption and prompt, starts empty rather than with the typed
// password, and takes at most 255 characters.
TEST_F(StartButton, TheReentryDialogAsksWithTheTextsOfTheLanguageAndAnEmptyField)
{
    Seam->QueueModal(mrCancel);
    EncryptRequest("/in/a.txt", "/out/a.kre", "pw");
    Main().btnStart->Click();
    ASSERT_EQ(Recorder->Queries.size(), 1u);
    EXPECT_EQ(Recorder->Queries[0].Caption, "Confirm");
    EXPECT_EQ(Recorder->Queries[0].Prompt, "Please reenter your password : ");
    EXPECT_EQ(Recorder->Queries[0].Value, "");
    EXPECT_EQ(Recorder->Queries[0].MaxLength, 255);
    EXPECT_EQ(Seam->Calls.back().Title, "Confirm");
    // The dialog is gone once the handler ends.
    for (int i = 0; i < Application->ComponentCount(); ++i)
        EXPECT_EQ(dynamic_cast<TPasswordQueryForm*>(Application->Components(i)), nullptr);
}

// The re-entry is compared with case, so secret against Secret is refused with the mismatch box
// and the focus goes to the password edit.
TEST_F(StartButton, AReentryDifferingOnlyInLetterCaseIsAMismatch)
{
    Seam->QueueModal(mrOk, "secret");
    Seam->QueueBox(mrOk);
    EncryptRequest("/in/a.txt", "/out/a.kre", "Secret");
    Main().btnStart->Click();
    ExpectRefused("Password retyped incorectly !", Main().edtPassword, "letter case");
    // The password is left as it was, for the user to correct.
    EXPECT_EQ(Main().edtPassword->Text(), "Secret");
}

// A matching re-entry runs the plain encrypt task with the request's two paths and shows no box.
TEST_F(StartButton, AConfirmedReentryRunsTheTaskWithTheRequestPaths)
{
    Seam->QueueModal(mrOk, "Secret");
    EncryptRequest("/in/a.txt", "/out/a.kre", "Secret");
    Main().btnStart->Click();
    ASSERT_EQ(TaskRuns.size(), 1u);
    EXPECT_EQ(TaskRuns[0].Task, "KR_EncryptFile");
    EXPECT_EQ(TaskRuns[0].Input, "/in/a.txt");
    EXPECT_EQ(TaskRuns[0].Output, "/out/a.kre");
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(StartButton, TheTwoOptionsChooseTheEncryptTask)
{
    struct TRow {
        bool selfExtract, compress;
        const char* task;
    };
    const TRow rows[] = {
        {false, false, "KR_EncryptFile"},
        {false, true, "KR_CompressEncryptFile"},
        {true, false, "KR_EncryptFileSfx"},
        {true, true, "KR_CompressEncryptFileSfx"},
    };
    for (const TRow& r : rows) {
        // TaskRuns keeps the runs of earlier rows, so it is cleared for each row.
        TaskRuns.clear();
        // The option is cleared before the request is filled and set to the row's value only
        // afterwards, so the expected .exe comes from the option and not from the typed name.
        Main().chkEncSelfExtract->SetChecked(false);
        EncryptRequest("/in/a.txt", "/out/a.kre", "pw");
        Main().chkEncSelfExtract->SetChecked(r.selfExtract);
        Main().chkEncCompress->SetChecked(r.compress);
        // Queued for each row, because each Start consumes one re-entry answer.
        Seam->QueueModal(mrOk, "pw");
        Main().btnStart->Click();
        ASSERT_EQ(TaskRuns.size(), 1u) << r.task;
        EXPECT_EQ(TaskRuns[0].Task, r.task);
        EXPECT_EQ(TaskRuns[0].Output, r.selfExtract ? "/out/a.exe" : "/out/a.kre") << r.task;
    }
}

// After the second language is picked, the empty request is refused with the Romanian message and
// the complete one opens the dialog with the Romanian caption and prompt.
TEST_F(StartButton, TheRomanianTextsReachTheChecksAndTheDialog)
{
    testutil::UserPick(Main().edtLanguage, 1);
    Seam->QueueBox(mrOk);
    Seam->QueueModal(mrCancel);
    EncryptRequest("", "", "");
    Main().btnStart->Click();
    EncryptRequest("/in/a.txt", "/out/a.kre", "pw");
    Main().btnStart->Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Selectati fisierul de criptat !"});
    ASSERT_EQ(Recorder->Queries.size(), 1u);
    EXPECT_EQ(Recorder->Queries[0].Caption, "Confirmare");
    EXPECT_EQ(Recorder->Queries[0].Prompt, "Reintroduceti parola : ");
}

// The password edit takes no more than the re-entry dialog (255 characters),
// so a password typed at any length can be confirmed.
TEST_F(StartButton, ALongTypedPasswordKeeps255CharactersAndCanBeConfirmed)
{
    EXPECT_EQ(Main().edtPassword->MaxLength(), 255);
    EncryptRequest("/in/a.txt", "/out/a.kre", "");
    const std::string typed(300, 'k');
    Main().edtPassword->TypeText(typed);
    EXPECT_EQ(Main().edtPassword->Text(), std::string(255, 'k'));
    Seam->QueueModal(mrOk, typed);  // the dialog's edit keeps 255 of them too
    Main().btnStart->Click();
    // No box and one run show that the two values, each cut to 255, compared equal.
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(TaskRuns.size(), 1u);
}

// ---- the re-entry dialog ------------------------------------------------------------------

TEST(PasswordQueryGeometry, TheWorkedExampleOfAFontOf6By13)
{
    // The expected values agree with the scaled forms shown in the next test: 180*6/4 = 270 wide,
    // 63*13/8 = 102.375 rounded to 102 high, and 19*13/8 = 30.875 rounded to 31 for the edit's
    // top.
    const TPasswordQueryGeometry g = PasswordQueryGeometry({6, 13});
    EXPECT_EQ(g.ClientWidth, 270);
    EXPECT_EQ(g.ClientHeight, 102);
    EXPECT_EQ(g.Left, 12);
    EXPECT_EQ(g.PromptTop, 13);
    EXPECT_EQ(g.EditTop, 31);
    EXPECT_EQ(g.EditWidth, 246);
    EXPECT_EQ(g.ButtonTop, 67);
    EXPECT_EQ(g.ButtonWidth, 75);
    EXPECT_EQ(g.ButtonHeight, 23);
    EXPECT_EQ(g.OkLeft, 57);
    EXPECT_EQ(g.CancelLeft, 138);
}

TEST(PasswordQueryGeometry, MulDivRoundsToTheNearest)
{
    // 63 * 14 / 8 = 110.25, 180 * 7 / 4 = 315, 19 * 15 / 8 = 35.625.
    const TPasswordQueryGeometry g = PasswordQueryGeometry({7, 14});
    EXPECT_EQ(g.ClientHeight, 110);
    EXPECT_EQ(g.ClientWidth, 315);
    // Here 35.625 must become 36; integer division would give 35, whereas 110.25 gives 110 either
    // way, so this case alone tells rounding from truncation.
    EXPECT_EQ(PasswordQueryGeometry({7, 15}).EditTop, 36);
}

// The average width is the extent of the 52 letters divided by 52 with integer division, and the
// height is the extent's height; the positive width shows the canvas font has a size.
TEST(GetAverageCharSize, DividesTheWidthOfThe52LettersBy52)
{
    TCanvas canvas;
    TSize du;
    GetAverageCharSize(&canvas, du);
    TSize letters;
    ASSERT_TRUE(GetTextExtentPointA(&canvas, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters));
    EXPECT_EQ(du.cx, letters.cx / 52);
    EXPECT_EQ(du.cy, letters.cy);
    EXPECT_GT(du.cx, 0);
}

// A dialog built directly: its units come from its own canvas, every position and size equals what
// PasswordQueryGeometry gives for those units, and the initial value "old" sits in the focused
// edit.
TEST_F(StartButton, TheDialogIsLaidOutInTheDialogUnitsOfItsFont)
{
    TPasswordQueryForm q("Confirm", "Please reenter your password : ", "old");
    TSize du;
    GetAverageCharSize(q.Canvas(), du);
    EXPECT_EQ(q.DU.cx, du.cx);
    EXPECT_EQ(q.DU.cy, du.cy);
    const TPasswordQueryGeometry g = PasswordQueryGeometry(q.DU);
    EXPECT_EQ(q.Owner(), Application);
    EXPECT_EQ(q.Caption(), "Confirm");
    EXPECT_EQ(q.BorderStyle(), bsToolWindow);
    EXPECT_EQ(q.Position(), poScreenCenter);
    EXPECT_EQ(q.Color(), KrWindowColor);
    EXPECT_EQ(q.ClientWidth(), g.ClientWidth);
    EXPECT_EQ(q.ClientHeight(), g.ClientHeight);
    EXPECT_EQ(q.lblPrompt->Caption(), "Please reenter your password : ");
    EXPECT_EQ(q.lblPrompt->Left(), g.Left);
    EXPECT_EQ(q.lblPrompt->Top(), g.PromptTop);
    EXPECT_GT(q.lblPrompt->Width(), 100);  // sized to its text
    EXPECT_EQ(q.edtValue->Left(), g.Left);
    EXPECT_EQ(q.edtValue->Top(), g.EditTop);
    EXPECT_EQ(q.edtValue->Width(), g.EditWidth);
    EXPECT_EQ(q.edtValue->MaxLength(), 255);
    EXPECT_EQ(q.edtValue->PasswordChar(), '*');
    EXPECT_EQ(q.edtValue->ColorBorder(), clBlack);
    EXPECT_EQ(q.edtValue->ColorFlat(), KrWindowColor);
    EXPECT_EQ(q.edtValue->Text(), "old");
    EXPECT_EQ(q.ActiveControl(), q.edtValue);
    // Both buttons share their top, width and height; only their left positions differ.
    for (TButton* b : {q.btnOK, q.btnCancel}) {
        EXPECT_EQ(b->Top(), g.ButtonTop);
        EXPECT_EQ(b->Width(), g.ButtonWidth);
        EXPECT_EQ(b->Height(), g.ButtonHeight);
    }
    EXPECT_EQ(q.btnOK->Caption(), "OK");
    EXPECT_EQ(q.btnOK->Left(), g.OkLeft);
    // OK and Cancel end the modal loop through their modal results, and Default and Cancel tie
    // them to the Enter and Escape keys.
    EXPECT_EQ(q.btnOK->ModalResult(), mrOk);
    EXPECT_TRUE(q.btnOK->Default());
    EXPECT_EQ(q.btnCancel->Caption(), "Cancel");
    EXPECT_EQ(q.btnCancel->Left(), g.CancelLeft);
    EXPECT_EQ(q.btnCancel->ModalResult(), mrCancel);
    EXPECT_TRUE(q.btnCancel->Cancel());
}

// PasswordQuery writes Value only on mrOk; both Cancel and mrNone return false and leave it
// unchanged. The third query's field started from Value, which was still "before".
TEST_F(StartButton, PasswordQueryGivesTheTextOnlyWhenConfirmed)
{
    std::string value = "before";
    Seam->QueueModal(mrCancel, "typed");
    EXPECT_FALSE(PasswordQuery("Confirm", "Prompt", value));
    EXPECT_EQ(value, "before");
    Seam->QueueModal(mrNone, "typed");  // closed some other way
    EXPECT_FALSE(PasswordQuery("Confirm", "Prompt", value));
    EXPECT_EQ(value, "before");
    Seam->QueueModal(mrOk, "typed");
    EXPECT_TRUE(PasswordQuery("Confirm", "Prompt", value));
    EXPECT_EQ(value, "typed");
    ASSERT_EQ(Recorder->Queries.size(), 3u);
    EXPECT_EQ(Recorder->Queries[2].Value, "before");  // the field starts with Value
}

}  // namespace

namespace {

TEST(StartTasks, AreTheFileTasks)
{
    // Each member of StartTasks points at the file function of the same name.
    EXPECT_EQ(StartTasks.EncryptFile, &KR_EncryptFile);
    EXPECT_EQ(StartTasks.CompressEncryptFile, &KR_CompressEncryptFile);
    EXPECT_EQ(StartTasks.EncryptFileSfx, &KR_EncryptFileSfx);
    EXPECT_EQ(StartTasks.CompressEncryptFileSfx, &KR_CompressEncryptFileSfx);
    EXPECT_EQ(StartTasks.DecryptFile, &KR_DecryptFile);
}

}  // namespace
