// The built program as a user starts it: its window on a private X display,
// driven with xdotool (no window manager, so a window's origin is its client
// area's); and what the built programs offer the shared libraries they run
// with.
#include "ElfSymbols.h"
#include "ProgramDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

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

// The libraries a program carries inside (zlib, libpng, FLTK, the C++
// run-time) stay its own: a desktop library that also uses zlib or libpng
// (libfreetype, GTK) must bind to its own copy, never to the program's. What
// a program may export of its own is named per program; the rest of its
// table is the linker's markers and the C library's data the program uses
// directly (copy relocations, bound to the library's version).
TEST(ProgramExports, NothingOfTheLibrariesTheyCarry)
{
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build exports its run-time's hooks; the shipped build is checked.
    GTEST_SKIP() << "sanitizer build";
#endif
    const struct {
        const char* Program;
        std::set<std::string> Own;
    } programs[] = {
        {KR_EXTRACTOR_MODULE, {}},
        // The application's message box, offered to the plug-ins.
        {KR_BUILD_DIR "/kravelo/kravelo", {"KrApplicationShowMessage"}},
    };
    const std::set<std::string> markers = {"__bss_start", "_edata", "_end"};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.Program);
        const std::vector<testutil::TDynamicSymbol> symbols = testutil::DynamicSymbols(p.Program);
        ASSERT_FALSE(symbols.empty()) << "no dynamic symbol table";
        std::set<std::string> exported;
        for (const testutil::TDynamicSymbol& s : symbols)
            if (s.Defined && !s.Versioned && !markers.count(s.Name))
                exported.insert(s.Name);
        EXPECT_EQ(exported, p.Own);
        // What it wants from the libraries is still there (the table is read right).
        EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(),
                                [](const testutil::TDynamicSymbol& s) { return !s.Defined && s.Name == "XOpenDisplay"; }));
    }
}

}  // namespace
