// The extractor in process: start-up, the Decrypt and Browse handlers, and
// restoring through its two readers, driven by the window's own handlers
// with the scripted seam.
#include "ExtractorFixture.h"
#include "FileChanges.h"
#include "FileLimit.h"
#include "OpenOutputs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <optional>
#include <unistd.h>

using namespace kre;
using testutil::ExtractorFixture;
using testutil::ReadText;
using testutil::SfxImage;
using testutil::WriteText;

namespace {

kit::Bytes Input(std::size_t N)
{
    kit::Bytes b = kit::Pattern(N);
    for (std::size_t i = 0; i < N; i += 7)
        b[i] = static_cast<std::uint8_t>(i * 31 >> 3);
    return b;
}

std::string Text(const kit::Bytes& B) { return std::string(B.begin(), B.end()); }

// The file with its header patched: Patch gets the header's offset.
template <class F>
kit::Bytes Patched(kit::Bytes File, F Patch)
{
    // Patch gets the file and SfxImage().size(), since the container header begins right after the
    // image; File is a by-value parameter, so the caller's bytes stay unpatched and each case can
    // start from the same source.
    Patch(File, SfxImage().size());
    return File;
}

// Writes V little-endian over four bytes from At, with no bounds check, so At + 3 must lie inside
// B; for example, 0x01020304 is stored as 04 03 02 01.
void Put32(kit::Bytes& B, std::size_t At, std::uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B[At + i] = static_cast<std::uint8_t>(V >> (8 * i));
}

}  // namespace

// A valid program starts with no dialog or shell call. The output folder starts as the fixture's
// Folder and is read-only, so it changes only through Browse.
TEST_F(ExtractorFixture, StartsWithTheStoredNameAndItsOwnFolder)
{
    StartOn(kit::Write(Sfx(), Input(100)));
    EXPECT_EQ(Main().Caption(), "Kravelo Extractor");
    EXPECT_EQ(Main().ClientWidth(), 433);
    EXPECT_EQ(Main().ClientHeight(), 136);
    EXPECT_EQ(Main().lblFileName->Caption(), "File to decrypt : report.txt");
    EXPECT_EQ(Main().edtOutDir->Text(), Folder.Path());
    EXPECT_TRUE(Main().edtOutDir->ReadOnly());
    EXPECT_EQ(Main().edtPassword->PasswordChar(), '*');
    EXPECT_EQ(Main().SpeedButton2->Caption(), "Decrypt");
    EXPECT_EQ(Main().SpeedButton1->Caption(), "Browse...");
    EXPECT_EQ(Main().Label3->Caption(), std::string("Kravelo - professional encryption software. ") + MakerHomePage);
    EXPECT_EQ(Main().SpeedButton2->Left(), 344);
    EXPECT_EQ(Main().ProgressBar1->Top(), 104);
    EXPECT_TRUE(Seam->Calls.empty());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(ExtractorFixture, WithoutATrailerItSaysSoAndEnds)
{
    // The module as it ships; a trailer value with a high half; a file too
    // short; and its own file unreadable (the last two decided: as without).
    kit::Bytes high = kit::Write(Sfx(), Input(10));
    // The last byte of the file belongs to the trailer's final value; making it nonzero gives that
    // value a high half.
    high[high.size() - 1] = 1;
    const std::vector<kit::Bytes> files = {SfxImage(), high, kit::Bytes(3, 0)};
    for (const kit::Bytes& f : files) {
        Seam->Calls.clear();
        // Ok() queues the answer for the one message box that each of these starts is expected to
        // raise.
        Ok();
        StartOn(f);
        // A bare image, a high trailer value and a three-byte file all end the same way, with one
        // plain box.
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Invalid self-decrypt file!"});
        EXPECT_EQ(BoxKinds()[0], TBoxKind::Plain);
    }
    Seam->Calls.clear();
    // Self now names a file that does not exist; StartProgram starts on it without writing
    // anything, so the program cannot read its own file.
    Self = Folder / "missing.exe";
    Ok();
    StartProgram();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid self-decrypt file!"});
    EXPECT_TRUE(Application->Terminated());
}

// Every combination is tried: CipherCount times the modes times eight flag settings. The input
// runs 1234 bytes past two whole chunks, so the last chunk is partial.
TEST_F(ExtractorFixture, EveryCipherModeAndFormRestoresItsFile)
{
    const kit::Bytes input = Input(2 * ChunkSize + 1234);
    for (int alg = 0; alg < CipherCount; ++alg)
        for (const TKR_ciphermode mode : CipherModes)
            for (const bool compress : {false, true})
                for (const bool check : {false, true})
                    for (const bool crc : {false, true}) {
                        kit::TWriteOptions o;
                        o.Algorithm = alg;
                        o.Mode = mode;
                        o.Compress = compress;
                        o.PasswordCheck = check;
                        o.Crc = crc;
                        StartOn(kit::Write(Sfx(o), input));
                        ::unlink((Folder / "report.txt").c_str());
                        Decrypt();
                        const std::string what = std::to_string(alg) + "/" + std::to_string(mode) + "/" +
                                                 std::to_string(compress) + std::to_string(check) + std::to_string(crc);
                        // gtest evaluates the streamed BoxTexts()[0] only when the assertion
                        // fails, so it is read only when a box exists.
                        ASSERT_TRUE(BoxTexts().empty()) << what << ": " << BoxTexts()[0];
                        ASSERT_EQ(ReadText(Folder / "report.txt"), Text(input)) << what;
                        ExpectIdle();
                        // After a finished restore, the shared TaskHeader is left all zero.
                        EXPECT_EQ(TaskHeader.ToBytes(), THeaderBytes{}) << what;
                    }
}

// The lengths are empty, one byte, exactly one chunk, one byte past it, and exactly two chunks,
// each with and without compression.
TEST_F(ExtractorFixture, LengthsAtTheChunkEdges)
{
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t(ChunkSize), std::size_t(ChunkSize) + 1,
                                std::size_t(2 * ChunkSize)})
        for (const bool compress : {false, true}) {
            kit::TWriteOptions o;
            o.Compress = compress;
            o.Mode = cmCFBblock;
            o.Crc = true;
            const kit::Bytes input = Input(n);
            StartOn(kit::Write(Sfx(o), input));
            ::unlink((Folder / "report.txt").c_str());
            Decrypt();
            EXPECT_TRUE(BoxTexts().empty()) << n;
            EXPECT_EQ(ReadText(Folder / "report.txt"), Text(input)) << n << " " << compress;
        }
    // An empty payload restores an empty file; its progress is whole at once.
    EXPECT_EQ(ProgressPercent(0, 0), 100);
    // 1000 of 1296 bytes gives 1000 * 100 / 1296 = 77.16, shown as 77.
    EXPECT_EQ(ProgressPercent(1000, 1296), 77);
}

TEST_F(ExtractorFixture, RequestChecksComeFirst)
{
    StartOn(kit::Write(Sfx(), Input(10)));
    Ok(2);
    // The first click has an empty password and a folder set, so only the password message comes.
    Main().SpeedButton2Click(Main().SpeedButton2);
    Main().edtOutDir->SetText("");
    // With the folder emptied and a blank password accepted, the second attempt stops at the
    // folder check instead.
    Decrypt(" ");  // a blank is a password
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Please enter the password !", "Please select output directory !"}));
    EXPECT_EQ(BoxKinds(), (std::vector<TBoxKind>{TBoxKind::Plain, TBoxKind::Plain}));
    // Neither refused request creates any file.
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(ExtractorFixture, BrowseTakesTheChosenFolderAndTheLinkOpensTheHomePage)
{
    StartOn(kit::Write(Sfx(), Input(10)));
    testutil::TempDir out;
    // A cancelled folder dialog leaves the output folder as it was.
    Seam->QueueCancel(TCallKind::Folder);
    Main().SpeedButton1Click(Main().SpeedButton1);
    EXPECT_EQ(Main().edtOutDir->Text(), Folder.Path());
    // The temporary path is queued without its last character, the trailing separator, so the
    // extractor must add a '/' itself when it joins the folder and the stored name.
    Seam->QueueFolder(out.Path().substr(0, out.Path().size() - 1));
    Main().SpeedButton1Click(Main().SpeedButton1);
    EXPECT_EQ(Seam->Calls.back().Title, "Please select output path...");
    Decrypt();
    EXPECT_EQ(ReadText(out / "report.txt"), Text(Input(10)));  // a '/' put between
    // Clicking the label asks the seam for a shell open of the home page.
    Main().Label3Click(Main().Label3);
    EXPECT_EQ(Seam->Calls.back().Kind, TCallKind::Shell);
    EXPECT_EQ(Seam->Calls.back().Text, MakerHomePage);
}

// With a password check stored, a wrong password is caught before the existing file is truncated
// or replaced, even after the user agreed to overwrite it.
TEST_F(ExtractorFixture, AWrongPasswordLeavesAnExistingFileAsItWas)
{
    for (const bool compress : {false, true}) {
        kit::TWriteOptions o;
        o.PasswordCheck = true;
        o.Compress = compress;
        StartOn(kit::Write(Sfx(o), Input(50000)));
        WriteText(Folder / "report.txt", "mine");
        Seam->Calls.clear();
        Seam->QueueBox(mrYes);
        Ok();
        Decrypt("wrong");
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Output file already exists - Overwrite?", "Invalid password !"}));
        // The second box, the password one, is an information box; the first is the overwrite
        // question.
        EXPECT_EQ(BoxKinds()[1], TBoxKind::Information);
        EXPECT_EQ(ReadText(Folder / "report.txt"), "mine");  // not deleted, not emptied
        // No temporary or partial file is left beside the kept one.
        EXPECT_EQ(OtherFiles(), std::vector<std::string>{"report.txt"});
        ExpectIdle();
    }
}

TEST_F(ExtractorFixture, OverwriteOnlyOnYes)
{
    StartOn(kit::Write(Sfx(), Input(100)));
    WriteText(Folder / "report.txt", "mine");
    // Both No and Cancel decline the overwrite, and the old content stays.
    for (const int answer : {mrNo, mrCancel}) {
        Seam->QueueBox(answer);
        Decrypt();
        EXPECT_EQ(ReadText(Folder / "report.txt"), "mine");
    }
    Seam->QueueBox(mrYes);
    Decrypt();
    EXPECT_EQ(ReadText(Folder / "report.txt"), Text(Input(100)));
    // All three queued answers were consumed, so each Decrypt asked once.
    EXPECT_TRUE(Seam->AllAnswersUsed());
}

TEST_F(ExtractorFixture, ACrcMismatchKeepsTheRestoredFile)
{
    kit::TWriteOptions o;
    o.Crc = true;  // no check piece: a wrong password is seen only by the CRC
    StartOn(kit::Write(Sfx(o), Input(5000)));
    Ok();
    Decrypt("wrong");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid CRC32 for output file !"});
    EXPECT_EQ(BoxKinds()[0], TBoxKind::Information);
    // The output restored under the wrong key is kept at its full 5000 bytes; only the message
    // reports the mismatch.
    EXPECT_EQ(ReadText(Folder / "report.txt").size(), 5000u);
    EXPECT_EQ(TaskHeader.ToBytes(), THeaderBytes{});
    ExpectIdle();
}

TEST_F(ExtractorFixture, OneFileUnderTwoNamesIsRefused)
{
    // By text: the stored name is the program's own; by identity: the same
    // folder reached through a link.
    kit::TWriteOptions o;
    // The stored name becomes report.exe, which the fixture's program file also carries, so output
    // and input match by text.
    o.InputPath = "/x/report.exe";
    StartOn(kit::Write(Sfx(o), Input(100)));
    // Two refusals follow, one for each path, so two answers are queued.
    Ok(2);
    Decrypt();
    testutil::TempDir links;
    // A link to Folder gives a second name for the same folder, which only a check of the file's
    // identity, not its text, can catch.
    ASSERT_EQ(::symlink(Folder.Path().c_str(), (links / "via").c_str()), 0);
    Main().edtOutDir->SetText(links / "via");
    Decrypt();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Input and output must not be the same !",
                                                    "Input and output must not be the same !"}));
    // The program's own file keeps its size, so it was never opened for output.
    EXPECT_EQ(ReadText(Self).size(), kit::Write(Sfx(o), Input(100)).size());
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(ExtractorFixture, DamagedHeadersAndTablesAreRefusedBeforeAnyOutput)
{
    kit::TWriteOptions z;
    z.Compress = true;
    const kit::Bytes plain = kit::Write(Sfx(), Input(70000));
    const kit::Bytes packed = kit::Write(Sfx(z), Input(70000));
    // The compressed container's table is taken as the 6 bytes just before the trailer.
    const std::size_t table = packed.size() - TrailerSize - 6;  // three entries
    struct Case {
        const char* Name;
        kit::Bytes File;
        const char* Message;
    };
    // Broken header fields and trailer values are reported as an invalid self-decrypt file, while
    // broken compression tables in a compressed file are reported as an invalid input type. All of
    // them must come before any output is created.
    const Case cases[] = {
        {"cipher id 2", Patched(plain, [](kit::Bytes& b, std::size_t h) { Put32(b, h + HeaderOffset::CipherId, 2); }),
         "Invalid self-decrypt file!"},
        {"mode 4", Patched(plain, [](kit::Bytes& b, std::size_t h) { Put32(b, h + HeaderOffset::Mode, 4); }),
         "Invalid self-decrypt file!"},
        {"signature", Patched(plain, [](kit::Bytes& b, std::size_t h) { b[h + 5] = 'X'; }), "Invalid self-decrypt file!"},
        {"payload past the file",
         Patched(plain, [](kit::Bytes& b, std::size_t) { Put32(b, b.size() - 16, 0x7FFFFFFF); }),
         "Invalid self-decrypt file!"},
        {"compressed, cipher id 3",
         Patched(packed, [](kit::Bytes& b, std::size_t h) { Put32(b, h + HeaderOffset::CipherId, 3); }),
         "Invalid input file type !"},
        {"table size odd", Patched(packed, [](kit::Bytes& b, std::size_t h) { Put32(b, h + HeaderOffset::TableSize, 5); }),
         "Invalid input file type !"},
        {"table size 0", Patched(packed, [](kit::Bytes& b, std::size_t h) { Put32(b, h + HeaderOffset::TableSize, 0); }),
         "Invalid input file type !"},
        {"table size 32768",
         Patched(packed, [](kit::Bytes& b, std::size_t h) { Put32(b, h + HeaderOffset::TableSize, 32768); }),
         "Invalid input file type !"},
        {"entry past the data", Patched(packed, [table](kit::Bytes& b, std::size_t) { b[table + 2] = 0xFF; }),
         "Invalid input file type !"},
    };
    for (const Case& c : cases) {
        Seam->Calls.clear();
        StartOn(c.File);
        Ok();
        Decrypt();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.Message}) << c.Name;
        // at(0) is used instead of [0], so a case that raises no box fails the test instead of
        // reading out of range.
        EXPECT_EQ(BoxKinds().at(0), TBoxKind::Error) << c.Name;
        EXPECT_TRUE(OtherFiles().empty()) << c.Name;
        // Not an internal error: the window is back at rest for another try.
        ExpectIdle();
    }
}

TEST_F(ExtractorFixture, ADamagedChunkRemovesThePartialOutput)
{
    kit::TWriteOptions z;
    z.Compress = true;
    // Inside the second chunk, so that the first is written already.
    StartOn(kit::WithDamagedChunk(kit::Write(Sfx(z), Input(3 * ChunkSize)), 1, true));
    WriteText(Folder / "report.txt", "mine");
    Seam->QueueBox(mrYes);
    Ok();
    Decrypt();
    EXPECT_EQ(BoxTexts().back(), "Damaged data in input file");
    // The existing file was agreed to be overwritten, yet it survives: the restore writes
    // elsewhere first, and the partial output is removed on failure.
    EXPECT_EQ(ReadText(Folder / "report.txt"), "mine");
    EXPECT_EQ(OtherFiles(), std::vector<std::string>{"report.txt"});
    ExpectIdle();
}

TEST_F(ExtractorFixture, StoredNamesWithoutAFileNameCannotBeCreated)
{
    // Each stored name lacks a final file name: the current folder, the parent folder, a
    // backslash-ended folder and a path that climbs back up.
    for (const char* stored : {".", "..", "dir\\", "a/.."}) {
        kit::TWriteOptions o;
        kit::Bytes file = kit::Write(Sfx(o), Input(10));
        // The header bytes are read from just after the image, given a new stored name, and copied
        // back over the same place.
        TContainerHeader h = TContainerHeader::FromBytes(*reinterpret_cast<const THeaderBytes*>(&file[SfxImage().size()]));
        h.SetOrigName(stored);
        const THeaderBytes b = h.ToBytes();
        std::copy(b.begin(), b.end(), file.begin() + static_cast<std::ptrdiff_t>(SfxImage().size()));
        Seam->Calls.clear();
        StartOn(file);
        Ok();
        Decrypt();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to create output file"}) << stored;
        EXPECT_TRUE(OtherFiles().empty()) << stored;
        // The failed creation must not remove the output folder itself.
        EXPECT_TRUE(std::filesystem::exists(Folder.Path())) << stored;
    }
}

TEST_F(ExtractorFixture, AFullDiskRemovesThePartialOutputAndSaysWhy)
{
    // A file-size limit stands in for a full disk (the soft limit only, put
    // back afterwards; the signal it raises ignored meanwhile): within the
    // plain path's first block, and after it, whose writes run on a thread
    // of their own.
    const std::pair<std::size_t, rlim_t> sizes[] = {{200000, 100000}, {3 << 20, 3 << 19}};
    for (const auto& [size, limit] : sizes)
        for (const bool compress : {false, true}) {
            kit::TWriteOptions o;
            o.Compress = compress;
            StartOn(kit::Write(Sfx(o), Input(size)));
            Ok();
            {
                // The limit applies only inside this block; the scope ends before the checks and
                // puts the soft limit back.
                const testutil::TFileLimitScope full(limit);
                Decrypt();
            }
            // The message names the output path and the system's text for the failed write.
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to write output file \"" + (Folder / "report.txt") +
                                                            "\": File too large"})
                << compress << " " << size;
            EXPECT_TRUE(OtherFiles().empty()) << compress;
            ExpectIdle();
            Seam->Calls.clear();
        }
}

// A failed restore, or one that raises, overwrites the plaintext it has
// written before the file goes: a second handle on the pending output, taken
// at the first chunk, finds only zeros in it afterwards. (A wrong password
// fails before any plaintext is written.)
TEST_F(ExtractorFixture, AFailedRestoreOverwritesItsPartialOutputBeforeItGoes)
{
    enum class TEnd { DamagedChunk, FullDisk, NameTaken, OutOfMemory };
    const struct {
        const char* Name;
        bool Compress;
        TEnd End;
    } cases[] = {
        {"a damaged chunk halfway", true, TEnd::DamagedChunk},
        {"a full disk, plain", false, TEnd::FullDisk},
        {"a full disk, compressed", true, TEnd::FullDisk},
        // The whole file written, then its name found taken at the commit.
        {"the name taken meanwhile", false, TEnd::NameTaken},
        // An exception out of the restore (the memory exhausted) ends it too.
        {"out of memory halfway, plain", false, TEnd::OutOfMemory},
        {"out of memory halfway, compressed", true, TEnd::OutOfMemory},
    };
    // With 3000000 bytes of input, the restore has many steps, and the hook can act at the first
    // step and at the sixtieth.
    const kit::Bytes input = Input(3000000);  // 92 chunks
    // Written is 1 << 19 = 524288 bytes, the least plaintext on disk before the raise.
    constexpr std::size_t Written = 1 << 19;  // at least, when the raise comes
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        kit::TWriteOptions o;
        o.Compress = c.Compress;
        const kit::Bytes program = kit::Write(Sfx(o), input);
        // Chunk 46 of 92 is damaged, halfway through.
        StartOn(c.End == TEnd::DamagedChunk ? kit::WithDamagedChunk(program, 46, true) : program);
        testutil::TempDir into;
        Main().edtOutDir->SetText(into.Path());
        int held = -1;
        int steps = 0;
        // The hook runs at each restore step. At the first step it opens a second handle on the
        // pending output in the into folder, and for NameTaken it also creates report.txt, so the
        // commit finds the name taken.
        SetRestoreStepHook([&] {
            if (++steps == 1) {
                held = testutil::HoldTheOpenFileIn(into.Path());
                if (c.End == TEnd::NameTaken)
                    WriteText(into / "report.txt", "appeared");
            }
            if (c.End == TEnd::OutOfMemory && steps == 60) {
                // Some of the plaintext on the disk first, then the raise.
                testutil::WaitUntilItHolds(held, Written);
                throw std::bad_alloc();
            }
        });
        const bool raises = c.End == TEnd::OutOfMemory;
        // A raise ends the restore without a box, so an answer is queued only for the other ends.
        if (!raises)
            Ok();
        {
            std::optional<testutil::TFileLimitScope> full;
            if (c.End == TEnd::FullDisk)
                full.emplace(3 << 19);
            if (raises) {
                EXPECT_THROW(Decrypt(), std::bad_alloc);
            } else {
                Decrypt();
            }
        }
        // The hook is cleared before the next case, because it captures this iteration's locals.
        SetRestoreStepHook({});
        EXPECT_EQ(BoxTexts().size(), raises ? 0u : 1u);
        ASSERT_GE(held, 0);
        const kit::Bytes left = testutil::ReadAndClose(held);
        // A case without a raise has written more than 1 << 20 = 1048576 bytes before it fails; a
        // raised case has written at least Written.
        EXPECT_GE(left.size(), raises ? Written : (std::size_t{1} << 20) + 1);
        // Whatever length the held handle sees, every byte is zero.
        EXPECT_EQ(left, kit::Bytes(left.size(), 0));
        if (c.End == TEnd::NameTaken) {
            // The name-taken case wrote the whole plaintext, 3000000 bytes, before it failed at
            // the commit.
            EXPECT_EQ(left.size(), input.size());
            EXPECT_EQ(ReadText(into / "report.txt"), "appeared");
            // The file that took the name is removed here, so the emptiness check below tests only
            // what the restore left.
            std::filesystem::remove(into / "report.txt");
        }
        // The pending output is gone from the folder, not just emptied.
        EXPECT_TRUE(std::filesystem::is_empty(into.Path()));
        ExpectIdle();
        Seam->Calls.clear();
    }
}

// The program's own file, saved over or rewritten by another program while
// it restores: the restore fails as a failed one does, its plaintext
// overwritten and gone, an existing file of the stored name kept.
TEST_F(ExtractorFixture, AProgramChangedWhileItRestoresFailsTheRestore)
{
    const kit::Bytes input = Input(300000);
    for (const bool compress : {false, true})
        for (const testutil::TChange change : testutil::AllChanges) {
            SCOPED_TRACE(std::string(compress ? "compressed, " : "plain, ") + testutil::ChangeName(change));
            kit::TWriteOptions o;
            o.Compress = compress;
            o.Crc = true;
            StartOn(kit::Write(Sfx(o), input));
            // AgeFile is applied to Self before the restore begins, ahead of the change made
            // during it.
            testutil::AgeFile(Self);
            WriteText(Folder / "report.txt", "the only copy of an older file");
            int steps = 0;
            SetRestoreStepHook([&] {
                // The program's file is changed during the second restore step, after the first
                // chunk was handled.
                if (++steps == 2)
                    testutil::Change(change, Self);
            });
            Seam->QueueBox(mrYes);
            Ok();
            Decrypt();
            SetRestoreStepHook({});
            // No third step runs: the change is detected at the next chunk read, not only by the
            // CRC at the end.
            EXPECT_EQ(steps, 2);  // told at the next chunk, not at the end
            EXPECT_EQ(BoxTexts().back(), "Unable to read input file \"" + Self + "\": the file changed while it was read");
            // The older file agreed to be overwritten is still intact, since the failed restore
            // never replaced it.
            EXPECT_EQ(ReadText(Folder / "report.txt"), "the only copy of an older file");
            EXPECT_EQ(OtherFiles(), std::vector<std::string>{"report.txt"});
            ExpectIdle();
            Seam->Calls.clear();
        }
}

TEST_F(ExtractorFixture, PositionsPastTwoGigabytesAreRead)
{
    // A program whose image runs past 2^31 bytes (a hole on disk): the header
    // and the data lie beyond what 32-bit positions reach.
    kit::TWriteOptions o;
    o.Crc = true;
    // The image is set empty here; the container tail is then cut out below and placed far into a
    // new file.
    o.SfxImage = {};
    const kit::Bytes container = kit::Write(Sfx(o), Input(100000));
    kit::Bytes tail(container.begin() + static_cast<std::ptrdiff_t>(SfxImage().size()), container.end());
    Self = Folder / "big.exe";
    {
        std::ofstream f(Self, std::ios::binary);
        // Seeking to 2^31 + 12345 = 2147495993 leaves a hole before the tail, so the header and
        // data lie past 32-bit positions.
        f.seekp((std::int64_t{1} << 31) + 12345);
        f.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    // The stream closed at the end of the block above, so the whole file is on disk when the
    // program starts on it.
    StartProgram();
    EXPECT_EQ(Main().lblFileName->Caption(), "File to decrypt : report.txt");
    Decrypt();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(ReadText(Folder / "report.txt"), Text(Input(100000)));
}
