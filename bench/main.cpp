// Runs every registered benchmark, then prints per cipher: ours in the four
// modes and the best table-driven peer in CBC, in MB/s, with the ratio
// ours/peer (CBC);
// per hash ("<Hash>/<impl>/HASH"): ours and the best peer, with the ratio.
#include "BenchSupport.h"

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
            const auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                rates[r.run_name.str()] = it->second.value / 1e6;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // name = Cipher/impl/mode
        std::map<std::string, std::map<std::string, double>> ours;
        std::map<std::string, std::pair<std::string, double>> best;
        for (const auto& [name, mbs] : rates) {
            const auto a = name.find('/'), b = name.find('/', a + 1);
            if (a == std::string::npos || b == std::string::npos)
                continue;
            const std::string cipher = name.substr(0, a), impl = name.substr(a + 1, b - a - 1);
            const std::string mode = name.substr(b + 1);
            // A cipher is measured against table-driven peers: those that use
            // the processor's AES instructions carry "-aesni" or "-vpaes".
            const bool tables = impl.find("-aesni") == std::string::npos && impl.find("-vpaes") == std::string::npos;
            if (impl == "ours")
                ours[cipher][mode] = mbs;
            else if ((mode == "HASH" || (mode == "CBC" && tables)) && mbs > best[cipher].second)
                best[cipher] = {impl, mbs};
        }
        std::printf("\n%-10s %9s %9s %9s %9s   %-16s %9s  %s\n", "MB/s", "CBC", "CFB8", "CFB", "OFB", "best peer",
                    "", "ours/peer");
        for (auto& [cipher, m] : ours) {
            const auto& p = best[cipher];
            if (m.count("HASH")) {  // a hash: one figure, against the best peer
                std::printf("%-10s %9.1f %9s %9s %9s   %-16s %9.1f  %.2fx\n", cipher.c_str(), m["HASH"], "", "", "",
                            p.first.c_str(), p.second, p.second > 0 ? m["HASH"] / p.second : 0.0);
                continue;
            }
            std::printf("%-10s %9.1f %9.1f %9.1f %9.1f   %-16s %9.1f  %.2fx\n", cipher.c_str(), m["CBC"], m["CFB8"],
                        m["CFB"], m["OFB"], p.first.c_str(), p.second, p.second > 0 ? m["CBC"] / p.second : 0.0);
        }
    }

private:
    std::map<std::string, double> rates;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
