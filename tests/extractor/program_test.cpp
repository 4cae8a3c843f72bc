// The built module as a real program: a self-decrypting program made of
// extractor.dat, a container and the trailer, copied into a fresh folder,
// started on a private X server and driven with xdotool only (the test
// driver); the module run by itself; and the shared libraries it asks for.
#include "ContainerKit.h"
#include "FreeScan.h"
#include "SecretNeedles.h"
#include "SparseFile.h"
#include "OpenOutputs.h"
#include "ProgramDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <set>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace kre;
using driver::TProgramDriver;
using driver::TWindowId;
using testutil::ReadText;
using testutil::TempDir;

namespace {

constexpr const char* Title = "Kravelo Extractor";

// Places in the window's client area.
struct TPoint {
    int X, Y;
};
constexpr TPoint PasswordField{96 + 120, 48 + 9}, DecryptButton{344 + 40, 48 + 9};

// Runs a tool directly (no shell) to its end and returns what it printed.
std::string Output(const std::vector<std::string>& Argv)
{
    std::vector<char*> args;
    for (const std::string& a : Argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fd[2];
    if (::pipe(fd) != 0)
        return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
    posix_spawn_file_actions_addclose(&fa, fd[1]);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while (started && (n = ::read(fd[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd[0]);
    if (started)
        ::waitpid(pid, nullptr, 0);
    return out;
}

// Clicks the first of a box's buttons (75 x 23, 6 apart, centred, 12 from
// the bottom of its client area; Count buttons).
void ClickFirstButton(TProgramDriver& App, TWindowId Box, int Count)
{
    const auto g = App.Geometry(Box);
    const int row = Count * 75 + (Count - 1) * 6;
    App.Click(Box, (g.Width - row) / 2 + 37, g.Height - 12 - 11);
}

class RealProgram : public ::testing::Test {
protected:
    // A self-decrypting program of Input in a fresh folder, as report.exe
    // (with O's cipher and password).
    std::string MakeProgram(const kit::Bytes& Input, bool Compress = false, kit::TWriteOptions o = {})
    {
        const std::string module = ReadText(KR_EXTRACTOR_MODULE);
        o.Sfx = true;
        o.SfxImage.assign(module.begin(), module.end());
        o.PasswordCheck = true;
        o.Crc = true;
        o.Compress = Compress;
        const std::string path = Folder / "report.exe";
        testutil::WriteBytes(path, kit::Write(o, Input));
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Starts the program in its folder (with Env set) and waits for its window.
    TWindowId Start(const std::string& Program, const std::vector<std::pair<std::string, std::string>>& Env = {})
    {
        driver::TProgramStart start(Program, Folder.Path());
        start.Env = Env;
        App.Start(start);
        const TWindowId w = App.WaitForWindow(Title, 30);
        App.WaitUntil("window of 433 x 136", [&] { return App.Geometry(w).Width == 433; });
        return w;
    }

    // Waits until the restored file at Path has Input's length, then
    // expects Input's bytes in it (the file appears under its name only
    // once whole).
    void ExpectRestored(const std::string& Path, const kit::Bytes& Input, double Seconds = 60)
    {
        App.WaitUntil("restored file complete", [&] {
            struct stat st {};
            return ::stat(Path.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(Input.size());
        }, Seconds);
        EXPECT_TRUE(ReadText(Path) == std::string(Input.begin(), Input.end()));
    }

    void TypePassword(TWindowId Window, const std::string& Password)
    {
        App.Click(Window, PasswordField.X, PasswordField.Y);
        App.Type(Window, Password);
        App.Click(Window, DecryptButton.X, DecryptButton.Y);
    }

    TempDir Folder;
    TProgramDriver App{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// Noise of a few chunks' worth and then some.
kit::Bytes Payload() { return tb::Noise(3 * 1024 * 1024 + 12345, 88172645u); }

}  // namespace

TEST_F(RealProgram, RestoresItsFileByteForByte)
{
    const kit::Bytes input = Payload();
    const TWindowId win = Start(MakeProgram(input));
    TypePassword(win, "secret");
    ExpectRestored(Folder / "report.txt", input);
    // No box came up (a CRC mismatch would show one).
    EXPECT_EQ(App.FindWindow("Information"), 0u);
    EXPECT_EQ(App.FindWindow("Error"), 0u);
    // The window is back at rest for another attempt; no window manager
    // here to close it with.
    App.Kill();
}

// The window as the user first meets it, drawn for a look at it
// (build/forms-screens/extractor.png). The password field has the keys: a
// password typed at once, then Decrypt, restores the file.
TEST_F(RealProgram, OpensWithThePasswordFieldTakingTheKeys)
{
    const kit::Bytes input = kit::Pattern(1000);
    const TWindowId win = Start(MakeProgram(input));
    std::string shot;
    App.WaitUntil("window drawn", [&] {
        shot = App.Screenshot("extractor", win);
        // A window not drawn yet is one flat colour, which packs far smaller.
        return !shot.empty() && std::filesystem::file_size(shot) > 1000;
    });
    App.Type(win, "secret");
    App.Click(win, DecryptButton.X, DecryptButton.Y);
    ExpectRestored(Folder / "report.txt", input, 30);
    App.Kill();
}

// A text of several MiB copied in another program, which hands it over in
// pieces as xclip does (ICCCM 2.7.2: INCR without a size), pasted with
// Ctrl+V: the password field, which has no limit set, holds the toolkit's
// most, its first 32767 characters, the password the program was made
// with, and the program restores its file. The text's letters vary and its
// pieces are small, so that one lost or out of order within the password
// shows.
TEST_F(RealProgram, ALargePastedTextGivesThePasswordItsFirstCharacters)
{
    constexpr std::size_t FieldMost = 32767;
    const std::string text = testutil::TypeablePassword(std::size_t{4} << 20);
    const kit::Bytes input = kit::Pattern(100000);
    kit::TWriteOptions o;
    o.Password = text.substr(0, FieldMost);
    const TWindowId win = Start(MakeProgram(input, false, o));
    driver::TSelectionOptions pieces;
    pieces.Transfer = driver::TTransfer::IncrementalUnsized;
    pieces.Piece = 4096;
    const driver::TSelectionOwner owner(App.Display(), text, pieces);
    App.Click(win, PasswordField.X, PasswordField.Y);
    App.Key(win, "ctrl+v");
    App.WaitUntil("the text handed over", [&] { return owner.Served("CLIPBOARD") > 0; });
    App.Click(win, DecryptButton.X, DecryptButton.Y);
    ExpectRestored(Folder / "report.txt", input);
    EXPECT_EQ(App.FindWindow("Information"), 0u);
    App.Kill();
}

TEST_F(RealProgram, AWrongPasswordLeavesAnExistingFileUntouched)
{
    const TWindowId win = Start(MakeProgram(Payload()));
    const std::string existing = Folder / "report.txt";
    std::ofstream(existing) << "mine";
    TypePassword(win, "wrong");
    const TWindowId confirm = App.WaitForWindow("Confirm", 30);
    ClickFirstButton(App, confirm, 3);  // Yes
    const TWindowId box = App.WaitForWindow("Information", 30);
    EXPECT_EQ(ReadText(existing), "mine");
    ClickFirstButton(App, box, 1);
    App.WaitForWindowGone(box, 20);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"report.exe", "report.txt"}));
    EXPECT_EQ(ReadText(existing), "mine");
}

TEST_F(RealProgram, KilledWhileRestoringItLeavesNothing)
{
    if (!testutil::TakesUnnamedFiles(Folder.Path()))
        GTEST_SKIP() << "the folder keeps a pending output under a name";
    // Long enough to be caught in the middle of its data, and small on disk.
    const kit::Bytes input(160u << 20, 0x5A);
    const std::string program = MakeProgram(input, true);
    const TWindowId win = Start(program);
    TypePassword(win, "secret");
    App.WaitUntil("the restored file half written", [&] {
        for (const testutil::TOpenFile& f : testutil::OpenFilesIn(App.Pid(), Folder.Path())) {
            struct stat st {};
            if (f.Target != program && ::stat(f.Entry.c_str(), &st) == 0 && st.st_size > 0 &&
                st.st_size < static_cast<off_t>(input.size()))
                return true;
        }
        return false;
    }, 60);
    ::kill(App.Pid(), SIGKILL);
    EXPECT_EQ(App.WaitForExit(20), 128 + SIGKILL);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"report.exe"});
}

// The window closed by the window manager (WM_DELETE_WINDOW) in the middle
// of a restore: the restore ends as a failed one does, and the program
// ends; the existing file that the user agreed to replace keeps its bytes,
// and nothing else is left.
TEST_F(RealProgram, ClosedWhileRestoringItEndsAndKeepsTheExistingFile)
{
    // A plain container without the password check, its data holes (any
    // password deciphers them): long enough to be caught in its middle, on
    // no disk.
    constexpr std::int64_t Data = std::int64_t{1} << 30;
    const std::string module = ReadText(KR_EXTRACTOR_MODULE);
    kit::TWriteOptions o;
    o.Sfx = true;
    o.SfxImage.assign(module.begin(), module.end());
    const kit::Bytes empty = kit::Write(o, {});
    TSfxTrailer trailer;
    trailer.PayloadSize = Data;
    const auto tail = trailer.ToBytes();
    const std::string program = Folder / "report.exe";
    const std::int64_t front = static_cast<std::int64_t>(empty.size()) - TrailerSize;
    ASSERT_TRUE(testutil::WriteSparse(program, front + Data + TrailerSize,
                                      {{0, std::string(empty.begin(), empty.begin() + front)},
                                       {front + Data, std::string(tail.begin(), tail.end())}}));
    ::chmod(program.c_str(), 0755);
    const std::string existing = Folder / "report.txt";
    std::ofstream(existing) << "mine";
    const TWindowId win = Start(program);
    TypePassword(win, "any password");
    ClickFirstButton(App, App.WaitForWindow("Confirm", 30), 3);  // Yes
    App.WaitUntil("the restore under way", [&] {
        return testutil::PendingOutputSize(App.Pid(), Folder.Path(), program) >= (1 << 20);
    }, 60);
    App.CloseWindow(win);
    EXPECT_EQ(App.WaitForExit(60), 0);
    ASSERT_EQ(std::filesystem::file_size(existing), 4u) << "the file was replaced";
    EXPECT_EQ(ReadText(existing), "mine");
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"report.exe", "report.txt"}));
}

TEST_F(RealProgram, AReplacedFileKeepsItsPermissions)
{
    const kit::Bytes input = Payload();
    const TWindowId win = Start(MakeProgram(input));
    const std::string existing = Folder / "report.txt";
    std::ofstream(existing) << "mine";
    // Its permissions, all but set-group-ID: restored data is no set-ID program.
    ::chmod(existing.c_str(), 02750);
    TypePassword(win, "secret");
    ClickFirstButton(App, App.WaitForWindow("Confirm", 30), 3);  // Yes
    App.WaitUntil("restored file complete", [&] {
        struct stat st {};
        return ::stat(existing.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(input.size()) &&
               testutil::OpenFilesIn(App.Pid(), Folder.Path() + "report.txt").empty();
    }, 60);
    struct stat st {};
    ASSERT_EQ(::stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_TRUE(ReadText(existing) == std::string(input.begin(), input.end()));
    App.Kill();
}

TEST_F(RealProgram, APipeAsTheRestoredFileIsRefusedBeforeTheQuestion)
{
    const TWindowId win = Start(MakeProgram(kit::Pattern(1000)));
    const std::string fifo = Folder / "report.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TypePassword(win, "secret");
    const TWindowId box = App.WaitForWindowMatching("^(Error|Confirm|Information)$", 30);
    EXPECT_EQ(App.WindowTitle(box), "Error");
    ClickFirstButton(App, box, App.WindowTitle(box) == "Confirm" ? 3 : 1);
    App.WaitForWindowGone(box, 20);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    App.Kill();
}

// What the program hands back to the heap while it restores and as it
// ends holds none of the password, its key or the restored bytes: every
// copy is wiped before it goes. The scan sees the program's own path in
// freed blocks, which nothing wipes: it is loaded and looking.
struct TFreedCase {
    bool Compress;
    int Algorithm;
    std::size_t PasswordLength;
};

std::string NameOf(const TFreedCase& C)
{
    return std::string(C.Compress ? "Compressed" : "Plain") + "Cipher" + std::to_string(C.Algorithm) + "Password" +
           std::to_string(C.PasswordLength);
}
void PrintTo(const TFreedCase& C, std::ostream* Os) { *Os << NameOf(C); }

class RealProgramFrees : public RealProgram, public ::testing::WithParamInterface<TFreedCase> {};

TEST_P(RealProgramFrees, HandNoSecretBackToTheHeap)
{
    if (const char* why = testutil::FreeScanUnavailable())
        GTEST_SKIP() << why;
    const TFreedCase c = GetParam();
    // Noise that no zlib stream makes smaller: a compressed chunk holds it
    // as it is, and every 32-byte piece of it is a needle.
    const kit::Bytes input = tb::Noise(5 * ChunkSize + 777, 2718281u);
    kit::TWriteOptions o;
    o.Algorithm = c.Algorithm;
    o.Password = testutil::TypeablePassword(c.PasswordLength);
    const std::string program = MakeProgram(input, c.Compress, o);
    testutil::TFreeScan scan(KR_FREE_SCAN, Folder.Path());
    testutil::SecretNeedles(scan, o.Password);
    scan.Needle("plaintext", input.data(), input.size(), 32);
    scan.Needle("path", program);
    const TWindowId win = Start(program, scan.Environment());
    TypePassword(win, o.Password);
    ExpectRestored(Folder / "report.txt", input);
    // Closed as from the title bar once the window takes it again (the CRC
    // check holds the window disabled).
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    App.WaitUntil("the program ends on closing its window", [&] {
        if (std::chrono::steady_clock::now() - last >= std::chrono::seconds(1)) {
            App.CloseWindow(win);
            last = std::chrono::steady_clock::now();
        }
        return !App.Running();
    }, 30);
    EXPECT_EQ(App.WaitForExit(), 0);
    for (const char* label : {"password", "key", "plaintext"}) {
        const std::vector<std::string> hits = scan.NewHits(label);
        EXPECT_TRUE(hits.empty()) << "freed blocks that held the " << label << ":\n" << testutil::Lines(hits);
    }
    EXPECT_FALSE(scan.NewHits("path").empty()) << "the scan saw no freed block: was it loaded?";
}

INSTANTIATE_TEST_SUITE_P(Restores, RealProgramFrees,
                         ::testing::Values(TFreedCase{false, 0, 24}, TFreedCase{true, 0, 40},
                                           TFreedCase{true, 3, 24}, TFreedCase{false, 3, 130},
                                           TFreedCase{true, 4, 32}),
                         [](const auto& I) { return NameOf(I.param); });

TEST_F(RealProgram, TheModuleByItselfSaysSoWithoutItsWindow)
{
    const std::string copy = Folder / "extractor.dat";
    std::filesystem::copy_file(KR_EXTRACTOR_MODULE, copy);
    ::chmod(copy.c_str(), 0755);
    App.Start({copy, Folder.Path()});
    const TWindowId box = App.WaitForWindow(Title, 30);
    // The box, titled with the program's title: not the 433 x 136 window.
    EXPECT_NE(App.Geometry(box).Width, 433);
    ClickFirstButton(App, box, 1);
    EXPECT_EQ(App.WaitForExit(20), 0);
}

TEST(ExtractorModule, NeedsOnlyTheCLibraryAndX11)
{
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build links its run-times shared; the shipped build is checked.
    GTEST_SKIP() << "sanitizer build";
#endif
    const std::string dyn = Output({"readelf", "-d", KR_EXTRACTOR_MODULE});
    ASSERT_NE(dyn.find("NEEDED"), std::string::npos) << dyn;
    // X11, Xft and fontconfig and the X libraries they stand on; the C
    // library and its parts. No C++ run-time, no FLTK, no zlib, no png.
    const std::set<std::string> allowed = {"libX11.so.6",  "libXext.so.6",     "libXft.so.2",    "libXrender.so.1",
                                           "libXcursor.so.1", "libXfixes.so.3", "libXinerama.so.1", "libfontconfig.so.1",
                                           "libc.so.6",    "libm.so.6",        "ld-linux-x86-64.so.2"};
    std::istringstream s(dyn);
    std::string line;
    int needed = 0;
    while (std::getline(s, line)) {
        const auto open = line.find("Shared library: [");
        if (open == std::string::npos)
            continue;
        const auto from = open + 17;
        const std::string lib = line.substr(from, line.find(']', from) - from);
        EXPECT_TRUE(allowed.count(lib)) << lib;
        ++needed;
    }
    EXPECT_GT(needed, 0);
}
