// A file that another program changes while a task reads it: the task
// fails as if the change had been refused, and its wipe takes only the file
// it read, never one that has taken the name.
#include "FileChanges.h"
#include "FileState.h"
#include "TaskKit.h"
#include "WorkChecksum.h"
#include "WorkFrame.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace testutil;

const std::string Older = "the only copy of an older file";
// Several chunks: the change comes while the task still has chunks to read.
constexpr std::size_t InputSize = 300000;

// The box and the log line of a task that another program's change failed.
std::string ChangedBox(const std::string& Path)
{
    return "Error reading \"" + Path + "\": the file changed while it was read";
}

Bytes ReadBack(const std::string& Container) { return kit::Read(ReadBytes(Container), "secret", {}).Output; }

// An encryption with the CRC-32 as asked and the wipe, of an input whose
// times are aged, over an earlier output the user agrees to replace.
class ChangedInput : public TaskFixture {
protected:
    void Prepare(bool Crc)
    {
        WriteBytes(In, kit::Pattern(InputSize));
        AgeFile(In);
        WriteText(Out, Older);
        OptIncludeCRC = Crc;
        OptEncWipeInput = true;
        Steps = 0;
        SetPassword("secret");
    }
    // The task failed on the change: the input as the other program left
    // it, the earlier output whole, nothing else.
    void ExpectFailed(const Bytes& Changed)
    {
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[1], ChangedBox(In));
        EXPECT_EQ(LastLog(), "Encryption FAILED >> " + In);
        EXPECT_EQ(ReadBytes(In), Changed);
        EXPECT_EQ(ReadText(Out), Older);
        EXPECT_EQ(FolderNames(Files.Path()), (std::vector<std::string>{"input.bin", "o.kre"}));
        EXPECT_EQ(Password(), "secret");
        ExpectIdle();
    }
    const std::string In = Work("input.bin"), Out = Work("o.kre");
};

TEST_F(ChangedInput, DuringTheTaskFailsItAndNothingIsWiped)
{
    for (TOutputKind kind : {TOutputKind::Plain, TOutputKind::Compressed, TOutputKind::Sfx, TOutputKind::CompressedSfx})
        for (TChange change : AllChanges)
            for (bool crc : {false, true}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + ", " + ChangeName(change) + (crc ? ", CRC" : ""));
                std::filesystem::remove_all(Files.Path());
                std::filesystem::create_directory(Files.Path());
                Prepare(crc);
                Bytes changed;
                OnStep = [&](int Step) {
                    if (Step == 2)
                        changed = Change(change, In);
                };
                Seam->Calls.clear();
                Seam->QueueBox(mrYes);  // the existing output may go
                Seam->QueueBox(mrOk);
                RunEncryptTask(kind, In, Out);
                EXPECT_EQ(Steps, 2);  // told at the next chunk, not at the end
                ExpectFailed(changed);
            }
}

// The seam of the fixture, with something another program does when the
// first box comes up (the overwrite question, between the checksum's pass
// and the task's own reads).
class TBoxMoment : public TScriptedInteraction {
public:
    std::function<void()> OnFirstBox;
    int MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text) override
    {
        if (OnFirstBox)
            std::exchange(OnFirstBox, {})();
        return TScriptedInteraction::MessageBox(Kind, Title, Text);
    }
};

TEST_F(ChangedInput, AfterItsChecksumFailsTheTaskBeforeItsReads)
{
    for (TOutputKind kind : {TOutputKind::Plain, TOutputKind::Compressed})
        for (TChange change : AllChanges) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + ", " + ChangeName(change));
            Prepare(true);
            Seam.reset();
            auto seam = std::make_unique<TBoxMoment>();
            Bytes changed;
            seam->OnFirstBox = [&] { changed = Change(change, In); };
            seam->QueueBox(mrYes);
            seam->QueueBox(mrOk);
            Seam = std::move(seam);
            RunEncryptTask(kind, In, Out);
            EXPECT_EQ(Steps, 0);  // not a byte enciphered
            ExpectFailed(changed);
        }
}

TEST_F(TaskFixture, AContainerChangedDuringItsDecryptionFailsItAndItsPlaintextGoes)
{
    for (TOutputKind kind : {TOutputKind::Plain, TOutputKind::Compressed})
        for (TChange change : AllChanges) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + ", " + ChangeName(change));
            const std::string c = Work("c.kre");
            std::filesystem::remove(c);
            WriteBytes(Work("input.bin"), kit::Pattern(InputSize));
            SetPassword("secret");
            OptIncludeCRC = true;
            RunEncryptTask(kind, Work("input.bin"), c);
            ASSERT_EQ(LastLog(), "Encryption OK >> " + Work("input.bin"));
            AgeFile(c);
            TempDir into;
            WriteText(into / "input.bin", Older);
            OptDecWipeInput = true;
            Bytes changed;
            OnStep = [&](int Step) {
                if (Step == 2)
                    changed = Change(change, c);
            };
            Steps = 0;
            Seam->Calls.clear();
            Seam->QueueBox(mrYes);
            Seam->QueueBox(mrOk);
            Decrypt(c, into.Path());
            OnStep = {};
            EXPECT_EQ(Steps, 2);
            ASSERT_EQ(BoxTexts().size(), 2u);
            EXPECT_EQ(BoxTexts()[1], ChangedBox(c));
            EXPECT_EQ(LastLog(), "Decryption FAILED >> " + c);
            EXPECT_EQ(ReadBytes(c), changed);
            EXPECT_EQ(ReadText(into / "input.bin"), Older);
            EXPECT_EQ(FolderNames(into.Path()), std::vector<std::string>{"input.bin"});
            EXPECT_EQ(Password(), "secret");
            ExpectIdle();
            OptDecWipeInput = false;
        }
}

// ---- the wipe after a task -------------------------------------------------------

// The file a task read, held open as the task holds it, and a new version
// that another program puts at its name at one step of the wipe.
class WipeOfTheFileRead : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        WriteText(Path, "the plaintext that was read");
        Read = std::make_unique<TFileStream>(Path, fmOpenRead);
    }
    void TearDown() override
    {
        SetWipeStepHook({});
        Read.reset();
        MainFormFixture::TearDown();
    }
    // What the file that was read holds now, whatever its name.
    std::string ReadContent()
    {
        std::string s(64, '\0');
        const ssize_t n = ::pread(Read->Handle(), s.data(), s.size(), 0);
        s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return s;
    }

    const std::string Path = Folder / "in.bin";
    const std::string Wiped = Folder / "wiped.file";
    std::unique_ptr<TFileStream> Read;
};

TEST_F(WipeOfTheFileRead, AFileThatTookTheNameIsNeverTouched)
{
    const std::string newer = "a new version saved by an editor";
    const struct {
        TWipeStep At;
        const char* Onto;       // the name it is renamed onto
        const char* Where;      // where it must be once the wipe is done
        const char* Box;        // what the box says of the name
    } cases[] = {
        {TWipeStep::Start, "in.bin", "in.bin", "another file has taken its name since it was read, and was left as it is. "},
        // The look at the name came before: the move takes the new file, which goes back.
        {TWipeStep::BeforeMove, "in.bin", "in.bin", "another file has taken its name since it was read, and was left as it is. "},
        // Moved onto the name that the file read was moved to.
        {TWipeStep::BeforeOpen, "wiped.file", "wiped.file", "no file has this name any more. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Onto + std::string(" at step ") + std::to_string(static_cast<int>(c.At)));
        std::filesystem::remove(Wiped);
        WriteText(Path, "the plaintext that was read");
        Read = std::make_unique<TFileStream>(Path, fmOpenRead);
        SetWipeStepHook([&](TWipeStep S) {
            if (S == c.At) {
                WriteText(Folder / "new.tmp", newer);
                std::rename((Folder / "new.tmp").c_str(), (Folder / c.Onto).c_str());
            }
        });
        Seam->Calls.clear();
        Seam->QueueBox(mrOk);
        WipeFile(Path, *Read);
        EXPECT_EQ(ReadText(Folder / c.Where), newer);
        EXPECT_EQ(FolderNames(Folder.Path()), std::vector<std::string>{c.Where});
        // No name leads to the file that was read: its bytes are overwritten.
        EXPECT_EQ(ReadContent(), std::string(27, '\0'));
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0], "Unable to wipe file \"" + Path + "\": " + c.Box +
                                     "The file that was read has no name left: its data was overwritten.");
        EXPECT_TRUE(Main().Enabled());
        EXPECT_FALSE(formCRC->Visible());
        std::filesystem::remove(Folder / c.Where);
    }
}

TEST_F(WipeOfTheFileRead, AFileReadUnderAnotherNameNowKeepsIt)
{
    // An editor's backup: the file that was read moved aside, a new one saved.
    std::rename(Path.c_str(), (Folder / "in.bin~").c_str());
    WriteText(Path, "a new version");
    Seam->QueueBox(mrOk);
    WipeFile(Path, *Read);
    EXPECT_EQ(ReadText(Path), "a new version");
    EXPECT_EQ(ReadText(Folder / "in.bin~"), "the plaintext that was read");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Unable to wipe file \"" + Path +
                                 "\": another file has taken its name since it was read, and was left as it is. "
                                 "The file that was read has another name now and was left as it is.");
}

TEST_F(WipeOfTheFileRead, TheFileReadIsWipedWhenItStillHasItsName)
{
    WipeFile(Path, *Read);
    EXPECT_EQ(ReadContent(), std::string(27, '\0'));
    EXPECT_TRUE(FolderNames(Folder.Path()).empty());
    EXPECT_TRUE(BoxTexts().empty());
}

// A new version saved over the name once the task's reads are done: the
// task's result stands, the new version stays, the old plaintext goes.
TEST_F(TaskFixture, ANewVersionSavedBeforeTheWipeSurvivesAndTheTaskSucceeds)
{
    const std::string newer = "a new version saved meanwhile";
    const auto saveOver = [&](const std::string& File) {
        SetWipeStepHook([=](TWipeStep S) {
            if (S == TWipeStep::Start) {
                WriteText(File + ".new", newer);
                std::rename((File + ".new").c_str(), File.c_str());
            }
        });
    };
    const auto expectBox = [&](const std::string& File) {
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0].rfind("Unable to wipe file \"" + File + "\": another file has taken its name", 0), 0u)
            << BoxTexts()[0];
        EXPECT_EQ(ReadText(File), newer);
        Seam->Calls.clear();
    };
    const std::string in = Work("input.bin"), c = Work("c.kre");
    const Bytes input = kit::Pattern(InputSize);

    OptEncWipeInput = true;
    saveOver(in);
    Seam->QueueBox(mrOk);
    Encrypt(TOutputKind::Plain, input, c);
    SetWipeStepHook({});
    EXPECT_EQ(LastLog(), "Encryption OK >> " + in);
    expectBox(in);
    EXPECT_EQ(ReadBack(c), input);

    OptDecWipeInput = true;
    saveOver(c);
    Seam->QueueBox(mrOk);
    TempDir into;
    Decrypt(c, into.Path());
    SetWipeStepHook({});
    EXPECT_EQ(LastLog(), "Decryption OK >> " + c);
    expectBox(c);
    EXPECT_EQ(ReadBytes(into / "input.bin"), input);
}

}  // namespace
