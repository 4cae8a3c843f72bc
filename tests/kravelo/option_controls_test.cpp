// The option controls and the browse buttons: each check box and list keeps
// its option, the proposed output names, the extension swap, the dialogs'
// filters and titles, and the temporary-folder radio buttons.
#include "RequestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testutil::RequestFixture;
using testutil::UserPick;
using OptionControls = RequestFixture;

TEST_F(OptionControls, EveryCheckBoxKeepsItsOption)
{
    // Each row ties a check box, by member pointer, to the global option it drives. Every box and
    // option starts false.
    struct TRow {
        TFlatCheckBox* TMainForm::*box;
        bool* option;
        const char* name;
    };
    const TRow rows[] = {
        {&TMainForm::chkEncCompress, &OptCompress, "chkEncCompress"},
        {&TMainForm::chkEncWipeInput, &OptEncWipeInput, "chkEncWipeInput"},
        {&TMainForm::chkIncludePass, &OptIncludePass, "chkIncludePass"},
        {&TMainForm::chkIncludeCRC, &OptIncludeCRC, "chkIncludeCRC"},
        {&TMainForm::chkEncSelfExtract, &OptSelfExtract, "chkEncSelfExtract"},
        {&TMainForm::chkDecWipeInput, &OptDecWipeInput, "chkDecWipeInput"},
        {&TMainForm::chk3PassWipe, &OptSecureWipe, "chk3PassWipe"},
    };
    for (const TRow& r : rows) {
        TFlatCheckBox* box = Main().*r.box;
        EXPECT_FALSE(box->Checked()) << r.name;
        EXPECT_FALSE(*r.option) << r.name;
        box->WidgetChanged();  // the user's toggle
        EXPECT_TRUE(*r.option) << r.name;
        box->SetChecked(false);  // from code, as the settings load does
        EXPECT_FALSE(*r.option) << r.name;
        // Checking the box from code sets the option as well, so the user's toggle and SetChecked
        // both reach it. The final toggle clears it again, leaving every option false for the next
        // row.
        box->SetChecked(true);
        EXPECT_TRUE(*r.option) << r.name;
        box->WidgetChanged();
        EXPECT_FALSE(*r.option) << r.name;
    }
    // None of these toggles showed a box or opened a dialog.
    EXPECT_TRUE(Seam->Calls.empty());
}

TEST_F(OptionControls, TheTestOutputBoxesChangeNoOption)
{
    // The two test-output boxes change only their own check state; all seven options stay false.
    Main().chkEncTestOutput->WidgetChanged();
    Main().chkDecTestOutput->WidgetChanged();
    EXPECT_TRUE(Main().chkEncTestOutput->Checked() && Main().chkDecTestOutput->Checked());
    EXPECT_FALSE(OptCompress || OptEncWipeInput || OptIncludePass || OptIncludeCRC || OptSelfExtract ||
                 OptDecWipeInput || OptSecureWipe);
}

TEST_F(OptionControls, TheHintBoxSwitchesTheWindowsHints)
{
    // The hint box drives the form's ShowHint, both from a user toggle and from SetChecked.
    EXPECT_FALSE(Main().ShowHint());
    Main().chkShowHint->WidgetChanged();
    EXPECT_TRUE(Main().ShowHint());
    Main().chkShowHint->SetChecked(false);
    EXPECT_FALSE(Main().ShowHint());
}

TEST_F(OptionControls, AListIndexSetFromCodeRunsNoHandlerAndAPickSetsTheOption)
{
    // Unlike a check box, a list index set from code runs no handler, so both options stay 0.
    Main().edtAlgorithm->SetItemIndex(3);
    Main().edtCipherMode->SetItemIndex(2);
    EXPECT_EQ(OptAlgorithm, 0);
    EXPECT_EQ(OptCipherMode, 0);
    // The picks visit every algorithm index from 0 to 5 and every mode from 0 to 3. Each pick
    // differs from the value before it, and they end at algorithm 3 and mode 2.
    for (int i : {5, 1, 0, 4, 2, 3}) {
        UserPick(Main().edtAlgorithm, i);
        EXPECT_EQ(OptAlgorithm, i);
    }
    for (int i : {3, 1, 0, 2}) {
        UserPick(Main().edtCipherMode, i);
        EXPECT_EQ(OptCipherMode, i);
    }
    // Resetting the lists from code leaves the options at the last picks, 3 and 2.
    Main().edtAlgorithm->SetItemIndex(0);
    Main().edtCipherMode->SetItemIndex(0);
    EXPECT_EQ(OptAlgorithm, 3);
    EXPECT_EQ(OptCipherMode, 2);
}

TEST_F(OptionControls, TheChosenInputProposesItsOutput)
{
    // Each row gives the chosen input, the self-extract state and the expected output. Only the
    // last extension of the file name is replaced, by .kre, or by .exe with self-extract on; a
    // name without one gets it appended. For example, archive.tar.gz becomes archive.tar.kre.
    struct TRow {
        const char* input;
        bool selfExtract;
        const char* output;
    };
    const TRow rows[] = {
        {"/docs/report.txt", false, "/docs/report.kre"},
        {"/docs/report.txt", true, "/docs/report.exe"},
        {"/docs/README", false, "/docs/README.kre"},
        {"/my.docs/notes", false, "/my.docs/notes.kre"},  // no extension in a folder's name
        {"/my.docs/notes", true, "/my.docs/notes.exe"},
        {"/docs/archive.tar.gz", false, "/docs/archive.tar.kre"},
    };
    for (const TRow& r : rows) {
        // SetChecked from code also sets OptSelfExtract, which decides the extension proposed
        // below.
        Main().chkEncSelfExtract->SetChecked(r.selfExtract);
        // An output typed before is always replaced.
        Main().edtEncOutput->SetText("/typed/by/hand.bin");
        // Each click takes the next queued answer as the chosen file.
        Seam->QueueOpenFile(r.input);
        Main().btnEncInput->Click();
        EXPECT_EQ(Main().edtEncInput->Text(), r.input);
        EXPECT_EQ(Main().edtEncInput->Hint(), r.input);
        EXPECT_EQ(EncInputPath, r.input);
        EXPECT_EQ(Main().edtEncOutput->Text(), r.output) << r.input;
        EXPECT_EQ(Main().edtEncOutput->Hint(), r.output);
        EXPECT_EQ(EncOutputPath, r.output);
    }
    // Each queued file was taken by a click, with none left over.
    EXPECT_TRUE(Seam->AllAnswersUsed());
}

TEST_F(OptionControls, TheSelfDecryptingBoxSwapsTheOutputsExtension)
{
    // TypeText, unlike SetText, runs the edit's change handler, so EncOutputPath follows the text.
    Main().edtEncOutput->TypeText("/out/data.kre");
    EXPECT_EQ(EncOutputPath, "/out/data.kre");  // typing reaches the path
    // Each toggle swaps the output's extension between .kre and .exe and flips OptSelfExtract.
    Main().chkEncSelfExtract->WidgetChanged();
    EXPECT_EQ(Main().edtEncOutput->Text(), "/out/data.exe");
    EXPECT_EQ(EncOutputPath, "/out/data.exe");
    EXPECT_TRUE(OptSelfExtract);
    Main().chkEncSelfExtract->WidgetChanged();
    EXPECT_EQ(Main().edtEncOutput->Text(), "/out/data.kre");
    EXPECT_EQ(EncOutputPath, "/out/data.kre");
    EXPECT_FALSE(OptSelfExtract);

    // A typed extension never comes back.
    Main().edtEncOutput->SetText("/out/data.bin");
    // SetText left EncOutputPath untouched. Each toggle below writes the swapped name to both the
    // edit and the path, so ".bin" becomes ".exe", then ".kre".
    Main().chkEncSelfExtract->SetChecked(true);
    EXPECT_EQ(Main().edtEncOutput->Text(), "/out/data.exe");
    Main().chkEncSelfExtract->SetChecked(false);
    EXPECT_EQ(Main().edtEncOutput->Text(), "/out/data.kre");
    EXPECT_EQ(EncOutputPath, "/out/data.kre");
}

TEST_F(OptionControls, TheSelfDecryptingBoxWithoutAnOutputChangesOnlyItsOption)
{
    // With an empty output no extension is added, so the edit and EncOutputPath stay empty.
    Main().chkEncSelfExtract->WidgetChanged();
    EXPECT_TRUE(OptSelfExtract);
    EXPECT_EQ(Main().edtEncOutput->Text(), "");
    EXPECT_EQ(EncOutputPath, "");
}

TEST_F(OptionControls, TheNameTypedInTheSaveDialogGetsTheOutputsExtension)
{
    // The name returned by the save dialog has its .txt swapped for the extension that
    // self-extract selects: .kre now, and .exe after the box is checked.
    Seam->QueueSaveFile("/out/letter.txt");
    Main().btnEncOutput->Click();
    EXPECT_EQ(Main().edtEncOutput->Text(), "/out/letter.kre");
    EXPECT_EQ(Main().edtEncOutput->Hint(), "/out/letter.kre");
    EXPECT_EQ(EncOutputPath, "/out/letter.kre");
    Main().chkEncSelfExtract->SetChecked(true);
    Seam->QueueSaveFile("/out/letter.txt");
    Main().btnEncOutput->Click();
    EXPECT_EQ(EncOutputPath, "/out/letter.exe");
}

TEST_F(OptionControls, TheThreeFileDialogsCarryTheirFilters)
{
    // Each cancelled dialog is still recorded with its filter. The encrypt input dialog lists all,
    // text and program files; the two container dialogs list container files first.
    Seam->QueueCancel(TCallKind::OpenFile);
    Main().btnEncInput->Click();
    Seam->QueueCancel(TCallKind::SaveFile);
    Main().btnEncOutput->Click();
    Seam->QueueCancel(TCallKind::OpenFile);
    Main().btnDecInput->Click();
    ASSERT_EQ(Recorder->Dialogs.size(), 3u);
    EXPECT_EQ(Recorder->Dialogs[0].Filter, "All files (*.*)|*.*|Text files (*.txt)|*.TXT|Programs (*.exe)|*.EXE");
    EXPECT_EQ(Recorder->Dialogs[1].Filter, "Kravelo files (*.kre)|*.KRE|All files (*.*)|*.*");
    EXPECT_EQ(Recorder->Dialogs[2].Filter, "Kravelo files (*.kre)|*.KRE|All files (*.*)|*.*");
    // No dialog opens with a file name already filled in.
    for (const testutil::TSeenDialog& d : Recorder->Dialogs) {
        EXPECT_EQ(d.FilterIndex, 1);  // the first entry chosen
        EXPECT_EQ(d.FileName, "");
        EXPECT_TRUE(d.DialogLive);
    }
    // After each click both dialog pointers are null again.
    EXPECT_EQ(OpenDlg, nullptr);
    EXPECT_EQ(SaveDlg, nullptr);
}

TEST_F(OptionControls, CancelledDialogsChangeNothing)
{
    // First a known state is set up: an encrypt input with its proposed output, a container with
    // its folder, and the second temporary-folder button, so that btnTempPath is enabled.
    Seam->QueueOpenFile("/docs/report.txt");
    Main().btnEncInput->Click();
    Seam->QueueOpenFile("/data/photo.kre");
    Main().btnDecInput->Click();
    Main().FlatRadioButton2->WidgetChanged();
    const std::string temp = Main().edtTempPath->Text();
    const int owned = Main().ComponentCount();

    // Then each of the five browse buttons is clicked, with a cancel queued for its dialog kind.
    Seam->QueueCancel(TCallKind::OpenFile);
    Main().btnEncInput->Click();
    Seam->QueueCancel(TCallKind::SaveFile);
    Main().btnEncOutput->Click();
    Seam->QueueCancel(TCallKind::OpenFile);
    Main().btnDecInput->Click();
    Seam->QueueCancel(TCallKind::Folder);
    Main().btnDecOutput->Click();
    Seam->QueueCancel(TCallKind::Folder);
    Main().btnTempPath->Click();

    EXPECT_EQ(EncInputPath, "/docs/report.txt");
    EXPECT_EQ(Main().edtEncOutput->Text(), "/docs/report.kre");
    EXPECT_EQ(EncOutputPath, "/docs/report.kre");
    EXPECT_EQ(DecInputPath, "/data/photo.kre");
    EXPECT_EQ(Main().edtDecOutput->Text(), "/data/");
    EXPECT_EQ(DecOutputPath, "/data/");
    // Each field and path keeps the value it had before the cancelled dialogs.
    EXPECT_EQ(Main().edtTempPath->Text(), temp);
    EXPECT_EQ(Main().ComponentCount(), owned);  // every dialog freed
    EXPECT_TRUE(Seam->AllAnswersUsed());
}

TEST_F(OptionControls, TheDecryptPagesFolderFollowsTheContainerThenTheChooser)
{
    // Choosing a container sets the decrypt output to its folder, up to the last slash.
    Seam->QueueOpenFile("/data/photo.kre");
    Main().btnDecInput->Click();
    EXPECT_EQ(Main().edtDecInput->Text(), "/data/photo.kre");
    EXPECT_EQ(Main().edtDecInput->Hint(), "/data/photo.kre");
    EXPECT_EQ(DecInputPath, "/data/photo.kre");
    EXPECT_EQ(Main().edtDecOutput->Text(), "/data/");
    EXPECT_EQ(Main().edtDecOutput->Hint(), "/data/");
    EXPECT_EQ(DecOutputPath, "/data/");

    // A folder chosen afterwards replaces the text and DecOutputPath, but not the hint.
    Seam->QueueFolder("/restore");
    Main().btnDecOutput->Click();
    EXPECT_EQ(Seam->Calls.back().Kind, TCallKind::Folder);
    EXPECT_EQ(Seam->Calls.back().Title, "Please select output path...");
    EXPECT_EQ(Main().edtDecOutput->Text(), "/restore");
    EXPECT_EQ(DecOutputPath, "/restore");
    EXPECT_EQ(Main().edtDecOutput->Hint(), "/data/");  // the hint keeps the container's folder

    // The root folder "/" is taken as chosen, with no slash added or removed.
    Seam->QueueFolder("/");
    Main().btnDecOutput->Click();
    EXPECT_EQ(DecOutputPath, "/");
}

TEST_F(OptionControls, TheTemporaryFolderRadioButtons)
{
    // At start the first radio button, for the system folder, is selected, and the field and its
    // browse button are disabled.
    const std::string system = GetWindowsTempPath();
    EXPECT_TRUE(Main().FlatRadioButton1->Checked());
    EXPECT_EQ(Main().edtTempPath->Text(), system);
    EXPECT_FALSE(Main().edtTempPath->Enabled());
    EXPECT_FALSE(Main().btnTempPath->Enabled());

    // Selecting the second button enables the browse button. The field becomes enabled but
    // read-only, so a folder reaches it only through the chooser.
    Main().FlatRadioButton2->WidgetChanged();
    EXPECT_FALSE(Main().FlatRadioButton1->Checked());
    EXPECT_TRUE(Main().edtTempPath->Enabled());
    EXPECT_TRUE(Main().btnTempPath->Enabled());
    EXPECT_TRUE(Main().edtTempPath->ReadOnly());

    // The chooser's result goes into the field only, and DecOutputPath keeps its default.
    Seam->QueueFolder("/scratch/tmp");
    Main().btnTempPath->Click();
    EXPECT_EQ(Seam->Calls.back().Title, "Please select temporary files path...");
    EXPECT_EQ(Main().edtTempPath->Text(), "/scratch/tmp");
    EXPECT_EQ(DecOutputPath, DefaultDecOutputPath());  // nothing else changes

    // Clicking the selected one does nothing.
    Main().FlatRadioButton2->WidgetChanged();
    EXPECT_EQ(Main().edtTempPath->Text(), "/scratch/tmp");
    EXPECT_TRUE(Main().btnTempPath->Enabled());

    // Going back to the first button restores the system folder and disables both the field and
    // the browse button.
    Main().FlatRadioButton1->WidgetChanged();
    EXPECT_TRUE(Main().FlatRadioButton1->Checked());
    EXPECT_FALSE(Main().FlatRadioButton2->Checked());
    EXPECT_EQ(Main().edtTempPath->Text(), system);
    EXPECT_FALSE(Main().edtTempPath->Enabled());
    EXPECT_FALSE(Main().btnTempPath->Enabled());

    // Clicking the first button while it is already selected does not reset text set from code.
    Main().edtTempPath->SetText("/left/alone");
    Main().FlatRadioButton1->WidgetChanged();
    EXPECT_EQ(Main().edtTempPath->Text(), "/left/alone");
}

}  // namespace
