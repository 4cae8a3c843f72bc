// The built program as a user starts it: its window on a private X display,
// driven with xdotool (no window manager, so a window's origin is its client
// area's).
#include "ProgramDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Program, StartsWithItsTitleAndEndsWhenExitIsClicked)
{
    // The program runs from a folder of its own, so that what it writes
    // beside itself (its settings) stays there.
    testutil::TempDir scratch;
    const std::string exe = scratch / "kravelo";
    std::filesystem::copy_file(KR_BUILD_DIR "/kravelo/kravelo", exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);

    driver::TDriverOptions options;
    options.DefaultTimeout = 30.0;  // a sanitizer build starts slowly
    driver::TProgramDriver app("program-start", options);
    app.Start({exe, scratch.Path()});
    const driver::TWindowId main = app.WaitForWindow("   ::: Kravelo v0.5 beta 3 :::");
    EXPECT_EQ(app.WindowTitle(main), "   ::: Kravelo v0.5 beta 3 :::");

    // Exit: the last button of the top bar (528, 8; 65 by 41).
    app.Click(main, 560, 28);
    EXPECT_EQ(app.WaitForExit(), 0);
}

}  // namespace
