// The main window: start-up, navigation, About page, help and web pages.
#include "MainFormFixture.h"
#include "WebPages.h"
#include "WorkTexts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testutil::MainFormFixture;

TEST_F(MainFormFixture, WithoutSettingsTheWindowOpensOnTheEncryptPageInEnglish)
{
    // With no settings loaded, the window opens at its defaults: fixed 600 by 410 client size, a
    // tool-window border with no border icons, hints off, and every option list at its first
    // entry.
    EXPECT_EQ(Main().Caption(), "   ::: Kravelo v0.5 beta 3 :::");
    EXPECT_EQ(Main().ClientWidth(), 600);
    EXPECT_EQ(Main().ClientHeight(), 410);
    EXPECT_EQ(Main().BorderStyle(), bsToolWindow);
    EXPECT_EQ(Main().BorderIcons(), 0u);
    EXPECT_EQ(Main().Color(), 0xEAEAEA);
    EXPECT_FALSE(Main().ShowHint());
    EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabEncrypt);
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Encrypt");
    EXPECT_EQ(Main().btnStart->Caption(), "Encrypt !");
    EXPECT_TRUE(Main().btnStart->Enabled());
    // English is language 0, the language all captions in this test are compared in.
    EXPECT_EQ(OptLanguage, 0);
    EXPECT_EQ(Main().edtAlgorithm->ItemIndex(), 0);
    EXPECT_EQ(Main().edtCipherMode->ItemIndex(), 0);
    EXPECT_EQ(Main().edtLanguage->ItemIndex(), 0);
    // The temporary-folder field starts with the same value GetWindowsTempPath returns, which the
    // last test in this file pins down.
    EXPECT_EQ(Main().edtTempPath->Text(), GetWindowsTempPath());
    EXPECT_FALSE(Main().btnStop->Enabled());
    EXPECT_EQ(Application->MainForm(), MainForm);
    // All six page tabs are hidden, so the pages change only through the speed buttons tested
    // below.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(Main().PageControl1->Pages(i)->TabVisible());
    // The CRC form exists from start-up but stays hidden, and opening the window showed no message
    // box.
    EXPECT_NE(formCRC, nullptr);
    EXPECT_FALSE(formCRC->Visible());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(MainFormFixture, TheStatusLineCountsThePlugins)
{
    // The status line joins the version text with the counts of six algorithms, four modes and the
    // loaded plugins. StatusLineText(n) builds the same line for n plugins; only 1 gives the
    // singular "plugin", while 0 and 2 both read "plugins".
    EXPECT_EQ(GetVersionText(), "0.5.1.70");
    EXPECT_EQ(Main().DownBar->Caption(),
              "  Kravelo v0.5 beta 3 ( 0.5.1.70 )  -  [ 6 algorithms, 4 modes, 0 plugins ] loaded  -  BETA RELEASE");
    EXPECT_EQ(StatusLineText(1),
              "  Kravelo v0.5 beta 3 ( 0.5.1.70 )  -  [ 6 algorithms, 4 modes, 1 plugin ] loaded  -  BETA RELEASE");
    EXPECT_EQ(StatusLineText(2),
              "  Kravelo v0.5 beta 3 ( 0.5.1.70 )  -  [ 6 algorithms, 4 modes, 2 plugins ] loaded  -  BETA RELEASE");
    // Not translated.
    Main().edtLanguage->SetItemIndex(1);
    // Change() runs the language handler, and the status line it leaves still equals the English
    // line for zero plugins.
    Main().edtLanguage->Change();
    EXPECT_EQ(Main().DownBar->Caption(), StatusLineText(0));
}

TEST_F(MainFormFixture, EveryPageButtonShowsItsPageWithItsTitleAndSetsTheStartButton)
{
    // Each row names, by member pointer, the speed button to click and the page it must show. It
    // also gives the page's English title, the Start caption it must set and whether Start is
    // enabled there. Decrypt is reached twice, each time from a different page.
    const struct {
        TFlatSpeedButton* TMainForm::*button;
        TTabSheet* TMainForm::*page;
        const char* title;
        const char* start;  // nullptr: unchanged
        bool enabled;
    } rows[] = {
        {&TMainForm::btnTools, &TMainForm::tabTools, "Tools", nullptr, false},
        {&TMainForm::btnDecrypt, &TMainForm::tabDecrypt, "Decrypt", "Decrypt !", true},
        {&TMainForm::btnOptions, &TMainForm::tabOptions, "Options", nullptr, false},
        {&TMainForm::btnEncrypt, &TMainForm::tabEncrypt, "Encrypt", "Encrypt !", true},
        {&TMainForm::btnAbout, &TMainForm::tabAbout, "About", nullptr, false},
        {&TMainForm::btnDecrypt, &TMainForm::tabDecrypt, "Decrypt", "Decrypt !", true},
        {&TMainForm::btnStatus, &TMainForm::tabStatus, "Status", nullptr, false},
    };
    // The whole table runs twice: first in English, then after switching to the second language.
    // Captions are compared with UiTexts entries, which must hold the language in force.
    for (const bool romanian : {false, true}) {
        if (romanian) {
            Main().edtLanguage->SetItemIndex(1);
            Main().edtLanguage->Change();
        }
        for (const auto& r : rows) {
            // This is kept so that rows with a null start caption can check that the click left
            // the Start button's caption as it was.
            const std::string before = Main().btnStart->Caption();
            (Main().*r.button)->Click();
            EXPECT_EQ(Main().PageControl1->ActivePage(), Main().*r.page) << r.title;
            const int index = Main().PageControl1->ActivePageIndex();
            // The page at index 5 shows "Status" in either language. Every other page shows
            // UiTexts entry index + 1; for example, the page at index 2 shows entry 3.
            if (index == 5) {
                EXPECT_EQ(Main().lblTopCaption->Caption(), "Status");
            } else {
                EXPECT_EQ(Main().lblTopCaption->Caption(), UiTexts[static_cast<std::size_t>(index + 1)]);
            }
            if (!romanian) {
                EXPECT_EQ(Main().lblTopCaption->Caption(), r.title);
            }
            // Pages that set a Start caption take UiTexts entry 6 at index 0 and entry 7 at any
            // other index.
            EXPECT_EQ(Main().btnStart->Caption(),
                      r.start ? UiTexts[index == 0 ? 6 : 7] : before) << r.title;
            if (!romanian && r.start) {
                EXPECT_EQ(Main().btnStart->Caption(), r.start);
            }
            EXPECT_EQ(Main().btnStart->Enabled(), r.enabled) << r.title;
        }
    }
    // The last row clicked is Status in the second language, so the title still reads the English
    // word.
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Status");
}

TEST_F(MainFormFixture, AContainerOnTheCommandLineOpensTheDecryptPage)
{
    // Only the first argument is used. The output folder is that path up to and including its last
    // slash.
    StartProgram({"/home/user/data/report.kre", "/other/ignored.kre"});
    EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabDecrypt);
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Decrypt");
    EXPECT_EQ(Main().btnStart->Caption(), "Decrypt !");
    EXPECT_EQ(Main().edtDecInput->Text(), "/home/user/data/report.kre");
    EXPECT_EQ(Main().edtDecInput->Hint(), "/home/user/data/report.kre");
    EXPECT_EQ(Main().edtDecOutput->Text(), "/home/user/data/");
    EXPECT_EQ(Main().edtDecOutput->Hint(), "/home/user/data/");
    EXPECT_EQ(DecInputPath, "/home/user/data/report.kre");
    EXPECT_EQ(DecOutputPath, "/home/user/data/");
    EXPECT_TRUE(BoxTexts().empty());  // not tested at start-up

    // A bare name has no folder part.
    StartProgram({"report.kre"});
    // "report.kre" has no slash, so the folder part is empty, and with it the output field and
    // DecOutputPath.
    EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabDecrypt);
    EXPECT_EQ(Main().edtDecInput->Text(), "report.kre");
    EXPECT_EQ(Main().edtDecOutput->Text(), "");
    EXPECT_EQ(DecOutputPath, "");
}

TEST_F(MainFormFixture, TheAboutPageShowsAFreshMemoryFigureEachTime)
{
    // Each click on the About button fills the used-memory label, read here as "Used memory : <n>
    // KBytes".
    Main().btnAbout->Click();
    EXPECT_EQ(Main().lblVersion->Caption(), "Kravelo v0.5 beta 3 ( 0.5.1.70 )");
    const std::string first = Main().lblUsedMemory->Caption();
    ASSERT_EQ(first.rfind("Used memory : ", 0), 0u) << first;
    // At least one character must lie between the 14-character prefix and " KBytes", because the
    // number is parsed from offset 14.
    ASSERT_GE(first.size(), std::string("Used memory :  KBytes").size() + 1);
    EXPECT_EQ(first.substr(first.size() - 7), " KBytes");
    // stol stops at the space before "KBytes", so only the number is read.
    const long kb = std::stol(first.substr(14));
    EXPECT_GT(kb, 100);

    // Memory taken in between shows at the next showing, in the language then in force.
    std::vector<char> ballast(64u << 20, 1);
    // The 64 MiB ballast is filled with 1s, so its pages are really taken, adding 65536 KB. The
    // check below asks for more than 32768 KB, half of that.
    Main().btnEncrypt->Click();
    // Emptying the label proves that the next About click writes a new figure rather than keeping
    // the old one.
    Main().lblUsedMemory->SetCaption("");
    Main().edtLanguage->SetItemIndex(1);
    Main().edtLanguage->Change();
    Main().btnAbout->Click();
    const std::string second = Main().lblUsedMemory->Caption();
    // The Romanian prefix is 19 characters, so the number starts at offset 19.
    ASSERT_EQ(second.rfind("Memorie folosita : ", 0), 0u) << second;
    EXPECT_GT(std::stol(second.substr(19)), kb + 32 * 1024);
    // Reading the ballast after the second figure keeps it in use until then.
    EXPECT_EQ(ballast[ballast.size() - 1], 1);
}

TEST_F(MainFormFixture, HelpOpensTheHelpFileBesideTheProgramOrSaysItIsMissing)
{
    // Seam records each message box and shell call. The queued mrOk answers the box shown while no
    // help file lies under the program folder.
    Seam->QueueBox(mrOk);
    Main().btnHelp->Click();
    ASSERT_EQ(Seam->Calls.size(), 1u);
    EXPECT_EQ(Seam->Calls[0].Kind, TCallKind::Box);
    EXPECT_EQ(Seam->Calls[0].Box, TBoxKind::Plain);
    EXPECT_EQ(Seam->Calls[0].Title, "Kravelo");
    EXPECT_EQ(Seam->Calls[0].Text, "Help file not found! Try to reinstall Kravelo.");

    // Once Help/Kravelo.chm exists, the same click records one shell call and no box. The call
    // carries the verb "open" in Title and the file's full path in Text.
    std::filesystem::create_directory(Folder / "Help");
    testutil::WriteText(Folder / "Help/Kravelo.chm", "help");
    Seam->Calls.clear();
    Main().btnHelp->Click();
    ASSERT_EQ(Seam->Calls.size(), 1u);
    EXPECT_EQ(Seam->Calls[0].Kind, TCallKind::Shell);
    EXPECT_EQ(Seam->Calls[0].Title, "open");
    EXPECT_EQ(Seam->Calls[0].Text, Folder / "Help/Kravelo.chm");
}

TEST_F(MainFormFixture, TheWebButtonsOpenTheirPagesWithTheVerbOfTheLanguage)
{
    // For shell calls the seam keeps the verb in Title and the address in Text.
    struct TCase {
        std::uint8_t language;
        TControl* control;
        bool doubleClick;
        const char* verb;
        const char* address;
    };
    const TCase cases[] = {
        {0, Main().btnURL, false, "", webpages::MakerEnglish},
        {0, Main().btnUpdate, false, "", webpages::MakerEnglish},
        {1, Main().btnURL, false, "open", webpages::MakerHome},
        {1, Main().btnUpdate, false, "open", webpages::MakerHome},
        {0, Main().Image2, true, "", webpages::MakerHome},
        {1, Main().Image2, true, "", webpages::MakerHome},
        {0, Main().Image1, true, "", webpages::SystemMaker},
        {1, Main().Image1, true, "", webpages::SystemMaker},
    };
    // SetEnglishTexts and SetRomanianTexts switch the texts directly. In English the two buttons
    // use an empty verb and the English page; in Romanian they use "open" and the home page. Both
    // images use an empty verb in either language.
    for (const TCase& c : cases) {
        if (c.language == 0)
            SetEnglishTexts();
        else
            SetRomanianTexts();
        // The calls are cleared per case, so exactly one call is counted per click.
        Seam->Calls.clear();
        if (c.doubleClick)
            c.control->DblClick();
        else
            c.control->Click();
        ASSERT_EQ(Seam->Calls.size(), 1u);
        EXPECT_EQ(Seam->Calls[0].Kind, TCallKind::Shell);
        EXPECT_EQ(Seam->Calls[0].Title, c.verb);
        EXPECT_EQ(Seam->Calls[0].Text, c.address);
    }
    EXPECT_EQ(std::string(webpages::SystemMaker), "https://www.kernel.org/");
    // Only the start of the home address is compared.
    EXPECT_EQ(std::string(webpages::MakerHome).rfind("https://kravelo.example/", 0), 0u);
}

TEST_F(MainFormFixture, ExitClosesTheWindowThroughFormClose)
{
    bool closed = false;
    auto formClose = Main().OnClose;
    // The wrapper notes the call and then runs the form's own close handler, so the application
    // still terminates.
    Main().OnClose = [&](TComponent* Sender, TCloseAction& Action) {
        closed = true;
        formClose(Sender, Action);
    };
    Main().btnExit->Click();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(MainFormFixture, TheTemporaryFolderIsTheSystemOne)
{
    {
        // ScopedEnv sets TMPDIR for its scope, and the function appends a slash, so "/var/tmp"
        // becomes "/var/tmp/".
        testutil::ScopedEnv tmp("TMPDIR", "/var/tmp");
        EXPECT_EQ(GetWindowsTempPath(), "/var/tmp/");
        // Longer than the usual buffer: still the folder, not nothing.
        const std::string longer = "/" + std::string(1100, 'd');
        // The 1101-character path must come back whole, plus the slash: 1102 characters.
        testutil::ScopedEnv tmp2("TMPDIR", longer.c_str());
        EXPECT_EQ(GetWindowsTempPath(), longer + "/");
    }
}

}  // namespace
