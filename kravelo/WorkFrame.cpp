/*
 * Runs the busy state, progress figures and error messages that every file task shares. A task
 * calls EnterBusy, then LoopStart right before its first chunk, then ChunkStep after each chunk,
 * and ends with LeaveBusy, or with TaskFailed on an error. LoopStart sets the shared StartSecs and
 * clears gFiguresWritten, so the first ChunkStep always writes its figures. ChunkStep turns byte
 * counts into label texts through ComputeFigures, which uses the UiTexts prefixes. Between chunks,
 * a Stop click or a closed window reaches the task through StopRequested, which ChunkStep returns.
 */
#include "WorkFrame.h"

#include "Dialogs.h"
#include "Forms.h"
#include "Main.h"
#include "Variabile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <cstring>

namespace {

// Added once to a negative difference: Start 86390 and Now 10 give -86380 + 86400 = 20 seconds.
constexpr std::int32_t SecondsPerDay = 86400;
constexpr std::chrono::milliseconds FigureInterval{100};
// Empty until SetPendingMessagesHook sets it; ChunkStep checks it before calling.
std::function<void()> gPendingMessagesHook;
// When the figures were last written; none yet in this loop.
std::optional<std::chrono::steady_clock::time_point> gFiguresWritten;

}  // namespace

void SetNavigationEnabled(bool Enabled)
{
    TMainForm& f = *MainForm;
    // The casts give the list one element type, so one loop can walk buttons of different classes.
    for (TControl* c : {static_cast<TControl*>(f.btnOptions), static_cast<TControl*>(f.btnHelp),
                        static_cast<TControl*>(f.btnAbout), static_cast<TControl*>(f.btnExit),
                        static_cast<TControl*>(f.btnEncrypt), static_cast<TControl*>(f.btnDecrypt),
                        static_cast<TControl*>(f.btnTools)})
        c->SetEnabled(Enabled);
}

namespace frame {

std::int32_t ElapsedSeconds(std::int32_t Start, std::int32_t Now)
{
    std::int32_t e = Now - Start;
    if (e < 0)
        e += SecondsPerDay;
    // A result still negative after the one-day correction comes back as 0, so the figures never
    // show negative time.
    return e < 0 ? 0 : e;
}

std::string SpeedText(std::int64_t Done, std::int32_t E)
{
    // Kilobytes per second; the + 1 keeps the divisor above zero in the first second.
    double v = static_cast<double>(Done) / (static_cast<double>(E) + 1) / 1024;
    const char* unit = " KB/s";
    // 655360 bytes after E 9 gives 655360 / 10 / 1024 = 64.0 KB/s; 4718592 bytes after E 0 gives
    // 4608 KB/s, which is at least 1024 and so becomes 4.5 MB/s.
    if (v >= 1024) {
        v /= 1024;
        unit = " MB/s";
    }
    return FloatToStrF(v, ffFixed, 3, 1) + unit;
}

TFigures ComputeFigures(std::int64_t Done, std::int64_t Total, std::int64_t Packed, std::int32_t E, TTaskKind Kind)
{
    TFigures f;
    // Done 500 of Total 2000 gives 25.
    f.Position = Total > 0 ? static_cast<int>(Done * 100 / Total) : 100;
    f.Elapsed = UiTexts[23] + std::to_string(E) + " s";
    std::int64_t r = 0;
    if (Done > 0)
        r = Round(static_cast<long double>(E) / Done * Total - E);
    f.Remaining = UiTexts[24] + std::to_string(r < 0 ? 0 : r) + " s";
    if (Kind == TTaskKind::CompressEncrypt) {
        // Packed 300 for Done 1000 gives 30 %; other kinds leave Rate empty, so lblRate keeps the
        // 100 % that LoopStart wrote.
        const std::int64_t q = Done > 0 ? Round(static_cast<long double>(Packed) / Done * 100) : 100;
        f.Rate = UiTexts[27] + std::to_string(q) + " %";
    }
    // Both encrypt kinds take key 25; only Decrypt takes 26.
    f.Speed = UiTexts[Kind == TTaskKind::Decrypt ? 26 : 25] + SpeedText(Done, E);
    return f;
}

std::int32_t TimeReading()
{
    // Also fills the shared TimeParts; 13:05:07 reads as 46800 + 300 + 7 = 47107.
    DecodeTime(Now(), TimeParts.Hour, TimeParts.Minute, TimeParts.Second, TimeParts.Millisecond);
    return TimeParts.Hour * 3600 + TimeParts.Minute * 60 + TimeParts.Second;
}

void EnterBusy(const std::string& TaskLine)
{
    SetNavigationEnabled(false);
    MainForm->btnStatus->Click();
    MainForm->lblTask->SetCaption(TaskLine);
}

void ResetTaskLine()
{
    MainForm->lblTask->SetCaption("Task : Nothing to do");
    MainForm->ProgressBar1->SetPosition(0);
}

void LogLine(const std::string& Prefix, const std::string& Path) { MainForm->lstJob->Items().Add(Prefix + Path); }

void SelectLastLogLine() { MainForm->lstJob->SetItemIndex(MainForm->lstJob->Items().Count() - 1); }

void LoopStart(TTaskKind Kind)
{
    StartSecs = TimeReading();
    // Without this reset, a recent write from the previous task could hold back the first chunk's
    // figures.
    gFiguresWritten.reset();
    StopRequested = false;
    MainForm->btnStop->SetEnabled(true);
    if (Kind != TTaskKind::CompressEncrypt)
        MainForm->lblRate->SetCaption(UiTexts[27] + "100 %");
}

bool ChunkStep(std::int64_t Done, std::int64_t Total, std::int64_t Packed, TTaskKind Kind, bool Last)
{
    const auto now = std::chrono::steady_clock::now();
    // Last always writes, so the bar and labels end on the final figures even if the previous
    // write was under 100 ms ago.
    if (Last || !gFiguresWritten || now - *gFiguresWritten >= FigureInterval) {
        gFiguresWritten = now;
        NowSecs = TimeReading();
        const TFigures f = ComputeFigures(Done, Total, Packed, ElapsedSeconds(StartSecs, NowSecs), Kind);
        TMainForm& m = *MainForm;
        m.ProgressBar1->SetPosition(f.Position);
        m.lblElapsed->SetCaption(f.Elapsed);
        m.lblRemaining->SetCaption(f.Remaining);
        if (!f.Rate.empty())
            m.lblRate->SetCaption(f.Rate);
        m.lblSpeed->SetCaption(f.Speed);
    }
    // The Stop handler only runs here, so StopRequested is read after the messages are processed.
    Application->ProcessMessages();
    if (gPendingMessagesHook)
        gPendingMessagesHook();
    // A closed window ends the program: the task takes its stop sequence
    // first, as if Stop had been clicked.
    return StopRequested || Application->Terminated();
}

void LeaveBusy()
{
    MainForm->btnStop->SetEnabled(false);
    SetNavigationEnabled(true);
}

// The window is already idle when the modal error box opens.
void TaskFailed(const std::string& LogPrefix, const std::string& InputPath, const std::string& Message)
{
    LogLine(LogPrefix, InputPath);
    ResetTaskLine();
    LeaveBusy();
    MessageDlg(Message, mtError, mbOK, 0);
}

std::string FileErrorText(const char* What, const std::string& Path, const std::string& Cause)
{
    return std::string(What) + " \"" + Path + "\": " + Cause;
}

// Keeps strerror away from 0, which names no cause.
std::string ErrorCause(int Error, const char* Otherwise) { return Error != 0 ? std::strerror(Error) : Otherwise; }

std::string ChangedErrorText(const std::string& Path)
{
    return FileErrorText("Error reading", Path, "the file changed while it was read");
}

std::string WriteErrorText(const std::string& Path, int Error)
{
    return FileErrorText("Error writing", Path, ErrorCause(Error, "the disk took fewer bytes than it was given"));
}

// Setting the pointer to null lets the destructor run after an explicit Free without deleting
// twice.
void TTaskCipherScope::Free()
{
    delete TaskCipher;
    TaskCipher = nullptr;
}

std::string CommitErrorText(const std::string& Path)
{
    // errno is read at call time, so this must be called right after the failed move, before
    // another call can change it.
    return FileErrorText("Unable to move the output to", Path,
                         errno == EEXIST ? "a file of this name has appeared meanwhile" : std::strerror(errno));
}

void SetPendingMessagesHook(std::function<void()> Hook) { gPendingMessagesHook = std::move(Hook); }

}  // namespace frame
