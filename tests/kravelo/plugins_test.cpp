// The plug-in host: the Tools page lists the plug-ins of the "Plugins"
// folder beside the program and runs the one double-clicked.
#include "MainFormFixture.h"
#include "WorkPlugins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testutil::WriteText;

// A seam that also notes whether the main window was visible at each box.
class WindowWatch : public TScriptedInteraction {
public:
    // Notes whether the main form existed and was visible when the box was asked for, then answers
    // from the scripted queue as the base class does.
    int MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text) override
    {
        VisibleAtBox.push_back(MainForm && MainForm->Visible());
        return TScriptedInteraction::MessageBox(Kind, Title, Text);
    }
    std::vector<bool> VisibleAtBox;
};

// The fixture places test tool libraries in the Plugins folder under the program folder, reads the
// Tools list and can swap in a WindowWatch seam.
class Plugins : public testutil::MainFormFixture {
protected:
    // The path ends in a slash, so file names can be appended with +.
    std::string PluginDir() const { return Folder / "Plugins/"; }

    // Copies a test tool (good, no_rom, no_exec, query_throws, exec_throws,
    // long_texts, empty_name) into the scratch Plugins folder under Name.
    void AddTool(const std::string& Tool, const std::string& Name)
    {
        // The folder and each copied file get 0755, because the loader passes over a folder or
        // file that its group or others may write, as the permission tests below show.
        fs::create_directories(PluginDir());
        fs::permissions(PluginDir(), fs::perms(0755));
        // overwrite_existing lets a name be reused for another tool.
        fs::copy_file(std::string(KR_TEST_TOOLS) + Tool + ".so", PluginDir() + Name,
                      fs::copy_options::overwrite_existing);
        fs::permissions(PluginDir() + Name, fs::perms(0755));
    }

    std::vector<std::string> Captions()
    {
        std::vector<std::string> c;
        // Reads the captions of the Tools list's items, in list order.
        for (int i = 0; i < Main().lstTools->Items().Count(); ++i)
            c.push_back(Main().lstTools->Items()[i]->Caption());
        return c;
    }

    void Select(int Index)
    {
        // A negative index clears the selection.
        Main().lstTools->SetSelected(Index < 0 ? nullptr : Main().lstTools->Items()[Index]);
    }

    // The main window shown, as a user sees it when double-clicking.
    bool ShowWindow()
    {
        // Without an X display the window is not shown, and the caller skips or stops.
        if (!std::getenv("DISPLAY"))
            return false;
        Main().Show();
        return true;
    }

    WindowWatch& Watch()
    {
        // The first call replaces the fixture's seam with a WindowWatch, which Seam then owns, and
        // keeps a plain pointer to it. Answers queued on the old seam are dropped with it, so
        // Watch() must come before any QueueBox meant for it.
        if (!FWatch) {
            Seam.reset();
            auto watch = std::make_unique<WindowWatch>();
            FWatch = watch.get();
            Seam = std::move(watch);
        }
        return *FWatch;
    }

private:
    WindowWatch* FWatch = nullptr;
};

TEST_F(Plugins, WithoutAPluginsFolderTheListIsEmpty)
{
    // With no Plugins folder nothing loads, and the status line reports 0 plugins.
    EXPECT_EQ(PluginCount, 0);
    EXPECT_EQ(Main().lstTools->Items().Count(), 0);
    EXPECT_NE(Main().DownBar->Caption().find("[ 6 algorithms, 4 modes, 0 plugins ] loaded"), std::string::npos);
}

TEST_F(Plugins, EveryPluginThatAnswersIsListedInTheFoldersOrderAndTheOthersAreLeftOut)
{
    // Of these, only a.so, c.so, e.so and f.so load. b.so lacks D_ROM, d.so raises when asked for
    // its description, and x.so is a folder. notes.so is not a library, and readme.txt and g.so.1
    // do not end in .so.
    AddTool("good", "a.so");
    AddTool("no_rom", "b.so");
    AddTool("good", "c.so");
    AddTool("query_throws", "d.so");
    AddTool("no_exec", "e.so");  // lists: D_EXEC is asked for only on a double-click
    AddTool("good", "f.so");
    fs::create_directories(PluginDir() + "x.so");
    WriteText(PluginDir() + "notes.so", "not a library");
    WriteText(PluginDir() + "readme.txt", "");
    AddTool("good", "g.so.1");
    StartProgram();

    std::vector<std::string> expected;  // the answering ones, in the order the folder lists them
    // The folder's own listing order is kept, not a sorted one, so the expected list comes from
    // the same kind of walk.
    for (const auto& e : fs::directory_iterator(PluginDir())) {
        const std::string name = e.path().filename().string();
        if (name == "a.so" || name == "c.so" || name == "e.so" || name == "f.so")
            expected.push_back(PluginDir() + name);
    }
    ASSERT_EQ(PluginCount, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(PluginTable[i].LibPath, expected[i]);
        EXPECT_EQ(PluginTable[i].PluginName, "Good tool");
    }
    // Slots past the last loaded plugin keep an empty LibPath.
    for (std::size_t i = 4; i < PluginCapacity; ++i)
        EXPECT_TRUE(PluginTable[i].LibPath.empty());
    EXPECT_EQ(Captions(), std::vector<std::string>(4, "Good tool"));
    // The first item uses image 0.
    EXPECT_EQ(Main().lstTools->Items()[0]->ImageIndex(), 0);
    EXPECT_NE(Main().DownBar->Caption().find(", 4 plugins ] loaded"), std::string::npos);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Plugins, OfMoreThanSixteenTheFirstSixteenInNameOrderAreTaken)
{
    // Twenty tools are written from tool19 down to tool00, so the order they are written in
    // differs from name order.
    for (int i = 19; i >= 0; --i)
        AddTool("good", "tool" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".so");
    AddTool("good", "single.so");
    fs::remove(PluginDir() + "single.so");
    StartProgram();
    // The table holds 16. Sorted, the names taken are exactly tool00 to tool15, so the first 16 by
    // name are taken, though the table itself need not be sorted.
    ASSERT_EQ(PluginCount, 16);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 16; ++i)
        names.push_back(fs::path(PluginTable[i].LibPath).filename().string());
    std::sort(names.begin(), names.end());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i)], "tool" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".so");
    EXPECT_EQ(Main().lstTools->Items().Count(), 16);
}

TEST_F(Plugins, LongTextsAreCutAndAnEmptyNameIsAValidEntry)
{
    // The name is 68 characters and each description 258. The table keeps 64 and 254 of them: 60
    // N's plus "1234", and 250 letters plus "ABCD".
    AddTool("long_texts", "long.so");
    AddTool("empty_name", "empty.so");
    StartProgram();
    ASSERT_EQ(PluginCount, 2);
    // The order of the two entries is not fixed, so each is found by whether its name is empty.
    const TPlugin& longOne = PluginTable[0].PluginName.empty() ? PluginTable[1] : PluginTable[0];
    const TPlugin& emptyOne = PluginTable[0].PluginName.empty() ? PluginTable[0] : PluginTable[1];
    EXPECT_EQ(longOne.PluginName, std::string(60, 'N') + "1234");
    EXPECT_EQ(longOne.DescEng, std::string(250, 'e') + "ABCD");
    EXPECT_EQ(longOne.DescRom, std::string(250, 'r') + "ABCD");
    EXPECT_EQ(emptyOne.PluginName, "");
    EXPECT_EQ(emptyOne.DescEng, "Does good things");
    const auto captions = Captions();
    // The empty name still gives a list item, with an empty caption.
    EXPECT_NE(std::find(captions.begin(), captions.end(), ""), captions.end());
    EXPECT_NE(Main().DownBar->Caption().find(", 2 plugins ] loaded"), std::string::npos);
}

TEST_F(Plugins, AClickShowsTheDescriptionOfTheLanguageAndThePathAndShowingThePageEmptiesBoth)
{
    AddTool("good", "good.so");
    StartProgram();
    ASSERT_EQ(PluginCount, 1);
    EXPECT_NE(Main().DownBar->Caption().find(", 1 plugin ] loaded"), std::string::npos);
    Main().btnTools->Click();
    Select(0);
    // OnClick is called directly. The description follows the language in force, and edtToolsExt
    // shows the library's path.
    Main().lstTools->OnClick(Main().lstTools);
    EXPECT_EQ(Main().edtTools->Caption(), "Does good things");
    EXPECT_EQ(Main().edtToolsExt->Caption(), PluginDir() + "good.so");

    // Switching the language leaves the shown description until the next click.
    Main().edtLanguage->SetItemIndex(1);
    Main().edtLanguage->Change();
    EXPECT_EQ(Main().edtTools->Caption(), "Does good things");
    Main().lstTools->OnClick(Main().lstTools);
    EXPECT_EQ(Main().edtTools->Caption(), "Face lucruri bune");

    // A click that leaves no item selected changes neither field.
    Select(-1);
    Main().lstTools->OnClick(Main().lstTools);
    EXPECT_EQ(Main().edtTools->Caption(), "Face lucruri bune");
    EXPECT_EQ(Main().edtToolsExt->Caption(), PluginDir() + "good.so");

    // Showing the Tools page again empties both; the selection stays.
    Select(0);
    // Leaving for another page and showing Tools again clears both fields, while the selected item
    // stays.
    Main().btnEncrypt->Click();
    Main().btnTools->Click();
    EXPECT_EQ(Main().edtTools->Caption(), "");
    EXPECT_EQ(Main().edtToolsExt->Caption(), "");
    EXPECT_EQ(Main().lstTools->Selected(), Main().lstTools->Items()[0]);
}

TEST_F(Plugins, ADoubleClickRunsThePluginWithTheApplicationAndTheLanguageWhileTheWindowIsHidden)
{
    AddTool("good", "good.so");
    StartProgram();
    if (!ShowWindow())
        GTEST_SKIP() << "no display";
    Main().edtLanguage->SetItemIndex(1);
    Main().edtLanguage->Change();
    // Watch() is installed before queuing, so the answer reaches the box the tool asks for through
    // KrApplicationShowMessage.
    Watch().QueueBox(mrOk);
    Select(0);
    // The good tool reports the language it was handed, 1 after the switch. The window was hidden
    // while the tool ran and is shown again afterwards.
    Main().lstTools->OnDblClick(Main().lstTools);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ran in language 1"});
    EXPECT_EQ(Watch().Calls[0].Box, TBoxKind::Plain);
    EXPECT_EQ(Watch().Calls[0].Title, "Kravelo");
    EXPECT_EQ(Watch().VisibleAtBox, std::vector<bool>{false});
    EXPECT_TRUE(Main().Visible());
    // With nothing selected a double-click does nothing.
    Select(-1);
    // With nothing selected no tool runs, so no box is added.
    Main().lstTools->OnDblClick(Main().lstTools);
    EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(Plugins, APluginThatRaisesLacksItsEntryOrIsGoneBringsTheMessageAndTheWindowBack)
{
    // a.so raises in D_EXEC, b.so has no D_EXEC, and c.so is deleted after the list was built.
    // Each double-click must end in the same error box.
    AddTool("exec_throws", "a.so");
    AddTool("no_exec", "b.so");
    AddTool("good", "c.so");
    StartProgram();
    ASSERT_EQ(PluginCount, 3);
    if (!ShowWindow())
        GTEST_SKIP() << "no display";
    fs::remove(PluginDir() + "c.so");  // deleted after start-up
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(PluginTable[static_cast<std::size_t>(i)].LibPath);
        Watch().QueueBox(mrOk);
        Select(i);
        Main().lstTools->OnDblClick(Main().lstTools);
        EXPECT_EQ(BoxTexts().back(), "Error loading selected plugin!");
        EXPECT_EQ(Watch().Calls.back().Box, TBoxKind::Plain);
        // The error box comes while the window is still hidden, and the window is visible again
        // once the handler returns.
        EXPECT_FALSE(Watch().VisibleAtBox.back());
        EXPECT_TRUE(Main().Visible());
    }
    EXPECT_EQ(BoxTexts().size(), 3u);
}

TEST_F(Plugins, APluginIsTakenOnlyFromAFolderAndFileThatOnlyTheirOwnerMayChange)
{
    AddTool("good", "a.so");
    AddTool("good", "b.so");
    AddTool("good", "c.so");
    // 0775 lets the group write b.so, and 0757 lets others write c.so. Only a.so, writable by its
    // owner alone, loads.
    fs::permissions(PluginDir() + "b.so", fs::perms(0775));
    fs::permissions(PluginDir() + "c.so", fs::perms(0757));
    StartProgram();
    ASSERT_EQ(PluginCount, 1);
    EXPECT_EQ(PluginTable[0].LibPath, PluginDir() + "a.so");

    // Only root can hand the file to another owner. Giving it back to uid 0 makes it acceptable
    // again, because root is then both the user and the owner.
    if (::geteuid() == 0) {
        // Owned by neither the user nor root.
        ASSERT_EQ(::chown((PluginDir() + "a.so").c_str(), 65534, 65534), 0);
        StartProgram();
        EXPECT_EQ(PluginCount, 0);
        ASSERT_EQ(::chown((PluginDir() + "a.so").c_str(), 0, 0), 0);
    }
    // A folder that others may write: nothing in it is loaded.
    fs::permissions(PluginDir(), fs::perms(0777));
    // With the folder writable by all, even the owner-only a.so is not loaded; back at 0755 it
    // loads again.
    StartProgram();
    EXPECT_EQ(PluginCount, 0);
    fs::permissions(PluginDir(), fs::perms(0755));
    StartProgram();
    EXPECT_EQ(PluginCount, 1);
    // ... and a file made writable for others after the start is not run.
    if (!ShowWindow())
        return;
    // The file's mode is judged again at the double-click, not only when the list is built.
    fs::permissions(PluginDir() + "a.so", fs::perms(0777));
    Watch().QueueBox(mrOk);
    Select(0);
    Main().lstTools->OnDblClick(Main().lstTools);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error loading selected plugin!"});
}

TEST_F(Plugins, APluginReachedThroughALinkIsJudgedByTheFileItLeadsToAndThatFilesFolder)
{
    struct TCase {
        const char* What;
        fs::perms FolderMode, FileMode;
        bool Loaded;
    };
    // Each case sets the modes of a real file and its folder elsewhere, reached through linked.so.
    // Only the owner-only pair loads; the sticky bit does not make a folder anyone may write
    // acceptable.
    for (const TCase& c : std::vector<TCase>{{"a file and folder only their owner may change", fs::perms(0755),
                                              fs::perms(0755), true},
                                             {"a folder its group may change", fs::perms(0775), fs::perms(0755), false},
                                             {"a folder anyone may change", fs::perms(0777), fs::perms(0755), false},
                                             {"a shared folder with the sticky bit", fs::perms(01777),
                                              fs::perms(0755), false},
                                             {"a file its group may change", fs::perms(0755), fs::perms(0775), false}}) {
        SCOPED_TRACE(c.What);
        testutil::TempDir elsewhere;
        const fs::path target = elsewhere / "tools/good.so";
        fs::create_directories(target.parent_path());
        fs::copy_file(std::string(KR_TEST_TOOLS) + "good.so", target);
        fs::permissions(target, c.FileMode);
        fs::permissions(target.parent_path(), c.FolderMode);
        fs::create_directories(PluginDir());
        fs::permissions(PluginDir(), fs::perms(0755));
        // The old link is removed first so it can be made anew; remove does nothing if it is
        // absent.
        fs::remove(PluginDir() + "linked.so");
        fs::create_symlink(target, PluginDir() + "linked.so");
        StartProgram();
        ASSERT_EQ(PluginCount, c.Loaded ? 1 : 0);
        if (c.Loaded) {
            // The entry keeps the link's path, not the target's.
            EXPECT_EQ(PluginTable[0].LibPath, PluginDir() + "linked.so");
        }
        // The target folder goes back to 0755 before its TempDir ends with the iteration.
        fs::permissions(target.parent_path(), fs::perms(0755));
    }
    // A link that leads nowhere is passed over as well.
    fs::remove(PluginDir() + "linked.so");
    // A dangling link loads nothing and shows no box.
    fs::create_symlink(Folder / "missing.so", PluginDir() + "linked.so");
    StartProgram();
    EXPECT_EQ(PluginCount, 0);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Plugins, APluginsFolderIsNeverTakenRelativeToTheCurrentFolder)
{
    testutil::TempDir current;
    fs::create_directories(current / "Plugins");
    fs::copy_file(std::string(KR_TEST_TOOLS) + "good.so", current / "Plugins/good.so");
    const fs::path before = fs::current_path();
    // The current folder holds Plugins/good.so, yet a program folder named relative to it, in any
    // of three spellings, loads nothing.
    fs::current_path(current.Path());
    for (const char* folder : {".", "./", "Plugins/.."}) {
        SCOPED_TRACE(folder);
        SetProgramFolder(folder);
        StartProgram();
        EXPECT_EQ(PluginCount, 0);
    }
    // The old current folder is restored first. The absolute path to the same place then loads the
    // one tool.
    fs::current_path(before);
    SetProgramFolder(current.Path());  // the same folder, named absolutely
    StartProgram();
    EXPECT_EQ(PluginCount, 1);
}

TEST_F(Plugins, TheApplicationsMessageServiceAnswersOnlyForTheApplication)
{
    int other = 0;
    // A first argument other than Application, or a null text, returns 0 and shows no box.
    EXPECT_EQ(KrApplicationShowMessage(&other, "x"), 0);
    EXPECT_EQ(KrApplicationShowMessage(nullptr, "x"), 0);
    EXPECT_EQ(KrApplicationShowMessage(Application, nullptr), 0);
    Seam->QueueBox(mrOk);
    // Returns 1 once the box has been shown and answered with the queued mrOk.
    EXPECT_EQ(KrApplicationShowMessage(Application, "hello"), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"hello"});
    // A box that cannot be shown is answered with 0, nothing raised into the plug-in.
    EXPECT_EQ(KrApplicationShowMessage(Application, "no answer queued"), 0);
}

TEST_F(Plugins, ThePasswordGeneratorComesWithTheProgramAndMakesAFreshPasswordEachRun)
{
    fs::create_directories(PluginDir());
    fs::copy_file(std::string(KR_PROGRAM_PLUGINS) + "passgen.so", PluginDir() + "passgen.so");
    StartProgram();
    // The name and both descriptions are read at start-up, and each description must mention a
    // password in its own language.
    ASSERT_EQ(PluginCount, 1);
    EXPECT_EQ(PluginTable[0].PluginName, "Password generator");
    EXPECT_NE(PluginTable[0].DescEng.find("password"), std::string::npos);
    EXPECT_NE(PluginTable[0].DescRom.find("parola"), std::string::npos);
    if (!ShowWindow())
        GTEST_SKIP() << "no display";
    Select(0);
    std::vector<std::string> passwords;
    for (int run = 0; run < 2; ++run) {
        Seam->QueueBox(mrOk);
        Main().lstTools->OnDblClick(Main().lstTools);
        const std::string text = BoxTexts().back();
        const std::string head = "Your new password :\n\n";
        ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
        // The box text is the 21-character header, then a 16-character password of letters and
        // digits, then a blank line.
        const std::string password = text.substr(head.size(), 16);
        EXPECT_EQ(password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                  std::string::npos);
        EXPECT_EQ(text.substr(head.size() + 16, 2), "\n\n");
        passwords.push_back(password);
    }
    // Two runs must give different passwords.
    EXPECT_NE(passwords[0], passwords[1]);
    Main().edtLanguage->SetItemIndex(1);
    Main().edtLanguage->Change();
    Seam->QueueBox(mrOk);
    Main().lstTools->OnDblClick(Main().lstTools);
    // In the second language the header is the 15-character "Parola noua :\n\n".
    EXPECT_EQ(BoxTexts().back().compare(0, 15, "Parola noua :\n\n"), 0);
}

}  // namespace
