// A self-decrypting program as the tasks build it, with the real module:
// started in a fresh folder on a private X display and driven like a user,
// it restores the file byte for byte, written over another file as well.
#include "ProgramDriver.h"
#include "TaskKit.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace testutil;
using driver::TProgramDriver;
using driver::TWindowId;

class TaskSfxProgram : public TaskFixture, public ::testing::WithParamInterface<TOutputKind> {};

TEST_P(TaskSfxProgram, RestoresTheFileItCarries)
{
    WriteBytes(Folder / "extractor.dat", ReadBytes(KR_EXTRACTOR_MODULE));
    OptIncludePass = true;
    OptIncludeCRC = true;
    OptAlgorithm = 3;   // GOST
    OptCipherMode = 2;  // full-block CFB
    Bytes input(200000);
    std::uint32_t x = 2463534242u;
    for (auto& b : input) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x % 7 == 0 ? x : 'a' + x % 3);
    }
    TempDir run;
    const std::string program = run / "notes.exe";
    // One kind written over a file of its owner's alone, which it must still
    // be able to run: execute wherever read is set.
    const bool replaces = IsCompressed(GetParam());
    if (replaces) {
        WriteText(program, "older");
        ASSERT_EQ(::chmod(program.c_str(), 0600), 0);
        Seam->QueueBox(mrYes);
    }
    Encrypt(GetParam(), input, program, "secret", "notes.txt");
    ASSERT_EQ(LastLog(), "Encryption OK >> " + Work("notes.txt"));
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    if (replaces) {
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }

    TProgramDriver app(std::string("task-sfx-") + (IsCompressed(GetParam()) ? "compressed" : "plain"));
    app.Start({program, run.Path()});
    const TWindowId w = app.WaitForWindow("Kravelo Extractor", 30);
    app.WaitUntil("window of 433 x 136", [&] { return app.Geometry(w).Width == 433; });
    app.Click(w, 96 + 120, 48 + 9);  // the password field
    app.Type(w, "secret");
    app.Click(w, 344 + 40, 48 + 9);  // Decrypt
    const std::string restored = run / "notes.txt";
    app.WaitUntil("restored file complete", [&] {
        struct stat s {};
        return ::stat(restored.c_str(), &s) == 0 && s.st_size == static_cast<off_t>(input.size());
    }, 60);
    EXPECT_EQ(ReadBytes(restored), input);
    EXPECT_EQ(app.FindWindow("Information"), 0u);  // no CRC or password box
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TaskSfxProgram, ::testing::Values(TOutputKind::Sfx, TOutputKind::CompressedSfx),
                         [](const ::testing::TestParamInfo<TOutputKind>& i) {
                             return IsCompressed(i.param) ? std::string("Compressed") : std::string("Plain");
                         });

}  // namespace
