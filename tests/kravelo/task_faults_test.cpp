// What a failed task leaves: never a lost file. An existing output survives
// a wrong password and a stop; one file under two names is refused; a full
// disk, a shrinking input, a damaged chunk or an unknown cipher end the task
// with the cause shown and nothing left behind.
#include "SelfChild.h"
#include "TaskKit.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

using namespace testutil;

const std::string Older = "the only copy of an older file";

TEST_F(TaskFixture, AWrongPasswordKeepsTheFileTheUserAgreedToOverwrite)
{
    for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed}) {
        OptIncludePass = true;
        const std::string c = Work(IsCompressed(k) ? "c.kre" : "p.kre");
        Encrypt(k, kit::Pattern(5000), c);
        TempDir into;
        WriteText(into / "input.bin", Older);
        Seam->QueueBox(mrYes);
        Seam->QueueBox(mrOk);
        Decrypt(c, into.Path(), "wrong");
        EXPECT_EQ(BoxTexts().back(), "Invalid password !");
        EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Information);
        EXPECT_EQ(LastLog(), "Decryption FAILED >> " + c);
        EXPECT_EQ(ReadText(into / "input.bin"), Older);
        EXPECT_EQ(FolderNames(into.Path()), std::vector<std::string>{"input.bin"});
        EXPECT_EQ(Password(), "wrong");
        EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabStatus);
        ExpectIdle();
    }
}

TEST_F(TaskFixture, AStopKeepsTheFileTheUserAgreedToOverwrite)
{
    WriteText(Work("o.kre"), Older);
    Seam->QueueBox(mrYes);
    StopAtStep(2);
    Encrypt(TOutputKind::Plain, kit::Pattern(100000), Work("o.kre"));
    EXPECT_EQ(LastLog(), "Encryption STOPPED >> " + Work("input.bin"));
    EXPECT_EQ(ReadText(Work("o.kre")), Older);

    OnStep = {};
    Encrypt(TOutputKind::Compressed, kit::Pattern(100000), Work("c.kre"));
    WriteText(Work("input.bin"), Older);
    Seam->QueueBox(mrYes);
    Steps = 0;
    StopAtStep(4);  // in the last chunk
    Decrypt(Work("c.kre"), Files.Path());
    EXPECT_EQ(LastLog(), "Decryption STOPPED >> " + Work("c.kre"));
    EXPECT_EQ(ReadText(Work("input.bin")), Older);
    EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"c.kre", "input.bin", "o.kre"}));
    EXPECT_TRUE(Seam->AllAnswersUsed());
}

TEST_F(TaskFixture, OneFileUnderTwoNamesIsRefused)
{
    WriteText(Work("a"), "the input");
    ASSERT_EQ(::link(Work("a").c_str(), Work("hard").c_str()), 0);
    ASSERT_EQ(::symlink(Work("a").c_str(), Work("soft").c_str()), 0);
    SetPassword("secret");
    for (const std::string& out : {Work("hard"), Work("soft"), Files.Path() + "./a", Files.Path() + ".//a"}) {
        SCOPED_TRACE(out);
        for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed, TOutputKind::Sfx, TOutputKind::CompressedSfx}) {
            Seam->QueueBox(mrOk);
            Main().SetActiveControl(Main().edtPassword);
            RunEncryptTask(k, Work("a"), out);
            EXPECT_EQ(BoxTexts().back(), "Input and output must not be the same !");
            EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Plain);
            EXPECT_EQ(Main().ActiveControl(), Main().edtEncOutput);
        }
    }
    std::filesystem::create_directory(Work("x"));
    for (const std::string& out : {Files.Path() + "x/../a"}) {
        Seam->QueueBox(mrOk);
        RunEncryptTask(TOutputKind::Plain, Work("a"), out);
        EXPECT_EQ(BoxTexts().back(), "Input and output must not be the same !");
    }
    EXPECT_EQ(ReadText(Work("a")), "the input");
    EXPECT_TRUE(Log().empty());

    // A container whose restored name is a second name of the container.
    kit::TWriteOptions o;
    o.InputPath = "/elsewhere/alias.kre";
    const Bytes c = kit::Write(o, kit::Pattern(100));
    TempDir d;
    WriteBytes(d / "c.kre", c);
    ASSERT_EQ(::link((d / "c.kre").c_str(), (d / "alias.kre").c_str()), 0);
    Main().btnDecrypt->Click();  // where the Start button runs a decryption
    Seam->QueueBox(mrOk);
    Decrypt(d / "c.kre", d.Path());
    EXPECT_EQ(BoxTexts().back(), "Input and output must not be the same !");
    EXPECT_EQ(Main().ActiveControl(), Main().edtDecOutput);
    EXPECT_EQ(ReadBytes(d / "c.kre"), c);
    EXPECT_TRUE(Log().empty());
}

TEST_F(TaskFixture, AnUnknownCipherOrModeIsDamagedInputAndTheProgramGoesOn)
{
    kit::TWriteOptions o;
    o.PasswordCheck = true;
    const Bytes good = kit::Write(o, kit::Pattern(100));
    struct {
        int Offset;
        std::uint8_t Value;
    } const faults[] = {{kre::HeaderOffset::CipherId, 2}, {kre::HeaderOffset::CipherId + 3, 1}, {kre::HeaderOffset::Mode, 4}};
    TempDir into;
    for (const auto& f : faults) {
        Bytes c = good;
        c[static_cast<std::size_t>(f.Offset)] = f.Value;
        WriteBytes(Work("c.kre"), c);
        Seam->QueueBox(mrOk);
        Decrypt(Work("c.kre"), into.Path());
        EXPECT_EQ(BoxTexts().back(), "Invalid input file type !");
        EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Error);
        EXPECT_EQ(LastLog(), "Decryption FAILED >> " + Work("c.kre"));
        EXPECT_TRUE(FolderNames(into.Path()).empty());
        ExpectIdle();
    }
    // Still running: the next task works.
    WriteBytes(Work("c.kre"), good);
    Decrypt(Work("c.kre"), into.Path());
    EXPECT_EQ(LastLog(), "Decryption OK >> " + Work("c.kre"));
    EXPECT_EQ(ReadBytes(into / "report.txt"), kit::Pattern(100));
}

TEST_F(TaskFixture, ADamagedChunkEndsTheTaskWithItsCause)
{
    Encrypt(TOutputKind::Compressed, kit::Pattern(100000), Work("c.kre"));
    Bytes c = ReadBytes(Work("c.kre"));
    c[296 + 20] ^= 0x55;  // inside the first chunk's ciphertext
    WriteBytes(Work("c.kre"), c);
    OptDecWipeInput = true;
    WriteText(Work("input.bin"), Older);
    Seam->QueueBox(mrYes);
    Seam->QueueBox(mrOk);
    Decrypt(Work("c.kre"), Files.Path());
    const std::string box = BoxTexts().back();
    EXPECT_NE(box.find(Work("c.kre")), std::string::npos) << box;
    EXPECT_NE(box.find("damaged"), std::string::npos) << box;
    EXPECT_EQ(LastLog(), "Decryption FAILED >> " + Work("c.kre"));
    EXPECT_EQ(ReadText(Work("input.bin")), Older);
    EXPECT_EQ(ReadBytes(Work("c.kre")), c);  // not wiped
    EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"c.kre", "input.bin"}));
    ExpectIdle();
}

TEST_F(TaskFixture, AnInputThatShrinksUnderTheTaskFailsIt)
{
    for (TOutputKind k : {TOutputKind::Plain, TOutputKind::Compressed}) {
        Steps = 0;
        OptEncWipeInput = true;
        OnStep = [&](int Step) {
            if (Step == 1)
                ::truncate(Work("input.bin").c_str(), 40000);
        };
        Seam->QueueBox(mrOk);
        // Past the blocks the task has read ahead when its first call is done.
        Encrypt(k, kit::Pattern(6000000), Work("o.kre"));
        ASSERT_FALSE(BoxTexts().empty());
        const std::string box = BoxTexts().back();
        EXPECT_NE(box.find(Work("input.bin")), std::string::npos) << box;
        EXPECT_EQ(LastLog(), "Encryption FAILED >> " + Work("input.bin"));
        EXPECT_EQ(FolderNames(Files.Path()), std::vector<std::string>{"input.bin"});
        EXPECT_EQ(Password(), "secret");
        ExpectIdle();
    }
}

TEST_F(TaskFixture, AFileThatAppearsMeanwhileIsNeverReplaced)
{
    OnStep = [&](int) { WriteText(Work("o.kre"), Older); };
    Seam->QueueBox(mrOk);
    Encrypt(TOutputKind::Plain, kit::Pattern(1000), Work("o.kre"));
    EXPECT_EQ(ReadText(Work("o.kre")), Older);
    EXPECT_EQ(LastLog(), "Encryption FAILED >> " + Work("input.bin"));
    EXPECT_NE(BoxTexts().back().find(Work("o.kre")), std::string::npos);
    EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"input.bin", "o.kre"}));
}

TEST_F(TaskFixture, ATooLargeCompressedInputIsRefusedBeforeAnyOutput)
{
    SetPassword("secret");
    {
        std::ofstream(Work("big"));
    }
    ASSERT_EQ(::truncate(Work("big").c_str(), kre::MaxCompressedInput + 1), 0);  // sparse
    for (TOutputKind k : {TOutputKind::Compressed, TOutputKind::CompressedSfx}) {
        Seam->QueueBox(mrOk);
        RunEncryptTask(k, Work("big"), Work("o.kre"));
        EXPECT_NE(BoxTexts().back().find("536821760"), std::string::npos);
    }
    EXPECT_EQ(FolderNames(Files.Path()), std::vector<std::string>{"big"});
    EXPECT_TRUE(Log().empty());
}

// A disk that fills up: the task runs in a child (this test program again,
// with its own window and display connection) whose file-size limit is below
// what the output needs; SIGXFSZ is ignored, so the write fails with EFBIG.
// The child's exit code carries the checks that failed, one bit each.
constexpr const char* ChildTask = "KR_FULL_DISK_TASK";
constexpr int ChildRan = 64;  // set by a child that ran its task

int InChildWithFileLimit(rlim_t Limit, const std::string& Task)
{
    // Both the limit and the ignored signal pass to the child.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    low.rlim_cur = Limit;
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &low);
    const int r = RunTestInChild("TaskFixture.FullDiskChildSide", ChildTask, Task);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    return r == 300 ? 300 : r >= 128 ? 200 : r;
}

// The child's side: "<e|d> <kind> <input> <output> <path the box names>".
TEST_F(TaskFixture, FullDiskChildSide)
{
    const char* task = std::getenv(ChildTask);
    if (!task)
        GTEST_SKIP() << "runs only as the child of AFullDiskEndsTheTaskAndLosesNothing";
    std::istringstream words(task);
    std::string what, input, output, named;
    int kind = 0;
    words >> what >> kind >> input >> output >> named;
    OptEncWipeInput = OptDecWipeInput = true;
    Seam->QueueBox(mrYes);
    Seam->QueueBox(mrOk);
    SetPassword("secret");
    if (what == "e")
        RunEncryptTask(static_cast<TOutputKind>(kind), input, output);
    else
        KR_DecryptFile(input, output);
    int b = 0;
    const std::vector<std::string> boxes = BoxTexts();
    if (boxes.size() != 2 || boxes[1].find(named) == std::string::npos ||
        boxes[1].find("File too large") == std::string::npos)
        b |= 1;
    if (LastLog() != (what == "e" ? "Encryption FAILED >> " : "Decryption FAILED >> ") + input)
        b |= 2;
    if (Main().btnStop->Enabled() || !Main().btnEncrypt->Enabled() || TaskCipher)
        b |= 4;
    std::fflush(stdout);
    ::_exit(b | ChildRan);
}

TEST_F(TaskFixture, AFullDiskEndsTheTaskAndLosesNothing)
{
    // A disk that fills within the first block the plain paths move, and one
    // that fills after it, when their blocks go out on a thread of their own
    // (the cause shown is still the failed write's).
    using K = TOutputKind;
    struct Case {
        std::size_t Size;
        rlim_t Limit;
        std::vector<TOutputKind> Encrypts, Decrypts;
    };
    const Case cases[] = {
        {300000, 100000, {K::Plain, K::Compressed, K::Sfx}, {K::Plain, K::Compressed}},
        {3 << 20, 3 << 19, {K::Plain, K::Sfx}, {K::Plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        // Bytes that do not compress, so that every kind of output outgrows the limit.
        Bytes input(c.Size);
        std::uint32_t x = 12345;
        for (auto& b : input) {
            x = x * 1103515245 + 12345;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        for (TOutputKind k : c.Encrypts) {
            WriteBytes(Work("input.bin"), input);
            WriteText(Work("o.out"), Older);
            const int bits = InChildWithFileLimit(c.Limit, "e " + std::to_string(static_cast<int>(k)) + " " + Work("input.bin") +
                                                               " " + Work("o.out") + " " + Work("o.out"));
            EXPECT_EQ(bits, ChildRan) << static_cast<int>(k);
            EXPECT_EQ(ReadBytes(Work("input.bin")), input);  // not wiped
            EXPECT_EQ(ReadText(Work("o.out")), Older);
            EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"input.bin", "o.out"}));
        }
        for (TOutputKind k : c.Decrypts) {
            if (FileExists(Work("c.kre")))
                Seam->QueueBox(mrYes);
            Encrypt(k, input, Work("c.kre"));
            TempDir into;
            WriteText(into / "input.bin", Older);
            const int bits = InChildWithFileLimit(c.Limit, "d 0 " + Work("c.kre") + " " + into.Path() + " " + (into / "input.bin"));
            EXPECT_EQ(bits, ChildRan) << static_cast<int>(k);
            EXPECT_TRUE(FileExists(Work("c.kre")));
            EXPECT_EQ(ReadText(into / "input.bin"), Older);
            EXPECT_EQ(FolderNames(into.Path()), std::vector<std::string>{"input.bin"});
        }
        std::filesystem::remove(Work("c.kre"));
    }
}

using TaskDeathTest = TaskFixture;

TEST_F(TaskDeathTest, AnOptionIndexTheWindowCannotProduceEndsTheProgram)
{
    // The dying task runs in a new process of its own (this test program
    // again, up to the statement), never in a fork that would speak on this
    // process's display connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OptAlgorithm = 6;
    Seam->QueueBox(mrOk);
    EXPECT_EXIT(Encrypt(TOutputKind::Plain, kit::Pattern(10), Work("o.kre")), ::testing::ExitedWithCode(EXIT_FAILURE), "");
    OptAlgorithm = 0;
    OptCipherMode = 4;
    EXPECT_EXIT(Encrypt(TOutputKind::Plain, kit::Pattern(10), Work("o.kre")), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

}  // namespace
