// The settings file "Kravelo.ini": what a start takes from it and what a
// close leaves in it.
#include "DesktopScratch.h"
#include "MainFormFixture.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using testutil::ReadText;
using testutil::WriteText;

// The file after a save with every box unticked and the first entries chosen.
const std::string DefaultFile =
    "[Encoding]\nCompress=0\nWipe=0\nTest=0\nSelfExtract=0\nIncludePass=0\nIncludeCRC=0\n"
    "[Decoding]\nWipe=0\nTest=0\n"
    "[Options]\nAlgorithm=0\nCipherMode=0\nLanguage=0\nAssociate=0\nShowHint=0\nSecureWipe=0\n";

class Settings : public testutil::MainFormFixture {
protected:
    std::string IniPath() const { return Folder / "Kravelo.ini"; }
    // Starts the program again over the given settings file.
    void StartWith(const std::string& Ini)
    {
        WriteText(IniPath(), Ini);
        StartProgram();
    }
    void SaveOnClose()
    {
        TCloseAction action = caHide;
        Main().FormClose(&Main(), action);
    }

    testutil::DesktopScratch Desktop;  // the key store a stored association writes
};

// Each Boolean key and its box; the association box has a test of its own.
struct BooleanKey {
    const char* Section;
    const char* Key;
    TFlatCheckBox* TMainForm::*Box;
};
const BooleanKey BooleanKeys[] = {
    {"Encoding", "Compress", &TMainForm::chkEncCompress},
    {"Encoding", "Wipe", &TMainForm::chkEncWipeInput},
    {"Encoding", "Test", &TMainForm::chkEncTestOutput},
    {"Encoding", "SelfExtract", &TMainForm::chkEncSelfExtract},
    {"Encoding", "IncludePass", &TMainForm::chkIncludePass},
    {"Encoding", "IncludeCRC", &TMainForm::chkIncludeCRC},
    {"Decoding", "Wipe", &TMainForm::chkDecWipeInput},
    {"Decoding", "Test", &TMainForm::chkDecTestOutput},
    {"Options", "ShowHint", &TMainForm::chkShowHint},
    {"Options", "SecureWipe", &TMainForm::chk3PassWipe},
};

std::vector<TFlatCheckBox*> TickedBoxes(TMainForm& F)
{
    std::vector<TFlatCheckBox*> ticked;
    for (const BooleanKey& k : BooleanKeys)
        if ((F.*k.Box)->Checked())
            ticked.push_back(F.*k.Box);
    if (F.chkAssociate->Checked())
        ticked.push_back(F.chkAssociate);
    return ticked;
}

TEST_F(Settings, WithoutAFileTheProgramStartsInEnglishWithTheFirstEntriesAndTheKeyStoreUntouched)
{
    EXPECT_FALSE(FileExists(IniPath()));
    EXPECT_EQ(Main().edtAlgorithm->ItemIndex(), 0);
    EXPECT_EQ(Main().edtCipherMode->ItemIndex(), 0);
    EXPECT_EQ(Main().edtLanguage->ItemIndex(), 0);
    EXPECT_EQ(OptAlgorithm, 0);
    EXPECT_EQ(OptCipherMode, 0);
    EXPECT_EQ(OptLanguage, 0);
    EXPECT_EQ(UiTexts[6], "Encrypt !");
    EXPECT_TRUE(TickedBoxes(Main()).empty());
    EXPECT_FALSE(std::filesystem::exists(Desktop.DataHome() + "kravelo"));
    SaveOnClose();
    EXPECT_EQ(ReadText(IniPath()), DefaultFile);
}

TEST_F(Settings, OnlyALanguageOfOneStartsInRomanianWithEverythingElseAtItsDefault)
{
    StartWith("[Options]\nLanguage=1\n");
    EXPECT_EQ(Main().edtLanguage->ItemIndex(), 1);
    EXPECT_EQ(OptLanguage, 1);
    EXPECT_EQ(UiTexts[1], "Criptare");
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Criptare");
    EXPECT_EQ(Main().btnStart->Caption(), "Cripteaza !");
    EXPECT_EQ(Main().edtAlgorithm->ItemIndex(), 0);
    EXPECT_EQ(Main().edtCipherMode->ItemIndex(), 0);
    EXPECT_TRUE(TickedBoxes(Main()).empty());
    EXPECT_TRUE(BoxTexts().empty());
}

// Each open of the file, seen by the kernel (inotify(7)) while Run runs. The
// closes are watched too: the kernel folds an event into an identical one
// just before it, and an open always follows a close.
int OpensDuring(const std::string& File, const std::function<void()>& Run)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, File.c_str(), IN_OPEN | IN_CLOSE) < 0)
        return -1;
    Run();
    int opens = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            opens += (e->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    ::close(fd);
    return opens;
}

// The start reads the file once, not once a key: a large file (here lines
// of other programs' sections before ours) costs one pass.
TEST_F(Settings, TheFileIsReadOnceAtStartHoweverLarge)
{
    std::string ini;
    for (int i = 0; i < 20000; ++i)
        ini += "[Other" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n; a note\n";
    ini += "[Options]\nAlgorithm=3\nLanguage=1\n[Encoding]\nCompress=1\n";
    WriteText(IniPath(), ini);
    EXPECT_EQ(OpensDuring(IniPath(), [this] { StartProgram(); }), 1);
    EXPECT_EQ(OptAlgorithm, 3);
    EXPECT_EQ(OptLanguage, 1);
    EXPECT_TRUE(OptCompress);
    EXPECT_EQ(TickedBoxes(Main()), std::vector<TFlatCheckBox*>{Main().chkEncCompress});
}

TEST_F(Settings, GostAndFullBlockFeedbackAreChosenAndCopiedWithoutAListHandler)
{
    StartWith("[Options]\nAlgorithm=3\nCipherMode=2\n");
    EXPECT_EQ(Main().edtAlgorithm->ItemIndex(), 3);
    EXPECT_EQ(Main().edtCipherMode->ItemIndex(), 2);
    EXPECT_EQ(OptAlgorithm, 3);
    EXPECT_EQ(OptCipherMode, 2);
    EXPECT_EQ(CipherIds[OptAlgorithm], 8);  // GOST
}

TEST_F(Settings, IndexesOutsideTheListsComeBackToTheFirstEntry)
{
    for (const char* bad : {"6", "-1", "99", "255", "65536", "-2147483648"}) {
        SCOPED_TRACE(bad);
        StartWith(std::string("[Options]\nAlgorithm=") + bad + "\nCipherMode=" + bad + "\nLanguage=" + bad + "\n");
        EXPECT_EQ(Main().edtAlgorithm->ItemIndex(), 0);
        EXPECT_EQ(Main().edtCipherMode->ItemIndex(), 0);
        EXPECT_EQ(Main().edtLanguage->ItemIndex(), 0);
        EXPECT_EQ(OptAlgorithm, 0);
        EXPECT_EQ(OptCipherMode, 0);
        EXPECT_EQ(OptLanguage, 0);
        for (std::size_t key = 0; key <= 28; ++key)
            EXPECT_FALSE(UiTexts[key].empty()) << key;
        EXPECT_EQ(Main().btnStart->Caption(), "Encrypt !");
    }
    // The last index of each list is still taken as it stands.
    StartWith("[Options]\nAlgorithm=5\nCipherMode=3\nLanguage=1\n");
    EXPECT_EQ(OptAlgorithm, 5);
    EXPECT_EQ(OptCipherMode, 3);
    EXPECT_EQ(OptLanguage, 1);
}

TEST_F(Settings, EachBooleanTicksItsBoxForANumberOtherThanZeroAndNotForAWord)
{
    for (const BooleanKey& k : BooleanKeys) {
        SCOPED_TRACE(std::string(k.Section) + "/" + k.Key);
        for (const char* value : {"1", "5", "-3", "0x10"}) {
            StartWith(std::string("[") + k.Section + "]\n" + k.Key + "=" + value + "\n");
            EXPECT_EQ(TickedBoxes(Main()), std::vector<TFlatCheckBox*>{Main().*k.Box}) << value;
        }
        for (const char* value : {"0", "yes", "", "1x", "true"}) {
            StartWith(std::string("[") + k.Section + "]\n" + k.Key + "=" + value + "\n");
            EXPECT_TRUE(TickedBoxes(Main()).empty()) << value;
        }
    }
}

TEST_F(Settings, TheLoadCopiesTheSelfDecryptAndThreePassOptionsAndHintsFollowTheirBox)
{
    StartWith("[Encoding]\nSelfExtract=1\n[Options]\nSecureWipe=1\n");
    EXPECT_TRUE(OptSelfExtract);
    EXPECT_TRUE(OptSecureWipe);
    EXPECT_TRUE(Main().edtEncOutput->Text().empty());  // the output-name field keeps its empty text
    StartWith("[Encoding]\nSelfExtract=0\n[Options]\nSecureWipe=0\n");
    EXPECT_FALSE(OptSelfExtract);
    EXPECT_FALSE(OptSecureWipe);
}

TEST_F(Settings, TestKeysTickTheirBoxChangeNoOptionAndAreSavedAgain)
{
    StartWith("[Encoding]\nTest=1\n[Decoding]\nTest=1\n");
    EXPECT_TRUE(Main().chkEncTestOutput->Checked());
    EXPECT_TRUE(Main().chkDecTestOutput->Checked());
    EXPECT_FALSE(OptCompress || OptSelfExtract || OptEncWipeInput || OptDecWipeInput || OptIncludePass ||
                 OptIncludeCRC || OptSecureWipe);
    EXPECT_EQ(OptAlgorithm, 0);
    SaveOnClose();
    std::string expected = DefaultFile;
    expected.replace(expected.find("Test=0"), 6, "Test=1");
    expected.replace(expected.find("Test=0"), 6, "Test=1");
    EXPECT_EQ(ReadText(IniPath()), expected);
}

TEST_F(Settings, ASaveLeavesExactlyTheFourteenKeysInOrderAndDropsWhatWasAddedByHand)
{
    StartWith("; my notes\n[Options]\nLanguage=1\nColour=blue\nSecureWipe=1\n[Window]\nLeft=10\n"
              "[Encoding]\nIncludeCRC=7\nCompress=1\n");
    Main().edtCipherMode->SetItemIndex(3);
    SaveOnClose();
    EXPECT_EQ(ReadText(IniPath()),
              "[Encoding]\nCompress=1\nWipe=0\nTest=0\nSelfExtract=0\nIncludePass=0\nIncludeCRC=1\n"
              "[Decoding]\nWipe=0\nTest=0\n"
              "[Options]\nAlgorithm=0\nCipherMode=3\nLanguage=1\nAssociate=0\nShowHint=0\nSecureWipe=1\n");
    EXPECT_TRUE(BoxTexts().empty());
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Kravelo.ini"});
}

TEST_F(Settings, AReadOnlyFileKeepsItsContentAndTheCloseSaysNothing)
{
    const std::string old = "[Options]\nLanguage=1\nMine=1\n";
    StartWith(old);
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Main().chk3PassWipe->SetChecked(true);
    SaveOnClose();
    EXPECT_EQ(ReadText(IniPath()), old);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Settings, ASaveReplacesTheOldFileInOneStepThroughALink)
{
    // The settings file may be a link to a file kept elsewhere: the new
    // content reaches that file and the link stays.
    testutil::TempDir elsewhere;
    WriteText(elsewhere / "real.ini", "[Options]\nShowHint=1\n");
    std::filesystem::create_symlink(elsewhere / "real.ini", IniPath());
    StartProgram();
    EXPECT_TRUE(Main().chkShowHint->Checked());
    Main().chkShowHint->SetChecked(false);
    SaveOnClose();
    EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
    EXPECT_EQ(ReadText(elsewhere / "real.ini"), DefaultFile);
}

TEST_F(Settings, AKeyStoreErrorDuringTheLoadIsShownAndTheLoadGoesOn)
{
    // A plain file where the class key must go: the key cannot be made, so
    // its default value cannot be written.
    const std::string store = Desktop.DataHome() + "kravelo/registry/HKEY_CLASSES_ROOT/";
    std::filesystem::create_directories(store);
    WriteText(store + "Kravelo", "");
    Seam->QueueBox(mrOk);
    StartWith("[Options]\nAlgorithm=2\nCipherMode=1\nLanguage=1\nAssociate=1\nShowHint=1\nSecureWipe=1\n");
    ASSERT_EQ(Seam->Calls.size(), 1u);
    EXPECT_EQ(Seam->Calls[0].Box, TBoxKind::Exception);
    EXPECT_EQ(Seam->Calls[0].Text, "Failed to set data for ''");
    // The box stays ticked; the keys after it, the language and the copied options are all applied.
    EXPECT_TRUE(Main().chkAssociate->Checked());
    EXPECT_TRUE(Main().chkShowHint->Checked());
    EXPECT_TRUE(Main().chk3PassWipe->Checked());
    EXPECT_TRUE(OptSecureWipe);
    EXPECT_EQ(OptLanguage, 1);
    EXPECT_EQ(Main().btnStart->Caption(), "Cripteaza !");
    EXPECT_EQ(OptAlgorithm, 2);
    EXPECT_EQ(OptCipherMode, 1);
    // The rest of the start-up ran: the Encrypt page and the status line.
    EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabEncrypt);
    EXPECT_NE(Main().DownBar->Caption().find("0 plugins ] loaded"), std::string::npos);
    EXPECT_TRUE(FileExists(store + "Kravelo"));
}

TEST_F(Settings, AStoredAssociationIsWrittenAgainAtEveryStartWithTheRunningProgram)
{
    StartWith("[Options]\nAssociate=1\n");
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\Kravelo\\Shell\\Open\\Command", false));
    EXPECT_EQ(reg.ReadString(""), "\"" + ParamStr(0) + "\" \"%1\"");
    // A value changed behind the program's back (as after a move) is written afresh.
    reg.WriteString("", "\"/old/place/kravelo\" \"%1\"");
    reg.CloseKey();
    StartProgram();
    ASSERT_TRUE(reg.OpenKey("\\Kravelo\\Shell\\Open\\Command", false));
    EXPECT_EQ(reg.ReadString(""), "\"" + ParamStr(0) + "\" \"%1\"");
}

TEST_F(Settings, ARoundTripThroughTheWindowKeepsEveryOption)
{
    // A user changes the options on the pages and leaves with Exit ...
    Main().chkEncCompress->WidgetChanged();
    Main().chkIncludeCRC->WidgetChanged();
    Main().chkDecTestOutput->WidgetChanged();
    Main().chk3PassWipe->WidgetChanged();
    Main().edtAlgorithm->SetItemIndex(4);
    Main().edtAlgorithm->Change();
    Main().edtCipherMode->SetItemIndex(3);
    Main().edtCipherMode->Change();
    Main().edtLanguage->SetItemIndex(1);
    Main().edtLanguage->Change();
    Main().btnExit->Click();
    // ... and the program starts again over the same folder.
    testutil::ResetProgramState();
    StartProgram();
    EXPECT_TRUE(Main().chkEncCompress->Checked());
    EXPECT_TRUE(Main().chkIncludeCRC->Checked());
    EXPECT_TRUE(Main().chkDecTestOutput->Checked());
    EXPECT_TRUE(Main().chk3PassWipe->Checked());
    EXPECT_EQ(TickedBoxes(Main()).size(), 4u);
    EXPECT_EQ(Main().edtAlgorithm->ItemIndex(), 4);
    EXPECT_EQ(Main().edtCipherMode->ItemIndex(), 3);
    EXPECT_EQ(OptAlgorithm, 4);
    EXPECT_EQ(OptCipherMode, 3);
    EXPECT_EQ(OptLanguage, 1);
    EXPECT_TRUE(OptSecureWipe);
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Criptare");
}

}  // namespace
