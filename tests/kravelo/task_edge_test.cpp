// The tasks' own edge cases: sizes at the chunk boundary, stops, the
// questions and messages before the busy state, the decrypt output path.
#include "ByteOrder.h"
#include "TaskKit.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace testutil;

// Parses a finished output with the password "secret", which the fixture's tasks also use. Sfx
// selects the self-extracting layout, where the container follows the module.
kit::TReadResult ReadBack(const std::string& File, bool Sfx = false)
{
    kit::TReadOptions o;
    o.Sfx = Sfx;
    return kit::Read(ReadBytes(File), "secret", o);
}

TEST_F(TaskFixture, EmptyInputs)
{
    Encrypt(TOutputKind::Plain, {}, Work("p.kre"));
    // An empty plain container is only its 296-byte header. The same 296 appears below as the
    // offset where data starts.
    EXPECT_EQ(ReadBytes(Work("p.kre")).size(), 296u);
    Encrypt(TOutputKind::Compressed, {}, Work("c.kre"));
    const kit::TReadResult c = ReadBack(Work("c.kre"));
    ASSERT_EQ(c.Fault, kre::TContainerFault::None);
    // With no input the table still has two entries and an empty last chunk. This matches
    // TableSize = (n / 32767 + 1) * 2 at n = 0.
    EXPECT_EQ(c.Info.Header.TableSize, 2);
    EXPECT_EQ(c.Info.Header.LastChunkSize, 0);
    // The compressed file is the header, then the packed table, then two more bytes.
    EXPECT_EQ(ReadBytes(Work("c.kre")).size(), 296u + c.Info.Table.PackedSize() + 2);
    Encrypt(TOutputKind::Sfx, {}, Work("s.exe"));
    const Bytes s = ReadBytes(Work("s.exe"));
    // The SFX output is the module plus 312 bytes. Of the last 16 bytes, the first little-endian
    // 64-bit value is 0 for this empty input. The second is a constant that the test compares as
    // is.
    EXPECT_EQ(s.size(), StandInModule().size() + 312);
    EXPECT_EQ(kr::LoadLE64(&s[s.size() - 16]), 0u);
    EXPECT_EQ(kr::LoadLE64(&s[s.size() - 8]), 666555444u);
    Encrypt(TOutputKind::CompressedSfx, {}, Work("cs.exe"));
    const kit::TReadResult cs = ReadBack(Work("cs.exe"), true);
    ASSERT_EQ(cs.Fault, kre::TContainerFault::None);
    // The trailer's payload size counts the same two bytes plus the packed table, as in the plain
    // compressed case.
    EXPECT_EQ(cs.Info.Trailer.PayloadSize, 2 + cs.Info.Table.PackedSize());
    // Each of the four encryptions logs one success line that names the fixture's input file.
    EXPECT_EQ(Log().size(), 4u);
    for (const std::string& line : Log())
        EXPECT_EQ(line, "Encryption OK >> " + Work("input.bin"));

    TempDir into;
    // The plain container restores input.bin here. The next decryption targets the same name, so
    // the queued mrYes answers its overwrite question.
    Decrypt(Work("p.kre"), into.Path());
    Seam->QueueBox(mrYes);
    Decrypt(Work("c.kre"), into.Path());  // the same name again
    EXPECT_EQ(LastLog(), "Decryption OK >> " + Work("c.kre"));
    EXPECT_TRUE(ReadBytes(into / "input.bin").empty());
    // Only the second decryption asks a question, because the first one found the folder empty.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Output file already exists - Overwrite?"});
}

TEST_F(TaskFixture, SizesAtTheChunkBoundary)
{
    // The chunk is 32767 bytes. 32767 is one full chunk, 32768 is one chunk plus 1 byte, and 65534
    // is exactly two chunks. For example, n = 32768 gives 2 steps, TableSize 4 and LastChunkSize
    // 1.
    for (std::size_t n : {32767u, 32768u, 65534u}) {
        SCOPED_TRACE(n);
        const Bytes input = kit::Pattern(n);
        for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed}) {
            // Steps counts the per-chunk callbacks, so it is reset before each encryption.
            Steps = 0;
            Encrypt(k, input, Work("o.kre"));
            // Queued after the encryption, this answer serves the next encryption, which finds
            // o.kre already there.
            Seam->QueueBox(mrYes);  // the second encryption overwrites
            // Plain: one call per 32767 bytes and a last one of fewer (0 here).
            EXPECT_EQ(Steps, static_cast<int>(n / 32767 + 1));
            const kit::TReadResult r = ReadBack(Work("o.kre"));
            ASSERT_EQ(r.Fault, kre::TContainerFault::None);
            EXPECT_EQ(r.Output, input);
            if (k == TOutputKind::Compressed) {
                EXPECT_EQ(r.Info.Header.TableSize, static_cast<std::int32_t>((n / 32767 + 1) * 2));
                EXPECT_EQ(r.Info.Header.LastChunkSize, static_cast<std::int32_t>(n % 32767));
            }
            // A fresh folder each time means input.bin does not exist yet, so the decryption asks
            // nothing.
            TempDir into;
            Decrypt(Work("o.kre"), into.Path());
            EXPECT_EQ(ReadBytes(into / "input.bin"), input);
        }
    }
}

TEST_F(TaskFixture, ACompressedContainerAlwaysCarriesTheCheck)
{
    // The option is off, yet the compressed container still has the check. A wrong password is
    // therefore caught, and its box is dismissed with the queued mrOk.
    OptIncludePass = false;
    Encrypt(TOutputKind::Compressed, kit::Pattern(10), Work("c.kre"));
    EXPECT_TRUE(ReadBack(Work("c.kre")).Info.Header.HasPasswordCheck);
    Seam->QueueBox(mrOk);
    TempDir into;
    Decrypt(Work("c.kre"), into.Path(), "wrong");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid password !"});
}

TEST_F(TaskFixture, AStopAtAMiddleChunkOrInTheLastOneLeavesNoOutput)
{
    for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed, TOutputKind::Sfx, TOutputKind::CompressedSfx}) {
        // 100000 bytes are three full chunks plus 1699 bytes. Step 2 stops in a middle chunk and
        // step 4 in the last one.
        for (int at : {2, 4}) {  // 100000 bytes: four chunks, the fourth the last
            SCOPED_TRACE(at);
            Steps = 0;
            // The callback of the given step asks the task to stop.
            StopAtStep(at);
            OptEncWipeInput = true;
            Encrypt(k, kit::Pattern(100000), Work("o.out"));
            EXPECT_EQ(LastLog(), "Encryption STOPPED >> " + Work("input.bin"));
            EXPECT_EQ(Steps, at);
            // Even with the wipe option on, a stopped task keeps its input and leaves no o.out
            // behind.
            EXPECT_EQ(FolderNames(Files.Path()), std::vector<std::string>{"input.bin"});  // input not wiped
            // The password field is cleared after a stop.
            EXPECT_EQ(Password(), "");
            ExpectIdle();
        }
    }
    // No stop raised a box.
    EXPECT_TRUE(Seam->Calls.empty());
}

TEST_F(TaskFixture, AStoppedDecryptionWipesItsPartialOutput)
{
    for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed}) {
        // Clears any stop hook left from the previous kind, so this encryption runs to the end.
        OnStep = {};
        Encrypt(k, kit::Pattern(100000), Work("o.kre"));
        for (int at : {2, 4}) {
            TempDir into;
            Steps = 0;
            StopAtStep(at);
            OptDecWipeInput = true;
            Decrypt(Work("o.kre"), into.Path());
            EXPECT_EQ(LastLog(), "Decryption STOPPED >> " + Work("o.kre"));
            // The partial output is removed, so the folder is empty again.
            EXPECT_TRUE(FolderNames(into.Path()).empty());
            EXPECT_TRUE(FileExists(Work("o.kre")));  // the container is not wiped
            EXPECT_EQ(Password(), "");
            ExpectIdle();
        }
        // Resets the option and removes the container, so the next kind's encryption finds no
        // o.kre and asks nothing.
        OptDecWipeInput = false;
        DeleteFile(Work("o.kre"));
    }
}

TEST_F(TaskFixture, ADeclinedOverwriteWritesNothing)
{
    WriteText(Work("o.kre"), "keep me");
    // With the CRC option on, a checksum is computed before the overwrite question is asked.
    OptIncludeCRC = true;
    for (int answer : {mrNo, mrCancel}) {
        // Both a No and a Cancel answer decline the overwrite.
        Seam->QueueBox(answer);
        Encrypt(TOutputKind::Plain, kit::Pattern(500), Work("o.kre"));
        EXPECT_EQ(ReadText(Work("o.kre")), "keep me");
        EXPECT_TRUE(Log().empty());
        // The checksum computed for the question leaves no trace.
        EXPECT_EQ(TaskHeader.Crc32, 0u);
    }
    // No other file was created next to the kept one.
    EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"input.bin", "o.kre"}));
}

TEST_F(TaskFixture, MissingUnopenableAndUncreatable)
{
    // Each failure shows one box, answered by its own queued mrOk. These calls go straight to
    // KR_EncryptFile and KR_DecryptFile, so the password is set first.
    Seam->QueueBox(mrOk);
    SetPassword("secret");
    KR_EncryptFile(Work("missing"), Work("o.kre"));
    Seam->QueueBox(mrOk);
    KR_DecryptFile(Work("missing.kre"), Files.Path());
    // A FIFO is no file to encrypt, and opening it does not wait for a writer.
    ASSERT_EQ(::mkfifo(Work("fifo").c_str(), 0600), 0);
    Seam->QueueBox(mrOk);
    KR_EncryptFile(Work("fifo"), Work("o.kre"));
    Seam->QueueBox(mrOk);
    KR_DecryptFile(Work("fifo"), Files.Path());
    Seam->QueueBox(mrOk);
    // A missing folder makes the output impossible to create.
    Encrypt(TOutputKind::Plain, kit::Pattern(10), Work("no/such/folder/o.kre"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Input file doesn't exist !", "Input file doesn't exist !",
                                                   "Unable to open input file", "Unable to open input file",
                                                   "Unable to create output file"}));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Password(), "secret");  // kept after every failure
    // The FIFO stays, and no failure leaves an output behind.
    EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"fifo", "input.bin"}));
    ExpectIdle();
}

TEST_F(TaskFixture, AMissingModuleLeavesTheExistingOutputAsItWas)
{
    // Removing extractor.dat takes away the SFX module. The overwrite question (mrYes) still comes
    // before the missing-module box (mrOk), and the old file survives both.
    DeleteFile(Folder / "extractor.dat");
    WriteText(Work("o.exe"), "an older program");
    for (TOutputKind k : {TOutputKind::Sfx, TOutputKind::CompressedSfx}) {
        Seam->QueueBox(mrYes);
        Seam->QueueBox(mrOk);
        Encrypt(k, kit::Pattern(10), Work("o.exe"));
    }
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Output file already exists - Overwrite?",
                                                   "Unable to find SFX module. Please reinstall Kravelo!",
                                                   "Output file already exists - Overwrite?",
                                                   "Unable to find SFX module. Please reinstall Kravelo!"}));
    EXPECT_EQ(ReadText(Work("o.exe")), "an older program");
    EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"input.bin", "o.exe"}));
    EXPECT_TRUE(Log().empty());
    ExpectIdle();
}

TEST_F(TaskFixture, OutputsGetTheModeOfAPlainCreate)
{
    // With umask 022, a create with mode 0666 gives 0644 and one with 0777 gives 0755. The umask
    // is restored before the checks.
    const mode_t old = ::umask(022);
    Encrypt(TOutputKind::Plain, kit::Pattern(10), Work("o.kre"));
    Encrypt(TOutputKind::Sfx, kit::Pattern(10), Work("o.exe"));
    TempDir into;
    Decrypt(Work("o.kre"), into.Path());
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(Work("o.kre").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(Work("o.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);  // a program runs only with the execute bit
    ASSERT_EQ(::stat((into / "input.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(TaskFixture, WipingTheInputAfterCompletedTasks)
{
    OptEncWipeInput = true;
    Encrypt(TOutputKind::Plain, kit::Pattern(70000), Work("o.kre"));
    // The wipe after a completed encryption removes input.bin, and the task header is zeroed.
    EXPECT_EQ(FolderNames(Files.Path()), std::vector<std::string>{"o.kre"});
    EXPECT_EQ(TaskHeader.ToBytes(), THeaderBytes{});
    OptDecWipeInput = true;
    TempDir into;
    // Wiping after the decryption removes the container, so only the restored file in the other
    // folder remains.
    Decrypt(Work("o.kre"), into.Path());
    EXPECT_TRUE(FolderNames(Files.Path()).empty());
    EXPECT_EQ(ReadBytes(into / "input.bin"), kit::Pattern(70000));
    EXPECT_TRUE(Main().lstJob->Focused() || !Main().Showing());
    // After a decryption the job list selects its second entry. BusyWhileTheLoopRuns finds the
    // first entry selected after an encryption.
    EXPECT_EQ(Main().lstJob->ItemIndex(), 1);
}

TEST_F(TaskFixture, TheRestoredFileGoesIntoTheChosenFolder)
{
    // Only the part after the last "/" or "\" is restored, and a "C:" prefix is dropped. A stored
    // path that ends in a separator leaves no name, so the create fails.
    struct {
        std::string StoredFrom;  // the input path whose name the header stores
        std::string Folder;      // relative to the scratch folder
        std::string Restored;    // expected, relative to it; empty: not creatable
    } const cases[] = {
        {"/x/report.txt", "out", "out/report.txt"},
        {"/x/report.txt", "out/", "out/report.txt"},
        {"/x/sub\\report.txt", "out", "out/report.txt"},
        {"/x/..\\report.txt", "out/", "out/report.txt"},
        {"/x/C:report.txt", "out", "out/report.txt"},
        {"/x/sub\\", "out", ""},
    };
    // The folder is created once. A trailing "/" on the chosen folder makes no difference.
    std::filesystem::create_directory(Work("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.StoredFrom);
        kit::TWriteOptions o;
        o.InputPath = c.StoredFrom;
        WriteBytes(Work("c.kre"), kit::Write(o, kit::Pattern(100)));
        // Only the case that cannot be created shows a box.
        if (c.Restored.empty())
            Seam->QueueBox(mrOk);
        Decrypt(Work("c.kre"), Work(c.Folder));
        if (c.Restored.empty()) {
            EXPECT_EQ(BoxTexts().back(), "Unable to create output file");
            continue;
        }
        EXPECT_EQ(ReadBytes(Work(c.Restored)), kit::Pattern(100));
        // Deleted so the next case finds no file and is not asked to overwrite. The final check
        // also confirms the failing case created nothing.
        DeleteFile(Work(c.Restored));
    }
    EXPECT_TRUE(FolderNames(Work("out")).empty());
}

TEST_F(TaskFixture, AContainerHoldingItsOwnNameIsRefused)
{
    // The stored name equals the container's own name, so decrypting into its own folder would
    // overwrite the input. The task refuses with a plain box and leaves the container untouched.
    kit::TWriteOptions o;
    o.InputPath = "/x/report.txt";
    WriteBytes(Work("report.txt"), kit::Write(o, kit::Pattern(100)));
    Seam->QueueBox(mrOk);
    Decrypt(Work("report.txt"), Files.Path());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Input and output must not be the same !"});
    EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Plain);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ReadBytes(Work("report.txt")), kit::Write(o, kit::Pattern(100)));
}

TEST_F(TaskFixture, ACrcMismatchKeepsTheRestoredFileAndTheContainer)
{
    OptIncludeCRC = true;
    Encrypt(TOutputKind::Compressed, kit::Pattern(1000), Work("c.kre"));
    Bytes c = ReadBytes(Work("c.kre"));
    c[0] ^= 1;  // the stored CRC-32
    WriteBytes(Work("c.kre"), c);
    // With the wipe option on, a CRC mismatch still keeps both the container and the restored
    // file. Its log line uses " : " where other failures use " >> ".
    OptDecWipeInput = true;
    TempDir into;
    Seam->QueueBox(mrOk);
    Decrypt(Work("c.kre"), into.Path());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid CRC32 for output file !"});
    EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Information);
    EXPECT_EQ(LastLog(), "Decryption FAILED : " + Work("c.kre"));
    EXPECT_EQ(ReadBytes(into / "input.bin"), kit::Pattern(1000));
    EXPECT_EQ(ReadBytes(Work("c.kre")), c);
    EXPECT_EQ(Password(), "secret");
    EXPECT_EQ(TaskHeader.ToBytes(), THeaderBytes{});
    ExpectIdle();
}

TEST_F(TaskFixture, WithoutCheckOrCrcAWrongPasswordIsNotSeen)
{
    // Per the test name, this container has neither a password check nor a CRC. A wrong password
    // therefore logs success and yields different bytes.
    Encrypt(TOutputKind::Plain, kit::Pattern(1000), Work("p.kre"));
    TempDir into;
    Decrypt(Work("p.kre"), into.Path(), "wrong");
    EXPECT_EQ(LastLog(), "Decryption OK >> " + Work("p.kre"));
    EXPECT_NE(ReadBytes(into / "input.bin"), kit::Pattern(1000));
}

}  // namespace
