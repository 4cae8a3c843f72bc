/*
 * Drives a real run of the program under X for end-to-end tests. The display is either a private
 * Xvfb server that the driver starts or the one named by DISPLAY. TProgramDriver starts the
 * program with posix_spawn, finds, moves, clicks and types into its windows by running xdotool as
 * short-lived children, and uses its own Xlib connections to close windows, read transient hints
 * and grab the screen as PNG files. Every failed wait or tool call ends in Fail, which throws
 * EDriverTimeout with a screenshot attached. TSelectionOwner holds CLIPBOARD, PRIMARY and
 * XdndSelection on a thread of its own, answering requests whole or in ICCCM increments and acting
 * as the drag source for drops the test asks for. TPixels measures grabbed pixels by where dark
 * ink lies.
 */
#include "ProgramDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Environment reads this to copy the test's own variables into each child's environment.
extern char** environ;

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

// Turns fractional seconds into the steady clock's units, so 0.5 gives now plus 500 ms; every wait
// loop here compares Clock::now() against such a point.
Clock::time_point Deadline(double Seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
}

// The 25 ms step between checks in every polling loop below.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }

// Strings as the NULL-ended array of pointers that exec takes.
class TArgv {
public:
    explicit TArgv(std::vector<std::string> Args) : FArgs(std::move(Args))
    {
        // The pointers are taken only once FArgs is complete: a later push_back into FArgs could
        // move its strings and leave these pointers dangling.
        for (std::string& a : FArgs)
            FPointers.push_back(a.data());
        // exec needs the terminating null pointer at the end of the array.
        FPointers.push_back(nullptr);
    }
    // Valid only while this object lives, which is why Spawn keeps both arrays alive until
    // posix_spawnp returns.
    char** Get() { return FPointers.data(); }

private:
    std::vector<std::string> FArgs;
    std::vector<char*> FPointers;
};

// The environment of a child: the test's, with the given names set.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& Set)
{
    // A map holds one value per name, so a name in Set replaces the inherited one, and the entries
    // come out sorted by name.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Split at the first '=' only: "A=b=c" gives name "A" and value "b=c". An entry without
        // '=' is dropped.
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Later pairs win. This is how Start's DISPLAY overrides both the test's DISPLAY and any
    // DISPLAY in the caller's Env.
    for (const auto& [name, value] : Set)
        vars[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars)
        entries.push_back(name + "=" + value);
    return entries;
}

// Soft limits set for this process while it starts a child, which inherits
// them (posix_spawn has no limits of its own); put back when it goes.
class TStartLimits {
public:
    explicit TStartLimits(const std::vector<std::pair<int, rlim_t>>& Limits)
    {
        // Each soft limit is clamped to the hard one, so asking for 1 GiB under a 512 MiB hard
        // limit sets 512 MiB. Only resources whose setrlimit succeeded go into FOld, so the
        // destructor restores exactly those.
        for (const auto& [resource, soft] : Limits) {
            rlimit old{};
            // A resource that cannot be read is skipped rather than failing the start.
            if (::getrlimit(resource, &old) != 0)
                continue;
            rlimit now = old;
            now.rlim_cur = std::min(soft, old.rlim_max);
            if (::setrlimit(resource, &now) == 0)
                FOld.emplace_back(resource, old);
        }
    }
    // Puts back the test process's own limits. Spawn holds this object only around posix_spawnp,
    // so only the child keeps the changed limits.
    ~TStartLimits()
    {
        for (const auto& [resource, old] : FOld)
            ::setrlimit(resource, &old);
    }
    // Not copyable: each copy would restore the same limits again.
    TStartLimits(const TStartLimits&) = delete;
    TStartLimits& operator=(const TStartLimits&) = delete;

private:
    std::vector<std::pair<int, rlimit>> FOld;
};

// Starts Args[0] (found on PATH when it has no '/') with the default action
// for every signal and none blocked; Stdout, when not -1, becomes the
// child's standard output; Quiet sends its error output away.
pid_t Spawn(const std::vector<std::string>& Args, const std::vector<std::pair<std::string, std::string>>& Env,
            const std::string& WorkDir, int Stdout = -1, bool Quiet = false,
            const std::vector<std::pair<int, rlim_t>>& Limits = {})
{
    posix_spawn_file_actions_t actions;
    // The child applies these actions in order: the dup2 of standard output, then /dev/null for
    // error output, then the change of directory.
    posix_spawn_file_actions_init(&actions);
    if (Stdout >= 0)
        posix_spawn_file_actions_adddup2(&actions, Stdout, STDOUT_FILENO);
    if (Quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // addchdir_np is a glibc extension; the child's relative paths then resolve against WorkDir.
    if (!WorkDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no signal blocked and every signal at its default action. A blocked or
    // ignored signal in the test process therefore does not carry over, and End's SIGTERM can end
    // the child.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Both arrays must outlive the posix_spawnp call, since the pointers they hand out point into
    // them.
    TArgv argv(Args);
    TArgv env(Environment(Env));
    pid_t pid = -1;
    int rc = 0;
    {
        TStartLimits limits(Limits);
        // posix_spawnp returns an error number rather than setting errno, hence strerror(rc)
        // below.
        rc = posix_spawnp(&pid, Args[0].c_str(), &actions, &attr, argv.Get(), env.Get());
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The attribute and action objects are already destroyed before this throw.
    if (rc != 0)
        throw std::runtime_error("cannot start " + Args[0] + ": " + std::strerror(rc));
    return pid;
}

// Shell-style status: the exit code, or 128 plus the signal number. SIGKILL (9) gives 137.
int StatusOf(int Raw) { return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw); }

// Waits for Pid up to Seconds; the status, or -1 when it still runs. Core,
// when given, tells whether the process dumped core as it ended.
int Reap(pid_t Pid, double Seconds, bool* Core = nullptr)
{
    // Polls without blocking every 25 ms. With Seconds 0 it checks exactly once.
    const auto end = Deadline(Seconds);
    while (true) {
        int raw = 0;
        // waitpid returns 0 while the child still runs, so the loop goes on.
        const pid_t r = waitpid(Pid, &raw, WNOHANG);
        if (r == Pid) {
            if (Core)
                *Core = WIFSIGNALED(raw) && WCOREDUMP(raw);
            return StatusOf(raw);
        }
        // An error, such as a pid that is not a child or was already reaped, counts as status 255
        // and never as "still runs".
        if (r < 0)
            return 255;
        if (Clock::now() >= end)
            return -1;
        Pause();
    }
}

void End(pid_t& Pid)
{
    // A pid of 0 or less means never started or already ended, so calling End twice is harmless.
    if (Pid <= 0)
        return;
    // SIGTERM first with 3 s to exit, then SIGKILL with 5 s more. The pid is set to -1 either way.
    kill(Pid, SIGTERM);
    if (Reap(Pid, 3.0) < 0) {
        kill(Pid, SIGKILL);
        Reap(Pid, 5.0);
    }
    Pid = -1;
}

std::string Slug(const std::string& Text)
{
    // Makes a step name usable in a file name: every non-alphanumeric byte becomes '-', and the
    // result is cut to 60 bytes. "wait for the window \"Open\"" becomes
    // "wait-for-the-window--Open-".
    std::string out;
    for (char c : Text)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return out.substr(0, 60);
}

void PutBig32(std::string& Out, std::uint32_t V)
{
    // Big-endian, as PNG stores integers: 0x01020304 appends the bytes 01 02 03 04.
    for (int s = 24; s >= 0; s -= 8)
        Out += static_cast<char>((V >> s) & 0xFF);
}

void Chunk(std::FILE* F, const char* Type, const std::string& Data)
{
    // A PNG chunk is its data length, its four-byte type, the data, then a CRC-32 over the type
    // and the data, which leaves out the length.
    std::string head;
    PutBig32(head, static_cast<std::uint32_t>(Data.size()));
    head.append(Type, 4);
    // zlib's crc32 started from 0, then continued over the data.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(Type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size()));
    std::string tail;
    PutBig32(tail, static_cast<std::uint32_t>(crc));
    std::fwrite(head.data(), 1, head.size(), F);
    std::fwrite(Data.data(), 1, Data.size(), F);
    std::fwrite(tail.data(), 1, tail.size(), F);
}

}  // namespace

std::string ExactPattern(const std::string& Text)
{
    // Anchors the text and escapes regular-expression metacharacters, so xdotool's --name matches
    // the title as literal text. "Save (1)" becomes "^Save \(1\)$".
    std::string out = "^";
    for (char c : Text) {
        if (std::strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out + "$";
}

// PNG (ISO/IEC 15948): 8-bit RGB rows, each after filter byte 0, deflated.
bool WritePng(const std::string& Path, int Width, int Height, const unsigned char* Rgb)
{
    // An empty image writes nothing and reports failure.
    if (Width <= 0 || Height <= 0)
        return false;
    std::string raw;
    // Three bytes per pixel. Each row gets a leading filter byte 0 (no filter), so a 2x2 image
    // takes 2 * (1 + 6) = 14 raw bytes.
    const std::size_t row = static_cast<std::size_t>(Width) * 3;
    raw.reserve((row + 1) * static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(Rgb) + row * static_cast<std::size_t>(y), row);
    }
    // compressBound gives zlib's worst-case size; compress2 lowers packedSize to what it actually
    // wrote, and the resize below trims to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    // The eight-byte PNG signature comes before the first chunk.
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::string header;
    // The 13-byte IHDR data: width, height, then the five bytes described beside them.
    PutBig32(header, static_cast<std::uint32_t>(Width));
    PutBig32(header, static_cast<std::uint32_t>(Height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // depth 8, RGB, deflate, no filter, no interlace
    Chunk(f, "IHDR", header);
    Chunk(f, "IDAT", packed);
    Chunk(f, "IEND", {});
    // fclose flushes the buffered writes, so its result decides whether the file counts as
    // written.
    return std::fclose(f) == 0;
}

TProgramDriver::TProgramDriver(std::string Name, TDriverOptions Options)
    : FName(std::move(Name)), FOptions(std::move(Options))
{
    // Screenshots default to a folder under the build directory.
    if (FOptions.ScreenshotDir.empty())
        FOptions.ScreenshotDir = std::string(KR_BUILD_DIR) + "/forms-screens";
    // A private display starts Xvfb. Otherwise the test's DISPLAY must be set and non-empty, or
    // the driver cannot be made.
    if (FOptions.PrivateDisplay) {
        StartServer();
    } else {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            throw std::runtime_error("no X display for the driver");
        FDisplay = d;
    }
}

TProgramDriver::~TProgramDriver()
{
    // Ends the program first, then the private server it was drawing on.
    End(FPid);
    StopServer();
}

// Xvfb picks a free display itself and writes its number to a pipe when it
// is ready for clients.
void TProgramDriver::StartServer()
{
    int fds[2];
    // Xvfb gets the write end by number through -displayfd and writes its display number there.
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    // Only the read end is close-on-exec. The write end must survive into Xvfb, and Xvfb should
    // not hold the read end.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    try {
        // "-nolisten tcp" keeps the server to local connections. "-noreset" keeps it from
        // resetting when its last client disconnects, for example between two program runs.
        FServer = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                         "tcp", "-noreset"},
                        {}, {}, -1, true);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // The parent drops its copy of the write end, so read() returns 0 (end of file) if Xvfb exits
    // without writing, and the loop breaks.
    close(fds[1]);
    std::string number;
    const auto end = Deadline(20.0);
    // Reads until a full line arrives or 20 s pass, in 100 ms polls.
    while (number.find('\n') == std::string::npos && Clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // "99\n" becomes "99", and the display becomes ":99".
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    // With no number the server is ended before throwing, so no stray Xvfb is left.
    if (number.empty()) {
        StopServer();
        throw std::runtime_error("the private X server (Xvfb) did not start");
    }
    FDisplay = ":" + number;
}

void TProgramDriver::StopServer() { End(FServer); }

void TProgramDriver::Start(const TProgramStart& S)
{
    // One program per driver at a time; Running() also reaps one that has ended.
    if (Running())
        throw std::logic_error("the driver's program runs already");
    std::vector<std::string> args{S.Program};
    args.insert(args.end(), S.Args.begin(), S.Args.end());
    auto env = S.Env;
    // Appended after the caller's pairs, and Environment lets later pairs win, so the driver's
    // display always applies.
    env.emplace_back("DISPLAY", FDisplay);
    // Clears the previous run's outcome before the new one starts.
    FExitStatus = -1;
    FDumpedCore = false;
    FPid = Spawn(args, env, S.WorkDir, -1, false, S.Limits);
}

bool TProgramDriver::Running()
{
    // A zero-second Reap: a non-blocking check. When the program has ended, its status and core
    // flag are kept and FPid is cleared, so WaitForExit afterwards returns FExitStatus at once.
    if (FPid <= 0)
        return false;
    const int status = Reap(FPid, 0, &FDumpedCore);
    if (status < 0)
        return true;
    FExitStatus = status;
    FPid = -1;
    return false;
}

int TProgramDriver::WaitForExit(double Seconds)
{
    // Already ended (or never started): the kept status, which Start reset to -1.
    if (FPid <= 0)
        return FExitStatus;
    const int status = Reap(FPid, Limit(Seconds), &FDumpedCore);
    // Fail throws, so a program still running after the wait is left running and FPid keeps its
    // value.
    if (status < 0)
        Fail("wait for the program to exit", "it still runs");
    FExitStatus = status;
    FPid = -1;
    return status;
}

bool TProgramDriver::SetSoftLimit(int Resource, rlim_t Soft)
{
    // prlimit reads the running program's limits and then writes them back with only the soft
    // value changed, keeping the hard one. The result is false when no program runs or either call
    // fails, for example for a soft value above the hard limit.
    rlimit now{};
    if (FPid <= 0 || ::prlimit(FPid, static_cast<__rlimit_resource>(Resource), nullptr, &now) != 0)
        return false;
    now.rlim_cur = Soft;
    return ::prlimit(FPid, static_cast<__rlimit_resource>(Resource), &now, nullptr) == 0;
}

rlim_t TProgramDriver::SoftLimit(int Resource) const
{
    rlimit now{};
    // RLIM_INFINITY stands for both "no program" and "cannot read".
    if (FPid <= 0 || ::prlimit(FPid, static_cast<__rlimit_resource>(Resource), nullptr, &now) != 0)
        return RLIM_INFINITY;
    return now.rlim_cur;
}

void TProgramDriver::Kill() { End(FPid); }

TProgramDriver::TToolResult TProgramDriver::Tool(const std::vector<std::string>& Args, double Seconds)
{
    // xdotool's standard output goes into the pipe. Output is gathered until end of file or the
    // deadline, and whatever time is left goes to reaping.
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    // Close-on-exec on the read end, so xdotool holds only the write end and its exit closes the
    // pipe.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> args{"xdotool"};
    args.insert(args.end(), Args.begin(), Args.end());
    pid_t pid = -1;
    try {
        pid = Spawn(args, {{"DISPLAY", FDisplay}}, {}, fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // Dropping the parent's write end lets read() see end of file once xdotool exits.
    close(fds[1]);
    TToolResult result;
    const auto end = Deadline(Seconds);
    while (Clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buf[512];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        result.Out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // The reap gets only the time that is left: with Seconds 5 and output finished after 1 s, it
    // waits up to about 4 s.
    result.Code = Reap(pid, std::max(0.0, std::chrono::duration<double>(end - Clock::now()).count()));
    // Still running at the deadline: the process is ended and Code stays -1.
    if (result.Code < 0)
        End(pid);
    return result;
}

void TProgramDriver::ToolOrFail(const std::string& Step, const std::vector<std::string>& Args)
{
    const TToolResult r = Tool(Args);
    // Any non-zero status fails the step, -1 for a timeout included.
    if (r.Code != 0)
        Fail(Step, "xdotool failed (status " + std::to_string(r.Code) + ")");
}

void TProgramDriver::Fail(const std::string& Step, const std::string& What)
{
    // Running() here also reaps a program that has just exited, so the message can give its
    // status.
    std::string message = FName + ": step '" + Step + "' failed: " + What;
    if (FPid > 0 && !Running())
        message += " (the program had ended with status " + std::to_string(FExitStatus) + ")";
    // A screenshot named after the driver and the step's slug. Every failure throws
    // EDriverTimeout, whatever its cause.
    const std::string shot = Screenshot(FName + "-" + Slug(Step));
    message += shot.empty() ? "; no screenshot" : "; screenshot " + shot;
    throw EDriverTimeout(message);
}

TWindowId TProgramDriver::Search(const std::string& Pattern)
{
    // Only visible windows whose name matches Pattern. A non-zero status returns 0, meaning
    // "none".
    const TToolResult r = Tool({"search", "--onlyvisible", "--name", Pattern});
    if (r.Code != 0)
        return 0;
    // strtoul stops at the first newline, so with several matches the first listed id is taken.
    return std::strtoul(r.Out.c_str(), nullptr, 10);
}

TWindowId TProgramDriver::FindWindow(const std::string& Title)
{
    // The title read back must equal Title exactly before the window counts.
    const TWindowId w = Search(ExactPattern(Title));
    return w && WindowTitle(w) == Title ? w : 0;
}

TWindowId TProgramDriver::WaitForWindow(const std::string& Title, double Seconds)
{
    const auto end = Deadline(Limit(Seconds));
    while (true) {
        // Checked every 25 ms until the deadline. Fail throws, so the loop never runs past it.
        if (const TWindowId w = FindWindow(Title))
            return w;
        if (Clock::now() >= end)
            Fail("wait for the window \"" + Title + "\"", "not shown in time");
        Pause();
    }
}

TWindowId TProgramDriver::WaitForWindowMatching(const std::string& Pattern, double Seconds)
{
    const auto end = Deadline(Limit(Seconds));
    while (true) {
        // The first window whose name matches, with no exact-title check as FindWindow makes.
        if (const TWindowId w = Search(Pattern))
            return w;
        if (Clock::now() >= end)
            Fail("wait for a window matching \"" + Pattern + "\"", "not shown in time");
        Pause();
    }
}

void TProgramDriver::WaitForWindowGone(TWindowId Window, double Seconds)
{
    WaitUntil(
        "wait for window " + std::to_string(Window) + " to go",
        [&] {
            // Lists every visible window with a non-empty name. The window counts as gone once its
            // id no longer appears, so a hidden window counts as gone too.
            const TToolResult r = Tool({"search", "--onlyvisible", "--name", "."});
            return r.Out.find(std::to_string(Window) + "\n") == std::string::npos;
        },
        Seconds);
}

std::string TProgramDriver::WindowTitle(TWindowId Window)
{
    TToolResult r = Tool({"getwindowname", std::to_string(Window)});
    // Only one trailing newline is removed. On failure the result is whatever xdotool printed,
    // possibly empty.
    if (!r.Out.empty() && r.Out.back() == '\n')
        r.Out.pop_back();
    return r.Out;
}

TWindowGeometry TProgramDriver::Geometry(TWindowId Window)
{
    // --shell prints KEY=value lines; the four keys used here are read, and any other key or line
    // without '=' is skipped. "X=10\nY=20\nWIDTH=300\nHEIGHT=200" gives {10, 20, 300, 200}.
    const TToolResult r = Tool({"getwindowgeometry", "--shell", std::to_string(Window)});
    if (r.Code != 0)
        Fail("read the geometry of window " + std::to_string(Window), "xdotool failed");
    TWindowGeometry g;
    std::size_t at = 0;
    while (at < r.Out.size()) {
        const std::size_t eol = r.Out.find('\n', at);
        const std::string line = r.Out.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? r.Out.size() : eol + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.X = value;
        else if (key == "Y")
            g.Y = value;
        else if (key == "WIDTH")
            g.Width = value;
        else if (key == "HEIGHT")
            g.Height = value;
    }
    return g;
}

void TProgramDriver::MoveWindow(TWindowId Window, int X, int Y)
{
    // After xdotool's synchronous move, the code still polls Geometry until the window reports
    // exactly X,Y, so a test never reads a position from before the move.
    ToolOrFail("move window " + std::to_string(Window), {"windowmove", "--sync", std::to_string(Window),
                                                         std::to_string(X), std::to_string(Y)});
    WaitUntil("window " + std::to_string(Window) + " at " + std::to_string(X) + "," + std::to_string(Y), [&] {
        const TWindowGeometry g = Geometry(Window);
        return g.X == X && g.Y == Y;
    });
}

void TProgramDriver::Click(TWindowId Window, int X, int Y) { Clicks(Window, X, Y, 1); }

void TProgramDriver::DoubleClick(TWindowId Window, int X, int Y) { Clicks(Window, X, Y, 2); }

void TProgramDriver::TripleClick(TWindowId Window, int X, int Y) { Clicks(Window, X, Y, 3); }

void TProgramDriver::MiddleClick(TWindowId Window, int X, int Y) { Clicks(Window, X, Y, 1, 2); }

void TProgramDriver::Clicks(TWindowId Window, int X, int Y, int Count, int Button)
{
    // Step name for the failure message, picked by the click count and capped at "triple-click".
    static const char* const Names[] = {"click", "double-click", "triple-click"};
    // Moves the pointer relative to the window and waits for the move, then clicks Count times
    // with 80 ms between clicks. MiddleClick passes button 2.
    ToolOrFail(std::string(Names[std::min(Count, 3) - 1]) + " of button " + std::to_string(Button) + " at " +
                   std::to_string(X) + "," + std::to_string(Y) + " of window " + std::to_string(Window),
               {"mousemove", "--window", std::to_string(Window), "--sync", std::to_string(X), std::to_string(Y),
                "click", "--repeat", std::to_string(Count), "--delay", "80", std::to_string(Button)});
}

void TProgramDriver::Type(TWindowId Window, const std::string& Text)
{
    // Focus is set and waited for before typing, since xdotool types into whatever window has
    // focus.
    ToolOrFail("focus window " + std::to_string(Window), {"windowfocus", "--sync", std::to_string(Window)});
    // 15 ms between keys. "--" keeps a Text that begins with '-' from being read as an option.
    ToolOrFail("type into window " + std::to_string(Window), {"type", "--delay", "15", "--", Text});
}

void TProgramDriver::Key(TWindowId Window, const std::string& Keys)
{
    ToolOrFail("focus window " + std::to_string(Window), {"windowfocus", "--sync", std::to_string(Window)});
    // Keys uses xdotool's key syntax, for example "ctrl+l" or "Return".
    ToolOrFail("press " + Keys, {"key", "--delay", "15", Keys});
}

void TProgramDriver::ChooseFile(TWindowId Chooser, const std::string& Path, double Seconds)
{
    // ctrl+l reaches the chooser's location field, and ctrl+a selects what is there so the typed
    // path replaces it. Return accepts, and the step ends only when the chooser window is gone.
    Key(Chooser, "ctrl+l");
    Key(Chooser, "ctrl+a");
    Type(Chooser, Path);
    Key(Chooser, "Return");
    WaitForWindowGone(Chooser, Seconds);
}

void TProgramDriver::WaitUntil(const std::string& Step, const std::function<bool()>& Condition, double Seconds)
{
    const auto end = Deadline(Limit(Seconds));
    // The condition is checked before any pause, so one that already holds returns at once.
    while (!Condition()) {
        if (Clock::now() >= end)
            Fail(Step, "the condition did not hold in time");
        Pause();
    }
}

std::string TProgramDriver::Screenshot(const std::string& NameOrPath, TWindowId Of)
{
    std::string path = NameOrPath;
    // A name ending in ".png" is used as the path. Any other name becomes a file in the screenshot
    // folder, which is created if needed: "Suite/Case/0" becomes "<folder>/Suite-Case-0.png".
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) {
        std::error_code ec;
        std::filesystem::create_directories(FOptions.ScreenshotDir, ec);
        // A parameterised test's name holds a '/'.
        std::string name = NameOrPath;
        std::replace(name.begin(), name.end(), '/', '-');
        path = FOptions.ScreenshotDir + "/" + name + ".png";
    }
    const TPixels p = Grab(Of);
    // The path on success; an empty string when the grab or the write fails, which Fail reports as
    // "no screenshot".
    return !p.Rgb.empty() && WritePng(path, p.Width, p.Height, p.Rgb.data()) ? path : std::string();
}

void TProgramDriver::CloseWindow(TWindowId Window)
{
    ::Display* d = XOpenDisplay(FDisplay.c_str());
    if (!d)
        Fail("close window " + std::to_string(Window), "no display " + FDisplay);
    // The WM_DELETE_WINDOW request a window manager sends when a user closes a window, so the
    // program handles it as a close request rather than being killed.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // A window already gone is no failure: the program was on its way out.
    const XErrorHandler before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    XSendEvent(d, Window, False, NoEventMask, &e);
    XSync(d, False);
    XSetErrorHandler(before);
    XCloseDisplay(d);
}

// The window's WM_TRANSIENT_FOR owner, such as the form a dialog belongs to; 0 when there is none
// or the window is gone.
TWindowId TProgramDriver::TransientFor(TWindowId Window)
{
    ::Display* d = XOpenDisplay(FDisplay.c_str());
    if (!d)
        Fail("transient for " + std::to_string(Window), "no display " + FDisplay);
    // Errors from a window that is already gone are ignored; the XSync brings them in before the
    // handler is put back.
    const XErrorHandler before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ::Window parent = 0;
    if (!XGetTransientForHint(d, Window, &parent))
        parent = 0;
    XSync(d, False);
    XSetErrorHandler(before);
    XCloseDisplay(d);
    return parent;
}

TPixels TProgramDriver::Grab(TWindowId Of)
{
    TPixels out;
    ::Display* d = XOpenDisplay(FDisplay.c_str());
    // No display gives empty pixels, which Screenshot treats as a failed grab.
    if (!d)
        return out;
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    // The root window's attributes give the screen size, which the whole-screen grab uses.
    XGetWindowAttributes(d, root, &a);
    // The window's rectangle of the screen (read from the screen, so that
    // the grab cannot fail on a window partly off it), or the whole screen.
    int left = 0, top = 0;
    // Clips the window's rectangle to the screen. A 200-pixel-wide window at X = -50 gives left 0
    // and width 150.
    if (Of) {
        const TWindowGeometry g = Geometry(Of);
        left = std::clamp(g.X, 0, a.width);
        top = std::clamp(g.Y, 0, a.height);
        a.width = std::min(g.X + g.Width, a.width) - left;
        a.height = std::min(g.Y + g.Height, a.height) - top;
    }
    // Read from the root window, so anything lying over the window shows in the grab. An empty
    // rectangle skips XGetImage.
    XImage* image = a.width <= 0 || a.height <= 0
                        ? nullptr
                        : XGetImage(d, root, left, top, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image) {
        out.Width = a.width;
        out.Height = a.height;
        out.Rgb.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3);
        // The number of trailing zero bits in a channel mask: red_mask 0xFF0000 gives 16. Each
        // channel is then shifted down to one byte, as the 24-bit screen provides.
        auto shift = [](unsigned long m) {
            int s = 0;
            while (m && !(m & 1)) {
                m >>= 1;
                ++s;
            }
            return s;
        };
        const int rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
        std::size_t k = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out.Rgb[k++] = static_cast<unsigned char>((p & image->red_mask) >> rs);
                out.Rgb[k++] = static_cast<unsigned char>((p & image->green_mask) >> gs);
                out.Rgb[k++] = static_cast<unsigned char>((p & image->blue_mask) >> bs);
            }
        // The image buffer belongs to Xlib and is freed here after copying.
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

// ---- TSelectionOwner ----

namespace {

// Indexes into the FServed and FAsked counters, one slot per selection.
enum { ClipboardIndex, PrimaryIndex, DndIndex };

// A drop asked for and not begun yet.
struct TDropRequest {
    // The window to drop onto, with X,Y relative to it; enter translates them to root coordinates.
    Window Target;
    int X, Y;
};

}  // namespace

// The Xlib state. D is a connection this owner opens for itself, and after the constructor only
// Run's thread uses it.
struct TSelectionOwner::TX {
    ::Display* D = nullptr;
    Window Owner = 0;
    Atom Clipboard = 0, Targets = 0, Utf8 = 0, Text = 0, Incr = 0, Stamp = 0;
    Atom PlainUtf8 = 0, Plain = 0;  // the MIME names of a drop's text
    Atom DndSelection = 0, DndAware = 0, DndEnter = 0, DndPosition = 0, DndStatus = 0, DndLeave = 0, DndDrop = 0,
         DndFinished = 0, DndCopy = 0;
    XErrorHandler Before = nullptr;
    std::mutex Lock;                // guards Drops, which the test's thread adds to
    std::vector<TDropRequest> Drops;
    std::thread Thread;

    // Any selection other than CLIPBOARD and PRIMARY counts in the drag-and-drop slot.
    int Index(Atom Selection) const
    {
        return Selection == Clipboard ? ClipboardIndex : Selection == XA_PRIMARY ? PrimaryIndex : DndIndex;
    }
    // A 32-bit client message with five longs, flushed at once so the target sees it without
    // waiting for the next request.
    void Send(Window To, Atom Message, long L0, long L1, long L2 = 0, long L3 = 0, long L4 = 0)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = To;
        e.xclient.message_type = Message;
        e.xclient.format = 32;
        const long l[] = {L0, L1, L2, L3, L4};
        std::copy(std::begin(l), std::end(l), e.xclient.data.l);
        XSendEvent(D, To, False, NoEventMask, &e);
        XFlush(D);
    }
};

TSelectionOwner::TSelectionOwner(const std::string& Display, std::string Text, TSelectionOptions Options)
    : FX(std::make_unique<TX>()), FText(std::move(Text)), FOptions(Options)
{
    // A piece size of 0 is raised to 1 byte.
    FOptions.Piece = std::max<std::size_t>(FOptions.Piece, 1);
    TX& x = *FX;
    x.D = XOpenDisplay(Display.c_str());
    if (!x.D)
        throw std::runtime_error("the selection owner cannot open display " + Display);
    // A requestor that went away makes its answer fail: no reason to end the test.
    x.Before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    // A 1x1 window that is never mapped and exists only to own the selections and receive its own
    // property events.
    x.Owner = XCreateSimpleWindow(x.D, DefaultRootWindow(x.D), 0, 0, 1, 1, 0, 0, 0);
    // Its own property changes tell it the server's time (ICCCM 2.1).
    XSelectInput(x.D, x.Owner, PropertyChangeMask);
    auto atom = [&](const char* Name) { return XInternAtom(x.D, Name, False); };
    x.Clipboard = atom("CLIPBOARD");
    x.Targets = atom("TARGETS");
    x.Utf8 = atom("UTF8_STRING");
    x.Text = atom("TEXT");
    x.Incr = atom("INCR");
    x.Stamp = atom("KR_TIME_STAMP");
    x.PlainUtf8 = atom("text/plain;charset=utf-8");
    x.Plain = atom("text/plain");
    x.DndSelection = atom("XdndSelection");
    x.DndAware = atom("XdndAware");
    x.DndEnter = atom("XdndEnter");
    x.DndPosition = atom("XdndPosition");
    x.DndStatus = atom("XdndStatus");
    x.DndLeave = atom("XdndLeave");
    x.DndDrop = atom("XdndDrop");
    x.DndFinished = atom("XdndFinished");
    x.DndCopy = atom("XdndActionCopy");
    bool owns = true;
    // All three selections are taken, and each is read back to confirm. If any is missing, the
    // handler is restored and the connection closed before throwing, so no thread starts.
    for (const Atom selection : {x.Clipboard, static_cast<Atom>(XA_PRIMARY), x.DndSelection}) {
        XSetSelectionOwner(x.D, selection, x.Owner, CurrentTime);
        owns = owns && XGetSelectionOwner(x.D, selection) == x.Owner;
    }
    if (!owns) {
        XSetErrorHandler(x.Before);
        XCloseDisplay(x.D);
        throw std::runtime_error("the selection owner did not get the selections of " + Display);
    }
    // Started last, once the atoms and ownership are in place; from here on only the thread
    // touches x.D.
    x.Thread = std::thread([this] { Run(); });
}

TSelectionOwner::~TSelectionOwner()
{
    // The loop sees FStop within its 50 ms poll, so join returns shortly after.
    FStop = true;
    FX->Thread.join();
    // Closing syncs, and an answer to a requestor that went may fail there:
    // the error is still this owner's to ignore.
    XCloseDisplay(FX->D);
    XSetErrorHandler(FX->Before);
}

namespace {
int IndexOf(const std::string& Selection)
{
    // An unknown selection name gives -1, so Served and Asked report 0 for it.
    return Selection == "CLIPBOARD" ? ClipboardIndex
           : Selection == "PRIMARY" ? PrimaryIndex
           : Selection == "XdndSelection" ? DndIndex
                                          : -1;
}
}  // namespace

int TSelectionOwner::Served(const std::string& Selection) const
{
    const int i = IndexOf(Selection);
    return i < 0 ? 0 : FServed[i].load();
}

int TSelectionOwner::Asked(const std::string& Selection) const
{
    const int i = IndexOf(Selection);
    return i < 0 ? 0 : FAsked[i].load();
}

void TSelectionOwner::Drop(unsigned long Target, int X, int Y)
{
    // Queued under the lock for the owner thread, which starts one drop per loop pass and only
    // while no drag is under way.
    const std::lock_guard<std::mutex> hold(FX->Lock);
    FX->Drops.push_back({Target, X, Y});
}

// The connection is this thread's alone from here on (Xlib connections are
// not shared between threads without XInitThreads).
void TSelectionOwner::Run()
{
    TX& x = *FX;
    // Every transfer mode other than Whole answers text requests with INCR.
    const bool incremental = FOptions.Transfer != TTransfer::Whole;
    // Text is any of the five text targets. TARGETS and unknown targets go to answer directly, and
    // only these are counted as asked and may be held.
    auto isText = [&](const XSelectionRequestEvent& R) {
        return R.target == x.Utf8 || R.target == XA_STRING || R.target == x.Text || R.target == x.PlainUtf8 ||
               R.target == x.Plain;
    };

    // Incremental transfers under way (ICCCM 2.7.2), by requestor and property.
    struct TIncremental {
        // Type is the property type each piece carries, Sent the bytes sent so far, Pieces the
        // non-empty pieces sent, and Begun whether the requestor has taken the INCR property yet.
        Atom Type, Selection;
        std::size_t Sent = 0;
        int Pieces = 0;
        bool Begun = false;
    };
    // Keyed by requestor and property, so one requestor can have several transfers going at once.
    std::map<std::pair<Window, Atom>, TIncremental> transfers;
    // A requestor that went: its window, and what this connection selected
    // on it, are gone with it.
    auto forget = [&](Window Requestor) {
        std::erase_if(transfers, [&](const auto& T) { return T.first.first == Requestor; });
    };
    // Decides whether the owner can stop listening to a requestor's window once one of its
    // transfers ends.
    auto stillUsed = [&](Window Requestor) {
        return std::any_of(transfers.begin(), transfers.end(), [&](const auto& T) { return T.first.first == Requestor; });
    };

    auto answer = [&](const XSelectionRequestEvent& r) {
        XSelectionEvent n{};
        n.type = SelectionNotify;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.time = r.time;
        // An obsolete requestor names no property: the target is used.
        const Atom property = r.property != None ? r.property : r.target;
        const bool text = isText(r);
        // The type of the text is its target, but for TEXT, which names no encoding.
        const Atom type = r.target == x.Text ? x.Utf8 : r.target;
        if (r.target == x.Targets) {
            // TARGETS lists what this owner can convert to; the drag selection also offers the two
            // MIME names a drop target asks for.
            std::vector<Atom> targets{x.Targets, x.Utf8, XA_STRING, x.Text};
            if (r.selection == x.DndSelection)
                targets.insert(targets.end(), {x.PlainUtf8, x.Plain});
            XChangeProperty(x.D, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
            n.property = property;
        } else if (text && incremental) {
            // The requestor's deletes of the property call for each piece.
            XSelectInput(x.D, r.requestor, PropertyChangeMask | StructureNotifyMask);
            // The INCR property holds the total size as one 32-bit item, passed as a long as Xlib
            // requires. IncrementalUnsized writes zero items, so no size is given.
            const long size = static_cast<long>(FText.size());
            XChangeProperty(x.D, r.requestor, property, x.Incr, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size),
                            FOptions.Transfer == TTransfer::IncrementalUnsized ? 0 : 1);
            // Nothing is sent yet: the first piece goes only when the requestor deletes this INCR
            // property.
            transfers[{r.requestor, property}] = TIncremental{type, r.selection};
            n.property = property;
        } else if (text) {
            XChangeProperty(x.D, r.requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(FText.data()), static_cast<int>(FText.size()));
            n.property = property;
        } else {
            n.property = None;  // refused
        }
        XSendEvent(x.D, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
        // Synced so that errors from a requestor that has gone arrive now, under the ignoring
        // handler.
        XSync(x.D, False);
        // A whole transfer counts as served once answered; an incremental one only when its empty
        // last piece goes out.
        if (text && !incremental)
            ++FServed[x.Index(r.selection)];
    };
    // The requestor has taken (deleted) what stood in the property: the
    // next piece, or the empty one that ends the transfer.
    auto next = [&](Window Requestor, Atom Property) {
        const auto at = transfers.find({Requestor, Property});
        // Deletes of properties that belong to no transfer, such as other windows' properties, are
        // ignored.
        if (at == transfers.end())
            return;
        TIncremental& t = at->second;
        if (!t.Begun) {
            t.Begun = true;
            ++FBegun;
        }
        // With StallAfter 0 or more, pieces stop after that many. The transfer never ends, so a
        // requestor waits with no end.
        if (FOptions.StallAfter >= 0 && t.Pieces >= FOptions.StallAfter)
            return;
        const std::size_t unit = static_cast<std::size_t>(FOptions.Format / 8);
        // Piece size in bytes, rounded down to whole items of the format: with Format 32, Piece 10
        // and 25 bytes left, min gives 10 and the piece is 8 bytes.
        const std::size_t n = std::min(FOptions.Piece, FText.size() - t.Sent) / unit * unit;
        if (FOptions.PieceDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FOptions.PieceDelayMs));
        const char* bytes = FText.data() + t.Sent;
        if (unit == 1) {
            XChangeProperty(x.D, Requestor, Property, t.Type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(n));
        } else {
            // Xlib takes items of format 16 as shorts and of format 32 as longs.
            std::vector<long> longs(unit == 4 ? n / 4 : 0);
            std::vector<short> shorts(unit == 2 ? n / 2 : 0);
            for (std::size_t i = 0; i < longs.size(); ++i) {
                std::uint32_t item = 0;
                std::memcpy(&item, bytes + i * 4, 4);
                longs[i] = static_cast<long>(item);
            }
            for (std::size_t i = 0; i < shorts.size(); ++i)
                std::memcpy(&shorts[i], bytes + i * 2, 2);
            const auto* items = unit == 4 ? reinterpret_cast<const unsigned char*>(longs.data())
                                          : reinterpret_cast<const unsigned char*>(shorts.data());
            XChangeProperty(x.D, Requestor, Property, t.Type, FOptions.Format, PropModeReplace, items,
                            static_cast<int>(n / unit));
        }
        XSync(x.D, False);
        // A non-empty piece waits for the next delete. Reaching the code below means a zero-length
        // piece was just written, which ends the transfer.
        if (n > 0) {
            t.Sent += n;
            ++t.Pieces;
            ++FPieces;
            return;
        }
        const Atom selection = t.Selection;
        transfers.erase(at);
        // The requestor's events are dropped only when no other transfer of its remains.
        if (!stillUsed(Requestor))
            XSelectInput(x.D, Requestor, NoEventMask);
        ++FServed[x.Index(selection)];
    };

    // The drag under way (XDND as the source): waiting for a time stamp of
    // the server's, then for the target's XdndStatus.
    struct TDrag {
        // Version is the target's XdndAware version capped at 5. Stamp is the server time the drag
        // runs at, and Until is the point after which the drag is abandoned.
        TDropRequest Request;
        long Version = 0;
        Time Stamp = CurrentTime;
        bool Positioned = false;
        Clock::time_point Until;
    };
    std::optional<TDrag> drag;
    auto begin = [&](const TDropRequest& R) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int rc = XGetWindowProperty(x.D, R.Target, x.DndAware, 0, 1, False, XA_ATOM, &type, &format, &count,
                                          &after, &data);
        // A target counts as a drop target only if XdndAware holds exactly one 32-bit atom.
        const bool aware = rc == Success && type == XA_ATOM && format == 32 && count == 1;
        const long version = aware ? std::min(static_cast<long>(*reinterpret_cast<Atom*>(data)), 5L) : 0;
        if (data)
            XFree(data);
        // A window that is not a drop target just drops the request; no message is sent.
        if (!aware)
            return;  // no drop target: nothing to drag onto
        drag = TDrag{R, version, CurrentTime, false, Deadline(5.0)};
        // A zero-length append still makes a PropertyNotify carrying the server's time, which the
        // loop hands to enter.
        XChangeProperty(x.D, x.Owner, x.Stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XFlush(x.D);
    };
    // The server's time has come: the selection taken at it, the pointer
    // entering the target and moving to the place.
    auto enter = [&](Time Stamp) {
        // Positioned now means messages went out and an XdndStatus is awaited; Until restarts at 5
        // s from here.
        drag->Stamp = Stamp;
        drag->Positioned = true;
        drag->Until = Deadline(5.0);
        // The drag selection is taken at the server's time, so the target's request for the text
        // at that time finds this owner.
        XSetSelectionOwner(x.D, x.DndSelection, x.Owner, Stamp);
        const Window target = drag->Request.Target;
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(x.D, target, DefaultRootWindow(x.D), drag->Request.X, drag->Request.Y, &rootX, &rootY,
                              &child);
        // XdndEnter carries the protocol version in the top byte of its second long, followed by
        // three offered types.
        x.Send(target, x.DndEnter, static_cast<long>(x.Owner), drag->Version << 24, static_cast<long>(x.PlainUtf8),
               static_cast<long>(x.Utf8), static_cast<long>(x.Plain));
        // The position packs root x above root y: (300, 200) gives 0x012C00C8. The action offered
        // is copy.
        x.Send(target, x.DndPosition, static_cast<long>(x.Owner), 0, (static_cast<long>(rootX) << 16) | rootY,
               static_cast<long>(Stamp), static_cast<long>(x.DndCopy));
    };

    // Text requests wait here and are answered on a pass when FHold is clear, so a test can hold
    // the answer back.
    std::vector<XSelectionRequestEvent> waiting;  // held requests for the text
    while (!FStop) {
        while (XPending(x.D)) {
            XEvent e;
            XNextEvent(x.D, &e);
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                // Text requests are counted as asked when they arrive, even while held. Others are
                // answered straight away.
                if (isText(r)) {
                    ++FAsked[x.Index(r.selection)];
                    waiting.push_back(r);
                } else {
                    answer(r);
                }
            } else if (e.type == PropertyNotify && e.xproperty.window == x.Owner) {
                // The owner's own property events are taken here, so they never reach next. A time
                // stamp is used only while a drag waits for one.
                if (drag && !drag->Positioned && e.xproperty.atom == x.Stamp)
                    enter(e.xproperty.time);
            } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
                next(e.xproperty.window, e.xproperty.atom);
            } else if (e.type == DestroyNotify) {
                forget(e.xdestroywindow.window);  // ICCCM 2.7.2: a requestor that goes ends its transfer
            } else if (e.type == ClientMessage && e.xclient.message_type == x.DndFinished) {
                // Every XdndFinished is counted, whether or not a drag is under way.
                ++FFinished;
            } else if (e.type == ClientMessage && e.xclient.message_type == x.DndStatus && drag && drag->Positioned &&
                       static_cast<Window>(e.xclient.data.l[0]) == drag->Request.Target) {
                // Bit 0 of the status's second long means accepted. An accepted drop sends
                // XdndDrop, and the target's request for the text then arrives as a held request;
                // a refused one sends XdndLeave. The drag ends either way.
                const bool accepted = e.xclient.data.l[1] & 1;
                if (accepted)
                    x.Send(drag->Request.Target, x.DndDrop, static_cast<long>(x.Owner), 0,
                           static_cast<long>(drag->Stamp));
                else
                    x.Send(drag->Request.Target, x.DndLeave, static_cast<long>(x.Owner), 0);
                drag.reset();
            }
        }
        // No status within 5 s (or no time stamp): leave if messages went out, and give up the
        // drop.
        if (drag && Clock::now() >= drag->Until) {
            if (drag->Positioned)
                x.Send(drag->Request.Target, x.DndLeave, static_cast<long>(x.Owner), 0);
            drag.reset();
        }
        if (!drag) {
            std::vector<TDropRequest> drops;
            {
                const std::lock_guard<std::mutex> hold(x.Lock);
                if (!x.Drops.empty()) {
                    // Only the oldest queued drop is taken, so drops run one after another.
                    drops.push_back(x.Drops.front());
                    x.Drops.erase(x.Drops.begin());
                }
            }
            for (const TDropRequest& r : drops)
                begin(r);
        }
        if (!FHold) {
            for (const XSelectionRequestEvent& r : waiting)
                answer(r);
            waiting.clear();
        }
        // Waits up to 50 ms for events on the connection; XPending above has already drained what
        // was buffered.
        pollfd p{ConnectionNumber(x.D), POLLIN, 0};
        poll(&p, 1, 50);  // a wake-up now and then to see FStop, FHold and new drops
    }
}

namespace {
// Dark enough to be text on a light face.
bool Dark(const unsigned char* Px) { return Px[0] + Px[1] + Px[2] < 3 * 110; }
}  // namespace

TPixels TPixels::Part(int X, int Y, int W, int H) const
{
    TPixels out;
    // The rectangle is clipped to the image: with Width 100, X 90 and W 20, it starts at column 90
    // and is 10 wide.
    const int x0 = std::clamp(X, 0, Width), y0 = std::clamp(Y, 0, Height);
    out.Width = std::clamp(X + W, 0, Width) - x0;
    out.Height = std::clamp(Y + H, 0, Height) - y0;
    for (int y = y0; y < y0 + out.Height; ++y) {
        const auto row = Rgb.begin() + (static_cast<std::ptrdiff_t>(y) * Width + x0) * 3;
        out.Rgb.insert(out.Rgb.end(), row, row + static_cast<std::ptrdiff_t>(out.Width) * 3);
    }
    return out;
}

TPixels TPixels::Ink() const
{
    // Bounds of every dark pixel, where dark means a summed RGB below 330. No dark pixel gives
    // empty pixels.
    int left = Width, right = -1, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (Dark(&Rgb[(static_cast<std::size_t>(y) * Width + x) * 3])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? TPixels{} : Part(left, top, right - left + 1, bottom - top + 1);
}

int TPixels::TextLines() const
{
    // Counts runs of rows that hold any dark pixel, so one blank row separates two lines: ink,
    // ink, blank, ink gives 2.
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < Height; ++y) {
        bool ink = false;
        for (int x = 0; x < Width && !ink; ++x)
            ink = Dark(&Rgb[(static_cast<std::size_t>(y) * Width + x) * 3]);
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}

std::vector<int> TPixels::ColumnInk() const
{
    // The number of dark pixels in each column, left to right.
    std::vector<int> ink(static_cast<std::size_t>(Width), 0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            ink[static_cast<std::size_t>(x)] += Dark(&Rgb[(static_cast<std::size_t>(y) * Width + x) * 3]) ? 1 : 0;
    return ink;
}

namespace {

// Looked up on the PATH as posix_spawnp will, without a shell.
bool OnPath(const std::string& Tool)
{
    const char* path = std::getenv("PATH");
    // PATH unset falls back to "/usr/bin:/bin".
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    // The <= also checks the empty entry after a trailing ':'. An empty entry means the current
    // directory: "a::b" checks a, then ".", then b.
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = dirs.substr(from, to - from);
        if (::access(((dir.empty() ? std::string(".") : dir) + "/" + Tool).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

}  // namespace

// The driver needs xdotool for every window step and Xvfb for a private display.
bool CanDrive() { return OnPath("xdotool") && OnPath("Xvfb"); }

}  // namespace driver
