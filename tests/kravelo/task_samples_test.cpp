// The sample containers through the real decrypt task: each gives the
// outcome its index line names, seen as the user sees it.
#include "SampleIndex.h"
#include "TaskKit.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace testutil;

TEST_F(TaskFixture, TheSampleContainersDecryptAsTheirIndexSays)
{
    // The box (empty: none) and the log prefix of each outcome.
    const std::string damaged = "is damaged";
    const std::map<std::string, std::pair<std::string, std::string>> outcome = {
        {"valid", {"", "Decryption OK >> "}},
        {"WrongPassword", {"Invalid password !", "Decryption FAILED >> "}},
        {"CrcMismatch", {"Invalid CRC32 for output file !", "Decryption FAILED : "}},
        {"ShortFile", {"Invalid input file type !", "Decryption FAILED >> "}},
        {"BadSignature", {"Invalid input file type !", "Decryption FAILED >> "}},
        {"UnknownCipher", {"Invalid input file type !", "Decryption FAILED >> "}},
        {"UnknownMode", {"Invalid input file type !", "Decryption FAILED >> "}},
    };
    const auto all = samples::LoadIndex();
    ASSERT_FALSE(all.empty());
    for (const samples::Sample& s : all) {
        SCOPED_TRACE("index.txt:" + std::to_string(s.Line) + " " + s.File);
        // The main program reads containers from offset 0 only: a
        // self-decrypting program fails the signature test, whatever it holds.
        const bool sfx = std::filesystem::path(s.File).extension() == ".exe";
        const std::string expected = sfx ? "BadSignature" : s.Expected;
        const auto known = outcome.find(expected);
        const std::string box = known != outcome.end() ? known->second.first : damaged;
        const std::string prefix = known != outcome.end() ? known->second.second : "Decryption FAILED >> ";
        TempDir into;
        const std::string container = (samples::Folder() / s.File).string();
        const std::size_t boxesBefore = BoxTexts().size();
        if (!box.empty())
            Seam->QueueBox(mrOk);
        Decrypt(container, into.Path(), s.Password);
        const std::vector<std::string> boxes = BoxTexts();
        ASSERT_EQ(boxes.size(), boxesBefore + (box.empty() ? 0 : 1));
        if (!box.empty()) {
            EXPECT_NE(boxes.back().find(box), std::string::npos) << boxes.back();
        }
        EXPECT_EQ(LastLog(), prefix + container);
        ExpectIdle();
        const std::vector<std::string> left = FolderNames(into.Path());
        if (expected == "valid" || expected == "CrcMismatch") {
            ASSERT_EQ(left.size(), 1u);  // a CRC failure keeps the restored file
            if (expected == "valid") {
                EXPECT_EQ(ReadBytes(into / left[0]), kit::Pattern(static_cast<std::size_t>(samples::PatternSize(s))));
            }
        } else {
            EXPECT_TRUE(left.empty());
        }
    }
}

}  // namespace
