// Runs every registered benchmark, then prints per cipher: ours in the four
// modes and the best table-driven peer in CBC, in MB/s, with the ratio
// ours/peer (CBC; Rijndael on each of its kernels);
// per hash ("<Hash>/<impl>/HASH"): ours and the best peer, with the ratio;
// AES-192 both ways on both our kernels beside the peers that use the AES
// instructions, the ratios to the fastest of them and the goals; the whole
// plain AES task beside cat. A figure that was not measured says so. Started
// as a child for one measured case (ChildCase.h), it runs that case alone.
#include "BenchSupport.h"
#include "ChildCase.h"
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            // With --benchmark_repetitions the median stands for the runs.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            if (r.error_occurred)  // no figure: the summary says so
                continue;
            const auto it = r.counters.find("bytes_per_second");
            std::string name = r.run_name.str();
            if (const auto t = name.find("/real_time"); t != std::string::npos)
                name.erase(t);
            if (it != r.counters.end())
                rates[name] = it->second.value / 1e6;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // name = Cipher/impl/mode
        std::map<std::string, std::map<std::string, double>> ours;
        std::map<std::string, std::pair<std::string, double>> best;
        std::map<std::string, std::map<std::string, double>> aes, task;
        for (const auto& [name, mbs] : rates) {
            const auto a = name.find('/'), b = name.find('/', a + 1);
            if (a == std::string::npos || b == std::string::npos)
                continue;
            const std::string cipher = name.substr(0, a), impl = name.substr(a + 1, b - a - 1);
            const std::string mode = name.substr(b + 1);
            if (cipher == "Task") {
                task[impl][mode] = mbs;
                continue;
            }
            if (cipher == "Rijndael")
                aes[impl][mode] = mbs;
            // A cipher is measured against table-driven peers: those that use
            // the processor's AES instructions carry "-aesni" or "-vpaes".
            const bool tables = impl.find("-aesni") == std::string::npos && impl.find("-vpaes") == std::string::npos;
            if (impl == "ours")
                ours[cipher][mode] = mbs;
            else if (impl == "ours-tables")
                ours[cipher + "-tables"][mode] = mbs;
            else if ((mode == "HASH" || (mode == "CBC" && tables)) && mbs > best[cipher].second)
                best[cipher] = {impl, mbs};
        }
        std::printf("\n%-16s %9s %9s %9s %9s   %-16s %9s  %s\n", "MB/s", "CBC", "CFB8", "CFB", "OFB", "best peer",
                    "", "ours/peer");
        for (auto& [row, m] : ours) {
            const auto& p = best[row.substr(0, row.find('-'))];
            const std::string peer = p.first.empty() ? kb::NotMeasured : p.first;
            if (m.count("HASH")) {  // a hash: one figure, against the best peer
                std::printf("%-16s %9s %9s %9s %9s   %-16s %9s  %s\n", row.c_str(), kb::Rate(m["HASH"]).c_str(), "", "",
                            "", peer.c_str(), kb::Rate(p.second).c_str(), kb::Ratio(m["HASH"], p.second).c_str());
                continue;
            }
            std::printf("%-16s %9s %9s %9s %9s   %-16s %9s  %s\n", row.c_str(), kb::Rate(m["CBC"]).c_str(),
                        kb::Rate(m["CFB8"]).c_str(), kb::Rate(m["CFB"]).c_str(), kb::Rate(m["OFB"]).c_str(), peer.c_str(),
                        kb::Rate(p.second).c_str(), kb::Ratio(m["CBC"], p.second).c_str());
        }
        PrintAes(aes);
        PrintTask(task);
    }

    // Ours on both kernels and the peers that measured the decrypting side
    // too (those with the AES instructions), the fastest of them per column.
    static void PrintAes(std::map<std::string, std::map<std::string, double>>& aes)
    {
        static const char* const cols[] = {"CBC", "CBC-dec", "CFB", "CFB-dec", "OFB"};
        std::map<std::string, double> fastest;
        std::printf("\nAES-192, MB/s     %9s %9s %9s %9s %9s\n", cols[0], cols[1], cols[2], cols[3], cols[4]);
        for (auto& [impl, m] : aes) {
            if (!m.count("CBC-dec"))
                continue;
            std::printf("%-17s", impl.c_str());
            for (const char* c : cols) {
                std::printf(" %9s", kb::Rate(m[c]).c_str());
                if (impl.rfind("ours", 0) != 0)
                    fastest[c] = std::max(fastest[c], m[c]);
            }
            std::printf("\n");
        }
        if (!aes.count("ours") || fastest.empty())
            return;
        for (const char* kernel : {"ours", "ours-tables"}) {
            std::printf("%-17s", (std::string(kernel) + "/peer").c_str());
            for (const char* c : cols)
                std::printf(" %9s", kb::Ratio(aes[kernel][c], fastest[c]).c_str());
            std::printf("   (against the fastest peer)\n");
        }
        const double ours = aes["ours"]["CBC"], peer = fastest["CBC"], dec = aes["ours"]["CBC-dec"];
        const bool both = ours > 0 && peer > 0;
        std::printf("goals: CBC encryption %s the fastest peer (0.9x or better: %s); CBC decryption %s MB/s "
                    "(2000 or better: %s)\n",
                    kb::Ratio(ours, peer).c_str(), !both ? kb::NotMeasured : ours / peer >= 0.9 ? "met" : "not met",
                    dec > 0 ? kb::Fixed(dec, 0).c_str() : kb::NotMeasured, dec <= 0 ? kb::NotMeasured : dec >= 2000 ? "met" : "not met");
    }

    // The whole plain AES task, file to file, beside cat on the same file.
    static void PrintTask(std::map<std::string, std::map<std::string, double>>& task)
    {
        if (!task.count("cat"))
            return;
        const double cat = task["cat"]["copy"];
        std::printf("\nwhole plain AES task, MB/s: cat %s", kb::Rate(cat).c_str());
        for (const auto& [impl, m] : task)
            for (const auto& [what, mbs] : m)
                if (impl != "cat")
                    std::printf("; %s %s %s (%s cat)", impl.c_str(), what.c_str(), kb::Rate(mbs).c_str(),
                                kb::Ratio(mbs, cat).c_str());
        std::printf("\n");
    }

private:
    std::map<std::string, double> rates;
};
}  // namespace

int main(int argc, char** argv)
{
    kb::RunChildCaseIfAsked();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
