// The built program driven as a user drives it: started on its own X
// server (or by the desktop's opener), worked with the pointer and the
// keyboard only (xdotool), through the real file choosers, the real re-entry
// dialog, the real boxes and a real tool of its Plugins folder. The files on
// disk tell what it did.
#include "Container.h"
#include "ContainerKit.h"
#include "DesktopScratch.h"
#include "FreeScan.h"
#include "LiveHeap.h"
#include "OpenOutputs.h"
#include "SecretNeedles.h"
#include "ProgramDriver.h"
#include "SparseFile.h"
#include "TempDir.h"
#include "TestBytes.h"
#include "WorkAssociation.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using driver::TProgramDriver;
using driver::TWindowId;

const std::string MainTitle = "   ::: Kravelo v0.5 beta 3 :::";

// Centres of the controls in the main window's client area.
struct TPoint {
    int X, Y;
};
constexpr TPoint EncryptPage{52, 92}, DecryptPage{52, 156}, ExitButton{560, 28};
constexpr TPoint InputBrowse{540, 147}, OutputBrowse{540, 189};  // the same places on both pages
constexpr TPoint CompressBox{137, 236}, WipeBox{137, 236 + 24}, CrcBox{363, 236 + 24};
constexpr TPoint DecryptWipeBox = CompressBox;  // the Decrypt page's first option
constexpr TPoint PasswordEdit{220, 354}, StartButton{540, 353};
// The password field's text area (window coordinates), and the width a few
// characters take in a text area.
constexpr TPoint PasswordText{122, 346};
constexpr int PasswordTextWidth = 365, PasswordTextHeight = 17, FewCharacters = 60;
constexpr TPoint ToolsPage{52, 220}, FirstTool{158, 172};  // the Tools page and its list's first item
constexpr TPoint OptionsPage{344, 28}, ThreePassBox{138, 274};  // the top bar's Options, and its three-pass wipe

std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files the process holds open, as the system names them: a file that
// lost its name as "<folder>/<name> (deleted)", one made with no name as
// "<folder>/#<inode> (deleted)".
std::vector<fs::path> OpenFiles(pid_t Pid)
{
    std::vector<fs::path> open;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", ec)) {
        std::error_code rc;
        fs::path target = fs::read_symlink(fd.path(), rc);
        if (!rc)
            open.push_back(std::move(target));
    }
    return open;
}

// True while the process holds the file open (the task writing it).
bool OpenBy(pid_t Pid, const std::string& Path)
{
    std::error_code ec;
    const std::vector<fs::path> open = OpenFiles(Pid);
    return std::find(open.begin(), open.end(), fs::weakly_canonical(Path, ec)) != open.end();
}

// How another program's text reaches the password field.
enum class TPaste { None, Clipboard, Primary };  // Ctrl+V; a middle click

class AsAUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prepare();
        if (!IsSkipped())
            Launch(ProgramStart());
    }
    // The program in a folder of its own, so that its settings file starts
    // absent and stays there; a home of its own for the desktop's files.
    void Prepare()
    {
        if (!driver::CanDrive())
            GTEST_SKIP() << "xdotool or Xvfb missing";
        fs::create_directories(Prog.Path());
        fs::copy_file(KR_BUILD_DIR "/kravelo/kravelo", Prog / "kravelo");
        fs::permissions(Prog / "kravelo", fs::perms::owner_all);
        fs::create_directories(Files / "in");
        fs::create_directories(Files / "restore");
        fs::create_directories(Files / "share");
        Input = Files / "in/notes.txt";
        std::mt19937 noise(20240607);
        std::string data;
        // Text that compresses, then noise: over two chunks of 32767 bytes.
        for (int i = 0; i < 2000; ++i)
            data += "line " + std::to_string(i) + " of the notes\n";
        for (int i = 0; i < 50000; ++i)
            data += static_cast<char>(noise() & 0xFF);
        std::ofstream(Input, std::ios::binary) << data;
        Original = data;
    }
    // The tool (a plug-in's file) in the program's Plugins folder, both as
    // only their owner may change them.
    void InstallTool(const fs::path& Tool)
    {
        fs::create_directories(Prog / "Plugins");
        fs::permissions(Prog / "Plugins", fs::perms(0755));
        const fs::path installed = Prog / "Plugins" / Tool.filename();
        fs::copy_file(Tool, installed);
        fs::permissions(installed, fs::perms(0755));
    }
    driver::TProgramStart ProgramStart() const
    {
        driver::TProgramStart start(Prog / "kravelo", Files.Path());
        start.Env = {{"HOME", Files.Path()}, {"XDG_DATA_HOME", Files / "share"}, {"TMPDIR", Files.Path()}};
        return start;
    }
    // Starts the program (or what starts it) and places its window at the origin.
    void Launch(const driver::TProgramStart& Start)
    {
        App = std::make_unique<TProgramDriver>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        App->Start(Start);
        Main = App->WaitForWindow(MainTitle);
        App->MoveWindow(Main, 0, 0);
    }
    void TearDown() override
    {
        if (App && App->Running())
            App->Kill();
    }

    void Click(TPoint P) { App->Click(Main, P.X, P.Y); }
    void ChooseFile(TPoint Browse, const std::string& Title, const std::string& Path)
    {
        Click(Browse);
        App->ChooseFile(App->WaitForWindow(Title), Path);
    }
    void TypePassword(const std::string& Password)
    {
        // The window takes the keyboard back from the chooser first: keys
        // that come with the focus change itself can be lost.
        App->Key(Main, "shift");
        Click(PasswordEdit);
        App->Key(Main, "ctrl+a");
        App->Key(Main, "BackSpace");
        App->Type(Main, Password);
    }
    // How Encrypt puts the password into the field.
    virtual void EnterPassword(const std::string& Password) { TypePassword(Password); }
    // Start, and the password again in the re-entry dialog.
    void StartAndRetype(const std::string& Retyped)
    {
        Click(StartButton);
        const TWindowId dialog = App->WaitForWindow("Confirm");
        App->Type(dialog, Retyped);
        App->Key(dialog, "Return");
        App->WaitForWindowGone(dialog);
    }
    // The task has written the file and let it go.
    bool Written(const std::string& Path, std::uintmax_t AtLeast)
    {
        std::error_code ec;
        return fs::exists(Path) && fs::file_size(Path, ec) >= AtLeast && !OpenBy(App->Pid(), Path);
    }
    void WaitForFile(const std::string& Step, const std::string& Path, std::uintmax_t AtLeast, double Seconds = 60)
    {
        App->WaitUntil(Step, [&] { return Written(Path, AtLeast); }, Seconds);
    }
    // The other program has been asked for the text of Selection / has
    // handed it over.
    void WaitAsked(const driver::TSelectionOwner& Owner, const std::string& Selection)
    {
        App->WaitUntil("the " + Selection + " selection asked for", [&] { return Owner.Asked(Selection) > 0; });
    }
    void WaitHandedOver(const driver::TSelectionOwner& Owner, const std::string& Selection)
    {
        App->WaitUntil("the " + Selection + " selection handed over", [&] { return Owner.Served(Selection) > 0; });
    }
    // Owner's text pasted into the empty password field as How says: the
    // owner has handed it over, and the field shows it.
    void PasteIntoPassword(const driver::TSelectionOwner& Owner, TPaste How)
    {
        App->Key(Main, "shift");
        if (How == TPaste::Clipboard) {
            Click(PasswordEdit);
            App->Key(Main, "ctrl+v");
        } else {
            App->MiddleClick(Main, PasswordEdit.X, PasswordEdit.Y);
        }
        WaitHandedOver(Owner, How == TPaste::Clipboard ? "CLIPBOARD" : "PRIMARY");
        App->WaitUntil("the pasted password shown", [&] {
            return App->Grab(Main).Part(PasswordText.X, PasswordText.Y, FewCharacters, PasswordTextHeight)
                       .Ink()
                       .Width > 0;
        });
    }
    // The Encrypt page filled in with the input and these options, and
    // started; the task may still run.
    void StartEncrypting(const std::string& Password, bool Compress, bool Crc = false, bool Wipe = false)
    {
        Click(EncryptPage);
        ChooseFile(InputBrowse, "Open", Input);
        if (Compress)
            Click(CompressBox);
        if (Wipe)
            Click(WipeBox);
        if (Crc)
            Click(CrcBox);
        EnterPassword(Password);
        StartAndRetype(Password);
    }
    void Encrypt(const std::string& Password, bool Compress, bool Crc = false)
    {
        StartEncrypting(Password, Compress, Crc);
        WaitForFile("the container written", Container(), kre::HeaderSize);
    }
    // The Decrypt page with the container and the restore folder chosen.
    void ChooseToDecrypt()
    {
        Click(DecryptPage);
        ChooseFile(InputBrowse, "Open", Container());
        ChooseFile(OutputBrowse, "Please select output path...", Files / "restore");
    }
    void Decrypt(const std::string& Password)
    {
        ChooseToDecrypt();
        TypePassword(Password);
        Click(StartButton);
    }
    // The restored file written, and no box up instead.
    void ExpectRestored()
    {
        TWindowId box = 0;
        App->WaitUntil("the restored file written, or a box up", [&] {
            for (const char* title : {"Information", "Error"})
                if ((box = App->FindWindow(title)) != 0)
                    return true;
            return Written(Restored(), Original.size());
        }, 60);
        if (box) {
            ADD_FAILURE() << "the decryption ended in a box titled \"" << App->WindowTitle(box)
                          << "\" (\"Invalid password !\" is an Information box)";
            App->Key(box, "Return");
            App->WaitForWindowGone(box);
        } else {
            EXPECT_TRUE(ReadAll(Restored()) == Original) << "the restored file differs from the original";
        }
    }
    // Exit is taken only once the window is idle again with no box up; the
    // program then ends by itself.
    void ExitWhenIdle()
    {
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        App->WaitUntil("the program ends on Exit", [&] {
            if (!App->Running())
                return true;
            if (std::chrono::steady_clock::now() - last >= std::chrono::seconds(1)) {
                // The window leaves the screen as the program starts to end,
                // and a slow end (a sanitizer build) can take it away between
                // the test and the click: that click then fails harmlessly.
                try {
                    Click(ExitButton);
                } catch (const std::exception&) {
                    if (App->Running() && App->FindWindow(MainTitle) == Main)
                        throw;
                }
                last = std::chrono::steady_clock::now();
            }
            return false;
        }, 30);
        EXPECT_EQ(App->WaitForExit(), 0);
    }
    // The container of the input under Password, written by the container
    // library as the program writes it (with its password check).
    void WriteContainer(const std::string& Password) const
    {
        kit::TWriteOptions o;
        o.Password = Password;
        o.InputPath = Input;
        o.PasswordCheck = true;
        testutil::WriteBytes(Container(), kit::Write(o, kit::Bytes(Original.begin(), Original.end())));
    }
    std::string Container() const { return Files / "in/notes.kre"; }
    std::string Restored() const { return Files / "restore/notes.txt"; }
    kre::TContainerHeader Header(const std::string& Path = {}) const
    {
        kre::THeaderBytes bytes{};
        std::ifstream in(Path.empty() ? Container() : Path, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return kre::TContainerHeader::FromBytes(bytes);
    }

    testutil::TempDir Prog, Files;
    std::string Input, Original;
    std::unique_ptr<TProgramDriver> App;
    TWindowId Main = 0;
};

TEST_F(AsAUser, EncryptsAndDecryptsIntoAnotherFolder)
{
    Encrypt("Open sesame 42", false);
    EXPECT_EQ(fs::file_size(Container()), kre::HeaderSize + Original.size());
    const kre::TContainerHeader h = Header();
    EXPECT_TRUE(h.SignatureValid());
    EXPECT_EQ(h.OrigName, "notes.txt");
    EXPECT_FALSE(h.IsCompressed);
    EXPECT_FALSE(h.HasCrc);
    Decrypt("Open sesame 42");
    WaitForFile("the restored file written", Restored(), Original.size());
    EXPECT_TRUE(ReadAll(Restored()) == Original) << "the restored file differs from the original";
    EXPECT_TRUE(ReadAll(Input) == Original);
    ExitWhenIdle();
}

TEST_F(AsAUser, EncryptsWithCompressionAndCrcAndDecrypts)
{
    Encrypt("zip and check", true, true);
    const kre::TContainerHeader h = Header();
    EXPECT_TRUE(h.IsCompressed);
    EXPECT_TRUE(h.HasCrc);
    EXPECT_TRUE(h.HasPasswordCheck);
    EXPECT_LT(fs::file_size(Container()), kre::HeaderSize + Original.size());
    Decrypt("zip and check");
    WaitForFile("the restored file written", Restored(), Original.size());
    EXPECT_TRUE(ReadAll(Restored()) == Original) << "the restored file differs from the original";
    ExitWhenIdle();
}

TEST_F(AsAUser, AWrongPasswordLeavesTheExistingOutputUntouched)
{
    Encrypt("the right one", true);
    const std::string container = ReadAll(Container());
    const auto written = fs::last_write_time(Container());

    // Encrypting again over it, retyped wrongly: refused before anything is written.
    Click(EncryptPage);
    ChooseFile(InputBrowse, "Open", Input);
    TypePassword("the right one");
    StartAndRetype("The right one");
    const TWindowId refused = App->WaitForWindow("Kravelo");
    App->Key(refused, "Return");
    App->WaitForWindowGone(refused);

    // Decrypting with a wrong password over an earlier restored file, whose
    // overwrite is agreed to: the password check refuses it, and the earlier
    // file stays as it was.
    std::ofstream(Restored(), std::ios::binary) << "the notes restored last week";
    Decrypt("a wrong one");
    const TWindowId question = App->WaitForWindow("Confirm");
    App->Key(question, "Return");  // Yes
    App->WaitForWindowGone(question);
    const TWindowId box = App->WaitForWindowMatching("^(Information|Error|Confirm|Kravelo)$");
    EXPECT_EQ(App->WindowTitle(box), "Information");
    App->Key(box, "Return");
    App->WaitForWindowGone(box);

    EXPECT_TRUE(ReadAll(Container()) == container) << "the container changed";
    EXPECT_EQ(fs::last_write_time(Container()), written);
    EXPECT_EQ(ReadAll(Restored()), "the notes restored last week");
    EXPECT_EQ(std::distance(fs::directory_iterator(Files / "restore"), fs::directory_iterator()), 1);
    ExitWhenIdle();
}

TEST_F(AsAUser, ALinkLeadingNowhereAtTheRestoredNameIsAskedAboutAndReplaced)
{
    Encrypt("linked", false);
    ASSERT_EQ(::symlink("gone/notes.txt", Restored().c_str()), 0);
    Decrypt("linked");
    const TWindowId question = App->WaitForWindow("Confirm");
    App->Key(question, "Return");  // Yes
    App->WaitForWindowGone(question);
    WaitForFile("the restored file written", Restored(), Original.size());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Restored())));
    EXPECT_TRUE(ReadAll(Restored()) == Original) << "the restored file differs from the original";
    EXPECT_FALSE(fs::exists(Files / "restore/gone"));
    ExitWhenIdle();
}

// What the program hands back to the heap, task by task and as it ends,
// holds none of the password, its key or the file's bytes: every copy is
// wiped before it goes. The scan sees the input's path in freed blocks,
// which nothing wipes: it is loaded and looking.
//
// A password pasted from another program's selection comes through the X
// library, which reads the owner's answer into a reply of its own and frees
// it inside itself before the toolkit sees the text: the program cannot
// reach that block, and the encryption may leave that one behind.
struct TFreedCase {
    bool Compress;
    std::size_t PasswordLength;
    bool Crc = false;  // the input's checksum read before, the restored file's after
    TPaste Paste = TPaste::None;  // how the password reaches the field for encrypting (decrypting types it)
};

std::string NameOf(const TFreedCase& C)
{
    static const char* const Pasted[] = {"", "PastedWithCtrlV", "PastedWithAMiddleClick"};
    return std::string(C.Compress ? "Compressed" : "Plain") + (C.Crc ? "Crc" : "") + "Password" +
           std::to_string(C.PasswordLength) + Pasted[static_cast<int>(C.Paste)];
}
void PrintTo(const TFreedCase& C, std::ostream* Os) { *Os << NameOf(C); }

// The program with the free scan loaded into it: a test files its needles
// in Scan, then starts the program with LaunchScanned.
class AsAUserScanned : public AsAUser {
protected:
    void SetUp() override
    {
        if (const char* why = testutil::FreeScanUnavailable())
            GTEST_SKIP() << why;
        Prepare();
    }
    // Preload: a shared object to load beside the scan (none when empty);
    // Env: more variables for the program.
    void LaunchScanned(const std::string& Preload = {}, const std::vector<std::pair<std::string, std::string>>& Env = {})
    {
        driver::TProgramStart start = ProgramStart();
        for (auto e : Scan.Environment()) {
            if (e.first == "LD_PRELOAD" && !Preload.empty())
                e.second += " " + Preload;
            start.Env.push_back(e);
        }
        start.Env.insert(start.Env.end(), Env.begin(), Env.end());
        Launch(start);
    }
    // No freed block held a secret, but as many as XReplies blocks that the
    // X library freed inside itself.
    void ExpectNoSecretFreed(const std::string& While, std::size_t XReplies = 0)
    {
        std::vector<std::string> inside;
        for (const char* label : {"password", "key", "plaintext"}) {
            std::vector<std::string> hits = Scan.NewHits(label);
            std::erase_if(hits, [&](const std::string& Hit) {
                return testutil::FreedInsideX(Hit) && (inside.push_back(Hit), true);
            });
            EXPECT_TRUE(hits.empty()) << "freed blocks that held the " << label << " while " << While << ":\n"
                                      << testutil::Lines(hits);
        }
        EXPECT_LE(inside.size(), XReplies) << "blocks the X library freed with a secret while " << While << ":\n"
                                           << testutil::Lines(inside);
    }
    // The scan looking for Secret (and for the input's path, which shows it
    // loaded), the program started, and the input chosen on the Encrypt page.
    void ChooseInputWatching(const std::string& Secret)
    {
        testutil::SecretNeedles(Scan, Secret);
        Scan.Needle("path", Input);
        LaunchScanned();
        Click(EncryptPage);
        ChooseFile(InputBrowse, "Open", Input);
    }
    // Exit, and no secret in what the program handed back as it ended.
    void ExitWatched()
    {
        ExitWhenIdle();
        ExpectNoSecretFreed("ending");
        EXPECT_FALSE(Scan.NewHits("path").empty()) << "the scan saw no freed block: was it loaded?";
    }
    testutil::TFreeScan Scan{KR_FREE_SCAN, Files.Path()};
};

class AsAUserFreeing : public AsAUserScanned, public ::testing::WithParamInterface<TFreedCase> {
protected:
    void SetUp() override
    {
        AsAUserScanned::SetUp();
        if (IsSkipped())
            return;
        Password = testutil::TypeablePassword(GetParam().PasswordLength);
        testutil::SecretNeedles(Scan, Password);
        Scan.Needle("plaintext", Original, 32);
        Scan.Needle("path", Input);
        LaunchScanned();
    }
    // Copied in another program, which then owns the selections, and pasted
    // from there into the empty field: the owner has handed the text over,
    // and the field shows it.
    void EnterPassword(const std::string& Password) override
    {
        if (GetParam().Paste == TPaste::None)
            return AsAUser::EnterPassword(Password);
        Owner = std::make_unique<driver::TSelectionOwner>(App->Display(), Password);
        PasteIntoPassword(*Owner, GetParam().Paste);
    }
    std::string Password;
    std::unique_ptr<driver::TSelectionOwner> Owner;  // the other program, when the password is pasted
};

TEST_P(AsAUserFreeing, NoTaskHandsASecretBackToTheHeap)
{
    Encrypt(Password, GetParam().Compress, GetParam().Crc);
    ExpectNoSecretFreed("encrypting", GetParam().Paste == TPaste::None ? 0 : 1);
    Decrypt(Password);
    WaitForFile("the restored file written", Restored(), Original.size());
    EXPECT_TRUE(ReadAll(Restored()) == Original) << "the restored file differs from the original";
    ExpectNoSecretFreed("decrypting");
    ExitWhenIdle();
    ExpectNoSecretFreed("ending");
    EXPECT_FALSE(Scan.NewHits("path").empty()) << "the scan saw no freed block: was it loaded?";
}

INSTANTIATE_TEST_SUITE_P(Tasks, AsAUserFreeing,
                         ::testing::Values(TFreedCase{false, 24}, TFreedCase{true, 40}, TFreedCase{true, 130},
                                           TFreedCase{false, 64, true}, TFreedCase{false, 40, false, TPaste::Clipboard},
                                           TFreedCase{true, 40, false, TPaste::Primary}),
                         [](const auto& I) { return NameOf(I.param); });

// The password generator of the Plugins folder, run from the Tools page as a
// user runs it: once its box is closed, and as the program ends, nothing
// the program handed back to the heap holds the password the box showed,
// nor does any block it keeps (the window layer's own among them). The
// generator's random bytes are the test's (a getrandom() of its own, loaded
// beside the scan), so that the scan knows the password: the generator
// takes a byte b below 248 as the (b % 62)-th of its letters and digits.
// The scan sees the tool's path in freed blocks, which nothing wipes.
class AsAUserGeneratingAPassword : public AsAUserScanned {
protected:
    void SetUp() override
    {
        AsAUserScanned::SetUp();
        if (IsSkipped())
            return;
        InstallTool(KR_PROGRAM_PLUGINS "passgen.so");
        static const std::string Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string bytes;
        for (char c : Password) {
            static const char Hex[] = "0123456789abcdef";
            const std::size_t b = Letters.find(c);
            bytes += Hex[b >> 4];
            bytes += Hex[b & 15];
        }
        testutil::SecretNeedles(Scan, Password);
        Scan.Needle("path", Prog / "Plugins/passgen.so");
        LaunchScanned(KR_FIXED_RANDOM, {{"FIXED_RANDOM_BYTES", bytes}});
    }
    void ExpectNoPasswordFreed(const std::string& While)
    {
        const std::vector<std::string> hits = Scan.NewHits("password");
        EXPECT_TRUE(hits.empty()) << hits.size() << " freed blocks held the generated password " << While << ":\n"
                                  << testutil::Lines(hits);
    }
    const std::string Password = testutil::TypeablePassword(16);
};

TEST_F(AsAUserGeneratingAPassword, NoCopyOfTheShownPasswordGoesBackToTheHeap)
{
    Click(ToolsPage);
    App->DoubleClick(Main, FirstTool.X, FirstTool.Y);
    const TWindowId box = App->WaitForWindow("Kravelo");
    App->Key(box, "Return");
    App->WaitForWindowGone(box);
    Main = App->WaitForWindow(MainTitle);
    ExpectNoPasswordFreed("once the box was closed");
    EXPECT_EQ(testutil::HeapCount(App->Pid(), Password), 0) << "copies of the password in the heap";
    ExitWhenIdle();
    ExpectNoPasswordFreed("as the program ended");
    EXPECT_FALSE(Scan.NewHits("path").empty()) << "the scan saw no freed block: was it loaded?";
}

// The program as the desktop starts it and with tools of its own: a
// desktop of the test's own, with no desktop session named.
class AsADesktopUser : public AsAUser {
protected:
    void SetUp() override { Prepare(); }
    testutil::DesktopScratch Desktop;
};

TEST_F(AsADesktopUser, TheWindowLeavesTheScreenWhileAToolRunsAndComesBackWhereItWas)
{
    // A tool that shows no window of its own and works until the test lets it go.
    InstallTool(KR_TEST_TOOLS "waits.so");
    const std::string gate = Files / "gate";
    driver::TProgramStart start = ProgramStart();
    start.Env.emplace_back("KR_TOOL_GATE", gate);
    Launch(start);
    App->MoveWindow(Main, 150, 70);
    Click(ToolsPage);
    App->DoubleClick(Main, FirstTool.X, FirstTool.Y);
    App->WaitUntil("the tool runs", [&] { return fs::exists(gate + ".running"); });
    App->WaitForWindowGone(Main, 5);
    std::ofstream(gate) << "done";
    Main = App->WaitForWindow(MainTitle);
    const driver::TWindowGeometry back = App->Geometry(Main);
    EXPECT_EQ(back.X, 150);
    EXPECT_EQ(back.Y, 70);
    ExitWhenIdle();
}

// The desktop's opener without a desktop session (xdg-open's own reading of
// the desktop entry) starts the program on the Decrypt page with the
// container: its password and Start restore the file beside it.
TEST_F(AsADesktopUser, XdgOpenStartsTheProgramWithTheContainerToDecrypt)
{
    if (!testutil::HaveCommand("xdg-open") || !testutil::HaveCommand("update-mime-database"))
        GTEST_SKIP() << "no xdg-open or MIME database tool";
    const std::string container = Files / "in/report.kre";
    fs::copy_file(KR_TEST_DATA "/containers/plain_twofish_cbc.kre", container);
    const std::string restored = Files / "in" / fs::path(Header(container).OrigName).filename();
    ASSERT_NE(restored, Files / "in/");
    WriteAssociation(Prog / "kravelo");
    driver::TProgramStart open("xdg-open", Files.Path(), {container});
    // No session bus either, so that nothing takes the desktop for GNOME's.
    open.Env = {{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    Launch(open);
    TypePassword("secret");
    Click(StartButton);
    WaitForFile("the restored file written", restored, 1000);
    std::string pattern(1000, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<char>(i & 0xFF);
    EXPECT_TRUE(ReadAll(restored) == pattern) << "the restored file differs from the sample's content";
    ExitWhenIdle();  // xdg-open ends with the program it started
}

// Wipe ticked, the input a symbolic link to a file elsewhere: the task
// encrypts what the link reaches, and the wipe refuses to overwrite another
// file's bytes through it. The user sees an error box; the link, its target
// and the container all stay.
TEST_F(AsAUser, AWipeLeavesALinkedInputAndItsTargetAlone)
{
    fs::create_directories(Files / "elsewhere");
    const std::string target = Files / "elsewhere/notes.txt";
    fs::rename(Input, target);
    fs::create_symlink(target, Input);
    StartEncrypting("wipe it", false, false, true);
    WaitForFile("the container written", Container(), kre::HeaderSize + Original.size());
    const TWindowId box = App->WaitForWindowMatching("^(Information|Error|Confirm|Kravelo)$");
    EXPECT_EQ(App->WindowTitle(box), "Error");
    App->Key(box, "Return");
    App->WaitForWindowGone(box);
    EXPECT_TRUE(ReadAll(target) == Original) << "the link's target was overwritten";
    EXPECT_TRUE(fs::is_symlink(Input));
    EXPECT_EQ(fs::read_symlink(Input), target);
    ExitWhenIdle();
}

// Another program saves a new version of the file a task reads, with the
// wipe ticked, the usual way: it writes the new version beside it and
// renames it over the name (an editor's or a sync tool's save) while the
// task still reads the old one. The task fails, since what it read changed
// under it; the new version stays at its name byte for byte, the output
// that was there keeps its bytes, and nothing else is left in the folders.
struct TSavedOverCase {
    const char* Name;
    bool Decrypt;  // the container saved over during its decryption, not the input during its encryption
};

void PrintTo(const TSavedOverCase& C, std::ostream* Os) { *Os << C.Name; }

class AsAUserSavingOverTheTasksFile : public AsAUser, public ::testing::WithParamInterface<TSavedOverCase> {
protected:
    // Large enough that the task still reads for seconds once the test has
    // seen it under way; holes, which cost nothing to make (the task
    // enciphers and writes every byte still).
    static constexpr std::int64_t Size = std::int64_t{512} << 20;

    bool Decrypting() const { return GetParam().Decrypt; }
    std::string Read() const { return Decrypting() ? Container() : Input; }
    std::string Output() const { return Decrypting() ? Restored() : Container(); }
    // The bytes of a file under Password, its name the task's file's.
    tb::Bytes ContainerOf(const tb::Bytes& Plain, const std::string& Password) const
    {
        kit::TWriteOptions o;
        o.Password = Password;
        o.InputPath = Input;
        return kit::Write(o, Plain);
    }
    // The file at Path holds these bytes (a large one is not read).
    static bool Holds(const std::string& Path, const tb::Bytes& Bytes)
    {
        std::error_code ec;
        return fs::file_size(Path, ec) == Bytes.size() && !ec && testutil::ReadBytes(Path) == Bytes;
    }
    // While the program holds a file open in the output's folder other
    // than the one the task reads (under its name, or with " (deleted)"
    // once renamed over): the task's pending output.
    bool Writing()
    {
        std::error_code ec;
        const fs::path folder = fs::canonical(fs::path(Output()).parent_path(), ec);
        const std::string read = fs::path(Read()).filename().string();
        const std::vector<fs::path> open = OpenFiles(App->Pid());
        return std::any_of(open.begin(), open.end(), [&](const fs::path& F) {
            return F.parent_path() == folder && !F.filename().string().starts_with(read);
        });
    }
};

TEST_P(AsAUserSavingOverTheTasksFile, TheNewVersionSurvivesAndTheTaskFails)
{
    const std::string password = "saved over";
    // The old version: a large input, or a large container (of no password
    // check, whose data any password deciphers).
    const tb::Bytes header = ContainerOf({}, password);
    ASSERT_TRUE(testutil::WriteSparse(Read(), Size, {{0, Decrypting() ? std::string(header.begin(), header.end())
                                                                       : std::string("the old notes")}}));
    const tb::Bytes noise = tb::Noise(100000, 77);
    const tb::Bytes newVersion = Decrypting() ? ContainerOf(noise, password) : noise;
    testutil::WriteBytes(Read() + ".new", newVersion);
    const std::string earlier = "the output of an earlier task";
    testutil::WriteText(Output(), earlier);

    if (Decrypting()) {
        ChooseToDecrypt();
        Click(DecryptWipeBox);
        TypePassword(password);
        Click(StartButton);
    } else {
        StartEncrypting(password, false, false, true);
    }
    const TWindowId question = App->WaitForWindow("Confirm");  // the earlier output replaced: Yes
    App->Key(question, "Return");
    App->WaitForWindowGone(question);
    App->WaitUntil("the task under way", [&] { return Writing(); }, 60);
    ASSERT_EQ(std::rename((Read() + ".new").c_str(), Read().c_str()), 0) << std::strerror(errno);
    ASSERT_TRUE(Writing()) << "the task was over before the new version was saved: a larger file is needed";

    // The end: a box, or the wipe of the new version under way.
    TWindowId box = 0;
    App->WaitUntil("the task over", [&] {
        for (const char* title : {"Error", "Information", "Kravelo"})
            if ((box = App->FindWindow(title)) != 0)
                return true;
        return !Holds(Read(), newVersion);
    }, 240);
    EXPECT_NE(box, 0u) << "the task ended with no box";
    if (box) {
        EXPECT_EQ(App->WindowTitle(box), "Error");
        App->Key(box, "Return");
        App->WaitForWindowGone(box);
    }
    ExitWhenIdle();
    EXPECT_TRUE(Holds(Read(), newVersion)) << "the new version was changed";
    EXPECT_TRUE(Holds(Output(), tb::Bytes(earlier.begin(), earlier.end()))) << "the earlier output was changed";
    std::vector<std::string> left;
    for (const char* folder : {"in", "restore"})
        for (const auto& e : fs::directory_iterator(Files / folder))
            left.push_back(std::string(folder) + "/" + e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept{"in/notes.kre", "in/notes.txt"};
    if (Decrypting())
        kept.push_back("restore/notes.txt");
    EXPECT_EQ(left, kept) << "the folders hold other files than before";
}

INSTANTIATE_TEST_SUITE_P(Tasks, AsAUserSavingOverTheTasksFile,
                         ::testing::Values(TSavedOverCase{"InputDuringAnEncryption", false},
                                           TSavedOverCase{"ContainerDuringADecryption", true}),
                         [](const auto& I) { return std::string(I.param.Name); });

// A file system of 8 MiB (tmpfs) over a folder while the object lives.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const std::string& Folder) : FFolder(Folder)
    {
        if (::geteuid() != 0)
            Why = "mounting one takes root";
        else if (::mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m") != 0)
            Why = std::string("mount -t tmpfs -o size=8m: ") + std::strerror(errno);
    }
    ~TSmallFileSystem()
    {
        // Detached even while the program still holds a file there.
        if (Why.empty())
            ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    // The bytes still free on it; -1 when they cannot be told.
    std::int64_t Free() const
    {
        struct statvfs s {};
        return ::statvfs(FFolder.c_str(), &s) == 0 ? static_cast<std::int64_t>(s.f_bavail * s.f_frsize) : -1;
    }

    std::string Why;  // why it could not be mounted; empty when it is

private:
    std::string FFolder;
};

// The wipe of a sparse input writes its data only, not its holes: a file of
// 64 MiB that holds 1 MiB, on a file system of 8 MiB, is encrypted with
// compression and wiped, and the file system never fills up.
TEST_F(AsAUser, TheWipeOfASparseInputWritesItsDataOnly)
{
    const TSmallFileSystem small(Files / "in");
    if (!small.Why.empty())
        GTEST_SKIP() << "no file system of 8 MiB to work on: " << small.Why;
    constexpr std::int64_t MiB = 1 << 20;
    const tb::Bytes noise = tb::Noise(static_cast<std::size_t>(MiB));
    ASSERT_TRUE(testutil::WriteSparse(Input, 64 * MiB, {{20 * MiB + 4096, std::string(noise.begin(), noise.end())}}));
    ASSERT_LT(testutil::AllocatedBytes(Input), 2 * MiB);
    StartEncrypting("sparse", true, false, true);
    std::int64_t leastFree = small.Free();
    const std::string wiped = Files / "in/wiped.file";
    App->WaitUntil("the input wiped, or a box up", [&] {
        leastFree = std::min(leastFree, small.Free());
        return (!fs::exists(Input) && !fs::exists(wiped)) || App->FindWindow("Error") != 0 ||
               App->FindWindow("Information") != 0;
    }, 120);
    if (const TWindowId box = App->FindWindow("Error")) {
        ADD_FAILURE() << "an error box came up";
        App->Key(box, "Return");
        App->WaitForWindowGone(box);
    }
    EXPECT_FALSE(fs::exists(Input));
    EXPECT_FALSE(fs::exists(wiped));
    const kre::TContainerHeader h = Header();
    EXPECT_TRUE(h.SignatureValid());
    EXPECT_TRUE(h.IsCompressed);
    // The input's data and the container, about 1 MiB each, at most.
    EXPECT_GT(leastFree, 4 * MiB) << "the file system filled up";
    ExitWhenIdle();
}

// A damaged container's box shows its whole text: the two lines it takes,
// not the first one only.
TEST_F(AsAUser, TheBoxOfADamagedContainerShowsEveryLine)
{
    const std::string damaged = Files / "in/table_odd.kre";
    fs::copy_file(fs::path(KR_TEST_DATA) / "containers/table_odd.kre", damaged);
    Click(DecryptPage);
    ChooseFile(InputBrowse, "Open", damaged);
    ChooseFile(OutputBrowse, "Please select output path...", Files / "restore");
    TypePassword("secret");
    Click(StartButton);
    const TWindowId box = App->WaitForWindow("Error");
    App->Screenshot("as-a-user-damaged-box", box);
    const driver::TPixels shot = App->Grab(box);
    // The text beside the icon, above the button.
    constexpr int TextLeft = 60, ButtonRow = 12 + 23 + 6;
    EXPECT_EQ(shot.Part(TextLeft, 0, shot.Width - TextLeft, shot.Height - ButtonRow).TextLines(), 2);
    App->Key(box, "Return");
    App->WaitForWindowGone(box);
    ExitWhenIdle();
}

// The password shows a '*' for every character: the field looks as a plain
// field holding as many '*' does.
TEST_F(AsAUser, ThePasswordShowsAStarForEveryCharacter)
{
    // The text area of the output field (window coordinates), as far as a
    // few characters reach.
    constexpr TPoint Output{122, 182}, OutputEdit{300, 189};
    constexpr int OutputHeight = 15;
    Click(EncryptPage);
    TypePassword("p4s!");
    Click(OutputEdit);
    App->Type(Main, "****");
    App->WaitUntil("the typing shown", [&] {
        return App->Grab(Main).Part(Output.X, Output.Y, FewCharacters, OutputHeight).Ink().Width > 0;
    });
    const driver::TPixels typed =
        App->Grab(Main).Part(PasswordText.X, PasswordText.Y, FewCharacters, PasswordTextHeight).Ink();
    App->Screenshot("as-a-user-password", Main);
    Click(PasswordEdit);  // the output field loses the focus, and its colour with it
    driver::TPixels stars;
    App->WaitUntil("the output field drawn without the focus", [&] {
        stars = App->Grab(Main).Part(Output.X, Output.Y, FewCharacters, OutputHeight).Ink();
        return stars == typed;
    }, 3);
}

// Where the password field draws its mask characters and its cursor, from
// the pixels of its text area (window columns): the cursor runs the height
// of a line, a mask character ('*') a part of it.
struct TMaskLayout {
    std::vector<int> Characters;  // the middle of each character drawn, left to right
    std::vector<int> Cursor;      // the cursor's columns; none when it is not drawn
    // The column between the After-th character drawn and the next.
    int Between(std::size_t After) const { return (Characters[After - 1] + Characters[After] + 1) / 2; }
};

TMaskLayout MaskLayout(const driver::TPixels& Window)
{
    const driver::TPixels area = Window.Part(PasswordText.X, PasswordText.Y, PasswordTextWidth, PasswordTextHeight);
    const std::vector<int> ink = area.ColumnInk();
    const int line = area.Height / 2;
    TMaskLayout layout;
    for (std::size_t x = 0; x < ink.size();) {
        if (ink[x] > line) {
            layout.Cursor.push_back(PasswordText.X + static_cast<int>(x++));
            continue;
        }
        const std::size_t from = x;
        while (x < ink.size() && ink[x] > 0 && ink[x] <= line)
            ++x;
        if (x == from)
            ++x;
        else
            layout.Characters.push_back(PasswordText.X + static_cast<int>(from + x - 1) / 2);
    }
    return layout;
}

// A container encrypted under a password through the program, then
// decrypted with the password field filled in by editing it: the
// decryption succeeds only when the field holds what the edits give.
enum class TFieldEdit {
    PasteOverAll,       // other characters typed, all selected, the password pasted over them (Ctrl+V)
    TypeAtTheStart,     // the password's end typed, then Home and its first characters
    MiddleClickInside,  // a long text typed, a middle click between two of its characters pasting the rest there
    TripleClickInside,  // a short text typed, a triple click between two of its characters, a key typed there
};

struct TEditCase {
    const char* Name;
    TFieldEdit Edit;
    // Decrypted in a program started afresh, whose field has its first
    // room: typing the longer password to encrypt has given it more.
    bool Fresh;
};

void PrintTo(const TEditCase& C, std::ostream* Os) { *Os << C.Name; }

class AsAUserEditingThePassword : public AsAUser, public ::testing::WithParamInterface<TEditCase> {
protected:
    static constexpr std::size_t Typed = 150, Pasted = 125;  // MiddleClickInside: pasted after this many
    static constexpr std::size_t Short = 20, Clicked = 8;    // TripleClickInside: clicked after this many
    const std::string Other = testutil::TypeablePassword(Typed), Inserted = "PastedFromAnotherProgram";

    std::string ContainerPassword() const
    {
        switch (GetParam().Edit) {
        case TFieldEdit::PasteOverAll: return std::string(Other.rbegin(), Other.rbegin() + 60);
        case TFieldEdit::TypeAtTheStart: return "Kx" + Other.substr(0, 128);
        case TFieldEdit::MiddleClickInside: return Other.substr(0, Pasted) + Inserted + Other.substr(Pasted);
        case TFieldEdit::TripleClickInside: return Other.substr(0, Clicked) + "Z" + Other.substr(Clicked, Short - Clicked);
        }
        return {};
    }
    // The field, on the Decrypt page, edited as the case says.
    void Edit()
    {
        switch (GetParam().Edit) {
        case TFieldEdit::PasteOverAll:
            TypePassword(Other.substr(0, 100));
            App->Key(Main, "ctrl+a");
            Paste(ContainerPassword(), "CLIPBOARD", [&] { App->Key(Main, "ctrl+v"); });
            break;
        case TFieldEdit::TypeAtTheStart:
            TypePassword(Other.substr(0, 128));
            App->Key(Main, "Home");
            App->Type(Main, "Kx");
            break;
        case TFieldEdit::MiddleClickInside: {
            TypePassword(Other);
            // A left click near the start (away from the edges, where the
            // field would scroll) moves the cursor there once every key
            // has come; the text's end stays in view at the right.
            constexpr int Near = PasswordText.X + 40;
            Click({Near, PasswordEdit.Y});
            TMaskLayout layout;
            App->WaitUntil("the cursor placed by the click", [&] {
                layout = MaskLayout(App->Grab(Main));
                return !layout.Cursor.empty() && std::abs(layout.Cursor.front() - Near) < 10;
            });
            // The place between the Pasted-th character and the next, counted from the last.
            const std::size_t after = Typed - Pasted, n = layout.Characters.size();
            ASSERT_GT(n, after + 1) << "the field shows too few characters";
            const int x = layout.Between(n - after);
            Paste(Inserted, "PRIMARY", [&] { App->MiddleClick(Main, x, PasswordEdit.Y); });
            break;
        }
        case TFieldEdit::TripleClickInside: {
            // The first click places the cursor, the second selects all,
            // the third, which cannot select more, places it again.
            TypePassword(Other.substr(0, Short));
            TMaskLayout layout;
            App->WaitUntil("every character shown", [&] {
                layout = MaskLayout(App->Grab(Main));
                return layout.Characters.size() == Short;
            });
            const int x = layout.Between(Clicked);
            App->TripleClick(Main, x, PasswordEdit.Y);
            App->Type(Main, "Z");
            break;
        }
        }
    }
    // Text on another program's Selection, pasted by Action.
    void Paste(const std::string& Text, const std::string& Selection, const std::function<void()>& Action)
    {
        Owner = std::make_unique<driver::TSelectionOwner>(App->Display(), Text);
        Action();
        WaitHandedOver(*Owner, Selection);
    }
    std::unique_ptr<driver::TSelectionOwner> Owner;
};

TEST_P(AsAUserEditingThePassword, DecryptsWithThePasswordTheEditsGive)
{
    Encrypt(ContainerPassword(), true);
    ASSERT_TRUE(Header().HasPasswordCheck);
    if (GetParam().Fresh) {
        ExitWhenIdle();
        Launch(ProgramStart());
    }
    ChooseToDecrypt();
    Edit();
    Click(StartButton);
    ExpectRestored();
    ExitWhenIdle();
}

INSTANTIATE_TEST_SUITE_P(Edits, AsAUserEditingThePassword,
                         ::testing::Values(TEditCase{"PastedOverAllOf100Typed", TFieldEdit::PasteOverAll, false},
                                           TEditCase{"TypedAtTheStartOf128", TFieldEdit::TypeAtTheStart, true},
                                           TEditCase{"MiddleClickedInto150", TFieldEdit::MiddleClickInside, false},
                                           TEditCase{"TripleClickedInto20", TFieldEdit::TripleClickInside, false}),
                         [](const auto& I) { return std::string(I.param.Name); });

// A text of several MiB copied in another program, which hands so large a
// text over in pieces as xclip and xsel do (ICCCM 2.7.2: INCR, with its size
// or, as xclip has it, without), pasted into the Decrypt page's empty
// password field: the field holds its first 255 characters (its limit), the
// password of the container, and the program lives on to restore the file.
// The text's letters vary, so that a piece lost or out of order shows.
constexpr std::size_t LargePaste = std::size_t{4} << 20, PasswordLimit = 255;

struct TLargePaste {
    const char* Name;
    driver::TTransfer Transfer;
    TPaste Paste;
};

void PrintTo(const TLargePaste& C, std::ostream* Os) { *Os << C.Name; }

class AsAUserPastingALargeText : public AsAUser, public ::testing::WithParamInterface<TLargePaste> {};

TEST_P(AsAUserPastingALargeText, DecryptsWithItsFirstCharacters)
{
    const std::string text = testutil::TypeablePassword(LargePaste);
    WriteContainer(text.substr(0, PasswordLimit));
    ChooseToDecrypt();
    const driver::TSelectionOwner owner(App->Display(), text, {GetParam().Transfer});
    PasteIntoPassword(owner, GetParam().Paste);
    Click(StartButton);
    ExpectRestored();
    ExitWhenIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, AsAUserPastingALargeText,
    ::testing::Values(TLargePaste{"UnsizedWithCtrlV", driver::TTransfer::IncrementalUnsized, TPaste::Clipboard},
                      TLargePaste{"SizedWithCtrlV", driver::TTransfer::Incremental, TPaste::Clipboard},
                      TLargePaste{"UnsizedWithAMiddleClick", driver::TTransfer::IncrementalUnsized, TPaste::Primary}),
    [](const auto& I) { return std::string(I.param.Name); });

// Another program that stops handing a large text over after two of its
// pieces (Ctrl+V into the password field): the program neither ends nor
// hangs, and a password typed next, with no paste spoiling it, decrypts.
TEST_F(AsAUser, APasteThatStallsLeavesTheFieldToTheKeys)
{
    const std::string password = testutil::TypeablePassword(20);
    WriteContainer(password);
    ChooseToDecrypt();
    driver::TSelectionOptions stalls;
    stalls.Transfer = driver::TTransfer::IncrementalUnsized;
    stalls.StallAfter = 2;
    const driver::TSelectionOwner owner(App->Display(), testutil::TypeablePassword(LargePaste), stalls);
    App->Key(Main, "shift");
    Click(PasswordEdit);
    App->Key(Main, "ctrl+v");
    App->WaitUntil("two pieces handed over", [&] { return owner.Pieces() == 2; });
    // The field has the keys still (a click at the same place would wait
    // for a move of the pointer that never comes).
    App->Key(Main, "ctrl+a");
    App->Key(Main, "BackSpace");
    App->Type(Main, password);
    App->WaitUntil("the typed password shown", [&] {
        return MaskLayout(App->Grab(Main)).Characters.size() == password.size();
    }, 30);
    Click(StartButton);
    ExpectRestored();
    ExitWhenIdle();
}

// A paste longer in bytes than in characters after a typed password (240
// "€" of 3 bytes each; the field takes 255 characters): the room made for
// it holds its bytes, so that FLTK never moves the buffer that holds the
// password.
TEST_F(AsAUserScanned, APasteOfManyBytesLeavesNoCopyOfTheTypedPassword)
{
    const std::string password = testutil::TypeablePassword(40);
    ChooseInputWatching(password);
    TypePassword(password);
    std::string euros;
    for (int i = 0; i < 240; ++i)
        euros += "\xE2\x82\xAC";
    const driver::TSelectionOwner owner(App->Display(), euros);
    App->Key(Main, "ctrl+v");
    WaitHandedOver(owner, "CLIPBOARD");
    App->WaitUntil("the field filled up by the paste", [&] {
        return App->Grab(Main).Part(PasswordText.X, PasswordText.Y, PasswordTextWidth, PasswordTextHeight).Ink().Width >
               PasswordTextWidth * 3 / 4;
    });
    ExpectNoSecretFreed("pasting");
    ExitWatched();
}

// Another program's text pasted into the password field while a task holds
// the window disabled (the checksum of the input before an encryption, over
// an earlier container whose replacement the user then cancels). A click
// the disabled window refuses never asks for the selection; an answer to a
// click from before the task, which comes while it runs, is refused, and
// leaves no copy behind, in the heap or in a freed block.
struct TDisabledPaste {
    const char* Name;
    bool ClickedBefore;  // the click came before the task, the answer during it
};

void PrintTo(const TDisabledPaste& C, std::ostream* Os) { *Os << C.Name; }

class AsAUserPastingWhileDisabled : public AsAUserScanned, public ::testing::WithParamInterface<TDisabledPaste> {};

TEST_P(AsAUserPastingWhileDisabled, LeavesNoCopyOfThePastedText)
{
    // Holes, which read as zeros: a checksum that takes a while, on no disk.
    ASSERT_TRUE(testutil::WriteSparse(Input, std::int64_t{2} << 30, {{0, "the notes"}}));
    std::ofstream(Container()) << "an earlier container";
    const std::string secret = "PastedFromAnotherProgram0123456789";
    ChooseInputWatching(secret);
    Click(CrcBox);
    TypePassword("a password");
    driver::TSelectionOwner owner(App->Display(), secret);
    if (GetParam().ClickedBefore) {
        owner.Hold(true);
        App->MiddleClick(Main, PasswordEdit.X + 20, PasswordEdit.Y);
        WaitAsked(owner, "PRIMARY");
    }
    StartAndRetype("a password");
    App->WaitForWindow("Please wait...");
    if (GetParam().ClickedBefore) {
        owner.Hold(false);
        WaitHandedOver(owner, "PRIMARY");
    } else {
        App->MiddleClick(Main, PasswordEdit.X + 40, PasswordEdit.Y);
    }
    ASSERT_NE(App->FindWindow("Please wait..."), 0u) << "the checksum was over before the paste: a larger input is needed";
    const TWindowId question = App->WaitForWindow("Confirm", 120);
    App->Key(question, "Escape");  // Cancel: the earlier container stays
    App->WaitForWindowGone(question);
    if (!GetParam().ClickedBefore) {
        EXPECT_EQ(owner.Asked("PRIMARY"), 0) << "the disabled window took the click";
    }
    ExpectNoSecretFreed("the task ran", 1);
    EXPECT_EQ(testutil::HeapCount(App->Pid(), secret), 0) << "copies of the pasted text in the heap";
    ExitWatched();
}

INSTANTIATE_TEST_SUITE_P(Tasks, AsAUserPastingWhileDisabled,
                         ::testing::Values(TDisabledPaste{"AnsweredWhileDisabled", true},
                                           TDisabledPaste{"ClickedWhileDisabled", false}),
                         [](const auto& I) { return std::string(I.param.Name); });

// Another program's text pasted (Ctrl+V) into the re-entry dialog's field,
// answered once the user has cancelled the dialog: the answer goes to the
// dialog's window, which went with it, so it never reaches the program,
// and no copy of it is there.
TEST_F(AsAUserScanned, APasteAnsweredOnceItsDialogHasClosedLeavesNoCopy)
{
    const std::string secret = "PastedFromAnotherProgram0123456789";
    ChooseInputWatching(secret);
    TypePassword("a password");
    driver::TSelectionOwner owner(App->Display(), secret);
    owner.Hold(true);
    Click(StartButton);
    const TWindowId dialog = App->WaitForWindow("Confirm");
    App->Key(dialog, "ctrl+v");
    WaitAsked(owner, "CLIPBOARD");
    App->Key(dialog, "Escape");
    App->WaitForWindowGone(dialog);
    owner.Hold(false);
    WaitHandedOver(owner, "CLIPBOARD");
    // The answer is queued before the click that follows it: once the
    // window shows the other page, the program has read the answer.
    const driver::TPixels before = App->Grab(Main);
    Click(DecryptPage);
    App->WaitUntil("the Decrypt page shown", [&] { return !(App->Grab(Main) == before); });
    ExpectNoSecretFreed("the answer came", 1);
    EXPECT_EQ(testutil::HeapCount(App->Pid(), secret), 0) << "copies of the pasted text in the heap";
    ExitWatched();
}

// The window closed by the window manager (WM_DELETE_WINDOW) while a task
// runs: the task takes its stop sequence, the settings are saved as at any
// close, and the program ends; an existing file keeps its bytes, and
// nothing else is left beside it.
class AsAUserClosing : public AsAUser {
protected:
    // The window closed; the program ends by itself, with its settings saved.
    void CloseAndExpectTheEnd()
    {
        App->CloseWindow(Main);
        EXPECT_EQ(App->WaitForExit(60), 0);
        EXPECT_TRUE(fs::exists(Prog / "Kravelo.ini")) << "the settings were not saved";
    }
    // Waits until the task has written Bytes of its pending output in Folder.
    void WaitUntilWritten(const std::string& Folder, std::int64_t Bytes)
    {
        App->WaitUntil("the output being written", [&] {
            return testutil::PendingOutputSize(App->Pid(), Folder, Input) >= Bytes;
        }, 60);
    }
    // Yes to the overwrite question.
    void AgreeToReplace()
    {
        const TWindowId question = App->WaitForWindow("Confirm", 120);
        App->Key(question, "Return");
        App->WaitForWindowGone(question);
    }
    // The file holds Text, and nothing more (compared by size first: a file
    // that replaced it may be large).
    static bool Holds(const std::string& Path, const std::string& Text)
    {
        return fs::file_size(Path) == Text.size() && ReadAll(Path) == Text;
    }
    static std::vector<std::string> Names(const std::string& Folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static constexpr std::int64_t Large = std::int64_t{1} << 30;  // holes: read fast, on no disk
    static constexpr std::int64_t Started = 1 << 20;
};

TEST_F(AsAUserClosing, WhileEncryptingKeepsTheExistingContainer)
{
    ASSERT_TRUE(testutil::WriteSparse(Input, Large, {{0, "the notes"}}));
    const std::string earlier = "an earlier container";
    std::ofstream(Container()) << earlier;
    StartEncrypting("a password", false);
    AgreeToReplace();
    WaitUntilWritten(Files / "in", Started);
    CloseAndExpectTheEnd();
    EXPECT_TRUE(Holds(Container(), earlier)) << "the container was replaced";
    EXPECT_EQ(fs::file_size(Input), static_cast<std::uintmax_t>(Large));
    EXPECT_EQ(Names(Files / "in"), (std::vector<std::string>{"notes.kre", "notes.txt"}));
}

TEST_F(AsAUserClosing, WhileDecryptingKeepsTheExistingFile)
{
    // A plain container without the password check: any password deciphers
    // its data, here holes.
    kit::TWriteOptions o;
    o.InputPath = Input;
    const kit::Bytes header = kit::Write(o, {});
    ASSERT_TRUE(testutil::WriteSparse(Container(), kre::HeaderSize + Large,
                                      {{0, std::string(header.begin(), header.end())}}));
    const std::string earlier = "the notes restored last week";
    std::ofstream(Restored()) << earlier;
    Decrypt("any password");
    AgreeToReplace();
    WaitUntilWritten(Files / "restore", Started);
    CloseAndExpectTheEnd();
    EXPECT_TRUE(Holds(Restored(), earlier)) << "the file was replaced";
    EXPECT_EQ(Names(Files / "restore"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(fs::file_size(Container()), static_cast<std::uintmax_t>(kre::HeaderSize + Large));
}

// The wait window stays above the main window (it is transient for it)
// while the input's checksum is read; the main window, disabled meanwhile,
// still takes the close, which gives the checksum up: no output is begun.
TEST_F(AsAUserClosing, DuringTheChecksumBeginsNoOutput)
{
    ASSERT_TRUE(testutil::WriteSparse(Input, 8 * Large, {{0, "the notes"}}));
    const std::string earlier = "an earlier container";
    std::ofstream(Container()) << earlier;
    StartEncrypting("a password", false, true);
    const TWindowId wait = App->WaitForWindow("Please wait...");
    EXPECT_EQ(App->TransientFor(wait), Main) << "the wait window is not kept above the main window";
    CloseAndExpectTheEnd();
    EXPECT_TRUE(Holds(Container(), earlier)) << "the container was replaced";
    EXPECT_EQ(Names(Files / "in"), (std::vector<std::string>{"notes.kre", "notes.txt"}));
    EXPECT_NE(ReadAll(Prog / "Kravelo.ini").find("IncludeCRC=1"), std::string::npos);
}

// A close during the wipe that follows a finished container lets the wipe
// run to its end (no stop reaches it), under the wait window, which stays
// above the main window; then the program ends.
TEST_F(AsAUserClosing, DuringTheWipeEndsOnceTheInputIsWiped)
{
    {
        // Data, not holes, to be overwritten three times.
        std::ofstream out(Input, std::ios::binary);
        const std::string piece(1 << 20, 'w');
        for (int i = 0; i < 384; ++i)
            out << piece;
    }
    const std::uintmax_t size = fs::file_size(Input);
    Click(OptionsPage);
    Click(ThreePassBox);
    StartEncrypting("a password", false, false, true);
    const std::string wiped = Files / "in/wiped.file";
    App->WaitUntil("the wipe begun", [&] { return fs::exists(wiped); }, 120);
    const TWindowId wait = App->FindWindow("Please wait...");
    if (wait) {
        EXPECT_EQ(App->TransientFor(wait), Main) << "the wait window is not kept above the main window";
    }
    App->CloseWindow(Main);
    ASSERT_TRUE(fs::exists(wiped)) << "the wipe was over before the close: a larger input is needed";
    EXPECT_EQ(App->WaitForExit(120), 0);
    EXPECT_FALSE(fs::exists(wiped));
    EXPECT_FALSE(fs::exists(Input));
    EXPECT_EQ(fs::file_size(Container()), kre::HeaderSize + size);
    EXPECT_EQ(Names(Files / "in"), std::vector<std::string>{"notes.kre"});
}

}  // namespace
