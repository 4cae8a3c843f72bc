// The real-process driver on a small program of the layer: started on its
// own X server, its window found by title, clicked and typed into with
// xdotool, its answers read from its title, a box and the file chooser of
// the windowed seam driven by keyboard, its end awaited.
#include "ProgramDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using driver::EDriverTimeout;
using driver::TProgramDriver;
using driver::TWindowId;

namespace {

constexpr const char* ProbeTitle = "Driver probe";

// The probe's buttons, by their centres in the client area.
constexpr int ButtonY = 54;
constexpr int GoX = 47, OpenX = 127, BoxX = 207, QuitX = 287;


struct DriverFixture : ::testing::Test {
    void SetUp() override
    {
        if (!driver::CanDrive())
            GTEST_SKIP() << "xdotool or Xvfb missing";
        app = std::make_unique<TProgramDriver>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        app->Start({KR_DRIVER_PROBE, dir.Path()});
        main = app->WaitForWindow(ProbeTitle);
        app->MoveWindow(main, 0, 0);
    }
    // The probe's title changes to show what happened.
    void ExpectTitle(const std::string& Title)
    {
        app->WaitUntil("probe title \"" + Title + "\"", [&] { return app->WindowTitle(main) == Title; });
    }
    testutil::TempDir dir;
    std::unique_ptr<TProgramDriver> app;
    TWindowId main = 0;
};

}  // namespace

TEST_F(DriverFixture, ClicksTypesAndSeesTheAnswer)
{
    const driver::TWindowGeometry g = app->Geometry(main);
    EXPECT_EQ(g.X, 0);
    EXPECT_EQ(g.Y, 0);
    EXPECT_EQ(g.Width, 340);
    EXPECT_EQ(g.Height, 80);
    app->Click(main, 100, 20);
    app->Type(main, "hello /tmp: 42");
    app->Click(main, GoX, ButtonY);
    ExpectTitle("Typed: hello /tmp: 42");
    app->Click(main, QuitX, ButtonY);
    EXPECT_EQ(app->WaitForExit(), 0);
}

TEST_F(DriverFixture, MessageBoxByTitleAndKeyboard)
{
    app->Click(main, BoxX, ButtonY);
    const TWindowId box = app->WaitForWindow("Information");
    EXPECT_EQ(app->WindowTitle(box), "Information");
    app->Key(box, "Return");
    ExpectTitle("Box closed");
    app->WaitForWindowGone(box);
}

TEST_F(DriverFixture, FileChooserTakesATypedPathAndReturn)
{
    const std::string file = dir.Path() + "notes.TXT";
    std::ofstream(file) << "x";
    app->Click(main, OpenX, ButtonY);
    const TWindowId chooser = app->WaitForWindow("Open");
    app->ChooseFile(chooser, file);
    ExpectTitle("Opened: " + file);
}

TEST_F(DriverFixture, TimeoutNamesTheStepAndLeavesAScreenshot)
{
    try {
        app->WaitForWindow("No such window", 0.3);
        FAIL() << "the wait did not time out";
    } catch (const EDriverTimeout& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("wait for the window \"No such window\""), std::string::npos) << what;
        const std::size_t at = what.find("screenshot ");
        ASSERT_NE(at, std::string::npos) << what;
        const std::string shot = what.substr(at + 11);
        EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
        EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    }
    app->Kill();
    EXPECT_FALSE(app->Running());
}
