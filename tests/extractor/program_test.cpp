// The built module as a real program: a self-decrypting program made of
// extractor.dat, a container and the trailer, copied into a fresh folder,
// started under the X server of the test run and driven with xdotool only;
// the module run by itself; and the shared libraries it asks for.
#include "ContainerKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace kre;
using testutil::ReadText;
using testutil::TempDir;

namespace {

// Starts Argv directly (no shell); its standard output into *Out when given.
pid_t Spawn(const std::vector<std::string>& Argv, int* OutFd = nullptr)
{
    std::vector<char*> args;
    for (const std::string& a : Argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    int pipeFd[2] = {-1, -1};
    if (OutFd) {
        if (::pipe(pipeFd) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
        posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
        posix_spawn_file_actions_addclose(&fa, pipeFd[1]);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (OutFd) {
        ::close(pipeFd[1]);
        *OutFd = pipeFd[0];
    }
    return pid;
}

// Runs a tool to its end and returns what it printed.
std::string Output(const std::vector<std::string>& Argv)
{
    int fd = -1;
    const pid_t pid = Spawn(Argv, &fd);
    if (pid < 0)
        return {};
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

void Xdotool(const std::vector<std::string>& Args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    Output(argv);
}

// The whole screen as a PPM file, for a test that timed out.
std::string Screenshot(const std::string& Name)
{
    const std::string file = std::string(KR_BUILD_DIR) + "/" + Name + ".ppm";
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return "(no display)";
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (img) {
        std::ofstream f(file, std::ios::binary);
        f << "P6\n" << a.width << " " << a.height << "\n255\n";
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
                f.write(rgb, 3);
            }
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return file;
}

// Waits until Ready holds, checking every 50 ms, for at most Seconds.
bool WaitFor(const std::function<bool()>& Ready, int Seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

struct TGeometry {
    int X = 0, Y = 0, W = 0, H = 0;
};

// The visible windows of that title with their place and size.
std::vector<std::pair<std::string, TGeometry>> Windows(const std::string& Title)
{
    std::vector<std::pair<std::string, TGeometry>> found;
    std::istringstream ids(Output({"xdotool", "search", "--onlyvisible", "--name", "^" + Title + "$"}));
    std::string id;
    while (ids >> id) {
        TGeometry g;
        std::istringstream s(Output({"xdotool", "getwindowgeometry", "--shell", id}));
        std::string line;
        while (std::getline(s, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string k = line.substr(0, eq);
            const int v = std::atoi(line.c_str() + eq + 1);
            if (k == "X") g.X = v;
            if (k == "Y") g.Y = v;
            if (k == "WIDTH") g.W = v;
            if (k == "HEIGHT") g.H = v;
        }
        found.emplace_back(id, g);
    }
    return found;
}

// The one window of that title and size (0 x 0: any size); "" until it shows.
std::string WindowOf(const std::string& Title, int W = 0, int H = 0)
{
    for (const auto& [id, g] : Windows(Title))
        if (W == 0 || (g.W == W && g.H == H))
            return id;
    return {};
}

void Click(const std::string& Window, int X, int Y)
{
    Xdotool({"mousemove", "--window", Window, std::to_string(X), std::to_string(Y)});
    Xdotool({"click", "1"});
}

// Clicks the first of a box's buttons (75 x 23, 6 apart, centred, 12 from
// the bottom; Count buttons).
void ClickFirstButton(const std::string& Box, int Count)
{
    TGeometry g;
    for (const std::string title : {"Confirm", "Information", "Error", "Kravelo Extractor"})
        for (const auto& [id, geo] : Windows(title))
            if (id == Box)
                g = geo;
    const int row = Count * 75 + (Count - 1) * 6;
    Click(Box, (g.W - row) / 2 + 37, g.H - 12 - 11);
}

bool Exited(pid_t Pid, int* Code = nullptr)
{
    int status = 0;
    const pid_t r = ::waitpid(Pid, &status, WNOHANG);
    if (r == Pid && Code)
        *Code = status;
    return r == Pid;
}

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X server (the test runs go under xvfb-run)";
        if (Output({"xdotool", "version"}).empty())
            GTEST_SKIP() << "xdotool is not installed";
    }
    void TearDown() override
    {
        if (Pid > 0 && !Exited(Pid)) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }

    // A self-decrypting program of Input in a fresh folder, as report.exe.
    std::string MakeProgram(const kit::Bytes& Input)
    {
        const std::string module = ReadText(KR_EXTRACTOR_MODULE);
        kit::TWriteOptions o;
        o.Sfx = true;
        o.SfxImage.assign(module.begin(), module.end());
        o.PasswordCheck = true;
        o.Crc = true;
        const kit::Bytes file = kit::Write(o, Input);
        const std::string path = Folder / "report.exe";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Starts the program and waits for its window (433 x 136).
    std::string Start(const std::string& Program)
    {
        Pid = Spawn({Program});
        EXPECT_GT(Pid, 0);
        std::string win;
        if (!WaitFor([&] { return !(win = WindowOf("Kravelo Extractor", 433, 136)).empty(); }, 30))
            ADD_FAILURE() << "the window did not show; screen: " << Screenshot("extractor-start");
        return win;
    }

    void TypePassword(const std::string& Window, const std::string& Password)
    {
        Click(Window, 96 + 120, 48 + 9);  // the password field
        Xdotool({"type", "--delay", "10", Password});
        Click(Window, 344 + 40, 48 + 9);  // Decrypt
    }

    TempDir Folder;
    pid_t Pid = -1;
};

kit::Bytes Payload()
{
    kit::Bytes b(3 * 1024 * 1024 + 12345);
    std::uint32_t x = 88172645u;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x);
    }
    return b;
}

}  // namespace

TEST_F(RealProgram, RestoresItsFileByteForByte)
{
    const kit::Bytes input = Payload();
    const std::string win = Start(MakeProgram(input));
    ASSERT_FALSE(win.empty());
    TypePassword(win, "secret");
    const std::string restored = Folder / "report.txt";
    const std::string want(input.begin(), input.end());
    // Complete: the file appears under its name only once whole, and the
    // Decrypt button is back (the CRC is checked before).
    const bool done = WaitFor([&] {
        struct stat st {};
        return ::stat(restored.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(want.size());
    }, 60);
    ASSERT_TRUE(done) << "no restored file; screen: " << Screenshot("extractor-restore");
    EXPECT_TRUE(ReadText(restored) == want);
    // No box came up (a CRC mismatch would show one).
    EXPECT_TRUE(WindowOf("Information").empty());
    EXPECT_TRUE(WindowOf("Error").empty());
    Xdotool({"windowclose", win});
    int status = 0;
    EXPECT_TRUE(WaitFor([&] { return Exited(Pid, &status); }, 20)) << Screenshot("extractor-close");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(RealProgram, AWrongPasswordLeavesAnExistingFileUntouched)
{
    const std::string win = Start(MakeProgram(Payload()));
    ASSERT_FALSE(win.empty());
    const std::string existing = Folder / "report.txt";
    std::ofstream(existing) << "mine";
    TypePassword(win, "wrong");
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = WindowOf("Confirm")).empty(); }, 30))
        << "no overwrite question; screen: " << Screenshot("extractor-confirm");
    ClickFirstButton(box, 3);  // Yes
    ASSERT_TRUE(WaitFor([&] { return !(box = WindowOf("Information")).empty(); }, 30))
        << "no password box; screen: " << Screenshot("extractor-password");
    EXPECT_EQ(ReadText(existing), "mine");
    ClickFirstButton(box, 1);
    EXPECT_TRUE(WaitFor([&] { return WindowOf("Information").empty(); }, 20));
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"report.exe", "report.txt"}));
    EXPECT_EQ(ReadText(existing), "mine");
}

TEST_F(RealProgram, TheModuleByItselfSaysSoWithoutItsWindow)
{
    const std::string copy = Folder / "extractor.dat";
    std::filesystem::copy_file(KR_EXTRACTOR_MODULE, copy);
    ::chmod(copy.c_str(), 0755);
    Pid = Spawn({copy});
    ASSERT_GT(Pid, 0);
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = WindowOf("Kravelo Extractor")).empty(); }, 30))
        << "no box; screen: " << Screenshot("extractor-alone");
    // The box, titled with the program's title: not the 433 x 136 window.
    EXPECT_TRUE(WindowOf("Kravelo Extractor", 433, 136).empty());
    ClickFirstButton(box, 1);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return Exited(Pid, &status); }, 20)) << Screenshot("extractor-alone-exit");
    EXPECT_TRUE(WIFEXITED(status));
}

TEST(ExtractorModule, NeedsOnlyTheCLibraryAndX11)
{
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
