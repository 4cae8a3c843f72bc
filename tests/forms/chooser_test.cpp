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

#include <filesystem>
#include <map>
#include <set>
#include <cstring>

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

// Reads the shown GTK chooser, then cancels it.
int ReadGtk(void*)
{
    const gtkcalls::TGtk& g = gtkcalls::Gtk();
    void* chooser = gtkcalls::ShownChooser();
    if (!chooser)
        return 1;  // not yet: look again
    gtkcalls::TList* filters = g.ListFilters(chooser);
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
    if (void* current = g.GetFilter(chooser))
        gShown.Current = g.FilterGetName(current);
    gShown.Seen = true;
    g.DialogResponse(chooser, gtkcalls::ResponseCancel);
    return 0;
}

// Reads FLTK's own chooser (its window holds the filter list and the file
// list), picking each filter in turn, then closes it.
void ReadFltk(void*)
{
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        Fl_File_Browser* files = nullptr;
        Fl_Choice* list = nullptr;
        for (int i = 0; i < w->children(); ++i) {
            Fl_Widget* c = w->child(i);
            if (!files)
                files = dynamic_cast<Fl_File_Browser*>(c);
            if (!list)
                list = dynamic_cast<Fl_Choice*>(c);
            if (Fl_Group* g = c->as_group())
                for (int k = 0; k < g->children(); ++k) {
                    if (!files)
                        files = dynamic_cast<Fl_File_Browser*>(g->child(k));
                    if (!list)
                        list = dynamic_cast<Fl_Choice*>(g->child(k));
                }
        }
        if (!files || !list)
            continue;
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
        w->hide();
        return;
    }
    Fl::repeat_timeout(0.1, ReadFltk);
}

}  // namespace

TEST_F(OnScreenChooser, TheDesktopChooserListsTheFiltersByTheirNames)
{
    { Fl_Native_File_Chooser probe; }  // loads GTK when the desktop has it
    if (!gtkcalls::Gtk().Loaded())
        GTEST_SKIP() << "no GTK chooser on this desktop";
    for (const TBrowse& b : Browses()) {
        gShown = {};
        gtkcalls::Gtk().TimeoutAdd(500, ReadGtk, nullptr);
        (MainForm->*b.Button)->Click();
        ExpectShown(gShown, b);
    }
}

TEST_F(OnScreenChooser, FltksOwnChooserListsTheFiltersByTheirNames)
{
    // Decided when the first chooser is made: this test runs alone.
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    { Fl_Native_File_Chooser probe; }
    if (gtkcalls::Gtk().Loaded())
        GTEST_SKIP() << "a chooser was made before in this process";
    for (const TBrowse& b : Browses()) {
        gShown = {};
        Fl::add_timeout(0.5, ReadFltk);
        (MainForm->*b.Button)->Click();
        Fl::remove_timeout(ReadFltk);
        ExpectShown(gShown, b);
    }
}
