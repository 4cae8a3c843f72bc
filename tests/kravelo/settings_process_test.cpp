// The settings and the association through the real program: options
// changed with the mouse, the window closed with Exit, the program started
// again over the same folder with the same options.
#include "DesktopScratch.h"
#include "ProgramDriver.h"
#include "Registry.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using driver::TProgramDriver;
using driver::TWindowId;
using testutil::ReadText;

constexpr const char* MainTitle = "   ::: Kravelo v0.5 beta 3 :::";

// Client-area points of the controls the test clicks (the window's layout).
constexpr int OptionsX = 344, ExitX = 560, TopBarY = 28;
constexpr int BoxX = 138;
constexpr int CompressY = 236;   // Encrypt page, "  Quick options  "
constexpr int AssociateY = 230;  // Options page, "  Program  "
constexpr int ThreePassY = 274;


std::string CommandValue()
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    return reg.OpenKey("\\Kravelo\\Shell\\Open\\Command", false) ? reg.ReadString("") : "<missing>";
}

class SettingsProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!driver::CanDrive())
            GTEST_SKIP() << "xdotool or Xvfb missing";
        // The program in a folder of its own: its settings file goes beside it.
        fs::copy_file(KR_BUILD_DIR "/kravelo/kravelo", Program);
        fs::permissions(Program, fs::perms(0755));
    }

    // Starts the program, waits for its window and places it at the origin.
    TWindowId Start(TProgramDriver& App)
    {
        driver::TProgramStart start{Program, Folder.Path()};
        start.Env = {{"XDG_DATA_HOME", Desktop.DataHome()}, {"XDG_CONFIG_HOME", Desktop.ConfigHome()}};
        App.Start(start);
        const TWindowId main = App.WaitForWindow(MainTitle);
        App.MoveWindow(main, 0, 0);
        return main;
    }

    testutil::TempDir Folder;
    testutil::DesktopScratch Desktop;  // also this process's: the key store read back below
    std::string Program = Folder / "kravelo";
    std::string Ini = Folder / "Kravelo.ini";
};

TEST_F(SettingsProcess, OptionsChangedWithTheMouseAreThereAtTheNextStart)
{
    const std::string expected =
        "[Encoding]\nCompress=1\nWipe=0\nTest=0\nSelfExtract=0\nIncludePass=0\nIncludeCRC=0\n"
        "[Decoding]\nWipe=0\nTest=0\n"
        "[Options]\nAlgorithm=0\nCipherMode=0\nLanguage=0\nAssociate=1\nShowHint=0\nSecureWipe=1\n";
    {
        TProgramDriver app("settings-first-run");
        const TWindowId main = Start(app);
        app.Click(main, BoxX, CompressY);
        app.Click(main, OptionsX, TopBarY);
        app.Click(main, BoxX, ThreePassY);
        app.Click(main, BoxX, AssociateY);
        app.WaitUntil("association written", [] { return CommandValue() != "<missing>"; });
        EXPECT_EQ(CommandValue(), "\"" + Program + "\" \"%1\"");
        app.Click(main, ExitX, TopBarY);
        EXPECT_EQ(app.WaitForExit(), 0);
    }
    EXPECT_EQ(ReadText(Ini), expected);
    EXPECT_TRUE(fs::exists(Desktop.DataHome() + "applications/kravelo.desktop"));
    EXPECT_TRUE(fs::exists(Desktop.DataHome() + "icons/hicolor/32x32/mimetypes/application-x-kravelo.png"));

    // The association is written again at the start; the options come back
    // and are saved again as they were.
    fs::remove_all(Desktop.DataHome() + "kravelo");
    {
        TProgramDriver app("settings-second-run");
        const TWindowId main = Start(app);
        app.WaitUntil("association rewritten", [] { return CommandValue() != "<missing>"; });
        app.Click(main, ExitX, TopBarY);
        EXPECT_EQ(app.WaitForExit(), 0);
    }
    EXPECT_EQ(ReadText(Ini), expected);
    EXPECT_EQ(CommandValue(), "\"" + Program + "\" \"%1\"");
}

}  // namespace
