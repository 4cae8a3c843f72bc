// Both built programs as the desktop starts them (default signal actions,
// the limits the test gives), restoring a container into its folder: the
// main program handed the container on its command line, the extractor
// inside a self-decrypting program. A file-size limit fails the write and
// leaves nothing behind; a crash while a password is typed in writes no
// core dump.
#include "ContainerKit.h"
#include "ProgramDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using driver::TProgramDriver;
using driver::TWindowId;
using testutil::TempDir;

struct TPoint {
    int X, Y;
};

struct TProgramCase {
    const char* Name;
    bool SelfDecrypting;  // the extractor inside the program; else the main program
    const char* Title;
    TPoint PasswordField, Go;
    TPoint Page;  // clicked before another attempt (the window's Decrypt page); {0, 0}: none
};

void PrintTo(const TProgramCase& C, std::ostream* Os) { *Os << C.Name; }

const TProgramCase Programs[] = {
    {"Kravelo", false, "   ::: Kravelo v0.5 beta 3 :::", {220, 354}, {540, 353}, {52, 156}},
    {"Extractor", true, "Kravelo Extractor", {96 + 120, 48 + 9}, {344 + 40, 48 + 9}, {0, 0}},
};

constexpr rlim_t FileLimit = 100000;

// The test's name without the '/' of its parameter, for the screenshots.
std::string DriverName()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return "limits-" + name;
}

class ProgramLimits : public ::testing::TestWithParam<TProgramCase> {
protected:
    void SetUp() override
    {
        if (!driver::CanDrive())
            GTEST_SKIP() << "xdotool or Xvfb missing";
    }

    // The program restoring Input, started with Limits, its window up.
    void Start(const kit::Bytes& Input, std::vector<std::pair<int, rlim_t>> Limits)
    {
        kit::TWriteOptions o;
        o.PasswordCheck = true;
        o.Crc = true;
        std::string program;
        std::vector<std::string> args;
        if (GetParam().SelfDecrypting) {
            const std::string module = testutil::ReadText(KR_EXTRACTOR_MODULE);
            o.Sfx = true;
            o.SfxImage.assign(module.begin(), module.end());
            program = Folder / "report.exe";
            Write(program, kit::Write(o, Input));
            ::chmod(program.c_str(), 0755);
        } else {
            // Beside a copy of its own, so that its settings stay there.
            program = Prog / "kravelo";
            fs::copy_file(KR_BUILD_DIR "/kravelo/kravelo", program);
            fs::permissions(program, fs::perms::owner_all);
            Write(Folder / "report.kre", kit::Write(o, Input));
            args = {Folder / "report.kre"};
        }
        Before = Names();
        driver::TProgramStart start(program, Folder.Path(), args);
        start.Env = {{"HOME", Prog.Path()}, {"XDG_DATA_HOME", Prog.Path()}, {"TMPDIR", Prog.Path()}};
        start.Limits = std::move(Limits);
        App.Start(start);
        Window = App.WaitForWindow(GetParam().Title, 30);
        App.MoveWindow(Window, 0, 0);
    }

    void TypePassword(const std::string& Password)
    {
        // Keys that come with the focus change itself can be lost.
        App.Key(Window, "shift");
        App.Click(Window, GetParam().PasswordField.X, GetParam().PasswordField.Y);
        App.Key(Window, "ctrl+a");
        App.Key(Window, "BackSpace");
        App.Type(Window, Password);
    }
    void ClickGo() { App.Click(Window, GetParam().Go.X, GetParam().Go.Y); }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder.Path()))
            names.insert(e.path().filename().string());
        return names;
    }
    static void Write(const std::string& Path, const kit::Bytes& B)
    {
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
    }
    std::string Restored() const { return Folder / "report.txt"; }

    TempDir Folder, Prog;
    std::set<std::string> Before;
    TProgramDriver App{DriverName()};
    TWindowId Window = 0;
};

// Core dumps possible for the program as far as this test can allow them,
// so that none appearing means the program kept them off itself.
rlim_t CoreRoom()
{
    rlimit own{};
    ::getrlimit(RLIMIT_CORE, &own);
    return own.rlim_max;
}

TEST_P(ProgramLimits, AFileSizeLimitFailsTheTaskAndLeavesNothing)
{
    // Noise, so that the restored file outgrows the limit.
    const kit::Bytes input = tb::Noise(3 * FileLimit, 2654435761u);
    Start(input, {{RLIMIT_FSIZE, FileLimit}, {RLIMIT_CORE, CoreRoom()}});
    TypePassword("secret");
    ClickGo();
    const TWindowId box = App.WaitForWindowMatching("^(Error|Information|Confirm)$", 30);
    EXPECT_EQ(App.WindowTitle(box), "Error");
    // For a look at what it says (build/forms-screens/limits-...-box.png).
    App.Screenshot(DriverName() + "-box", box);
    // Nothing of the output, and no core dump, beside the container.
    EXPECT_EQ(Names(), Before);
    App.Key(box, "Return");
    App.WaitForWindowGone(box);
    ASSERT_TRUE(App.Running());

    // Idle again: with the limit lifted the same attempt restores the file.
    ASSERT_TRUE(App.SetSoftLimit(RLIMIT_FSIZE, RLIM_INFINITY));
    if (GetParam().Page.X)
        App.Click(Window, GetParam().Page.X, GetParam().Page.Y);
    TypePassword("secret");
    ClickGo();
    App.WaitUntil("restored file complete", [&] {
        struct stat st {};
        return ::stat(Restored().c_str(), &st) == 0 && st.st_size == static_cast<off_t>(input.size());
    }, 60);
    EXPECT_TRUE(testutil::ReadText(Restored()) == std::string(input.begin(), input.end()));
    EXPECT_EQ(App.FindWindow("Error"), 0u);
    EXPECT_EQ(App.FindWindow("Information"), 0u);
    EXPECT_TRUE(App.Running());
}

TEST_P(ProgramLimits, ACrashWithAPasswordTypedInWritesNoCore)
{
    if (CoreRoom() == 0)
        GTEST_SKIP() << "core dumps cannot be allowed here (hard limit 0)";
    Start(kit::Pattern(1000), {{RLIMIT_CORE, CoreRoom()}});
    EXPECT_EQ(App.SoftLimit(RLIMIT_CORE), 0u);
    TypePassword("a password in memory");
    // The limit given back from outside: only the program's own refusal to
    // be dumped keeps the password off the disk now.
    ASSERT_TRUE(App.SetSoftLimit(RLIMIT_CORE, CoreRoom()));
    ASSERT_EQ(::kill(App.Pid(), SIGABRT), 0);
    EXPECT_EQ(App.WaitForExit(), 128 + SIGABRT);
    EXPECT_FALSE(App.DumpedCore());
    EXPECT_EQ(Names(), Before);
}

// What the main window starts (here the help viewer, through xdg-open) gets
// the core-file limit the user gave the program, not the 0 it keeps itself.
TEST(ProgramLimitsOfWhatItStarts, AProgramStartedFromTheWindowGetsTheUsersCoreLimitBack)
{
    if (!driver::CanDrive())
        GTEST_SKIP() << "xdotool or Xvfb missing";
    const rlim_t room = CoreRoom();
    if (room != RLIM_INFINITY && room < 1024 * 1024)
        GTEST_SKIP() << "the hard core-file limit leaves no room for a soft one to tell apart";
    TempDir prog, bin;
    const std::string program = prog / "kravelo";
    fs::copy_file(KR_BUILD_DIR "/kravelo/kravelo", program);
    fs::permissions(program, fs::perms::owner_all);
    fs::create_directories(prog / "Help");
    testutil::WriteText(prog / "Help/Kravelo.chm", "help");
    // The desktop's opener stands in: it notes the soft limit it was given.
    const std::string seen = bin / "seen";
    testutil::WriteText(bin / "xdg-open", "#!/bin/sh\nawk '/^Max core file size/ { print $5 }' /proc/self/limits > \"" +
                                              seen + ".tmp\" && mv \"" + seen + ".tmp\" \"" + seen + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const char* asan = std::getenv("ASAN_OPTIONS");
    driver::TProgramStart start(program, prog.Path());
    start.Env = {{"HOME", prog.Path()},
                 {"XDG_DATA_HOME", prog.Path()},
                 {"TMPDIR", prog.Path()},
                 {"PATH", bin.Path() + ":" + (path ? path : "/usr/bin:/bin")},
                 // AddressSanitizer would lower the program's limit itself before main.
                 {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":disable_coredump=0"}};
    start.Limits = {{RLIMIT_CORE, 1024 * 1024}};
    TProgramDriver app("limits-started-program");
    app.Start(start);
    const TWindowId window = app.WaitForWindow(Programs[0].Title, 30);
    app.MoveWindow(window, 0, 0);
    EXPECT_EQ(app.SoftLimit(RLIMIT_CORE), 0u);
    app.Click(window, 384 + 32, 8 + 20);  // Help
    app.WaitUntil("the opener started", [&] { return fs::exists(seen); }, 30);
    EXPECT_EQ(testutil::ReadText(seen), "1048576\n");
    ASSERT_EQ(::kill(app.Pid(), SIGTERM), 0);
    app.WaitForExit();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramLimits, ::testing::ValuesIn(Programs),
                         [](const ::testing::TestParamInfo<TProgramCase>& i) { return std::string(i.param.Name); });

}  // namespace
