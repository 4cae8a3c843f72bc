// The Start button with the real file tasks: the two options choose what is
// written, and a container comes back through the Decrypt page.
#include "TaskKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace testutil;
using StartWithTasks = TaskFixture;

// For each of the four option pairs, this encrypts a 70000-byte pattern picked through the browse
// button and checks the written file: an extractor module at its start only with self-extract,
// then a valid header whose compression flag follows the option. Plain containers are also
// decrypted back.
TEST_F(StartWithTasks, TheTwoOptionsChooseWhatIsWritten)
{
    const Bytes input = kit::Pattern(70000);
    WriteBytes(Work("notes.txt"), input);
    // The module read here is what a self-extracting output must begin with.
    const Bytes module = ReadBytes(Folder / "extractor.dat");
    struct TRow {
        bool selfExtract, compress;
        const char* output;
    };
    for (const TRow& r : {TRow{false, false, "notes.kre"}, TRow{false, true, "notes.kre"},
                          TRow{true, false, "notes.exe"}, TRow{true, true, "notes.exe"}}) {
        // The output is removed first so each row reads only what its own run wrote.
        std::filesystem::remove(Work(r.output));
        Main().btnEncrypt->Click();
        Main().chkEncSelfExtract->SetChecked(r.selfExtract);
        Main().chkEncCompress->SetChecked(r.compress);
        Seam->QueueOpenFile(Work("notes.txt"));
        Main().btnEncInput->Click();
        SetPassword("pw");
        Seam->QueueModal(mrOk, "pw");
        Main().btnStart->Click();
        ASSERT_EQ(LastLog(), "Encryption OK >> " + Work("notes.txt")) << r.output;
        const Bytes written = ReadBytes(Work(r.output));
        // With self-extract the header follows the module, so it is read at the module's size;
        // otherwise it is read at offset 0.
        const std::size_t at = r.selfExtract ? module.size() : 0;
        ASSERT_GT(written.size(), at + kre::HeaderSize) << r.output;
        const bool startsWithModule =
            written.size() >= module.size() && std::equal(module.begin(), module.end(), written.begin());
        EXPECT_EQ(r.selfExtract, startsWithModule) << r.output;
        kre::THeaderBytes h{};
        std::copy_n(written.begin() + static_cast<std::ptrdiff_t>(at), h.size(), h.begin());
        const TContainerHeader header = TContainerHeader::FromBytes(h);
        EXPECT_TRUE(header.SignatureValid()) << r.output;
        EXPECT_EQ(header.IsCompressed, r.compress) << r.output;
        if (!r.selfExtract) {
            // Back through the Decrypt page into another folder.
            TempDir restore;
            Main().btnDecrypt->Click();
            Seam->QueueOpenFile(Work(r.output));
            Main().btnDecInput->Click();
            Seam->QueueFolder(restore.Path().substr(0, restore.Path().size() - 1));
            Main().btnDecOutput->Click();
            SetPassword("pw");
            // No re-entry answer is queued, because decryption asks for none.
            Main().btnStart->Click();
            EXPECT_EQ(LastLog(), "Decryption OK >> " + Work(r.output));
            EXPECT_EQ(ReadBytes(restore / "notes.txt"), input) << r.output;
        }
    }
    // Every queued file, folder and dialog answer of all four rows was used.
    EXPECT_TRUE(Seam->AllAnswersUsed());
}

}  // namespace
