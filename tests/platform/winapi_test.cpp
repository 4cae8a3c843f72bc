/*
 * Tests the Windows calls emulated on a POSIX system, each against what the test can observe
 * directly: GetTempPathA read from TMPDIR, version blocks read back from the running program's own
 * file, process memory counters, plug-in libraries, ShellExecuteA and ShellOpenDefault, and
 * MulDiv. Several tests change environment variables through ScopedEnv objects, and each lives for
 * a single case or test. The shell tests depend on two things: TScriptedInteraction recording
 * calls while it exists, and a PATH narrowed to a temporary folder so that only the script written
 * there is found.
 */
#include "Interaction.h"
#include "SysUtils.h"
#include "TempDir.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <vector>

using testutil::ReadText;
using testutil::ScopedEnv;
using testutil::TempDir;
using testutil::WriteText;

TEST(TempPath, FromTmpdirOrTmp)
{
    struct Case {
        const char* Tmpdir;  // nullptr: unset
        const char* Expected;
    };
    // An unset or empty TMPDIR falls back to "/tmp/". A trailing slash is added when it is missing
    // and kept when it is already there.
    const Case cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/scratch/", "/scratch/"}};
    for (const auto& c : cases) {
        ScopedEnv env("TMPDIR", c.Tmpdir);
        char buf[1024];
        // The size passed is one less than the buffer, so buf[n] stays inside the array even in
        // the longest case.
        const DWORD n = GetTempPathA(1023, buf);
        ASSERT_EQ(n, std::strlen(c.Expected)) << c.Expected;
        EXPECT_EQ(std::string(buf, n), c.Expected);
        EXPECT_EQ(buf[n], '\0');
    }
}

TEST(TempPath, BufferSizeRule)
{
    // Told that 1023 characters fit: a folder of 1022 fits with its zero; one
    // of 1023 does not, and then the size needed is returned and nothing written.
    for (std::size_t len : {std::size_t {1022}, std::size_t {1023}, std::size_t {3000}}) {
        // Two slashes around len - 2 letters give a string of exactly len characters. For example,
        // 1022 is 1 + 1020 + 1.
        const std::string dir = "/" + std::string(len - 2, 'd') + "/";
        ScopedEnv env("TMPDIR", dir.c_str());
        std::vector<char> buf(1024, '#');
        const DWORD n = GetTempPathA(1023, buf.data());
        if (len <= 1022) {
            EXPECT_EQ(n, len);
            EXPECT_EQ(std::string(buf.data(), n), dir);
        } else {
            // When the text does not fit, the result counts the terminating zero (1023 gives
            // 1024). The untouched '#' shows that nothing was copied.
            EXPECT_EQ(n, len + 1);
            EXPECT_EQ(buf[0], '#');
        }
    }
    ScopedEnv env("TMPDIR", nullptr);
    EXPECT_EQ(GetTempPathA(0, nullptr), 6u);  // "/tmp/" and its zero
}

namespace {
// The version text as the About page builds it, "" when there is none.
std::string VersionOf(const std::string& File)
{
    // Seeding the handle with 99 lets the check below prove that the call writes zero into it.
    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSizeA(File.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0)
        return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoA(File.c_str(), handle, size, block.data()))
        return "read failed";
    void* p = nullptr;
    UINT len = 0;
    // The root query "\\" must give exactly one fixed-info record. Any other length is treated as
    // failure.
    if (!VerQueryValueA(block.data(), "\\", &p, &len) || len != sizeof(VS_FIXEDFILEINFO))
        return "query failed";
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    return std::to_string(info->dwFileVersionMS >> 16) + "." + std::to_string(info->dwFileVersionMS & 0xFFFF) + "." +
           std::to_string(info->dwFileVersionLS >> 16) + "." + std::to_string(info->dwFileVersionLS & 0xFFFF);
}
}  // namespace

TEST(VersionInfo, ReadBackFromTheProgramFile)
{
    char self[4096];
    const DWORD n = GetModuleFileNameA(0, self, sizeof self);
    ASSERT_GT(n, 0u);
    // Module 0 is the running program, and its path has to match ParamStr(0).
    EXPECT_EQ(std::string(self, n), ParamStr(0));
    EXPECT_EQ(VersionOf(self), "0.5.1.70");

    // With data appended behind the program image, as a self-decrypting output has.
    TempDir dir;
    const std::string copy = dir / "sfx.exe";
    // Appending 5000 bytes to a copy shows that data after the image does not change the version
    // that is read.
    std::filesystem::copy_file(self, copy);
    WriteText(dir / "tail", std::string(5000, 'p'));
    {
        // The stream is scoped so that it is flushed and closed before VersionOf reads the copy.
        std::ofstream out(copy, std::ios::binary | std::ios::app);
        out << ReadText(dir / "tail");
    }
    EXPECT_EQ(VersionOf(copy), "0.5.1.70");

    // Buffer too small, an unknown block.
    const DWORD size = GetFileVersionInfoSizeA(self, nullptr);
    std::vector<unsigned char> block(size);
    // One byte short of the reported size fails; the exact size then succeeds.
    EXPECT_EQ(GetFileVersionInfoA(self, 0, size - 1, block.data()), 0);
    ASSERT_NE(GetFileVersionInfoA(self, 0, size, block.data()), 0);
    void* p = nullptr;
    UINT len = 0;
    // The string-table path is not answered, so only the root record can be queried.
    EXPECT_EQ(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &p, &len), 0);
}

TEST(VersionInfo, FilesWithoutABlockAnswerZero)
{
    TempDir dir;
    WriteText(dir / "text.txt", "no version here");
    WriteText(dir / "empty", "");
    const std::string truncated = dir / "truncated";
    {
        const std::string self = ReadText(ParamStr(0));
        WriteText(truncated, self.substr(0, 200));  // ELF header, no sections
        std::string bad = self;
        bad[0x2E] = '\x7F';  // section headers said to lie far past the end
        WriteText(dir / "badcount", bad);
    }
    // A non-versioned library, plain text, an empty file, a cut or corrupted image, a missing name
    // and a directory must each report size 0.
    for (const std::string& f : {std::string(KR_TEST_PLUGIN), dir / "text.txt", dir / "empty", truncated,
                                dir / "badcount", dir / "missing", dir.Path()})
        EXPECT_EQ(GetFileVersionInfoSizeA(f.c_str(), nullptr), 0u) << f;
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST(ProcessMemory, WorkingSetFollowsTheResidentSet)
{
    PROCESS_MEMORY_COUNTERS c {};
    c.cb = sizeof c;
    ASSERT_NE(GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c), 0);
    EXPECT_GT(c.WorkingSetSize, 100u * 1024);
    EXPECT_GE(c.PeakWorkingSetSize, c.WorkingSetSize);

    // The test writes one byte every 4096 bytes across 64 MiB. The check below asks for only half
    // of that growth.
    std::vector<char> touched(64 << 20);
    for (std::size_t i = 0; i < touched.size(); i += 4096)
        touched[i] = 1;
    PROCESS_MEMORY_COUNTERS after {};
    ASSERT_NE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after), 0);
    EXPECT_GE(after.WorkingSetSize, c.WorkingSetSize + (32u << 20));

    // cb one byte short of the structure is refused, as is an unknown process value.
    EXPECT_EQ(GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c - 1), 0);
    EXPECT_EQ(GetProcessMemoryInfo(1234, &c, sizeof c), 0);  // no other process
}

TEST(Libraries, PluginLoadsAndAnswers)
{
    const HMODULE lib = LoadLibraryA(KR_TEST_PLUGIN);
    // The handle has to be 32 or more to count as loaded.
    ASSERT_GE(lib, 32u);
    using Query = const char* (*)();
    using Exec = void (*)(void*, unsigned char);
    auto name = reinterpret_cast<Query>(GetProcAddress(lib, "D_NAME"));
    auto eng = reinterpret_cast<Query>(GetProcAddress(lib, "D_ENG"));
    auto exec = reinterpret_cast<Exec>(GetProcAddress(lib, "D_EXEC"));
    ASSERT_TRUE(name && eng && exec);
    EXPECT_STREQ(name(), "Test plug-in");
    EXPECT_STREQ(eng(), "Counts nothing, in English");
    int app = 0;
    exec(&app, 1);
    EXPECT_EQ(app, 101);
    EXPECT_EQ(GetProcAddress(lib, "D_MISSING"), nullptr);
    EXPECT_NE(FreeLibrary(lib), 0);

    TempDir dir;
    WriteText(dir / "fake.so", "not a library");
    ::mkdir((dir / "folder.so").c_str(), 0700);
    // A text file, a directory, a missing file and an empty name all load as 0.
    for (const std::string& f : {dir / "fake.so", dir / "folder.so", dir / "missing.so", std::string()})
        EXPECT_EQ(LoadLibraryA(f.c_str()), 0u) << f;
    EXPECT_EQ(FreeLibrary(0), 0);
}

TEST(Shell, ExecuteGoesThroughTheSeam)
{
    // While the seam exists, each ShellExecuteA is recorded in Calls instead of being run. It
    // returns above 32 unless ShellResult is set.
    TScriptedInteraction seam;
    EXPECT_GT(ShellExecuteA(0, "open", "/opt/kravelo/Help/Kravelo.chm", nullptr, nullptr, SW_SHOWNORMAL), 32u);
    EXPECT_GT(ShellExecuteA(0, nullptr, "https://example.org/en", nullptr, nullptr, SW_SHOWNORMAL), 32u);
    // Setting ShellResult to SE_ERR_FNF makes the next call return 2.
    seam.ShellResult = SE_ERR_FNF;
    EXPECT_EQ(ShellExecuteA(0, "open", "/missing", nullptr, nullptr, SW_SHOWNORMAL), 2u);
    ASSERT_EQ(seam.Calls.size(), 3u);
    EXPECT_EQ(seam.Calls[0].Kind, TCallKind::Shell);
    EXPECT_EQ(seam.Calls[0].Title, "open");
    EXPECT_EQ(seam.Calls[0].Text, "/opt/kravelo/Help/Kravelo.chm");
    // A null verb is recorded as an empty Title.
    EXPECT_EQ(seam.Calls[1].Title, "");
    EXPECT_EQ(seam.Calls[1].Text, "https://example.org/en");
}

TEST(Shell, DefaultStartsXdgOpenWithOneArgumentAndNoShell)
{
    // A stand-in xdg-open that writes down its arguments: no browser starts.
    TempDir dir;
    const std::string out = dir / "args";
    // The script writes its argument count and then each argument to a .tmp file and renames it. A
    // poll therefore never reads a half-written file.
    WriteText(dir / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$KR_FAKE_OUT.tmp\"\n/bin/mv \"$KR_FAKE_OUT.tmp\" \"$KR_FAKE_OUT\"\n");
    ::chmod((dir / "xdg-open").c_str(), 0755);
    ScopedEnv path("PATH", dir.Path().c_str());
    ScopedEnv fake("KR_FAKE_OUT", out.c_str());

    // The poll waits up to 1000 × 10 ms for the file, then reads whatever exists.
    auto waitFor = [&](const std::string& File) {
        for (int i = 0; i < 1000 && !FileExists(File); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ReadText(File);
    };
    // The space, semicolon and $(id) would split the target or create "pwned" if it passed through
    // a shell. The expected "1\n" proves it arrives as one argument.
    const std::string target = dir / "a b; touch " + dir.Path() + "pwned $(id)";
    // No seam installed: the console fallback's shell call is the platform's.
    EXPECT_GT(ShellExecuteA(0, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32u);
    EXPECT_EQ(waitFor(out), "1\n" + target + "\n");
    EXPECT_FALSE(FileExists(dir / "pwned"));

    // The old output is removed so that the next wait sees only the new run.
    DeleteFile(out);
    // A relative name starting with '-' is passed with a "./" prefix.
    EXPECT_GT(ShellOpenDefault("", "-x.html"), 32);
    EXPECT_EQ(waitFor(out), "1\n./-x.html\n");  // never read as an option

    // Any verb other than open or empty gives SE_ERR_NOASSOC, and an empty file gives SE_ERR_FNF.
    EXPECT_EQ(ShellOpenDefault("print", "/x.txt"), SE_ERR_NOASSOC);
    EXPECT_EQ(ShellOpenDefault("open", ""), SE_ERR_FNF);
    TempDir empty;
    ScopedEnv nowhere("PATH", empty.Path().c_str());
    // With no xdg-open on PATH, opening fails with SE_ERR_NOASSOC.
    EXPECT_EQ(ShellOpenDefault("open", "/x.txt"), SE_ERR_NOASSOC);
}

TEST(Arithmetic, MulDivRoundsToNearest)
{
    struct Case {
        int A, B, C, Expected;
    };
    // The re-entry dialog's dialog units for a 6 x 13 font.
    const Case cases[] = {
        {180, 6, 4, 270}, {63, 13, 8, 102}, {19, 13, 8, 31}, {164, 6, 4, 246}, {41, 13, 8, 67},
        {50, 6, 4, 75},   {14, 13, 8, 23},  {38, 6, 4, 57},  {92, 6, 4, 138},  {8, 6, 4, 12},
        {5, 1, 2, 3},     {-5, 1, 2, -3},   {5, -1, 2, -3},  {1, 1, 0, -1},    {0x7FFFFFFF, 2, 1, -1},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    // Results round half away from zero: 5*1/2 = 2.5 gives 3, and -2.5 gives -3. Also 63*13/8 =
    // 102.375 gives 102, and 19*13/8 = 30.875 gives 31. A zero divisor or a result beyond int
    // gives -1, while max*max/max survives a wide intermediate.
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}
