// WipeFile over a 256 MiB file on the disk of the temporary folder: one
// pass against three passes, in the same run (goal: three passes within 4x
// the time of one). Each wipe starts from a file written and synced anew,
// so both measure the device, not the page cache.
#include "Variabile.h"
#include "WorkChecksum.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t WipeSize = 256u << 20;

std::string ScratchPath()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/kr-bench-wipe.bin";
}

// A fresh file of noise, on the device.
void WriteInput(const std::string& Path)
{
    std::vector<char> bytes(WipeSize);
    std::uint32_t x = 0x9E3779B9u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    std::ofstream(Path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const int fd = ::open(Path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

double TimedWipe(const std::string& Path, bool ThreePasses)
{
    WriteInput(Path);
    const bool saved = OptSecureWipe;
    OptSecureWipe = ThreePasses;
    const auto t0 = std::chrono::steady_clock::now();
    WipeFile(Path);
    const auto t1 = std::chrono::steady_clock::now();
    OptSecureWipe = saved;
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_WipeThreePassesVsOne(benchmark::State& State)
{
    const std::string path = ScratchPath();
    double one = 0, three = 0;
    for (auto _ : State) {
        one += TimedWipe(path, false);
        const double t = TimedWipe(path, true);
        three += t;
        State.SetIterationTime(t);
    }
    std::remove(path.c_str());
    const double n = static_cast<double>(State.iterations());
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(WipeSize));
    State.counters["one_pass_MBps"] = n * static_cast<double>(WipeSize) / 1e6 / one;
    State.counters["three_pass_MBps"] = n * static_cast<double>(WipeSize) / 1e6 / three;
    State.counters["three_vs_one"] = three / one;  // goal: 4 or less
}

}  // namespace

BENCHMARK(BM_WipeThreePassesVsOne)->Name("WipeFile/three-passes-vs-one")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
