// The extractor's restore against the raw cipher, and its peak memory.
//  - Restore/<MiB>: a plain Twofish CBC self-decrypting program of that size
//    restored through the window's routine (window hidden, scripted seam);
//  - RawTwofishCbc/<MiB>: the same bytes deciphered in memory in calls of
//    32767 bytes, no files;
//  - RestoreVsRaw/<MiB>: the two in turn in each iteration, with their ratio;
//  - PeakMemory/<MiB>: a restore in a new process of its own (this program
//    started again), whose peak resident size (VmHWM) is the counter
//    peak_kib: flat from 16 MiB to 1 GiB.
// Afterwards the size of extractor.dat is printed with the restore ratio.
// Goals: Restore at 0.9x RawTwofishCbc or better; extractor.dat under 2 MB.
#include "ChildCase.h"
#include "DataPath.h"
#include "Forms.h"
#include "Interaction.h"
#include "Main.h"
#include "SelfFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kre;

namespace {

const std::string& Scratch()
{
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "kr-bench-XXXXXX").string();
        if (!::mkdtemp(t.data()))
            std::abort();
        return t + "/";
    }();
    return dir;
}

// A plain Twofish CBC self-decrypting program of Mib MiB (a small image in
// front), written once per size through the container library's writer.
std::string Program(std::int64_t Mib)
{
    static std::map<std::int64_t, std::string> made;
    if (auto it = made.find(Mib); it != made.end())
        return it->second;
    const std::string in = Scratch() + "input.bin", path = Scratch() + std::to_string(Mib) + ".exe";
    {
        TFileStream f(in, fmCreate);
        std::vector<std::uint8_t> piece(1 << 20);
        for (std::size_t i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
        for (std::int64_t k = 0; k < Mib; ++k)
            f.WriteBuffer(piece.data(), static_cast<std::int32_t>(piece.size()));
    }
    TFileStream src(in, fmOpenRead), out(path, fmCreate);
    const std::vector<std::uint8_t> image(4096, 0x7F);
    out.WriteBuffer(image.data(), static_cast<std::int32_t>(image.size()));
    TContainerHeader h;
    h.SetSignature();
    h.CipherId = CipherIds[0];
    h.SetOrigName("restored.bin");
    h.HasPasswordCheck = true;
    h.SetCheckValue(0x12345678);
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(0, nullptr));
    PrepareCipher(*c, cmCBC, "secret");
    h.EncipherCheck(*c);
    WriteHeader(out, h);
    EncryptPlain(*c, src, out, Mib << 20);
    WriteTrailer(out, Mib << 20);
    std::filesystem::remove(in);
    return made[Mib] = path;
}

// One restore through the extractor's own routine, the window never shown.
void RestoreOnce(const std::string& Program)
{
    std::filesystem::remove(Scratch() + "restored.bin");
    SetSelfFile(Program);
    TScriptedInteraction seam;
    Application->CreateForm(MainForm);
    MainForm->edtPassword->SetText("secret");
    MainForm->KR_DecryptFile(Program, Scratch());
    delete MainForm;
    MainForm = nullptr;
}

void Restore(benchmark::State& State)
{
    const std::string p = Program(State.range(0));
    for (auto _ : State) {
        // Dropping the last run's 256 MiB output is no part of a restore.
        State.PauseTiming();
        std::filesystem::remove(Scratch() + "restored.bin");
        State.ResumeTiming();
        RestoreOnce(p);
    }
    State.SetBytesProcessed(State.iterations() * (State.range(0) << 20));
}

// The raw cipher's pass over Data in calls of 32767 bytes.
void RawPass(TKR_blockcipher& Cipher, std::vector<std::uint8_t>& Data)
{
    PrepareCipher(Cipher, cmCBC, "secret");
    for (std::size_t at = 0; at < Data.size(); at += ChunkSize) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(ChunkSize, Data.size() - at));
        Cipher.DecryptBuffer(Data.data() + at, Data.data() + at, n);
    }
    benchmark::DoNotOptimize(Data.data());
}

void RawTwofishCbc(benchmark::State& State)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(State.range(0)) << 20, 0x5A);
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(0, nullptr));
    for (auto _ : State)
        RawPass(*c, data);
    State.SetBytesProcessed(State.iterations() * (State.range(0) << 20));
}

// A restore and the raw pass in turn within each iteration, so that a load
// that comes and goes on a shared machine weighs on both alike; the counter
// ratio_vs_raw is the goal's figure (0.9 or more).
void RestoreVsRaw(benchmark::State& State)
{
    const std::string p = Program(State.range(0));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(State.range(0)) << 20, 0x5A);
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(0, nullptr));
    double restoreSecs = 0, rawSecs = 0;
    for (auto _ : State) {
        std::filesystem::remove(Scratch() + "restored.bin");
        using clock = std::chrono::steady_clock;
        const auto t0 = clock::now();
        RestoreOnce(p);
        const auto t1 = clock::now();
        RawPass(*c, data);
        const auto t2 = clock::now();
        const double r = std::chrono::duration<double>(t1 - t0).count();
        restoreSecs += r;
        rawSecs += std::chrono::duration<double>(t2 - t1).count();
        State.SetIterationTime(r);
    }
    const double bytes = static_cast<double>(State.iterations()) * static_cast<double>(State.range(0) << 20);
    State.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    State.counters["restore_MBps"] = bytes / 1e6 / restoreSecs;
    State.counters["raw_MBps"] = bytes / 1e6 / rawSecs;
    State.counters["ratio_vs_raw"] = rawSecs / restoreSecs;
}

// The child's side: one restore of the program Arg into a scratch folder of
// its own, removed afterwards; prints the peak resident size (KiB).
const bool gRestoreChild = kb::RegisterChildCase("restore", [](const std::string& Arg, std::FILE* Out) {
    RestoreOnce(Arg);
    const long kib = kb::PeakResidentKiB();
    const bool restored = std::filesystem::exists(Scratch() + "restored.bin");
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
    std::fprintf(Out, "%ld\n", kib);
    return restored && kib > 0 ? 0 : 1;
});

void PeakMemory(benchmark::State& State)
{
    const std::string p = Program(State.range(0));
    for (auto _ : State) {
        const kb::TChildResult child = kb::RunChildCase("restore", p);
        long kib = -1;
        if (!child.Measured || std::sscanf(child.Output.c_str(), "%ld", &kib) != 1) {
            State.SkipWithError("the restore failed");
            break;
        }
        State.counters["peak_kib"] = static_cast<double>(kib);
    }
}

BENCHMARK(Restore)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawTwofishCbc)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(RestoreVsRaw)->Arg(256)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    kb::RunChildCaseIfAsked();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::printf("extractor.dat: %lld bytes (goal: under 2 MB)\n",
                static_cast<long long>(std::filesystem::file_size(KR_EXTRACTOR_MODULE, ec)));
    std::filesystem::remove_all(Scratch(), ec);
    return 0;
}
