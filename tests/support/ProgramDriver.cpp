#include "ProgramDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(double Seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }

// Strings as the NULL-ended array of pointers that exec takes.
class TArgv {
public:
    explicit TArgv(std::vector<std::string> Args) : FArgs(std::move(Args))
    {
        for (std::string& a : FArgs)
            FPointers.push_back(a.data());
        FPointers.push_back(nullptr);
    }
    char** Get() { return FPointers.data(); }

private:
    std::vector<std::string> FArgs;
    std::vector<char*> FPointers;
};

// The environment of a child: the test's, with the given names set.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& Set)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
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
        for (const auto& [resource, soft] : Limits) {
            rlimit old{};
            if (::getrlimit(resource, &old) != 0)
                continue;
            rlimit now = old;
            now.rlim_cur = std::min(soft, old.rlim_max);
            if (::setrlimit(resource, &now) == 0)
                FOld.emplace_back(resource, old);
        }
    }
    ~TStartLimits()
    {
        for (const auto& [resource, old] : FOld)
            ::setrlimit(resource, &old);
    }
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
    posix_spawn_file_actions_init(&actions);
    if (Stdout >= 0)
        posix_spawn_file_actions_adddup2(&actions, Stdout, STDOUT_FILENO);
    if (Quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!WorkDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    TArgv argv(Args);
    TArgv env(Environment(Env));
    pid_t pid = -1;
    int rc = 0;
    {
        TStartLimits limits(Limits);
        rc = posix_spawnp(&pid, Args[0].c_str(), &actions, &attr, argv.Get(), env.Get());
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + Args[0] + ": " + std::strerror(rc));
    return pid;
}

int StatusOf(int Raw) { return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw); }

// Waits for Pid up to Seconds; the status, or -1 when it still runs. Core,
// when given, tells whether the process dumped core as it ended.
int Reap(pid_t Pid, double Seconds, bool* Core = nullptr)
{
    const auto end = Deadline(Seconds);
    while (true) {
        int raw = 0;
        const pid_t r = waitpid(Pid, &raw, WNOHANG);
        if (r == Pid) {
            if (Core)
                *Core = WIFSIGNALED(raw) && WCOREDUMP(raw);
            return StatusOf(raw);
        }
        if (r < 0)
            return 255;
        if (Clock::now() >= end)
            return -1;
        Pause();
    }
}

void End(pid_t& Pid)
{
    if (Pid <= 0)
        return;
    kill(Pid, SIGTERM);
    if (Reap(Pid, 3.0) < 0) {
        kill(Pid, SIGKILL);
        Reap(Pid, 5.0);
    }
    Pid = -1;
}

std::string Slug(const std::string& Text)
{
    std::string out;
    for (char c : Text)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return out.substr(0, 60);
}

void PutBig32(std::string& Out, std::uint32_t V)
{
    for (int s = 24; s >= 0; s -= 8)
        Out += static_cast<char>((V >> s) & 0xFF);
}

void Chunk(std::FILE* F, const char* Type, const std::string& Data)
{
    std::string head;
    PutBig32(head, static_cast<std::uint32_t>(Data.size()));
    head.append(Type, 4);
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
    if (Width <= 0 || Height <= 0)
        return false;
    std::string raw;
    const std::size_t row = static_cast<std::size_t>(Width) * 3;
    raw.reserve((row + 1) * static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(Rgb) + row * static_cast<std::size_t>(y), row);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::FILE* f = std::fopen(Path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
    std::string header;
    PutBig32(header, static_cast<std::uint32_t>(Width));
    PutBig32(header, static_cast<std::uint32_t>(Height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // depth 8, RGB, deflate, no filter, no interlace
    Chunk(f, "IHDR", header);
    Chunk(f, "IDAT", packed);
    Chunk(f, "IEND", {});
    return std::fclose(f) == 0;
}

TProgramDriver::TProgramDriver(std::string Name, TDriverOptions Options)
    : FName(std::move(Name)), FOptions(std::move(Options))
{
    if (FOptions.ScreenshotDir.empty())
        FOptions.ScreenshotDir = std::string(KR_BUILD_DIR) + "/forms-screens";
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
    End(FPid);
    StopServer();
}

// Xvfb picks a free display itself and writes its number to a pipe when it
// is ready for clients.
void TProgramDriver::StartServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    try {
        FServer = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                         "tcp", "-noreset"},
                        {}, {}, -1, true);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    std::string number;
    const auto end = Deadline(20.0);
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
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty()) {
        StopServer();
        throw std::runtime_error("the private X server (Xvfb) did not start");
    }
    FDisplay = ":" + number;
}

void TProgramDriver::StopServer() { End(FServer); }

void TProgramDriver::Start(const TProgramStart& S)
{
    if (Running())
        throw std::logic_error("the driver's program runs already");
    std::vector<std::string> args{S.Program};
    args.insert(args.end(), S.Args.begin(), S.Args.end());
    auto env = S.Env;
    env.emplace_back("DISPLAY", FDisplay);
    FExitStatus = -1;
    FDumpedCore = false;
    FPid = Spawn(args, env, S.WorkDir, -1, false, S.Limits);
}

bool TProgramDriver::Running()
{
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
    if (FPid <= 0)
        return FExitStatus;
    const int status = Reap(FPid, Limit(Seconds), &FDumpedCore);
    if (status < 0)
        Fail("wait for the program to exit", "it still runs");
    FExitStatus = status;
    FPid = -1;
    return status;
}

bool TProgramDriver::SetSoftLimit(int Resource, rlim_t Soft)
{
    rlimit now{};
    if (FPid <= 0 || ::prlimit(FPid, static_cast<__rlimit_resource>(Resource), nullptr, &now) != 0)
        return false;
    now.rlim_cur = Soft;
    return ::prlimit(FPid, static_cast<__rlimit_resource>(Resource), &now, nullptr) == 0;
}

rlim_t TProgramDriver::SoftLimit(int Resource) const
{
    rlimit now{};
    if (FPid <= 0 || ::prlimit(FPid, static_cast<__rlimit_resource>(Resource), nullptr, &now) != 0)
        return RLIM_INFINITY;
    return now.rlim_cur;
}

void TProgramDriver::Kill() { End(FPid); }

TProgramDriver::TToolResult TProgramDriver::Tool(const std::vector<std::string>& Args, double Seconds)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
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
    result.Code = Reap(pid, std::max(0.0, std::chrono::duration<double>(end - Clock::now()).count()));
    if (result.Code < 0)
        End(pid);
    return result;
}

void TProgramDriver::ToolOrFail(const std::string& Step, const std::vector<std::string>& Args)
{
    const TToolResult r = Tool(Args);
    if (r.Code != 0)
        Fail(Step, "xdotool failed (status " + std::to_string(r.Code) + ")");
}

void TProgramDriver::Fail(const std::string& Step, const std::string& What)
{
    std::string message = FName + ": step '" + Step + "' failed: " + What;
    if (FPid > 0 && !Running())
        message += " (the program had ended with status " + std::to_string(FExitStatus) + ")";
    const std::string shot = Screenshot(FName + "-" + Slug(Step));
    message += shot.empty() ? "; no screenshot" : "; screenshot " + shot;
    throw EDriverTimeout(message);
}

TWindowId TProgramDriver::Search(const std::string& Pattern)
{
    const TToolResult r = Tool({"search", "--onlyvisible", "--name", Pattern});
    if (r.Code != 0)
        return 0;
    return std::strtoul(r.Out.c_str(), nullptr, 10);
}

TWindowId TProgramDriver::FindWindow(const std::string& Title)
{
    const TWindowId w = Search(ExactPattern(Title));
    return w && WindowTitle(w) == Title ? w : 0;
}

TWindowId TProgramDriver::WaitForWindow(const std::string& Title, double Seconds)
{
    const auto end = Deadline(Limit(Seconds));
    while (true) {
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
            const TToolResult r = Tool({"search", "--onlyvisible", "--name", "."});
            return r.Out.find(std::to_string(Window) + "\n") == std::string::npos;
        },
        Seconds);
}

std::string TProgramDriver::WindowTitle(TWindowId Window)
{
    TToolResult r = Tool({"getwindowname", std::to_string(Window)});
    if (!r.Out.empty() && r.Out.back() == '\n')
        r.Out.pop_back();
    return r.Out;
}

TWindowGeometry TProgramDriver::Geometry(TWindowId Window)
{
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
    static const char* const Names[] = {"click", "double-click", "triple-click"};
    ToolOrFail(std::string(Names[std::min(Count, 3) - 1]) + " of button " + std::to_string(Button) + " at " +
                   std::to_string(X) + "," + std::to_string(Y) + " of window " + std::to_string(Window),
               {"mousemove", "--window", std::to_string(Window), "--sync", std::to_string(X), std::to_string(Y),
                "click", "--repeat", std::to_string(Count), "--delay", "80", std::to_string(Button)});
}

void TProgramDriver::Type(TWindowId Window, const std::string& Text)
{
    ToolOrFail("focus window " + std::to_string(Window), {"windowfocus", "--sync", std::to_string(Window)});
    ToolOrFail("type into window " + std::to_string(Window), {"type", "--delay", "15", "--", Text});
}

void TProgramDriver::Key(TWindowId Window, const std::string& Keys)
{
    ToolOrFail("focus window " + std::to_string(Window), {"windowfocus", "--sync", std::to_string(Window)});
    ToolOrFail("press " + Keys, {"key", "--delay", "15", Keys});
}

void TProgramDriver::ChooseFile(TWindowId Chooser, const std::string& Path, double Seconds)
{
    Key(Chooser, "ctrl+l");
    Key(Chooser, "ctrl+a");
    Type(Chooser, Path);
    Key(Chooser, "Return");
    WaitForWindowGone(Chooser, Seconds);
}

void TProgramDriver::WaitUntil(const std::string& Step, const std::function<bool()>& Condition, double Seconds)
{
    const auto end = Deadline(Limit(Seconds));
    while (!Condition()) {
        if (Clock::now() >= end)
            Fail(Step, "the condition did not hold in time");
        Pause();
    }
}

std::string TProgramDriver::Screenshot(const std::string& NameOrPath, TWindowId Of)
{
    std::string path = NameOrPath;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) {
        std::error_code ec;
        std::filesystem::create_directories(FOptions.ScreenshotDir, ec);
        path = FOptions.ScreenshotDir + "/" + NameOrPath + ".png";
    }
    const TPixels p = Grab(Of);
    return !p.Rgb.empty() && WritePng(path, p.Width, p.Height, p.Rgb.data()) ? path : std::string();
}

void TProgramDriver::CloseWindow(TWindowId Window)
{
    ::Display* d = XOpenDisplay(FDisplay.c_str());
    if (!d)
        Fail("close window " + std::to_string(Window), "no display " + FDisplay);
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

TPixels TProgramDriver::Grab(TWindowId Of)
{
    TPixels out;
    ::Display* d = XOpenDisplay(FDisplay.c_str());
    if (!d)
        return out;
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    // The window's rectangle of the screen (read from the screen, so that
    // the grab cannot fail on a window partly off it), or the whole screen.
    int left = 0, top = 0;
    if (Of) {
        const TWindowGeometry g = Geometry(Of);
        left = std::clamp(g.X, 0, a.width);
        top = std::clamp(g.Y, 0, a.height);
        a.width = std::min(g.X + g.Width, a.width) - left;
        a.height = std::min(g.Y + g.Height, a.height) - top;
    }
    XImage* image = a.width <= 0 || a.height <= 0
                        ? nullptr
                        : XGetImage(d, root, left, top, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image) {
        out.Width = a.width;
        out.Height = a.height;
        out.Rgb.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 3);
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
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

// ---- TSelectionOwner ----

struct TSelectionOwner::TX {
    ::Display* D = nullptr;
    Window Owner = 0;
    Atom Clipboard = 0, Targets = 0, Utf8 = 0, Text = 0;
    XErrorHandler Before = nullptr;
    std::thread Thread;
};

TSelectionOwner::TSelectionOwner(const std::string& Display, std::string Text)
    : FX(std::make_unique<TX>()), FText(std::move(Text))
{
    TX& x = *FX;
    x.D = XOpenDisplay(Display.c_str());
    if (!x.D)
        throw std::runtime_error("the selection owner cannot open display " + Display);
    // A requestor that went away makes its answer fail: no reason to end the test.
    x.Before = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    x.Owner = XCreateSimpleWindow(x.D, DefaultRootWindow(x.D), 0, 0, 1, 1, 0, 0, 0);
    x.Clipboard = XInternAtom(x.D, "CLIPBOARD", False);
    x.Targets = XInternAtom(x.D, "TARGETS", False);
    x.Utf8 = XInternAtom(x.D, "UTF8_STRING", False);
    x.Text = XInternAtom(x.D, "TEXT", False);
    for (const Atom selection : {x.Clipboard, static_cast<Atom>(XA_PRIMARY)})
        XSetSelectionOwner(x.D, selection, x.Owner, CurrentTime);
    const bool owns = XGetSelectionOwner(x.D, x.Clipboard) == x.Owner && XGetSelectionOwner(x.D, XA_PRIMARY) == x.Owner;
    if (!owns) {
        XSetErrorHandler(x.Before);
        XCloseDisplay(x.D);
        throw std::runtime_error("the selection owner did not get the selections of " + Display);
    }
    x.Thread = std::thread([this] { Run(); });
}

TSelectionOwner::~TSelectionOwner()
{
    FStop = true;
    FX->Thread.join();
    XSetErrorHandler(FX->Before);
    XCloseDisplay(FX->D);
}

int TSelectionOwner::Served(const std::string& Selection) const
{
    return Selection == "CLIPBOARD" ? FClipboard.load() : Selection == "PRIMARY" ? FPrimary.load() : 0;
}

int TSelectionOwner::Asked(const std::string& Selection) const
{
    return Selection == "CLIPBOARD" ? FClipboardAsked.load() : Selection == "PRIMARY" ? FPrimaryAsked.load() : 0;
}

// The connection is this thread's alone from here on (Xlib connections are
// not shared between threads without XInitThreads).
void TSelectionOwner::Run()
{
    TX& x = *FX;
    auto isText = [&](const XSelectionRequestEvent& R) {
        return R.target == x.Utf8 || R.target == XA_STRING || R.target == x.Text;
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
        if (r.target == x.Targets) {
            const Atom targets[] = {x.Targets, x.Utf8, XA_STRING, x.Text};
            XChangeProperty(x.D, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 4);
            n.property = property;
        } else if (text) {
            XChangeProperty(x.D, r.requestor, property, r.target == x.Text ? x.Utf8 : r.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(FText.data()),
                            static_cast<int>(FText.size()));
            n.property = property;
        } else {
            n.property = None;  // refused
        }
        XSendEvent(x.D, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&n));
        XSync(x.D, False);
        if (text)
            ++(r.selection == x.Clipboard ? FClipboard : FPrimary);
    };
    std::vector<XSelectionRequestEvent> waiting;  // held requests for the text
    while (!FStop) {
        while (XPending(x.D)) {
            XEvent e;
            XNextEvent(x.D, &e);
            if (e.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& r = e.xselectionrequest;
            if (isText(r)) {
                ++(r.selection == x.Clipboard ? FClipboardAsked : FPrimaryAsked);
                waiting.push_back(r);
            } else {
                answer(r);
            }
        }
        if (!FHold) {
            for (const XSelectionRequestEvent& r : waiting)
                answer(r);
            waiting.clear();
        }
        pollfd p{ConnectionNumber(x.D), POLLIN, 0};
        poll(&p, 1, 50);  // a wake-up now and then to see FStop and FHold
    }
}

namespace {
// Dark enough to be text on a light face.
bool Dark(const unsigned char* Px) { return Px[0] + Px[1] + Px[2] < 3 * 110; }
}  // namespace

TPixels TPixels::Part(int X, int Y, int W, int H) const
{
    TPixels out;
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
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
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

bool CanDrive() { return OnPath("xdotool") && OnPath("Xvfb"); }

}  // namespace driver
