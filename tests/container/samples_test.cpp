// Every sample of tests/data/containers/ against the outcome its index line
// gives: adding a sample is adding a file and a line.
#include "ContainerKit.h"
#include "SampleIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace kre;

namespace {

namespace fs = std::filesystem;

using samples::Folder;
using samples::LoadIndex;

// Reads the whole file as raw bytes: binary mode stops newline translation, and
// istreambuf_iterator keeps every byte, whitespace included.
kit::Bytes LoadFile(const fs::path& P)
{
    std::ifstream in(P, std::ios::binary);
    return kit::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ContainerSamples, EachGivesTheOutcomeItsIndexLineNames)
{
    const auto samples = LoadIndex();
    ASSERT_FALSE(samples.empty());
    std::set<std::string> listed;
    for (const auto& s : samples) {
        // The trace names the index line and the sample file, so any failure below points at the
        // entry that caused it.
        SCOPED_TRACE("index.txt:" + std::to_string(s.Line) + " " + s.File);
        listed.insert(s.File);
        const fs::path path = Folder() / s.File;
        ASSERT_TRUE(fs::exists(path));
        kit::TReadOptions how;
        // Samples ending in .exe are read as self-decrypting programs; every other sample is read
        // as a plain container.
        how.Sfx = path.extension() == ".exe";
        const kit::TReadResult r = kit::Read(LoadFile(path), s.Password, how);
        // This gives the same words the index uses: "valid" when there is no fault, otherwise the
        // fault's enumerator name.
        const std::string got = r.Fault == TContainerFault::None ? "valid" : FaultName(r.Fault);
        EXPECT_EQ(got, s.Expected) << FaultText(r.Fault);
        if (s.Expected == "valid" && r.Fault == TContainerFault::None) {
            // rfind at position 0 tests only the prefix. The 8 characters of "pattern:" are then
            // cut off, so "pattern:70000" is compared against kit::Pattern(70000).
            ASSERT_EQ(s.Content.rfind("pattern:", 0), 0u) << "a valid sample names its content";
            EXPECT_EQ(r.Output, kit::Pattern(std::stoul(s.Content.substr(8))));
        }
    }
    // No sample lies in the folder without a line.
    for (const auto& e : fs::directory_iterator(Folder())) {
        const auto ext = e.path().extension();
        // Only .kre and .exe files count as samples, so the index file and any other file in the
        // folder need no line.
        if (ext == ".kre" || ext == ".exe") {
            EXPECT_TRUE(listed.count(e.path().filename().string())) << e.path().filename() << " has no index line";
        }
    }
}
