#pragma once
// The free() scan of tests/tools/free_scan.c around a program that a test
// starts: the needles it looks for, the environment that loads it into the
// program, and the lines it wrote about freed heap blocks that still held
// one, by label.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

// A sanitizer's allocator takes the place of the C library's (and its
// run-time must come first in a program): no free() of ours can watch.
#if defined(__SANITIZE_ADDRESS__)
#define KR_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_SANITIZER_ALLOCATOR 1
#endif
#endif

// Why freed blocks cannot be watched in this build (nullptr when they can).
inline const char* FreeScanUnavailable()
{
#ifdef KR_SANITIZER_ALLOCATOR
    return "the sanitizer's allocator replaces the C library's free";
#else
    return nullptr;
#endif
}

class TFreeScan {
public:
    // The tool's shared object at Tool; its files in Folder (with a
    // trailing '/').
    TFreeScan(std::string Tool, const std::string& Folder)
        : FTool(std::move(Tool)), FNeedles(Folder + "free-scan.needles"), FReport(Folder + "free-scan.report")
    {
    }

    // Data as one needle (Piece 0) or each whole piece of Piece bytes of it
    // that starts a multiple of Stride bytes in as a needle of its own
    // (Stride 0: pieces that do not overlap); every needle has at least 16
    // bytes.
    void Needle(const std::string& Label, const void* Data, std::size_t Size, std::uint32_t Piece = 0,
                std::uint32_t Stride = 0)
    {
        Put32(Piece);
        Put32(Stride);
        Put32(static_cast<std::uint32_t>(Label.size()));
        Put32(static_cast<std::uint32_t>(Size));
        FRecords += Label;
        FRecords.append(static_cast<const char*>(Data), Size);
    }
    void Needle(const std::string& Label, const std::string& Data, std::uint32_t Piece = 0)
    {
        Needle(Label, Data.data(), Data.size(), Piece);
    }

    // The environment that loads the scan into a program with these needles.
    std::vector<std::pair<std::string, std::string>> Environment() const
    {
        std::ofstream(FNeedles, std::ios::binary | std::ios::trunc) << FRecords;
        std::ofstream(FReport, std::ios::trunc).flush();
        return {{"LD_PRELOAD", FTool}, {"FREE_SCAN_NEEDLES", FNeedles}, {"FREE_SCAN_REPORT", FReport}};
    }

    // The report's lines for Label that came since the last call for it
    // (all of them at the first).
    std::vector<std::string> NewHits(const std::string& Label)
    {
        std::ifstream in(FReport);
        std::vector<std::string> hits;
        std::string line;
        std::size_t index = 0, &seen = Seen(Label);
        for (; std::getline(in, line); ++index)
            if (index >= seen && line.find(" label " + Label + " ") != std::string::npos)
                hits.push_back(line);
        seen = index;
        return hits;
    }

private:
    void Put32(std::uint32_t V)
    {
        for (int i = 0; i < 4; ++i)
            FRecords += static_cast<char>((V >> (8 * i)) & 0xFF);
    }
    std::size_t& Seen(const std::string& Label)
    {
        for (auto& [label, seen] : FSeen)
            if (label == Label)
                return seen;
        return FSeen.emplace_back(Label, 0).second;
    }

    std::string FTool, FNeedles, FReport, FRecords;
    std::vector<std::pair<std::string, std::size_t>> FSeen;
};

// The callers of a report line, innermost first.
inline std::vector<std::string> Callers(const std::string& Line)
{
    std::vector<std::string> callers;
    const std::size_t at = Line.find(" callers");
    std::istringstream words(at == std::string::npos ? std::string() : Line.substr(at + 8));
    for (std::string w; words >> w;)
        callers.push_back(w);
    return callers;
}

// True when the line's block was freed by the X library on its own
// account: the free came from inside it and so did the call that led
// there. (A block that the program hands back through XFree has the program
// as the second caller.)
inline bool FreedInsideX(const std::string& Line)
{
    const std::vector<std::string> c = Callers(Line);
    return c.size() >= 2 && c[0].starts_with("libX11+") && c[1].starts_with("libX11+");
}

// A password of Length letters and digits, which xdotool types on any
// keyboard map, drawn so that no 16 characters of it come twice.
inline std::string TypeablePassword(std::size_t Length)
{
    static const char Keys[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string p;
    std::uint32_t x = 0x2545F491u;
    for (std::size_t i = 0; i < Length; ++i) {
        x = x * 1664525u + 1013904223u;
        p += Keys[(x >> 16) % 62];
    }
    return p;
}

// The lines, one a line, for a failure message.
inline std::string Lines(const std::vector<std::string>& L)
{
    std::string s;
    for (const std::string& l : L)
        s += l + "\n";
    return s;
}

}  // namespace testutil
