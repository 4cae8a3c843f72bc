// The extractor's restore against the raw cipher, and its peak memory.
//  - Restore/<MiB>: a plain Twofish CBC self-decrypting program of that size
//    restored through the window's routine (window hidden, scripted seam);
//  - RawTwofishCbc/<MiB>: the same bytes deciphered in memory in calls of
//    32767 bytes, no files;
//  - PeakMemory/<MiB>: a restore in a child of its own, whose peak resident
//    size (ru_maxrss) is the counter peak_kib: flat from 16 MiB to 1 GiB.
// Afterwards the size of extractor.dat is printed with the restore ratio.
// Goals: Restore at 0.9x RawTwofishCbc or better; extractor.dat under 2 MB.
#include "DataPath.h"
#include "Forms.h"
#include "Interaction.h"
#include "Main.h"
#include "SelfFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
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
    for (auto _ : State)
        RestoreOnce(p);
    State.SetBytesProcessed(State.iterations() * (State.range(0) << 20));
}

void RawTwofishCbc(benchmark::State& State)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(State.range(0)) << 20, 0x5A);
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(0, nullptr));
    for (auto _ : State) {
        PrepareCipher(*c, cmCBC, "secret");
        for (std::size_t at = 0; at < data.size(); at += ChunkSize) {
            const auto n = static_cast<std::int32_t>(std::min<std::size_t>(ChunkSize, data.size() - at));
            c->DecryptBuffer(data.data() + at, data.data() + at, n);
        }
        benchmark::DoNotOptimize(data.data());
    }
    State.SetBytesProcessed(State.iterations() * (State.range(0) << 20));
}

void PeakMemory(benchmark::State& State)
{
    const std::string p = Program(State.range(0));
    long peak = 0;
    for (auto _ : State) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            RestoreOnce(p);
            ::_exit(0);
        }
        int status = 0;
        rusage use{};
        ::wait4(pid, &status, 0, &use);
        peak = use.ru_maxrss;
    }
    State.counters["peak_kib"] = static_cast<double>(peak);
}

BENCHMARK(Restore)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawTwofishCbc)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemory)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::printf("extractor.dat: %lld bytes (goal: under 2 MB)\n",
                static_cast<long long>(std::filesystem::file_size(KR_EXTRACTOR_MODULE, ec)));
    std::filesystem::remove_all(Scratch(), ec);
    return 0;
}
