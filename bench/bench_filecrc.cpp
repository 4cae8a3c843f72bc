// FileCrc32 over a 256 MiB file in the page cache against zlib's crc32 over
// the same bytes in memory, in the same run (goal: 0.8x or better).
#include "WorkChecksum.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each iteration times FileCrc32 reading the file, then zlib over the in-memory copy. Only the
// file time is reported as the iteration time; counters give both rates and their ratio.
void BM_FileCrc32VsZlibInMemory(benchmark::State& State)
{
    const std::size_t size = 256u << 20;
    std::vector<unsigned char> bytes(size);
    // A 32-bit xorshift (shifts 13, 17, 5) fills the buffer with varied, repeatable bytes.
    std::uint32_t x = 0x9E3779B9u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR when set and non-empty, else /tmp.
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kr-bench-filecrc.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(size));
    std::uint32_t warm = 0;
    // This warm-up read puts the file in the page cache, so the iterations read from memory, not
    // disk.
    FileCrc32(path, warm);  // into the page cache
    double fileSecs = 0, zlibSecs = 0;
    for (auto _ : State) {
        using clock = std::chrono::steady_clock;
        const auto t0 = clock::now();
        std::uint32_t crc = 0;
        FileCrc32(path, crc);
        const auto t1 = clock::now();
        const uLong z = crc32(0L, bytes.data(), static_cast<uInt>(size));
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(z);
        // Both sums cover the same bytes; a mismatch marks the run as failed instead of reporting
        // its speed.
        if (crc != static_cast<std::uint32_t>(z))
            State.SkipWithError("FileCrc32 and zlib disagree");
        const double f = std::chrono::duration<double>(t1 - t0).count();
        fileSecs += f;
        zlibSecs += std::chrono::duration<double>(t2 - t1).count();
        // Manual time: only the file part counts as the iteration's time.
        State.SetIterationTime(f);
    }
    std::remove(path.c_str());
    const double n = static_cast<double>(State.iterations());
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(size));
    // Example: 4 iterations of 256 MiB (268435456 bytes) in 1.0 s of file time give about 1073.7
    // MB/s.
    State.counters["file_MBps"] = n * static_cast<double>(size) / 1e6 / fileSecs;
    State.counters["zlib_mem_MBps"] = n * static_cast<double>(size) / 1e6 / zlibSecs;
    // Example: zlib 0.10 s against file 0.125 s gives 0.8.
    State.counters["ratio_vs_zlib"] = zlibSecs / fileSecs;  // goal: 0.8 or more
}

}  // namespace

// Four fixed iterations, reported in milliseconds.
BENCHMARK(BM_FileCrc32VsZlibInMemory)->Name("FileCrc32/file-vs-zlib-memory")->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
