// What a task's output is while it is written and once it takes its name:
// the user's alone and nameless (or under a short name) meanwhile, so that a
// killed task leaves nothing; the replaced file's owner and permissions
// afterwards; any name the file system takes; a link at the name replaced
// itself after the question; a pipe or a device there refused before it.
#include "FileLimit.h"
#include "KeptAttributes.h"
#include "OpenOutputs.h"
#include "SelfChild.h"
#include "TaskKit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <sstream>

namespace {

using namespace testutil;

const std::string Older = "the only copy of an older file";

// One task of each kind: the four encryptions and the two decryptions (of a
// plain and of a compressed container).
struct TTaskOfKind {
    TOutputKind Kind;
    bool Decrypts;
};
const TTaskOfKind EveryTask[] = {
    {TOutputKind::Plain, false},      {TOutputKind::Compressed, false}, {TOutputKind::Sfx, false},
    {TOutputKind::CompressedSfx, false}, {TOutputKind::Plain, true},      {TOutputKind::Compressed, true},
};

std::string NameOf(const TTaskOfKind& T)
{
    static const char* const kinds[] = {"plain", "compressed", "sfx", "compressed sfx"};
    return std::string(T.Decrypts ? "decrypt " : "encrypt ") + kinds[static_cast<int>(T.Kind)];
}

class TaskOutputs : public TaskFixture {
protected:
    // Where the task of T writes: a container in the scratch folder, or the
    // restored "input.bin" in Into.
    std::string OutputOf(const TTaskOfKind& T, const TempDir& Into, const std::string& Name = "input.bin")
    {
        if (T.Decrypts)
            return Into / Name;
        return Work(IsSfx(T.Kind) ? "o.exe" : "o.kre");
    }
    // Runs the task of T on Data into Out (a decryption's container is made
    // first, from an input named InName, and restored into Into).
    void Run(const TTaskOfKind& T, const Bytes& Data, const std::string& Out, const TempDir& Into,
             const std::string& InName = "input.bin")
    {
        Steps = 0;
        if (!T.Decrypts) {
            Encrypt(T.Kind, Data, Out, "secret", InName);
            return;
        }
        const auto hook = OnStep;
        OnStep = {};
        DeleteFile(Work("c.kre"));
        Encrypt(T.Kind, Data, Work("c.kre"), "secret", InName);
        OnStep = hook;
        Steps = 0;
        Decrypt(Work("c.kre"), Into.Path());
    }
    std::string OkLine(const TTaskOfKind& T, const std::string& InName = "input.bin")
    {
        return T.Decrypts ? "Decryption OK >> " + Work("c.kre") : "Encryption OK >> " + Work(InName);
    }
};

TEST_F(TaskOutputs, AReplacedOutputKeepsItsOwnerAndPermissions)
{
    const mode_t old = ::umask(022);
    for (const TTaskOfKind& t : EveryTask)
        for (const testutil::TKeptMode& m : testutil::KeptModes) {
            SCOPED_TRACE(NameOf(t) + " over " + std::to_string(m.Old));
            TempDir into;
            const std::string out = OutputOf(t, into);
            WriteText(out, Older);
            testutil::MakePrivateOfAnother(out, m.Old);
            Seam->QueueBox(mrYes);
            Run(t, kit::Pattern(5000), out, into);
            EXPECT_EQ(LastLog(), OkLine(t));
            testutil::ExpectPrivateOfAnother(out, IsSfx(t.Kind) && !t.Decrypts ? m.Program : m.Data);
            EXPECT_TRUE(Seam->AllAnswersUsed());
            std::filesystem::remove(out);
        }
    ::umask(old);
}

TEST_F(TaskOutputs, WhileATaskWritesItsOutputNoOneElseCanReadIt)
{
    const mode_t old = ::umask(0);  // a plain create would give 0666
    for (const TTaskOfKind& t : EveryTask) {
        SCOPED_TRACE(NameOf(t));
        TempDir into;
        const std::string out = OutputOf(t, into);
        const std::string folder = ExtractFilePath(out);
        std::vector<std::string> before, during;
        std::vector<mode_t> modes;
        OnStep = [&](int Step) {
            if (Step != 2)
                return;
            during = FolderNames(folder);
            for (const TOpenFile& f : OpenFilesIn(::getpid(), folder)) {
                if (f.Target == Work("input.bin") || f.Target == Work("c.kre"))
                    continue;  // the task's input
                struct stat st {};
                if (::stat(f.Entry.c_str(), &st) == 0)
                    modes.push_back(st.st_mode & 07777);
            }
        };
        before = t.Decrypts ? FolderNames(folder) : std::vector<std::string>{"input.bin"};
        Run(t, kit::Pattern(100000), out, into);
        OnStep = {};
        EXPECT_EQ(LastLog(), OkLine(t));
        EXPECT_EQ(modes, std::vector<mode_t>{0600});
        if (TakesUnnamedFiles(folder)) {
            EXPECT_EQ(during, before);  // not even a name while it is written
        }
        std::filesystem::remove(out);
    }
    ::umask(old);
}

// A stopped or failed decryption (one that raises too) overwrites the
// plaintext it has written before the file goes, in both decrypt tasks: a
// second handle on the pending output, taken at the first chunk, sees what
// the wipe left in it, the fill of its last pass over every byte. (A wrong
// password fails before any plaintext is written.)
TEST_F(TaskOutputs, AStoppedOrFailedDecryptionOverwritesItsPartialOutputBeforeItGoes)
{
    enum class TEnd { Stop, DamagedChunk, FullDisk, NameTaken, OutOfMemory };
    const struct {
        const char* Name;
        TOutputKind Kind;
        TEnd End;
    } cases[] = {
        {"stopped, plain", TOutputKind::Plain, TEnd::Stop},
        {"stopped, compressed", TOutputKind::Compressed, TEnd::Stop},
        {"a damaged chunk halfway", TOutputKind::Compressed, TEnd::DamagedChunk},
        {"a full disk, plain", TOutputKind::Plain, TEnd::FullDisk},
        {"a full disk, compressed", TOutputKind::Compressed, TEnd::FullDisk},
        // The whole file written, then its name found taken at the commit.
        {"the name taken meanwhile, plain", TOutputKind::Plain, TEnd::NameTaken},
        {"the name taken meanwhile, compressed", TOutputKind::Compressed, TEnd::NameTaken},
        // An exception out of the task (the memory exhausted) ends it too.
        {"out of memory halfway, plain", TOutputKind::Plain, TEnd::OutOfMemory},
        {"out of memory halfway, compressed", TOutputKind::Compressed, TEnd::OutOfMemory},
    };
    const Bytes input = kit::Pattern(3000000);  // 92 chunks
    constexpr std::size_t Written = 1 << 19;  // at least, when the raise comes
    for (const auto& c : cases) {
        for (const bool secure : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (secure ? ", three passes" : ", one pass"));
            OnStep = {};
            Encrypt(c.Kind, input, Work("c.kre"));
            if (c.End == TEnd::DamagedChunk)
                WriteBytes(Work("c.kre"), kit::WithDamagedChunk(ReadBytes(Work("c.kre")), 46));
            OptSecureWipe = secure;
            TempDir into;
            int held = -1;
            Steps = 0;
            OnStep = [&](int Step) {
                if (Step == 1) {
                    held = HoldTheOpenFileIn(into.Path());
                    if (c.End == TEnd::NameTaken)
                        WriteText(into / "input.bin", Older);
                }
                if (c.End == TEnd::Stop && Step == 70)  // past the first blocks that the write-behind sends
                    Main().btnStop->Click();
                if (c.End == TEnd::OutOfMemory && Step == 60) {
                    // Some of the plaintext on the disk first, then the raise.
                    WaitUntilItHolds(held, Written);
                    throw std::bad_alloc();
                }
            };
            if (c.End != TEnd::Stop)
                Seam->QueueBox(mrOk);
            {
                std::optional<TFileLimitScope> full;
                if (c.End == TEnd::FullDisk)
                    full.emplace(3 << 19);
                Decrypt(Work("c.kre"), into.Path());
            }
            OnStep = {};
            EXPECT_EQ(LastLog(), (c.End == TEnd::Stop ? "Decryption STOPPED >> " : "Decryption FAILED >> ") + Work("c.kre"));
            EXPECT_TRUE(Seam->AllAnswersUsed());
            ASSERT_GE(held, 0);
            const Bytes left = ReadAndClose(held);
            EXPECT_GE(left.size(), c.End == TEnd::OutOfMemory ? Written : (std::size_t{1} << 20) + 1);
            EXPECT_EQ(left, Bytes(left.size(), secure ? 0x2A : 0x00));
            if (c.End == TEnd::NameTaken) {
                EXPECT_EQ(left.size(), input.size());
                EXPECT_EQ(ReadText(into / "input.bin"), Older);
                std::filesystem::remove(into / "input.bin");
            }
            EXPECT_TRUE(FolderNames(into.Path()).empty());
            ExpectIdle();
            DeleteFile(Work("c.kre"));
        }
    }
}

// A task killed in its second chunk, in a child: "<e|d> <kind> <input> <output or folder>".
constexpr const char* KilledTask = "KR_KILLED_TASK";

TEST_F(TaskOutputs, KilledTaskChildSide)
{
    const char* task = std::getenv(KilledTask);
    if (!task)
        GTEST_SKIP() << "runs only as the child of AKilledTaskLeavesNothing";
    std::istringstream words(task);
    std::string what, input, output;
    int kind = 0;
    words >> what >> kind >> input >> output;
    OnStep = [](int Step) {
        if (Step == 2)
            ::kill(::getpid(), SIGKILL);
    };
    SetPassword("secret");
    if (what == "e")
        RunEncryptTask(static_cast<TOutputKind>(kind), input, output);
    else
        KR_DecryptFile(input, output);
    ::_exit(1);  // the task ran to its end
}

TEST_F(TaskOutputs, AKilledTaskLeavesNothing)
{
    if (!TakesUnnamedFiles(Files.Path()))
        GTEST_SKIP() << "the folder keeps a pending output under a name";
    for (const TTaskOfKind& t : EveryTask) {
        SCOPED_TRACE(NameOf(t));
        TempDir into;
        std::string task;
        if (t.Decrypts) {
            DeleteFile(Work("c.kre"));
            Encrypt(t.Kind, kit::Pattern(100000), Work("c.kre"));
            DeleteFile(Work("input.bin"));
            task = "d 0 " + Work("c.kre") + " " + into.Path();
        } else {
            WriteBytes(Work("input.bin"), kit::Pattern(100000));
            task = "e " + std::to_string(static_cast<int>(t.Kind)) + " " + Work("input.bin") + " " + OutputOf(t, into);
        }
        const std::vector<std::string> before = FolderNames(Files.Path());
        EXPECT_EQ(RunTestInChild("TaskOutputs.KilledTaskChildSide", KilledTask, task), 128 + SIGKILL);
        EXPECT_EQ(FolderNames(Files.Path()), before);
        EXPECT_TRUE(FolderNames(into.Path()).empty());
    }
}

TEST_F(TaskOutputs, EveryNameTheFileSystemTakesIsWritten)
{
    // The longest name: as the encryption's output, and as the stored name
    // that a decryption restores; each new, then replaced.
    const std::string longest(255, 'n');
    for (const TTaskOfKind& t : EveryTask) {
        SCOPED_TRACE(NameOf(t));
        TempDir into;
        const std::string out = t.Decrypts ? into / longest : Work(longest);
        const std::string in = t.Decrypts ? longest : "input.bin";
        for (bool replace : {false, true}) {
            if (replace)
                Seam->QueueBox(mrYes);
            Seam->Calls.clear();
            Run(t, kit::Pattern(40000 + replace), out, into, in);
            EXPECT_EQ(LastLog(), OkLine(t, in));
            EXPECT_EQ(BoxTexts().size(), replace ? 1u : 0u);
            kit::TReadOptions o;
            o.Sfx = IsSfx(t.Kind) && !t.Decrypts;
            EXPECT_EQ(t.Decrypts ? ReadBytes(out) : kit::Read(ReadBytes(out), "secret", o).Output,
                      kit::Pattern(40000 + replace));
        }
        EXPECT_EQ(FolderNames(ExtractFilePath(out)).size(), t.Decrypts ? 1u : 2u);
        std::filesystem::remove(out);
        DeleteFile(Work(in));
        DeleteFile(Work("c.kre"));
    }
}

TEST_F(TaskOutputs, APipeOrADeviceAsOutputIsRefusedBeforeAnything)
{
    struct TNode {
        const char* Name;
        const char* Kind;
    };
    auto make = [](const std::string& Path, const char* Name) {
        const std::string n = Name;
        if (n == "pipe")
            return ::mkfifo(Path.c_str(), 0600) == 0;
        if (n == "device")  // the null device's numbers, in the scratch folder
            return ::mknod(Path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        return ::mkfifo((Path + ".fifo").c_str(), 0600) == 0 &&
               ::symlink((ExtractFileName(Path) + ".fifo").c_str(), Path.c_str()) == 0;
    };
    OptIncludeCRC = true;
    int made = 0;
    for (const TTaskOfKind& t : EveryTask)
        for (const TNode node : {TNode{"pipe", "a named pipe"}, TNode{"device", "a device"},
                                 TNode{"link", "a link to a named pipe"}}) {
            SCOPED_TRACE(NameOf(t) + " " + node.Name);
            TempDir into;
            const std::string out = OutputOf(t, into);
            DeleteFile(Work("c.kre"));
            Encrypt(t.Kind, kit::Pattern(1000), Work("c.kre"));
            if (!make(out, node.Name))
                continue;  // no device nodes for this user
            ++made;
            const std::vector<std::string> names = FolderNames(ExtractFilePath(out));
            const std::size_t logged = Log().size();
            Seam->Calls.clear();
            Seam->QueueBox(mrOk);
            SetPassword("secret");
            if (t.Decrypts)
                KR_DecryptFile(Work("c.kre"), into.Path());
            else
                RunEncryptTask(t.Kind, Work("input.bin"), out);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to create output file \"" + out + "\": it is " +
                                                           node.Kind + ", not a regular file"});
            EXPECT_EQ(Seam->Calls.back().Box, TBoxKind::Error);
            struct stat st {};
            ASSERT_EQ(::lstat(out.c_str(), &st), 0);
            EXPECT_EQ(std::string(node.Name) == "link" ? S_ISLNK(st.st_mode)
                      : std::string(node.Name) == "pipe" ? S_ISFIFO(st.st_mode)
                                                          : S_ISCHR(st.st_mode),
                      true);
            EXPECT_EQ(FolderNames(ExtractFilePath(out)), names);
            EXPECT_EQ(Log().size(), logged);
            EXPECT_EQ(Password(), "secret");
            ExpectIdle();
            std::filesystem::remove(out);
            std::filesystem::remove(out + ".fifo");
        }
    EXPECT_GE(made, 12);  // pipes and links at least
}

TEST_F(TaskOutputs, ALinkAtTheOutputsNameIsAnExistingOutput)
{
    for (const TTaskOfKind& t : EveryTask) {
        SCOPED_TRACE(NameOf(t));
        TempDir into;
        const std::string out = OutputOf(t, into);
        const std::string folder = ExtractFilePath(out);
        // A link that leads nowhere: the question, and Yes replaces the link.
        ASSERT_EQ(::symlink("gone/target", out.c_str()), 0);
        for (int answer : {mrNo, mrYes}) {
            Seam->Calls.clear();
            Seam->QueueBox(answer);
            Run(t, kit::Pattern(3000), out, into);
            EXPECT_EQ(BoxTexts().at(0), "Output file already exists - Overwrite?");
        }
        EXPECT_EQ(LastLog(), OkLine(t));
        struct stat st {};
        ASSERT_EQ(::lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_FALSE(std::filesystem::exists(folder + "gone"));
        // A link to a file: the link is replaced too, the file stays as it was.
        std::filesystem::remove(out);
        WriteText(folder + "theirs", Older);
        ASSERT_EQ(::symlink("theirs", out.c_str()), 0);
        Seam->QueueBox(mrYes);
        Run(t, kit::Pattern(3000), out, into);
        EXPECT_EQ(LastLog(), OkLine(t));
        ASSERT_EQ(::lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadText(folder + "theirs"), Older);
        EXPECT_TRUE(Seam->AllAnswersUsed());
        std::filesystem::remove(out);
        std::filesystem::remove(folder + "theirs");
    }
}

}  // namespace
