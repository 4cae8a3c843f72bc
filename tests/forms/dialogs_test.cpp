// Dialogs, message boxes, the folder chooser, modal forms and the seam.
#include "Dialogs.h"
#include "Forms.h"
#include "FlBridge.h"
#include "FormsInteraction.h"
#include "ShlObj.h"
#include "StdCtrls.h"
#include "TFlatEditUnit.h"

#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

TEST(Seam, RecordsEveryCallAndRefusesTheUnexpected)
{
    TScriptedInteraction seam;
    seam.QueueBox(mrYes);
    EXPECT_EQ(Interaction().MessageBox(TBoxKind::Confirm, "Confirm", "Output file already exists - Overwrite?"), mrYes);
    ASSERT_EQ(seam.Calls.size(), 1u);
    // A Confirm box is recorded with three buttons, "&Yes", "&No" and "Cancel". The kind chooses
    // the buttons, and the queued mrYes is returned as the answer.
    EXPECT_EQ(seam.Calls[0].Buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
    // A box where an open dialog was expected, and a box with nothing queued.
    seam.QueueOpenFile("/tmp/a.txt");
    // The next queued answer is for an open-file dialog, so a message box does not match it. The
    // call throws EUnexpectedInteraction and does not consume that answer.
    EXPECT_THROW(Interaction().MessageBox(TBoxKind::Error, "Error", "x"), EUnexpectedInteraction);
    TScriptedInteraction empty;
    // Nothing queued matches a box here, so ShowMessage must throw. FAIL() is reached only if it
    // returns normally.
    try {
        ShowMessage("Invalid self-decrypt file!");
        FAIL();
    } catch (const EUnexpectedInteraction& e) {
        // The exception's text carries the box's message, so a failing test names the box it did
        // not expect.
        EXPECT_NE(std::string(e.what()).find("Invalid self-decrypt file!"), std::string::npos);
    }
}

TEST(MessageBoxes, FourKindsWithTheirTitlesAndButtons)
{
    TScriptedInteraction seam;
    // The application title matters only for the warning row. A warning becomes a Plain box titled
    // with the application title, while error, information and confirmation boxes get fixed
    // titles.
    Application->SetTitle("Kravelo");
    struct Case {
        TMsgDlgType type;
        TBoxKind kind;
        const char* title;
        std::size_t buttons;
        int answer;
    };
    // Every row passes mbOK, yet the confirmation row expects three buttons. The button set
    // follows the box kind, not the buttons argument, and MessageDlg returns the queued answer
    // unchanged.
    const Case cases[] = {
        {mtError, TBoxKind::Error, "Error", 1, mrOk},
        {mtInformation, TBoxKind::Information, "Information", 1, mrOk},
        {mtConfirmation, TBoxKind::Confirm, "Confirm", 3, mrCancel},
        {mtWarning, TBoxKind::Plain, "Kravelo", 1, mrOk},
    };
    for (const Case& c : cases) {
        seam.QueueBox(c.answer);
        EXPECT_EQ(MessageDlg("text", c.type, mbOK, 0), c.answer);
        EXPECT_EQ(seam.Calls.back().Box, c.kind);
        EXPECT_EQ(seam.Calls.back().Title, c.title);
        EXPECT_EQ(seam.Calls.back().Buttons.size(), c.buttons);
    }
    // ShowMessage also makes a Plain box under the application title, so it needs a queued box
    // answer.
    seam.QueueBox(mrOk);
    ShowMessage("Please select output directory !");
    EXPECT_EQ(seam.Calls.back().Title, "Kravelo");
    EXPECT_EQ(seam.Calls.back().Box, TBoxKind::Plain);
}

TEST(FileDialogs, ExecuteThroughTheSeam)
{
    TScriptedInteraction seam;
    TForm owner(nullptr);
    // The dialogs are given the owner form and are not deleted in the test.
    auto* open = new TOpenDialog(&owner);
    open->Filter = "All files (*.*)|*.*|Text files (*.txt)|*.TXT|Programs (*.exe)|*.EXE";
    seam.QueueOpenFile("/home/user/docs/report.txt");
    ASSERT_TRUE(open->Execute());
    EXPECT_EQ(open->FileName, "/home/user/docs/report.txt");
    // FilterIndex counts from 1, so 1 names the first pair, "All files".
    EXPECT_EQ(open->FilterIndex, 1);
    EXPECT_EQ(seam.Calls.back().Kind, TCallKind::OpenFile);

    auto* save = new TSaveDialog(&owner);
    save->FileName = "keep";
    // A cancel is queued for one kind of call, so it answers only a save dialog.
    seam.QueueCancel(TCallKind::SaveFile);
    EXPECT_FALSE(save->Execute());
    EXPECT_EQ(save->FileName, "keep");  // a cancelled dialog changes nothing
    seam.QueueSaveFile("/out/letter.txt");
    EXPECT_TRUE(save->Execute());
    EXPECT_EQ(save->FileName, "/out/letter.txt");
    // AllAnswersUsed checks that no queued answer was left over.
    EXPECT_TRUE(seam.AllAnswersUsed());
}

// Pairs of "description|pattern" become FLTK lines of "description\tpattern" joined by newlines.
// "*.*" becomes "*", and an extension becomes case-insensitive, so "*.TXT" turns into
// "*.[Tt][Xx][Tt]". Patterns joined by ';' become a {a,b} set, and an empty pattern becomes "*".
TEST(FileDialogs, FiltersAsTheDesktopChooserReadsThem)
{
    struct Case {
        const char* library;
        const char* fltk;
    };
    const Case cases[] = {
        {"All files (*.*)|*.*|Text files (*.txt)|*.TXT|Programs (*.exe)|*.EXE",
         "All files (*.*)\t*\nText files (*.txt)\t*.[Tt][Xx][Tt]\nPrograms (*.exe)\t*.[Ee][Xx][Ee]"},
        {"Kravelo files (*.kre)|*.KRE|All files (*.*)|*.*", "Kravelo files (*.kre)\t*.[Kk][Rr][Ee]\nAll files (*.*)\t*"},
        {"Pictures|*.png;*.JPG", "Pictures\t{*.[Pp][Nn][Gg],*.[Jj][Pp][Gg]}"},
        {"Odd|", "Odd\t*"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FltkFilter(c.library), c.fltk) << c.library;
}

TEST(FolderChooser, PathWithoutTrailingSeparatorExceptTheRoot)
{
    TScriptedInteraction seam;
    struct Case {
        const char* chosen;
        const char* path;
    };
    // Trailing separators are dropped, doubled ones too, so "/tmp//" gives "/tmp". The root "/"
    // keeps its only separator.
    for (const Case& c : {Case{"/home/user/restore/", "/home/user/restore"}, Case{"/home/user/restore", "/home/user/restore"},
                          Case{"/", "/"}, Case{"/tmp//", "/tmp"}}) {
        seam.QueueFolder(c.chosen);
        char display[MAX_PATH + 1] = {};
        BROWSEINFOA info;
        info.pszDisplayName = display;
        info.lpszTitle = "Please select output path...";
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        // The returned list is held in TItemIdList, and only its raw pointer is passed to
        // SHGetPathFromIDListA.
        TItemIdList list(SHBrowseForFolderA(&info));
        ASSERT_NE(list, nullptr);
        char path[MAX_PATH + 1];
        ASSERT_TRUE(SHGetPathFromIDListA(list.get(), path));
        EXPECT_STREQ(path, c.path);
        EXPECT_EQ(seam.Calls.back().Title, "Please select output path...");
    }
    seam.QueueCancel(TCallKind::Folder);
    BROWSEINFOA info;
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    // The buffer starts as "x" so the test can see that a failed lookup clears it to an empty
    // string.
    char path[MAX_PATH + 1] = "x";
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    EXPECT_STREQ(path, "");
    // A path longer than the callers' buffers is refused, not cut.
    seam.QueueFolder("/" + std::string(MAX_PATH + 10, 'a'));
    TItemIdList longList(SHBrowseForFolderA(&info));
    EXPECT_FALSE(SHGetPathFromIDListA(longList.get(), path));
    EXPECT_STREQ(path, "");
}

TEST(ModalForm, ScriptedResultAndTextGoIntoTheFormsEdit)
{
    TScriptedInteraction seam;
    TForm dialog(nullptr);
    dialog.SetCaption("Confirm");
    auto* prompt = new TLabel(&dialog);
    prompt->SetParent(&dialog);
    auto* edit = new TFlatEdit(&dialog);
    edit->SetParent(&dialog);
    edit->SetPasswordChar('*');
    // The queued result is what ShowModal returns, and the queued text is put into the form's
    // edit.
    seam.QueueModal(mrOk, "retyped");
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(edit->Text(), "retyped");
    EXPECT_EQ(seam.Calls.back().Kind, TCallKind::Modal);
    EXPECT_EQ(seam.Calls.back().Title, "Confirm");
    // With no text queued, the edit keeps what it already holds.
    seam.QueueModal(mrCancel);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(edit->Text(), "retyped");  // no queued text: the edit keeps its own

    // Typed text stops at the edit's limit: a longer password can never be
    // re-entered in full.
    edit->SetMaxLength(255);
    // 300 characters are queued against a limit of 255, so only the first 255 reach the edit.
    seam.QueueModal(mrOk, std::string(300, 'x'));
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(edit->Text(), std::string(255, 'x'));
}

TEST(Dialogs, MulDivRoundsAsTheSystemDoes)
{
    struct Case {
        int a, b, c, expected;
    };
    // MulDiv computes a*b/c rounded to nearest, with halves going away from zero. For example,
    // 63*13/8 = 102.375 gives 102, 19*13/8 = 30.875 gives 31, 5/2 gives 3 and -5/2 gives -3. A
    // zero divisor gives -1. (1<<30)*4 overflows int but still yields 1<<29, so the product is
    // formed wider.
    const Case cases[] = {{180, 6, 4, 270}, {63, 13, 8, 102}, {164, 6, 4, 246}, {8, 6, 4, 12}, {19, 13, 8, 31},
                          {50, 6, 4, 75},   {14, 13, 8, 23},  {38, 6, 4, 57},   {92, 6, 4, 138}, {41, 13, 8, 67},
                          {5, 1, 2, 3},     {-5, 1, 2, -3},   {7, 1, 0, -1},    {1 << 30, 4, 8, 1 << 29}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

namespace {
// A form whose OnCreate looks at the program's variable for it.
struct TRefForm : TForm {
    // CreateForm fills this variable through a reference, and OnCreate reads it.
    static TRefForm* Instance;
    bool SawItself = false;
    explicit TRefForm(TComponent* Owner) : TForm(Owner)
    {
        // SawItself is true only if CreateForm stored the pointer before running OnCreate.
        OnCreate = [this](TComponent*) { SawItself = Instance == this; };
    }
};
TRefForm* TRefForm::Instance = nullptr;

struct TFailingForm : TForm {
    explicit TFailingForm(TComponent* Owner) : TForm(Owner)
    {
        // The thrown Exception's message becomes the text of the box CreateForm shows.
        OnCreate = [](TComponent*) { throw Exception("Failed to set data for 'Kravelo'"); };
    }
};
}  // namespace

TEST(Application, CreateFormMakesTheFirstFormTheMainForm)
{
    TScriptedInteraction seam;
    Application->CreateForm(TRefForm::Instance);
    TRefForm* main = TRefForm::Instance;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->SawItself);  // the variable was set before OnCreate ran
    // The first form created becomes the main form and is owned by Application.
    EXPECT_EQ(Application->MainForm(), main);
    EXPECT_EQ(main->Owner(), Application);

    // A failing OnCreate: the standard box, and the form still exists.
    TFailingForm* failing = nullptr;
    // A failed OnCreate is reported in an Exception box, so one box answer is queued. The pointer
    // is still set and MainForm does not change.
    seam.QueueBox(mrOk);
    Application->CreateForm(failing);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(seam.Calls.back().Box, TBoxKind::Exception);
    EXPECT_EQ(seam.Calls.back().Text, "Failed to set data for 'Kravelo'");
    EXPECT_EQ(Application->MainForm(), main);
    delete failing;
    delete main;
    // Deleting the main form resets MainForm to null.
    EXPECT_EQ(Application->MainForm(), nullptr);
}

namespace {
// A form that gives up while it is created, as a program does that finds
// nothing to work on.
struct TQuittingForm : TForm {
    explicit TQuittingForm(TComponent* Owner) : TForm(Owner)
    {
        // The box shows before Terminate is called, so it is the only interaction recorded.
        OnCreate = [](TComponent*) {
            ShowMessage("Invalid self-decrypt file!");
            Application->Terminate();
        };
    }
};
}  // namespace

TEST(Application, TerminateDuringCreationEndsRunBeforeTheWindowShows)
{
    TScriptedInteraction seam;
    seam.QueueBox(mrOk);
    TQuittingForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    EXPECT_TRUE(Application->Terminated());
    // Terminated is already set, so Run returns at once and the form is never shown.
    Application->Run();  // returns at once
    EXPECT_FALSE(main->Visible());
    EXPECT_FALSE(main->Window()->shown());
    ASSERT_EQ(seam.Calls.size(), 1u);
    EXPECT_EQ(seam.Calls[0].Box, TBoxKind::Plain);
    delete main;
}
