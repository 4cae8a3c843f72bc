#pragma once
// Drives a built program as a user would, for the real-process tests: the
// program runs in its own process on an X display, and the test moves the
// pointer, clicks and types through xdotool only (the X server's test
// extension), reading back window titles, places and the program's exit.
//
// Each driver starts a private X server (Xvfb, 1280x1024x24) for its
// program, so that tests running side by side (ctest -j) never share a
// pointer, a keyboard focus or a window title; TDriverOptions::
// PrivateDisplay = false uses the test's own $DISPLAY instead. There is no
// window manager: a window's origin is that of its client area, and a
// program's windows stay where it puts them.
//
// Every wait has a time limit. A step that times out saves a screenshot
// (build/forms-screens/<driver name>-<step>.png) and throws
// EDriverTimeout naming the step, which fails the test with that message.
//
//     TProgramDriver app("encrypt-roundtrip");
//     app.Start({KR_BUILD_DIR "/kravelo/kravelo", dir.Path(), {"notes.txt"}});
//     const TWindowId main = app.WaitForWindow("   ::: Kravelo v0.5 beta 3 :::");
//     app.MoveWindow(main, 0, 0);
//     app.Click(main, 40, 100);                  // client coordinates
//     app.Type(main, "secret");                  // focuses the window, then types
//     app.Key(main, "Return");
//     const TWindowId box = app.WaitForWindowMatching("^(Error|Information)$");
//     EXPECT_EQ(app.WindowTitle(box), "Information");
//     app.WaitUntil("output written", [&] { return std::filesystem::exists(out); });
//     app.Key(main, "alt+F4");  // or a click on the Exit button
//     EXPECT_EQ(app.WaitForExit(), 0);
//
// A file chooser of the windowed seam takes a typed path: wait for its
// window ("Open" unless the dialog has a title; "Save As" for saving) and
// ChooseFile(chooser, "/full/path").
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace driver {

using TWindowId = unsigned long;

class EDriverTimeout : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TDriverOptions {
    bool PrivateDisplay = true;
    double DefaultTimeout = 15.0;  // seconds, for the waits given none
    std::string ScreenshotDir;     // empty: <build>/forms-screens
};

struct TProgramStart {
    TProgramStart(std::string AProgram, std::string AWorkDir = {}, std::vector<std::string> AArgs = {})
        : Program(std::move(AProgram)), Args(std::move(AArgs)), WorkDir(std::move(AWorkDir))
    {
    }
    std::string Program;  // path of the executable (started directly, no shell)
    std::vector<std::string> Args;
    // Set for the program over the test's own environment (DISPLAY is the
    // driver's).
    std::vector<std::pair<std::string, std::string>> Env;
    std::string WorkDir;  // empty: the test's
    // Soft resource limits the program starts with (RLIMIT_FSIZE, ...),
    // each at most the hard limit. The program gets the default action for
    // every signal and no blocked signal, as from a desktop, whatever the
    // test has set for itself.
    std::vector<std::pair<int, rlim_t>> Limits;
};

struct TWindowGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Pixels read from the screen: 3 bytes a pixel, rows top down.
struct TPixels {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
    // The part at X, Y (W x H, clipped to the pixels).
    TPixels Part(int X, int Y, int W, int H) const;
    // The part that holds every dark pixel (text, on the light faces of the
    // windows): empty when there is none.
    TPixels Ink() const;
    // Runs of rows with dark pixels: the lines of text in the pixels.
    int TextLines() const;
    // The dark pixels of each column, left to right.
    std::vector<int> ColumnInk() const;
    bool operator==(const TPixels&) const = default;
};

class TProgramDriver {
public:
    explicit TProgramDriver(std::string Name, TDriverOptions Options = {});
    // Ends the program (if still running) and the private X server.
    ~TProgramDriver();
    TProgramDriver(const TProgramDriver&) = delete;
    TProgramDriver& operator=(const TProgramDriver&) = delete;

    // The X display the program and xdotool use (":N").
    const std::string& Display() const { return FDisplay; }

    void Start(const TProgramStart& Start);
    bool Running();
    pid_t Pid() const { return FPid; }
    // The program's exit status (its exit code, or 128 + signal).
    int WaitForExit(double Seconds = -1);
    // True when the program that ended wrote a core dump as it did
    // (wait(2)'s WCOREDUMP), wherever the system put it.
    bool DumpedCore() const { return FDumpedCore; }
    // The running program's soft limit of Resource from now on (prlimit(2));
    // false when the system refuses.
    bool SetSoftLimit(int Resource, rlim_t Soft);
    // Its soft limit of Resource now; RLIM_INFINITY when it cannot be read.
    rlim_t SoftLimit(int Resource) const;
    // SIGTERM, then SIGKILL after a moment.
    void Kill();

    // A shown window titled exactly Title (or whose title matches the
    // extended regular expression Pattern).
    TWindowId WaitForWindow(const std::string& Title, double Seconds = -1);
    TWindowId WaitForWindowMatching(const std::string& Pattern, double Seconds = -1);
    // 0 when none is shown now.
    TWindowId FindWindow(const std::string& Title);
    void WaitForWindowGone(TWindowId Window, double Seconds = -1);
    std::string WindowTitle(TWindowId Window);
    TWindowGeometry Geometry(TWindowId Window);
    void MoveWindow(TWindowId Window, int X, int Y);
    // Asks the window to close, as a window manager's close button does
    // (the ICCCM WM_DELETE_WINDOW message): there is none here to do it.
    void CloseWindow(TWindowId Window);
    // The window that Window is transient for (its WM_TRANSIENT_FOR, ICCCM
    // 4.1.2.6), which a window manager keeps it above; 0 when it names none.
    TWindowId TransientFor(TWindowId Window);

    // A left click at X, Y of the window's client area.
    void Click(TWindowId Window, int X, int Y);
    // A middle click there (X11's paste of the primary selection).
    void MiddleClick(TWindowId Window, int X, int Y);
    // Two (three) left clicks there, close enough in time to make a double-click (a triple one).
    void DoubleClick(TWindowId Window, int X, int Y);
    void TripleClick(TWindowId Window, int X, int Y);
    // Gives the window the keyboard focus, then types Text / presses Keys
    // (xdotool key names: "Return", "Tab", "ctrl+a", "Escape").
    void Type(TWindowId Window, const std::string& Text);
    void Key(TWindowId Window, const std::string& Keys);
    // Answers the file chooser of the windowed seam (the desktop's GTK one,
    // or FLTK's own where GTK is missing) with a full path, by keyboard:
    // its location field (ctrl+L), the path over whatever stood there, and
    // Return; then waits until the chooser is gone.
    void ChooseFile(TWindowId Chooser, const std::string& Path, double Seconds = -1);

    // Polls Condition until it holds; throws (with a screenshot) when it
    // does not within the time.
    void WaitUntil(const std::string& Step, const std::function<bool()>& Condition, double Seconds = -1);

    // The whole screen (or only the part that window Of covers) as a PNG
    // under the screenshot folder (or at Path when it ends in ".png");
    // returns the path, empty when it failed.
    std::string Screenshot(const std::string& NameOrPath, TWindowId Of = 0);
    // The same pixels, to look at (empty when they could not be read).
    TPixels Grab(TWindowId Of = 0);

private:
    struct TToolResult {
        int Code = -1;
        std::string Out;
    };
    TToolResult Tool(const std::vector<std::string>& Args, double Seconds = 5.0);
    void ToolOrFail(const std::string& Step, const std::vector<std::string>& Args);
    [[noreturn]] void Fail(const std::string& Step, const std::string& What);
    double Limit(double Seconds) const { return Seconds < 0 ? FOptions.DefaultTimeout : Seconds; }
    TWindowId Search(const std::string& Pattern);
    void Clicks(TWindowId Window, int X, int Y, int Count, int Button = 1);
    void StartServer();
    void StopServer();

    std::string FName;
    TDriverOptions FOptions;
    std::string FDisplay;
    pid_t FServer = -1;
    pid_t FPid = -1;
    int FExitStatus = -1;
    bool FDumpedCore = false;
};

// How a TSelectionOwner hands its text over.
enum class TTransfer {
    Whole,               // in one property (the default)
    Incremental,         // ICCCM 2.7.2: INCR with the size as its one item, then pieces
    IncrementalUnsized,  // INCR with no item (as xclip does), then pieces
};

struct TSelectionOptions {
    TTransfer Transfer = TTransfer::Whole;
    std::size_t Piece = 65536;  // bytes a piece
    // An incremental owner stops answering after this many pieces of a
    // transfer (0: it never starts); -1: it finishes.
    int StallAfter = -1;
    // Milliseconds an incremental owner takes before each piece, as a busy
    // program does (the requestor's delete has been seen by then).
    int PieceDelayMs = 0;
    // The format of an incremental owner's pieces (8, 16 or 32): each item
    // of format 16 or 32 carries 2 or 4 bytes of the text, a piece whole
    // items only (a rest shorter than an item is not sent).
    int Format = 8;
};

// Another program that the user copied a text from: it owns the CLIPBOARD,
// PRIMARY and XdndSelection selections of a display and hands the text to
// whoever asks (ICCCM 2.2: TARGETS, UTF8_STRING, STRING and TEXT; for a
// drop also "text/plain;charset=utf-8" and "text/plain"), whole or in
// pieces (ICCCM 2.7.2), from a thread of its own until it goes. It can drag
// the text onto a window and drop it there (XDND version 5 as the source).
class TSelectionOwner {
public:
    TSelectionOwner(const std::string& Display, std::string Text, TSelectionOptions Options = {});
    ~TSelectionOwner();
    TSelectionOwner(const TSelectionOwner&) = delete;
    TSelectionOwner& operator=(const TSelectionOwner&) = delete;

    // How many times the text of Selection ("CLIPBOARD", "PRIMARY" or
    // "XdndSelection") has been handed over: a whole one once written, an
    // incremental one once its empty closing piece is (a stalled one never
    // counts). Each was synced with the server before it counts, so the
    // requestor has it queued ahead of any input sent after.
    int Served(const std::string& Selection) const;
    // How many requests for the text of Selection have come in, answered
    // or not.
    int Asked(const std::string& Selection) const;
    // Pieces of an incremental transfer written so far, over all transfers
    // (the empty closing piece not counted).
    int Pieces() const { return FPieces.load(); }
    // Incremental transfers that a requestor began, by deleting the INCR
    // property (it has begun receiving, whether or not a piece follows).
    int Begun() const { return FBegun.load(); }
    // While held, the owner keeps the requests for the text unanswered, as
    // a busy program does; released, it answers those that wait.
    void Hold(bool Held) { FHold = Held; }

    // Drags the text onto window Target, at (X, Y) in Target's own
    // coordinates, and drops it there: XdndEnter, XdndPosition and, once
    // the target accepts, XdndDrop (XdndLeave when it refuses or has not
    // answered within a few seconds); the text is served from
    // XdndSelection as the options say. Target must be XdndAware (FLTK
    // marks its top-level windows so). Runs on the owner's thread; returns
    // at once.
    void Drop(unsigned long Target, int X, int Y);
    // XdndFinished messages received from targets.
    int Finished() const { return FFinished.load(); }

private:
    struct TX;
    void Run();
    std::unique_ptr<TX> FX;
    std::string FText;
    TSelectionOptions FOptions;
    std::atomic<bool> FStop{false}, FHold{false};
    // CLIPBOARD, PRIMARY, XdndSelection.
    std::atomic<int> FServed[3]{}, FAsked[3]{};
    std::atomic<int> FPieces{0}, FBegun{0}, FFinished{0};
};

// The extended regular expression that matches Text exactly.
std::string ExactPattern(const std::string& Text);

// Writes Rgb (Width x Height, 3 bytes a pixel, rows top down) as a PNG.
bool WritePng(const std::string& Path, int Width, int Height, const unsigned char* Rgb);

// True when the driver's tools (xdotool and Xvfb) are on the PATH; the
// real-process tests skip without them.
bool CanDrive();

}  // namespace driver
