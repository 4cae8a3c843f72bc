#pragma once
// The index of the sample containers in tests/data/containers: one line per
// sample with its file, password, expected outcome and restored content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace samples {

inline const std::filesystem::path& Folder()
{
    static const std::filesystem::path f = std::filesystem::path(KR_TEST_DATA) / "containers";
    return f;
}

struct Sample {
    int Line = 0;
    std::string File, Password, Expected, Content;
};

inline std::vector<Sample> LoadIndex()
{
    std::ifstream in(Folder() / "index.txt");
    EXPECT_TRUE(in) << "index.txt";
    std::vector<Sample> all;
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Sample s;
        s.Line = no;
        if (!(words >> s.File))
            continue;
        EXPECT_TRUE(words >> s.Password >> s.Expected) << "index.txt:" << no << ": needs file, password, outcome";
        words >> s.Content;
        all.push_back(s);
    }
    return all;
}

// "pattern:N": N bytes, byte i = i mod 256; -1 when the sample names none.
inline long PatternSize(const Sample& S)
{
    return S.Content.rfind("pattern:", 0) == 0 ? std::stol(S.Content.substr(8)) : -1;
}

}  // namespace samples
