// The file tasks end to end, with the window hidden: a plain encrypt and a
// plain decrypt task of a 256 MiB file (Twofish CBC) against the raw cipher
// over the same bytes in memory and against gpg; the plain encrypt task with
// Rijndael, whose AES instructions leave the file's reads and writes the
// larger share, against its raw cipher; a compressing task on a
// 256 MiB text against gzip -9; and the peak resident memory of a task for a
// small and a large input, each in a new process of its own. A summary
// follows the run; a figure that could not be measured says so.
#include "CRCForm.h"
#include "ChildCase.h"
#include "Container.h"
#include "Figures.h"
#include "Forms.h"
#include "Interaction.h"
#include "Main.h"
#include "Variabile.h"
#include "WorkTasks.h"
#include "WorkTexts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t DataSize = 256 * MiB;
const char* const Password = "benchmark password";

// The program as a user starts it, its window never shown; boxes would come
// from a scripted seam (none is expected: outputs are removed before a task).
struct TProgram {
    TProgram()
    {
        Application->SetTitle("Kravelo");
        Seam = std::make_unique<TScriptedInteraction>();
        Application->CreateForm(MainForm);
        Application->CreateForm(formCRC);
        SetEnglishTexts();
        MainForm->edtPassword->SetText(Password);
        const char* tmp = std::getenv("TMPDIR");
        Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kr-bench-XXXXXX";
        if (!::mkdtemp(Folder.data()))
            std::abort();
        Folder += "/";
        std::filesystem::create_directory(Folder + "gnupg");
        std::filesystem::permissions(Folder + "gnupg", std::filesystem::perms::owner_all);
        ::setenv("GNUPGHOME", (Folder + "gnupg").c_str(), 1);
    }
    // The gpg agent started for this home removes its own sockets when it
    // sees them go, which races the removal here: retry, never raise.
    ~TProgram()
    {
        std::error_code ec;
        for (int i = 0; i < 5 && std::filesystem::remove_all(Folder, ec) == static_cast<std::uintmax_t>(-1); ++i)
            ec.clear();
    }
    std::unique_ptr<TScriptedInteraction> Seam;
    std::string Folder;
};

TProgram& Program()
{
    static TProgram p;
    return p;
}

std::string Path(const std::string& Name) { return Program().Folder + Name; }

// Bytes that do not compress: a xorshift generator.
void WriteRandomFile(const std::string& File, std::int64_t Size)
{
    std::vector<std::uint64_t> block(MiB / 8);
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    std::FILE* f = std::fopen(File.c_str(), "wb");
    for (std::int64_t done = 0; done < Size; done += MiB) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        std::fwrite(block.data(), 1, static_cast<std::size_t>(std::min<std::int64_t>(MiB, Size - done)), f);
    }
    std::fclose(f);
}

// An English-like text: words of a small vocabulary in a random order.
void WriteTextFile(const std::string& File, std::int64_t Size)
{
    static const char* const words[] = {"the ",     "file ",   "is ",      "encrypted ", "under ",   "a ",
                                        "password ", "and ",    "restored ", "by ",        "its ",     "owner ",
                                        "while ",   "chunks ", "of ",      "data ",      "move\n",   "through ",
                                        "cipher ",  "window ", "program ", "container ", "header ", "table.\n"};
    std::string text;
    text.reserve(static_cast<std::size_t>(Size) + 16);
    std::uint32_t x = 2463534242u;
    while (static_cast<std::int64_t>(text.size()) < Size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        text += words[x % 24];
    }
    text.resize(static_cast<std::size_t>(Size));
    std::FILE* f = std::fopen(File.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

const std::string& RandomInput()
{
    static const std::string f = [] {
        const std::string p = Path("random.bin");
        WriteRandomFile(p, DataSize);
        return p;
    }();
    return f;
}

const std::string& TextInput()
{
    static const std::string f = [] {
        const std::string p = Path("text.txt");
        WriteTextFile(p, DataSize);
        return p;
    }();
    return f;
}

// Runs a program with its arguments, no shell; stdout to Out when given.
int Run(const std::vector<std::string>& Args, const std::string& Out = {})
{
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, Out.empty() ? "/dev/null" : Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Filled by the runs, read by the summary (defined before it, so they outlive it).
std::map<std::string, double> gRates;                   // MB/s
std::map<std::string, std::pair<long, long>> gPeaks;    // KiB before and after the task
std::map<std::string, double>& Rates() { return gRates; }
std::map<std::string, std::pair<long, long>>& Peaks() { return gPeaks; }

// Times one whole operation per iteration (Prepare untimed) and keeps MB/s.
template <class Prepare, class Op>
void Timed(benchmark::State& St, const std::string& Key, std::int64_t Bytes, Prepare&& Before, Op&& Do)
{
    double seconds = 0;
    for (auto _ : St) {
        Before();
        const auto t0 = std::chrono::steady_clock::now();
        Do();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        St.SetIterationTime(s);
        seconds += s;
    }
    St.SetBytesProcessed(St.iterations() * Bytes);
    if (!St.error_occurred())  // a run that failed gives no figure
        Rates()[Key] = static_cast<double>(St.iterations() * Bytes) / seconds / 1e6;
}

void Remove(const std::string& F) { std::filesystem::remove(F); }

bool TaskSucceeded(const char* Prefix)
{
    const auto& lines = MainForm->lstJob->Items().Lines();
    return !lines.empty() && lines.back().rfind(Prefix, 0) == 0;
}

// After the timed runs of a task: one that did not end with its log line
// Prefix fails the benchmark, and its figure goes.
void ExpectTaskLine(benchmark::State& St, const std::string& Key, const char* Prefix)
{
    if (TaskSucceeded(Prefix))
        return;
    Rates().erase(Key);
    St.SkipWithError("the task failed");
}

// ---- peak memory: a new process per task and size ------------------------------

// The child's side: "<size> <kind>" (0 plain encrypt, 1 compressed encrypt,
// 2 plain decrypt of a container made first); prints the peak resident size
// before and after the task (KiB). The child makes its own window, on a
// display connection of its own.
int PeakChild(const std::string& Arg, std::FILE* Out)
{
    long long size = 0;
    int kind = 0;
    if (std::sscanf(Arg.c_str(), "%lld %d", &size, &kind) != 2)
        return 2;
    const std::string in = Path("rss-" + std::to_string(size));
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        if (!f)
            return 2;
        std::fclose(f);
        // Sparse: the task reads every byte all the same.
        if (::truncate(in.c_str(), size) != 0)
            return 2;
    }
    long before = kb::PeakResidentKiB();
    OptAlgorithm = 0;
    OptCipherMode = 0;
    MainForm->edtPassword->SetText(Password);
    const std::string out = in + ".kre";
    if (kind == 0) {
        KR_EncryptFile(in, out);
    } else if (kind == 1) {
        KR_CompressEncryptFile(in, out);
    } else {
        KR_EncryptFile(in, out);
        before = kb::PeakResidentKiB();
        Remove(in);
        MainForm->edtPassword->SetText(Password);
        KR_DecryptFile(out, Program().Folder);
    }
    const long after = kb::PeakResidentKiB();
    const bool ok = TaskSucceeded(kind == 2 ? "Decryption OK" : "Encryption OK");
    Remove(in);
    Remove(out);
    std::fprintf(Out, "%ld %ld\n", before, after);
    return ok && before > 0 ? 0 : 1;
}
const bool gPeakChild = kb::RegisterChildCase("task-peak", PeakChild);

void PeakOf(benchmark::State& St, const std::string& Key, std::int64_t Size, int Kind)
{
    for (auto _ : St) {
        const kb::TChildResult child = kb::RunChildCase("task-peak", std::to_string(Size) + " " + std::to_string(Kind));
        long r[2] = {0, 0};
        if (!child.Measured || std::sscanf(child.Output.c_str(), "%ld %ld", &r[0], &r[1]) != 2) {
            St.SkipWithError("the task failed");
            break;
        }
        Peaks()[Key] = {r[0], r[1]};
        St.counters["peak_KiB"] = static_cast<double>(r[1]);
        St.counters["growth_KiB"] = static_cast<double>(r[1] - r[0]);
    }
}

void BM_PeakPlainEncrypt16M(benchmark::State& St) { PeakOf(St, "plain encrypt 16 MiB", 16 * MiB, 0); }
void BM_PeakPlainEncrypt1G(benchmark::State& St) { PeakOf(St, "plain encrypt 1 GiB", 1024 * MiB, 0); }
void BM_PeakPlainDecrypt16M(benchmark::State& St) { PeakOf(St, "plain decrypt 16 MiB", 16 * MiB, 2); }
void BM_PeakPlainDecrypt1G(benchmark::State& St) { PeakOf(St, "plain decrypt 1 GiB", 1024 * MiB, 2); }
void BM_PeakCompress16M(benchmark::State& St) { PeakOf(St, "compressed encrypt 16 MiB", 16 * MiB, 1); }
// The largest input a compressed container holds is 536821760 bytes.
void BM_PeakCompress512M(benchmark::State& St) { PeakOf(St, "compressed encrypt 511 MiB", 511 * MiB, 1); }

// ---- plain tasks against the raw cipher and gpg ----------------------------------

// The plain encrypt task with the algorithm of list index Algorithm.
void EncryptTaskWith(benchmark::State& St, const std::string& Key, std::uint8_t Algorithm)
{
    const std::string in = RandomInput(), out = Path("random-" + std::to_string(Algorithm) + ".kre");
    OptAlgorithm = Algorithm;
    OptCipherMode = 0;
    Timed(St, Key, DataSize, [&] {
        Remove(out);
        MainForm->edtPassword->SetText(Password);
    }, [&] { KR_EncryptFile(in, out); });
    OptAlgorithm = 0;
    ExpectTaskLine(St, Key, "Encryption OK");
    Remove(out);
}
void BM_EncryptTask(benchmark::State& St) { EncryptTaskWith(St, "encrypt task", 0); }
void BM_EncryptTaskRijndael(benchmark::State& St) { EncryptTaskWith(St, "rijndael encrypt task", 1); }

// The same task with the window shown (under Xvfb): what repainting the
// Status page after every chunk costs.
void BM_EncryptTaskShown(benchmark::State& St)
{
    const std::string in = RandomInput(), out = Path("random-shown.kre");
    MainForm->Show();
    Timed(St, "encrypt task, window shown", DataSize, [&] {
        Remove(out);
        MainForm->edtPassword->SetText(Password);
    }, [&] { KR_EncryptFile(in, out); });
    MainForm->Hide();
    ExpectTaskLine(St, "encrypt task, window shown", "Encryption OK");
}

// The raw cipher over the same bytes in memory, in the tasks' calls of 32767 bytes.
void RawCipher(benchmark::State& St, const std::string& Key, std::uint8_t Algorithm, bool Encrypt)
{
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(DataSize), 0x5A);
    std::unique_ptr<TKR_blockcipher> cipher(kre::CreateCipherByIndex(Algorithm, nullptr));
    cipher->CipherMode = cmCBC;
    cipher->SetupKeyFromPassword(Password);
    Timed(St, Key, DataSize, [] {}, [&] {
        for (std::int64_t p = 0; p < DataSize; p += 32767) {
            const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(32767, DataSize - p));
            if (Encrypt)
                cipher->EncryptBuffer(buf.data() + p, buf.data() + p, n);
            else
                cipher->DecryptBuffer(buf.data() + p, buf.data() + p, n);
        }
        benchmark::ClobberMemory();
    });
}
void BM_RawEncrypt(benchmark::State& St) { RawCipher(St, "raw encrypt", 0, true); }
void BM_RawDecrypt(benchmark::State& St) { RawCipher(St, "raw decrypt", 0, false); }
void BM_RawEncryptRijndael(benchmark::State& St) { RawCipher(St, "rijndael raw encrypt", 1, true); }

std::vector<std::string> Gpg(std::vector<std::string> Args)
{
    std::vector<std::string> a = {"gpg", "--batch", "--yes", "--quiet", "--pinentry-mode", "loopback", "--passphrase", Password};
    a.insert(a.end(), Args.begin(), Args.end());
    return a;
}

void BM_GpgEncrypt(benchmark::State& St)
{
    const std::string in = RandomInput(), out = Path("random.gpg");
    Timed(St, "gpg encrypt", DataSize, [&] { Remove(out); }, [&] {
        if (Run(Gpg({"--symmetric", "--cipher-algo", "TWOFISH", "--compress-algo", "none", "-o", out, in})) != 0)
            St.SkipWithError("gpg failed");
    });
}

void BM_DecryptTask(benchmark::State& St)
{
    const std::string in = RandomInput(), container = Path("random.kre"), restored = Path("restored/random.bin");
    std::filesystem::create_directory(Path("restored"));
    if (!std::filesystem::exists(container)) {
        MainForm->edtPassword->SetText(Password);
        KR_EncryptFile(in, container);
    }
    Timed(St, "decrypt task", DataSize, [&] {
        Remove(restored);
        MainForm->edtPassword->SetText(Password);
    }, [&] { KR_DecryptFile(container, Path("restored")); });
    ExpectTaskLine(St, "decrypt task", "Decryption OK");
}

void BM_GpgDecrypt(benchmark::State& St)
{
    const std::string in = RandomInput(), enc = Path("random.gpg"), out = Path("random.gpg.out");
    if (!std::filesystem::exists(enc))
        Run(Gpg({"--symmetric", "--cipher-algo", "TWOFISH", "--compress-algo", "none", "-o", enc, in}));
    Timed(St, "gpg decrypt", DataSize, [&] { Remove(out); }, [&] {
        if (Run(Gpg({"--decrypt", "-o", out, enc})) != 0)
            St.SkipWithError("gpg failed");
    });
}

// ---- the compressing task against gzip -9 -----------------------------------------

// The counter "ratio": the output's size over the input's, when there is one.
void PackedRatio(benchmark::State& St, const std::string& Out)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(Out, ec);
    if (!ec)
        St.counters["ratio"] = static_cast<double>(size) / static_cast<double>(DataSize);
}

void BM_CompressTask(benchmark::State& St)
{
    const std::string in = TextInput(), out = Path("text.kre");
    OptAlgorithm = 0;
    OptCipherMode = 0;
    Timed(St, "compressed task", DataSize, [&] {
        Remove(out);
        MainForm->edtPassword->SetText(Password);
    }, [&] { KR_CompressEncryptFile(in, out); });
    ExpectTaskLine(St, "compressed task", "Encryption OK");
    PackedRatio(St, out);
}

void BM_Gzip9(benchmark::State& St)
{
    const std::string in = TextInput(), out = Path("text.gz");
    Timed(St, "gzip -9", DataSize, [] {}, [&] {
        if (Run({"gzip", "-9", "-c", in}, out) != 0)
            St.SkipWithError("gzip failed");
    });
    PackedRatio(St, out);
}

// The memory figures first, while this process is still small.
BENCHMARK(BM_PeakPlainEncrypt16M)->Name("Tasks.peak/plain-encrypt-16MiB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakPlainEncrypt1G)->Name("Tasks.peak/plain-encrypt-1GiB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakPlainDecrypt16M)->Name("Tasks.peak/plain-decrypt-16MiB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakPlainDecrypt1G)->Name("Tasks.peak/plain-decrypt-1GiB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakCompress16M)->Name("Tasks.peak/compressed-16MiB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakCompress512M)->Name("Tasks.peak/compressed-511MiB")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptTask)->Name("Tasks.encrypt/task")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptTaskShown)->Name("Tasks.encrypt/task-window-shown")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEncrypt)->Name("Tasks.encrypt/raw-cipher")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptTaskRijndael)->Name("Tasks.encrypt/task-rijndael")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEncryptRijndael)->Name("Tasks.encrypt/raw-cipher-rijndael")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpgEncrypt)->Name("Tasks.encrypt/gpg")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptTask)->Name("Tasks.decrypt/task")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDecrypt)->Name("Tasks.decrypt/raw-cipher")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpgDecrypt)->Name("Tasks.decrypt/gpg")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressTask)->Name("Tasks.compress/task")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gzip9)->Name("Tasks.compress/gzip-9")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The figures against their goals, printed when the run ends.
struct TSummary {
    ~TSummary()
    {
        auto& r = Rates();
        if (r.empty() && Peaks().empty())
            return;
        // A figure that could not be measured says so.
        auto rate = [&](const char* k) { return r.count(k) ? r[k] : 0.0; };
        auto ratio = [&](const char* a, const char* b) { return kb::Ratio(rate(a), rate(b)); };
        std::printf("\nFile tasks, 256 MiB, Twofish CBC unless named, window hidden (MB/s):\n");
        for (const char* k : {"encrypt task", "encrypt task, window shown", "raw encrypt", "gpg encrypt", "decrypt task", "raw decrypt", "gpg decrypt",
                              "compressed task", "gzip -9", "rijndael encrypt task", "rijndael raw encrypt"})
            std::printf("  %-28s %8s\n", k, kb::Rate(rate(k)).c_str());
        std::printf("  encrypt task / raw cipher %s (goal 0.90x), / gpg %s (goal 1.5x)\n",
                    ratio("encrypt task", "raw encrypt").c_str(), ratio("encrypt task", "gpg encrypt").c_str());
        std::printf("  decrypt task / raw cipher %s (goal 0.90x), / gpg %s (goal 1.5x)\n",
                    ratio("decrypt task", "raw decrypt").c_str(), ratio("decrypt task", "gpg decrypt").c_str());
        std::printf("  rijndael encrypt task / raw cipher %s (goal 0.80x)\n",
                    ratio("rijndael encrypt task", "rijndael raw encrypt").c_str());
        std::printf("  compressed task / gzip -9 %s (goal 1.5x)\n", ratio("compressed task", "gzip -9").c_str());
        std::printf("Peak resident memory of a task in a new process (KiB, before -> after):\n");
        for (const char* k : {"plain encrypt 16 MiB", "plain encrypt 1 GiB", "plain decrypt 16 MiB", "plain decrypt 1 GiB",
                              "compressed encrypt 16 MiB", "compressed encrypt 511 MiB"}) {
            const auto it = Peaks().find(k);
            if (it == Peaks().end()) {
                std::printf("  %-28s %s\n", k, kb::NotMeasured);
                continue;
            }
            const auto [before, after] = it->second;
            std::printf("  %-28s %8ld -> %8ld (+%ld)\n", k, before, after, after - before);
        }
    }
} gSummary;

}  // namespace
