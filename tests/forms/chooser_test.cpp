// The real file choosers as the main window's Browse buttons open them: the
// desktop's GTK chooser, and FLTK's own where GTK is not used. Each shows
// the program's filters by their names, those entries only, the first one
// chosen, each matching its names whatever their letter case.
#include "ChooserFilters.h"
#include "FormsTest.h"
#include "MainFormFixture.h"
#include "MainStart.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

using TNames = std::set<std::string>;

// Files of the folder the choosers start in, and which of them each filter
// of the program lets through.
const char* const Files[] = {"REPORT.TXT", "notes.txt", "README", "setup.Exe", "data.KRE"};
const std::map<std::string, TNames> Matching = {
    {"All files (*.*)", {"REPORT.TXT", "notes.txt", "README", "setup.Exe", "data.KRE"}},
    {"Text files (*.txt)", {"REPORT.TXT", "notes.txt"}},
    {"Programs (*.exe)", {"setup.Exe"}},
    {"Kravelo files (*.kre)", {"data.KRE"}},
};

// What a chooser showed.
struct TShown {
    bool Seen = false;
    std::vector<std::string> Names;   // the filter list, in order
    std::string Current;              // the filter chosen as it opened
    std::map<std::string, TNames> Let;  // the files each filter lets through
};

struct TBrowse {
    TFlatSpeedButton* TMainForm::*Button;
    std::vector<std::string> Names;
};

class OnScreenChooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        Application->Initialize();
        for (const char* f : Files)
            testutil::WriteText(FDir.Path() + f, "x");
        FSaved = std::filesystem::current_path();
        std::filesystem::current_path(FDir.Path());  // the choosers start in the current folder
        testutil::ResetProgramState();
        SetProgramFolder(FDir.Path());
        testutil::SetArguments({});
        Application->CreateForm(MainForm);
    }
    void TearDown() override
    {
        delete MainForm;
        MainForm = nullptr;
        SetProgramFolder({});
        if (!FSaved.empty())
            std::filesystem::current_path(FSaved);
    }
    // Each Browse button of a file, with the filters its chooser must list.
    static std::vector<TBrowse> Browses()
    {
        return {{&TMainForm::btnEncInput,
                 {"All files (*.*)", "Text files (*.txt)", "Programs (*.exe)"}},
                {&TMainForm::btnEncOutput,
                 {"Kravelo files (*.kre)", "All files (*.*)"}},
                {&TMainForm::btnDecInput,
                 {"Kravelo files (*.kre)", "All files (*.*)"}}};
    }
    static void ExpectShown(const TShown& Shown, const TBrowse& B)
    {
        ASSERT_TRUE(Shown.Seen) << "no chooser seen";
        EXPECT_EQ(Shown.Names, B.Names);
        EXPECT_EQ(Shown.Current, B.Names.front());
        for (const std::string& name : B.Names)
            EXPECT_EQ(Shown.Let.at(name), Matching.at(name)) << name;
    }

    testutil::TempDir FDir;
    std::filesystem::path FSaved;
};

TShown gShown;

// Reads the GTK chooser's filter list.
void ReadGtk(void* Chooser)
{
    const gtkcalls::TGtk& g = gtkcalls::Gtk();
    gtkcalls::TList* filters = g.ListFilters(Chooser);
    for (gtkcalls::TList* l = filters; l; l = l->Next) {
        const std::string name = g.FilterGetName(l->Data);
        gShown.Names.push_back(name);
        for (const char* f : Files) {
            const gtkcalls::TFilterInfo info{gtkcalls::FilterDisplayName, nullptr, nullptr, f, nullptr};
            if (g.FilterFilter(l->Data, &info))
                gShown.Let[name].insert(f);
        }
    }
    g.SListFree(filters);
    if (void* current = g.GetFilter(Chooser))
        gShown.Current = g.FilterGetName(current);
    gShown.Seen = true;
}

// Answers the GTK chooser that a Browse button opens, from a watch of GTK's
// loop (FLTK's loop does not run while it shows): once it listens, reads it
// and cancels it, and cancels it again on every look until the click
// returns. A chooser that does not listen within the time limit fails the
// test and is cancelled all the same.
class TGtkAnswer {
public:
    TGtkAnswer() : FSource(gtkcalls::WatchAdd(100, Look, this)) {}
    ~TGtkAnswer()
    {
        if (FSource)
            gtkcalls::Gtk().SourceRemove(FSource);
    }
    TGtkAnswer(const TGtkAnswer&) = delete;
    TGtkAnswer& operator=(const TGtkAnswer&) = delete;
    bool Armed() const { return FSource != 0; }

private:
    static int Look(void* Self)
    {
        auto* self = static_cast<TGtkAnswer*>(Self);
        void* chooser = gtkcalls::ListeningChooser();
        if (!chooser && std::chrono::steady_clock::now() > self->FDeadline && !self->FLate) {
            ADD_FAILURE() << "the chooser did not listen within " << Limit.count() << " s";
            self->FLate = true;
        }
        if (!chooser && self->FLate)
            chooser = gtkcalls::ShownChooser();
        if (!chooser)
            return 1;  // not yet: look again
        if (!gShown.Seen)
            ReadGtk(chooser);
        gtkcalls::Gtk().DialogResponse(chooser, gtkcalls::ResponseCancel);
        return 1;
    }
    static constexpr std::chrono::seconds Limit{30};
    const std::chrono::steady_clock::time_point FDeadline = std::chrono::steady_clock::now() + Limit;
    bool FLate = false;
    unsigned FSource;
};

template <class W>
W* ChildOf(Fl_Window* Window)
{
    for (int i = 0; i < Window->children(); ++i) {
        if (auto* w = dynamic_cast<W*>(Window->child(i)))
            return w;
        if (Fl_Group* g = Window->child(i)->as_group())
            for (int k = 0; k < g->children(); ++k)
                if (auto* w = dynamic_cast<W*>(g->child(k)))
                    return w;
    }
    return nullptr;
}

// FLTK's own chooser once it shows the program's filters: its window holds
// the filter list and the file list.
Fl_Window* FltkChooser()
{
    if (TChooserFilters::Pending())
        return nullptr;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->visible() && ChildOf<Fl_File_Browser>(w) && ChildOf<Fl_Choice>(w))
            return w;
    return nullptr;
}

// FLTK's own chooser in place of the desktop's while this lives.
class TFltkChooserOption {
public:
    TFltkChooserOption() : FWas(Fl::option(Fl::OPTION_FNFC_USES_GTK)) { Fl::option(Fl::OPTION_FNFC_USES_GTK, false); }
    ~TFltkChooserOption() { Fl::option(Fl::OPTION_FNFC_USES_GTK, FWas); }
    TFltkChooserOption(const TFltkChooserOption&) = delete;
    TFltkChooserOption& operator=(const TFltkChooserOption&) = delete;

private:
    bool FWas;
};

// Reads FLTK's own chooser, picking each filter in turn.
void ReadFltk(Fl_Window* W)
{
    auto* files = ChildOf<Fl_File_Browser>(W);
    auto* list = ChildOf<Fl_Choice>(W);
    gShown.Current = list->text();
    for (int i = 0; i + 1 < list->size(); ++i) {
        if (!list->text(i))
            continue;
        const std::string name = list->text(i);
        gShown.Names.push_back(name);
        list->value(i);
        list->do_callback();
        for (int line = 1; line <= files->size(); ++line)
            if (const char* t = files->text(line); t && *t && t[std::strlen(t) - 1] != '/')
                gShown.Let[name].insert(t);
    }
    gShown.Seen = true;
}

}  // namespace

TEST_F(OnScreenChooser, TheDesktopChooserListsTheFiltersByTheirNames)
{
    { Fl_Native_File_Chooser probe; }  // loads GTK when the desktop has it
    if (!gtkcalls::Gtk().Loaded())
        GTEST_SKIP() << "no GTK chooser on this desktop";
    for (const TBrowse& b : Browses()) {
        gShown = {};
        {
            const TGtkAnswer answer;
            ASSERT_TRUE(answer.Armed());
            (MainForm->*b.Button)->Click();
        }
        ExpectShown(gShown, b);
    }
}

TEST_F(OnScreenChooser, FltksOwnChooserListsTheFiltersByTheirNames)
{
    // Decided when the first chooser is made: this test runs alone.
    const TFltkChooserOption own;
    { Fl_Native_File_Chooser probe; }
    if (gtkcalls::Gtk().Loaded())
        GTEST_SKIP() << "a chooser was made before in this process";
    for (const TBrowse& b : Browses()) {
        gShown = {};
        const TWindowAnswer answer([](Fl_Window* w) { w->hide(); }, ReadFltk, FltkChooser);
        (MainForm->*b.Button)->Click();
        ExpectShown(gShown, b);
    }
}
