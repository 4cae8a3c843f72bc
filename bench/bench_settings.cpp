// The settings load at start-up over a settings file of the fourteen keys
// and over one of 10 MB (other programs' sections before ours), in the same
// run: goal, the large file starts about as quickly as the small one. The
// peak memory the load adds is measured in a new process for each file.
#include "CRCForm.h"
#include "ChildCase.h"
#include "Forms.h"
#include "Main.h"
#include "ProgramFolder.h"
#include "WorkSettings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string OurKeys =
    "[Encoding]\nCompress=1\nWipe=0\nTest=0\nSelfExtract=0\nIncludePass=0\nIncludeCRC=0\n"
    "[Decoding]\nWipe=0\nTest=0\n"
    "[Options]\nAlgorithm=3\nCipherMode=1\nLanguage=1\nAssociate=0\nShowHint=0\nSecureWipe=1\n";

std::string LargeFile()
{
    std::string s;
    for (int i = 0; s.size() < (10u << 20); ++i)
        s += "[Other" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n; a note\n";
    return s + OurKeys;
}

// A program folder of its own holding Content as "Kravelo.ini".
std::string FolderWith(const std::string& Name, const std::string& Content)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kr-bench-settings-" + Name + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Kravelo.ini", std::ios::binary) << Content;
    return folder;
}

void EnsureWindow()
{
    if (!MainForm) {
        Application->SetTitle("Kravelo");
        Application->CreateForm(MainForm);
        Application->CreateForm(formCRC);
    }
}

double TimedLoad(const std::string& Folder)
{
    SetProgramFolder(Folder);
    const auto t0 = std::chrono::steady_clock::now();
    LoadSettings();
    const auto t1 = std::chrono::steady_clock::now();
    SetProgramFolder({});
    return std::chrono::duration<double>(t1 - t0).count();
}

// The child's side: the window made and the settings of the program folder
// Arg loaded once; prints the peak resident size (KiB).
int LoadChild(const std::string& Arg, std::FILE* Out)
{
    EnsureWindow();
    TimedLoad(Arg);
    const long kib = kb::PeakResidentKiB();
    std::fprintf(Out, "%ld\n", kib);
    return kib > 0 ? 0 : 1;
}
const bool gLoadChild = kb::RegisterChildCase("settings-peak", LoadChild);

// The peak resident memory (KiB) of a new process that loads the settings
// once; -1 when it could not be measured.
long PeakOfLoad(const std::string& Folder)
{
    const kb::TChildResult child = kb::RunChildCase("settings-peak", Folder);
    long kib = -1;
    if (!child.Measured || std::sscanf(child.Output.c_str(), "%ld", &kib) != 1)
        return -1;
    return kib;
}

void BM_SettingsLoadLargeVsNormal(benchmark::State& State)
{
    EnsureWindow();
    const std::string normal = FolderWith("normal", OurKeys), large = FolderWith("large", LargeFile());
    // Each in a new process, which starts from the same heap.
    const long normalPeak = PeakOfLoad(normal), largePeak = PeakOfLoad(large);
    double normalSecs = 0, largeSecs = 0;
    for (auto _ : State) {
        normalSecs += TimedLoad(normal);
        const double t = TimedLoad(large);
        largeSecs += t;
        State.SetIterationTime(t);
    }
    std::filesystem::remove_all(normal);
    std::filesystem::remove_all(large);
    const double n = static_cast<double>(State.iterations());
    State.counters["normal_ms"] = normalSecs / n * 1e3;
    State.counters["large_ms"] = largeSecs / n * 1e3;
    if (normalPeak < 0 || largePeak < 0)
        State.SkipWithError("a child that loads the settings failed");
    else
        State.counters["large_extra_MiB"] = static_cast<double>(largePeak - normalPeak) / 1024.0;
}

}  // namespace

BENCHMARK(BM_SettingsLoadLargeVsNormal)->Name("LoadSettings/10MB-vs-normal")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
