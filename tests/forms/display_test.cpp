// Tests that need an X display: the look (screenshots under the build
// folder), real input through FLTK, the message loop and text measurement.
#include "FlatUtilitys.h"
#include "FormsInteraction.h"
#include "FormsTest.h"
#include "FreeScan.h"
#include "LiveHeap.h"
#include "MainFormFixture.h"
#include "MainStart.h"

#include <FL/Fl.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace {

class OnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        Application->Initialize();
        Application->SetTitle("Kravelo");
    }
};

// The program's main window, created as the program's entry creates it
// (FormCreate runs) in a scratch program folder.
class TRealMain {
public:
    TRealMain()
    {
        testutil::ResetProgramState();
        SetProgramFolder(FFolder.Path());
        testutil::SetArguments({});
        Application->CreateForm(MainForm);
    }
    ~TRealMain()
    {
        delete MainForm;
        MainForm = nullptr;
        SetProgramFolder({});
    }
    TRealMain(const TRealMain&) = delete;
    TRealMain& operator=(const TRealMain&) = delete;
    TMainForm* operator->() const { return MainForm; }
    TMainForm* get() const { return MainForm; }

private:
    testutil::TempDir FFolder;
};

int Center(const TControl* C, bool Y) { return Y ? C->Widget()->y() + C->Widget()->h() / 2 : C->Widget()->x() + C->Widget()->w() / 2; }

bool LooksDrawn(const std::string& Path)
{
    return !Path.empty() && std::filesystem::exists(Path) && std::filesystem::file_size(Path) > 1000;
}

}  // namespace

TEST_F(OnScreen, EveryKindOfControlOnScreen)
{
    TRealMain main;
    main->Show();
    main->SetShowHint(true);
    // Every page in both languages, shown through its button as a user does.
    const struct {
        TFlatSpeedButton* TMainForm::*button;
        const char* name;
    } pages[] = {{&TMainForm::btnEncrypt, "encrypt"}, {&TMainForm::btnDecrypt, "decrypt"},
                 {&TMainForm::btnTools, "tools"},     {&TMainForm::btnOptions, "options"},
                 {&TMainForm::btnAbout, "about"},     {&TMainForm::btnStatus, "status"}};
    for (const char* language : {"en", "ro"}) {
        main->edtLanguage->SetItemIndex(language[0] == 'r' ? 1 : 0);
        main->edtLanguage->Change();
        for (const auto& p : pages) {
            TFlatSpeedButton* b = main.get()->*p.button;
            FlClick(main.get(), Center(b, false), Center(b, true));
            const std::string name = std::string("main-") + p.name + "-" + language;
            EXPECT_TRUE(LooksDrawn(Screenshot(main.get(), name))) << name;
        }
    }
    EXPECT_EQ(main->PageControl1->ActivePage(), main->tabStatus);

    auto wait = std::make_unique<TformCRC>(nullptr);
    wait->GroupBox1->SetCaption("  Calculating CRC32 for file  ");
    wait->lblFileName->SetCaption("/home/user/Documents/report-2004.txt");
    wait->Show();
    EXPECT_TRUE(LooksDrawn(Screenshot(wait.get(), "wait")));
    EXPECT_EQ(wait->lblFileName->Height(), 30);

    auto query = std::make_unique<TPasswordQueryForm>("Confirm", "Please reenter your password : ", "");
    query->Show();
    EXPECT_TRUE(LooksDrawn(Screenshot(query.get(), "password-query")));
}

TEST_F(OnScreen, MessageBoxesOfTheRealSeam)
{
    // The box runs its own loop; a timer takes the picture and answers.
    struct TStep {
        TBoxKind kind;
        const char* name;
        const char* text;
        int key;
        int expected;
    };
    const TStep steps[] = {
        {TBoxKind::Confirm, "box-confirm", "Output file already exists - Overwrite?", FL_Escape, mrCancel},
        {TBoxKind::Confirm, "box-confirm-no", "Output file already exists - Overwrite?", 'n', mrNo},
        {TBoxKind::Error, "box-error", "Input file doesn't exist !", FL_Enter, mrOk},
        {TBoxKind::Information, "box-information", "Invalid password !", FL_Escape, mrOk},
        {TBoxKind::Plain, "box-plain", "Please select a file to encrypt !", FL_Enter, mrOk},
        {TBoxKind::Exception, "box-exception", "Stream write error", FL_Enter, mrOk},
    };
    for (const TStep& s : steps) {
        const char text[2] = {static_cast<char>(s.key < 128 ? s.key : 0), 0};
        const TWindowAnswer answer([&](Fl_Window* w) { FlKey(TWindowAnswer::FormOf(w), s.key, text); },
                                   [&](Fl_Window* w) { Screenshot(TWindowAnswer::FormOf(w), s.name); });
        const int result = Interaction().MessageBox(s.kind, BoxTitle(s.kind, Application->Title()), s.text);
        EXPECT_EQ(result, s.expected) << s.name;
        EXPECT_TRUE(answer.Seen()) << s.name;
    }
}

// A text longer than a line shows whole: the box's label holds every line
// it draws, a word longer than a line (a path) is broken, not cut, and the
// box stays on the screen.
TEST_F(OnScreen, ALongMessageShowsEveryLine)
{
    const std::string deep = "/home/user/" + std::string(120, 'd') + "/archive-2004/" + std::string(160, 'r') + ".kre";
    struct TCase {
        const char* name;
        std::string text;
    };
    const TCase cases[] = {
        {"box-long-damaged",
         "The file \"/home/user/Documents/report-2004.kre\" is damaged: chunk table size out of range or odd"},
        {"box-long-compress", "Unable to compress \"/home/user/Documents/video-of-the-summer-2004.avi\": a compressed "
                              "container holds at most 2147450880 bytes"},
        {"box-long-path", "Unable to open \"" + deep + "\": No such file or directory"},
    };
    for (const TCase& c : cases) {
        bool seen = false;
        const auto look = [&](Fl_Window* win) {
            TForm* form = TWindowAnswer::FormOf(win);
            Screenshot(form, c.name);
            for (int i = 0; i < form->ComponentCount(); ++i) {
                auto* label = dynamic_cast<TLabel*>(form->Components(i));
                if (!label)
                    continue;
                seen = true;
                // What the label draws, measured as it draws it, fits it.
                const TSize drawn = MeasureCaption(label->Caption(), label->Font(),
                                                   label->WordWrap() ? label->Width() : 0, false);
                const int line = MeasureCaption("0", label->Font(), 0, false).cy;
                EXPECT_LE(drawn.cx, label->Width()) << c.name;
                EXPECT_LE(drawn.cy, label->Height()) << c.name;
                EXPECT_GE(drawn.cy, 2 * line) << c.name;
                // Every character is there; only line breaks were added.
                std::string shown = label->Caption();
                std::erase(shown, '\n');
                EXPECT_EQ(shown, c.text) << c.name;
                EXPECT_LE(label->Left() + label->Width(), form->ClientWidth()) << c.name;
                EXPECT_LE(label->Top() + label->Height(), form->ClientHeight()) << c.name;
            }
            EXPECT_LE(form->Width(), Fl::w()) << c.name;
        };
        const TWindowAnswer answer([](Fl_Window* w) { FlKey(TWindowAnswer::FormOf(w), FL_Enter, "\r"); }, look);
        Interaction().MessageBox(TBoxKind::Error, "Error", c.text);
        EXPECT_TRUE(seen) << c.name;
    }
}

// A box's text may be a secret (a password a tool shows): once the box is
// closed, no copy of it stands in the heap, whether freed or kept, the
// window layer's own buffer of the line it laid out last among them. The
// texts and the needle are the program's constants, on no heap.
TEST_F(OnScreen, AClosedBoxLeavesNoCopyOfItsTextInTheHeap)
{
    if (const char* why = testutil::FreeScanUnavailable())
        GTEST_SKIP() << why;
    static constexpr std::string_view Secret = "Qz8rT1vLm3Xw9KpD";
    struct TCase {
        const char* name;
        const char* text;
    };
    static constexpr TCase Cases[] = {
        {"on a line of its own, the last one", "Your new password :\n\nQz8rT1vLm3Xw9KpD"},
        {"at the end of a text that wraps",
         "A password that no one but you will ever know, to encrypt your files with from now on: Qz8rT1vLm3Xw9KpD"},
        {"in a word too wide for a line, which is broken",
         "Key: Qz8rT1vLm3Xw9KpD0000000000000000000000000000000000000000000000000000000000000000000000000000000"},
    };
    // A failure's message is kept on the heap: it names the case, not the text.
    for (const TCase& c : Cases) {
        ASSERT_NE(std::string_view(c.text).find(Secret), std::string_view::npos);
        // Drawn (as on the screen) before it is answered.
        const TWindowAnswer answer([](Fl_Window* w) { FlKey(TWindowAnswer::FormOf(w), FL_Enter, "\r"); },
                                   [](Fl_Window* w) { Screenshot(TWindowAnswer::FormOf(w), "box-secret"); });
        Interaction().MessageBox(TBoxKind::Plain, "Kravelo", c.text);
        EXPECT_TRUE(answer.Seen()) << c.name;
        EXPECT_EQ(testutil::HeapCount(::getpid(), Secret), 0) << c.name;
    }
}

// The line under the second logo: its caption, in its font, fits its box
// above the status line, in both languages.
TEST_F(OnScreen, TheLogoCaptionFitsItsBox)
{
    TRealMain main;
    main->Show();
    for (const char* language : {"en", "ro"}) {
        main->edtLanguage->SetItemIndex(language[0] == 'r' ? 1 : 0);
        main->edtLanguage->Change();
        FlClick(main.get(), Center(main->btnAbout, false), Center(main->btnAbout, true));
        EXPECT_TRUE(LooksDrawn(Screenshot(main.get(), std::string("label6-about-") + language)));
        const TLabel* label = main->Label6;
        EXPECT_EQ(label->Width(), 89);
        EXPECT_EQ(label->Height(), 25);
        const TSize text = MeasureCaption(label->Caption(), label->Font(), label->Width(), false);
        EXPECT_LE(text.cx, label->Width()) << language;
        EXPECT_LE(text.cy, label->Height()) << language;
        // The text is drawn from the top: nothing else covers those rows.
        const TRect drawn{label->Left(), label->Top(), label->Left() + label->Width(), label->Top() + text.cy};
        for (const TControl* other : {static_cast<const TControl*>(main->Bevel16), static_cast<const TControl*>(main->Image1),
                                      static_cast<const TControl*>(main->DownBar)}) {
            const bool apart = other->Left() >= drawn.Right || other->Left() + other->Width() <= drawn.Left ||
                               other->Top() >= drawn.Bottom || other->Top() + other->Height() <= drawn.Top;
            EXPECT_TRUE(apart) << language << ": the control at " << other->Left() << "," << other->Top();
        }
    }
}

namespace {
// The pixels of a control as it draws itself now, without the focus: a
// window's activation that comes in late (a loaded machine) hands the focus
// back to its first field, whose cursor would then differ.
std::vector<unsigned char> Pixels(TControl* C)
{
    Settle(0.1);
    Fl::focus(nullptr);
    Fl_Widget* w = C->Widget();
    Fl_Image_Surface surface(w->w(), w->h());
    surface.set_current();
    surface.draw(w);
    std::unique_ptr<Fl_RGB_Image> image(surface.image());
    Fl_Display_Device::display_device()->set_current();
    const auto* px = reinterpret_cast<const unsigned char*>(image->data()[0]);
    return {px, px + static_cast<std::size_t>(image->w()) * image->h() * image->d()};
}
}  // namespace

// A password field shows a '*' for every character typed: it draws as a
// plain field of the same place holding as many '*'.
TEST_F(OnScreen, PasswordFieldsShowAStarForEveryCharacter)
{
    TRealMain main;
    main->Show();
    auto query = std::make_unique<TPasswordQueryForm>("Confirm", "Please reenter your password : ", "");
    query->Show();
    const struct {
        TFlatEdit* edit;
        const char* name;
    } fields[] = {{main->edtPassword, "password-main"}, {query->edtValue, "password-query-typed"}};
    for (const auto& f : fields) {
        TFlatEdit* edit = f.edit;
        TForm* form = edit->ParentForm();
        edit->SetFocus();
        Settle(0.1);
        for (const char* key : {"p", "4", "s", "\xC8\x99"})  // a two-byte character is one star too
            FlKey(form, key[0] == '\xC8' ? 0 : key[0], key);
        ASSERT_EQ(edit->Text(), "p4s\xC8\x99");
        auto* plain = new TFlatEdit(form);
        plain->SetParent(edit->Parent());
        plain->SetBounds(edit->Left(), edit->Top(), edit->Width(), edit->Height());
        plain->Font() = edit->Font();
        plain->SetColorFlat(edit->ColorFlat());
        plain->SetColorBorder(edit->ColorBorder());
        plain->SetText("****");
        plain->SetVisible(false);
        Fl::focus(nullptr);
        const std::vector<unsigned char> masked = Pixels(edit);
        EXPECT_TRUE(LooksDrawn(Screenshot(form, f.name)));
        edit->SetVisible(false);
        plain->SetVisible(true);
        EXPECT_TRUE(Pixels(plain) == masked) << f.name << " does not draw as a field of stars";
        edit->SetVisible(true);
        delete plain;
    }
}

TEST_F(OnScreen, InputReachesTheHandlers)
{
    TRealMain main;
    main->edtEncOutput->SetText("/home/user/Documents/report-2004.kre");
    for (const char* name : {"File shredder", "Hex viewer"}) {
        TListItem* item = main->lstTools->Items().Add();
        item->SetCaption(name);
        item->SetImageIndex(0);
    }
    main->Show();
    Settle();
    int compress = 0;
    main->chkEncCompress->OnClick = [&](TComponent*) { ++compress; };
    FlClick(main.get(), Center(main->chkEncCompress, false), Center(main->chkEncCompress, true));
    EXPECT_EQ(compress, 1);
    EXPECT_TRUE(main->chkEncCompress->Checked());

    // Typing into the output field runs its change handler.
    std::string seen;
    main->edtEncOutput->OnChange = [&](TComponent*) { seen = main->edtEncOutput->Text(); };
    main->edtEncOutput->SetFocus();
    Settle(0.1);
    EXPECT_TRUE(main->edtEncOutput->Focused());
    FlKey(main.get(), FL_End);
    FlKey(main.get(), 'x', "x");
    EXPECT_EQ(seen, "/home/user/Documents/report-2004.krex");

    // A disabled form takes no clicks.
    main->SetEnabled(false);
    FlClick(main.get(), Center(main->chkEncCompress, false), Center(main->chkEncCompress, true));
    EXPECT_EQ(compress, 1);
    main->SetEnabled(true);

    // Picking from a list with the keyboard runs its change handler.
    main->btnOptions->Click();
    int changes = 0;
    main->edtCipherMode->OnChange = [&](TComponent*) { ++changes; };
    main->edtCipherMode->SetFocus();
    Settle(0.1);
    FlKey(main.get(), FL_Down);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(main->edtCipherMode->ItemIndex(), 1);

    // The logo: a click, then a double-click (the second press).
    int logoClicks = 0, logoDouble = 0;
    main->Image2->OnClick = [&](TComponent*) { ++logoClicks; };
    main->Image2->OnDblClick = [&](TComponent*) { ++logoDouble; };
    FlClick(main.get(), 50, 20, 0);
    FlClick(main.get(), 50, 20, 1);
    EXPECT_EQ(logoClicks, 1);
    EXPECT_EQ(logoDouble, 1);

    // A double-click in the tool list.
    main->btnTools->Click();
    Settle(0.1);
    int dbl = 0;
    main->lstTools->OnDblClick = [&](TComponent*) { ++dbl; };
    const TRect r{main->lstTools->Widget()->x(), main->lstTools->Widget()->y(), 0, 0};
    FlClick(main.get(), r.Left + 100, r.Top + 20, 0);
    EXPECT_EQ(main->lstTools->Selected(), main->lstTools->Items()[1]);
    FlClick(main.get(), r.Left + 100, r.Top + 20, 1);
    EXPECT_EQ(dbl, 1);

    // Escape does not close a form without a Cancel button; the window
    // manager's close request does, through OnClose.
    int closes = 0;
    main->OnClose = [&](TComponent*, TCloseAction&) { ++closes; };
    FlKey(main.get(), FL_Escape);
    EXPECT_TRUE(main->Window()->shown());
    Fl::handle(FL_CLOSE, main->Window());
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(main->Window()->shown());
}

TEST_F(OnScreen, ProcessMessagesLetsAClickOnStopThrough)
{
    TRealMain main;
    main->Show();
    main->btnStatus->Click();
    Settle();
    bool stop = false;
    int rounds = 0;
    main->btnStop->OnClick = [&](TComponent*) { stop = true; };
    main->btnStop->SetEnabled(true);  // as the task frame enables it for the data loop
    main->btnStart->SetEnabled(true);
    main->btnStart->OnClick = [&](TComponent*) {
        // A task: one chunk after another, the window kept live between them.
        XClick(main.get(), Center(main->btnStop, false), Center(main->btnStop, true));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stop && std::chrono::steady_clock::now() < end) {
            ++rounds;
            Application->ProcessMessages();
        }
    };
    main->btnStart->Click();
    EXPECT_TRUE(stop);
    EXPECT_GE(rounds, 1);
}

// A task as the user starts it (a real click on Start, whose handler keeps
// the window live): a click on Stop gets through, except while the main form
// is disabled for a checksum.
TEST_F(OnScreen, StopReachesATaskTheUserStarted)
{
    TRealMain main;
    main->Show();
    main->btnStatus->Click();
    // A second window, enabled throughout: its button, clicked just after
    // Stop on the disabled form, tells when that click has been handled (the
    // server delivers both to the one connection in the order they were sent).
    TForm other(nullptr);
    other.SetClientWidth(100);
    other.SetClientHeight(40);
    auto* mark = new TButton(&other);
    mark->SetParent(&other);
    mark->SetBounds(10, 10, 80, 20);
    bool marked = false;
    mark->OnClick = [&](TComponent*) { marked = true; };
    other.Show();
    Settle();
    bool stop = false, ran = false, stopWhileDisabled = false;
    main->btnStop->OnClick = [&](TComponent*) { stop = true; };
    main->btnStart->SetEnabled(true);
    auto spin = [&](const bool& Until, double Seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        while (!Until && !stop && std::chrono::steady_clock::now() < end)
            Application->ProcessMessages();
    };
    const int sx = Center(main->btnStop, false), sy = Center(main->btnStop, true);
    main->btnStart->OnClick = [&](TComponent*) {
        ran = true;
        main->btnStop->SetEnabled(true);
        main->SetEnabled(false);
        XClick(main.get(), sx, sy);
        XClick(&other, Center(mark, false), Center(mark, true));
        spin(marked, 5);
        stopWhileDisabled = stop;
        main->SetEnabled(true);
        XClick(main.get(), sx, sy);
        spin(stop, 5);
    };
    XClick(main.get(), Center(main->btnStart, false), Center(main->btnStart, true));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ran && std::chrono::steady_clock::now() < end)
        Fl::wait(0.05);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(marked);  // the click on the disabled form was handled
    EXPECT_FALSE(stopWhileDisabled);
    EXPECT_TRUE(stop);
}

// A form that stays above the main form is transient for it. The main form
// takes the window manager's close request even while disabled (work that
// holds it so sees the program end), another form does not; and once the
// program ends, a box no longer shows: it answers as its close would.
TEST_F(OnScreen, TheMainFormClosesWhileDisabledAndEndsTheBoxes)
{
    TForm* main = nullptr;
    TForm* wait = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(wait);
    wait->SetPopupMode(pmAuto);
    main->Show();
    wait->Show();
    Settle();
    ::Window parent = 0;
    ASSERT_TRUE(XGetTransientForHint(fl_display, fl_xid(wait->Window()), &parent));
    EXPECT_EQ(parent, fl_xid(main->Window()));

    wait->SetEnabled(false);
    Fl::handle(FL_CLOSE, wait->Window());
    EXPECT_TRUE(wait->Window()->shown());
    main->SetEnabled(false);
    Fl::handle(FL_CLOSE, main->Window());
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(main->Window()->shown());

    const TWindowAnswer answer([](Fl_Window* w) { FlKey(TWindowAnswer::FormOf(w), FL_Enter, "\r"); });
    EXPECT_EQ(Interaction().MessageBox(TBoxKind::Confirm, "Confirm", "Output file already exists - Overwrite?"),
              mrCancel);
    EXPECT_FALSE(answer.Seen());
    delete wait;
    delete main;
}

TEST_F(OnScreen, TextMeasurementGivesTheDialogUnits)
{
    TPasswordQueryForm query("Confirm", "Please reenter your password : ", "");
    // The nearest font to the classic 8-point dialog font measures about as
    // it does (6 by 13 pixels).
    EXPECT_GE(query.DU.cx, 5);
    EXPECT_LE(query.DU.cx, 7);
    EXPECT_GE(query.DU.cy, 12);
    EXPECT_LE(query.DU.cy, 16);
    EXPECT_EQ(query.ClientWidth(), MulDiv(180, query.DU.cx, 4));
    EXPECT_EQ(query.edtValue->Width(), MulDiv(164, query.DU.cx, 4));
    EXPECT_GT(query.lblPrompt->Width(), 100);  // sized to its text
    // The prompt fits above the edit, the edit above the buttons.
    EXPECT_LE(query.lblPrompt->Top() + query.lblPrompt->Height(), query.edtValue->Top());
    EXPECT_LE(query.edtValue->Top() + query.edtValue->Height(), query.btnOK->Top());
    EXPECT_LE(query.btnOK->Top() + query.btnOK->Height(), query.ClientHeight());
}

TEST_F(OnScreen, ThePasswordQueryReturnsTheTypedTextOnlyOnOK)
{
    // The dialog runs its own loop; a timer types a text into it once (over
    // the value it shows, which starts selected), then presses the button's
    // key, noting what the field held then.
    const auto type = [](const std::string& Text) {
        return [Text](Fl_Window* w) {
            for (const char c : Text) {
                const char key[2] = {c, '\0'};
                FlKey(TWindowAnswer::FormOf(w), c, key);
            }
        };
    };
    std::string field;
    const auto press = [&field](int Key) {
        return [Key, &field](Fl_Window* w) {
            field = static_cast<TPasswordQueryForm*>(TWindowAnswer::FormOf(w))->edtValue->Text();
            FlKey(TWindowAnswer::FormOf(w), Key);
        };
    };
    std::string value = "old";
    {
        const TWindowAnswer answer(press(FL_Enter), type("pw"));  // the default button
        EXPECT_TRUE(PasswordQuery("Confirm", "Please reenter your password : ", value));
        EXPECT_EQ(field, "pw");
        EXPECT_EQ(value, "pw");
    }
    {
        const TWindowAnswer answer(press(FL_Escape), type("other"));  // the cancel button
        EXPECT_FALSE(PasswordQuery("Confirm", "Please reenter your password : ", value));
        EXPECT_EQ(field, "other");  // a text the value does not hold was in the field
        EXPECT_EQ(value, "pw");
    }
    EXPECT_EQ(Fl::modal(), nullptr);
}

TEST_F(OnScreen, RunEndsWhenTheMainFormCloses)
{
    testutil::TempDir folder;
    SetProgramFolder(folder.Path());
    testutil::SetArguments({});
    TMainForm*& main = MainForm;
    Application->CreateForm(main);
    bool closed = false;
    main->OnClose = [&](TComponent*, TCloseAction& Action) {
        closed = true;
        EXPECT_EQ(Action, caHide);
    };
    const TWindowAnswer answer([&](Fl_Window*) { FlClick(main, Center(main->btnExit, false), Center(main->btnExit, true)); },
                               {}, [&]() -> Fl_Window* {
                                   Fl_Window* w = main->Window();
                                   return w->shown() && w->visible() ? w : nullptr;
                               });
    Application->Run();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(main->Window()->shown());
    delete main;
    main = nullptr;
    SetProgramFolder({});
}
