#pragma once
// The frame that the six file tasks share: busy state, task line, stop
// request, progress figures, job log, and the sequences that return the
// window to its idle state.
#include <cstdint>
#include <functional>
#include <string>

// Enables or disables the seven navigation buttons (not Status, Start, Stop).
void SetNavigationEnabled(bool Enabled);

namespace frame {

// The four encrypt tasks write the encrypt speed prefix, the decrypt tasks
// the decrypt one; the two compressing encrypt tasks also figure the ratio.
enum class TTaskKind { Encrypt, CompressEncrypt, Decrypt };

// The texts and the bar position after one chunk.
struct TFigures {
    int Position = 0;
    std::string Elapsed;
    std::string Remaining;
    std::string Speed;
    std::string Rate;  // empty: the label keeps its text
};

// Whole seconds from Start to Now, two readings of the seconds of the day;
// a task that runs past midnight counts on from the day before.
std::int32_t ElapsedSeconds(std::int32_t Start, std::int32_t Now);
// The figures for Done of Total bytes (and Packed compressed bytes) after E
// seconds. Empty data (Done or Total 0) divides by nothing: the bar then
// shows 100 for an empty input, the remaining time 0 s and the ratio 100 %.
TFigures ComputeFigures(std::int64_t Done, std::int64_t Total, std::int64_t Packed, std::int32_t E, TTaskKind Kind);
// "64.0 KB/s", "4.5 MB/s": Done bytes in E + 1 seconds.
std::string SpeedText(std::int64_t Done, std::int32_t E);

// A time reading: the local time of day into TimeParts, as seconds since midnight.
std::int32_t TimeReading();

// Navigation off, the Status page shown, the task line.
void EnterBusy(const std::string& TaskLine);
// "Task : Nothing to do" and the bar at 0.
void ResetTaskLine();
// Appends Prefix + Path to the job log.
void LogLine(const std::string& Prefix, const std::string& Path);
void SelectLastLogLine();
// Right before the first chunk: start time, stop request cleared, Stop
// enabled, and (unless the ratio is figured per chunk) the ratio at 100 %.
void LoopStart(TTaskKind Kind);
// After every chunk: the figures, the window's pending messages, then the
// stop request, which the result gives (a closed main window, which ends
// the program, requests the stop too). The figures are written for the
// first and the last chunk and otherwise at most ten times a second, so that
// repainting them does not slow a fast task; the messages and the stop
// request are handled after every chunk.
bool ChunkStep(std::int64_t Done, std::int64_t Total, std::int64_t Packed, TTaskKind Kind, bool Last);
// Stop off, navigation on: back to idle (the task line reset by the caller).
void LeaveBusy();

// A task that a read or write, a damaged chunk or a failed move ended: the
// log line LogPrefix + InputPath, the window idle, then an error box with
// Message (which names the file and the cause).
void TaskFailed(const std::string& LogPrefix, const std::string& InputPath, const std::string& Message);
// "Error writing \"/a/b\": No space left on device"
std::string FileErrorText(const char* What, const std::string& Path, const std::string& Cause);
// The cause an error number names ("No space left on device"), or Otherwise
// for 0: a stream that simply ended, or gave no cause.
std::string ErrorCause(int Error, const char* Otherwise);
// "Error reading \"/a/b\": the file changed while it was read": another
// program wrote, truncated, renamed or replaced a file while a task read it.
std::string ChangedErrorText(const std::string& Path);
// "Error writing \"/a/b\": " and the cause of Error, an output's failed write.
std::string WriteErrorText(const std::string& Path, int Error);
// A finished output that could not take its name (errno tells why).
std::string CommitErrorText(const std::string& Path);

// TaskCipher lives from its creation to the end of the task, however it ends.
struct TTaskCipherScope {
    TTaskCipherScope() = default;
    TTaskCipherScope(const TTaskCipherScope&) = delete;
    TTaskCipherScope& operator=(const TTaskCipherScope&) = delete;
    ~TTaskCipherScope() { Free(); }
    void Free();
};

// Tests stand in for the user here: Hook runs where a chunk step lets the
// window process its pending messages (an empty hook: none).
void SetPendingMessagesHook(std::function<void()> Hook);

}  // namespace frame
