#pragma once
// The extractor as the tests start it: a self-decrypting program written by
// the container library's writer into a scratch folder, the program pointed
// at it as its own file, a scripted seam for every box, dialog and shell
// call, and the window created as the entry creates it (FormCreate runs). No
// window is shown, so no display is needed.
#include "ContainerKit.h"
#include "Forms.h"
#include "Interaction.h"
#include "Main.h"
#include "SeamCalls.h"
#include "SelfFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testutil {

// What stands in front of the container in these programs.
inline kit::Bytes SfxImage() { return kit::Bytes(1000, 0x7F); }

class ExtractorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetTitle("Kravelo Extractor");
        Seam = std::make_unique<TScriptedInteraction>();
    }

    void TearDown() override
    {
        SetRestoreStepHook({});
        CloseProgram();
        Seam.reset();
        SetSelfFile({});
        TaskHeader = kre::TContainerHeader{};
    }

    // The options of a self-decrypting program for Input.
    static kit::TWriteOptions Sfx(kit::TWriteOptions O = {})
    {
        O.Sfx = true;
        O.SfxImage = SfxImage();
        return O;
    }

    // Writes File as the program's own file (in the scratch folder, under
    // Name) and starts the program on it.
    void StartOn(const kit::Bytes& File, const std::string& Name = "report.exe")
    {
        Self = Folder / Name;
        WriteText(Self, std::string(File.begin(), File.end()));
        StartProgram();
    }
    void StartProgram()
    {
        CloseProgram();
        SetSelfFile(Self);
        Application->CreateForm(MainForm);
    }
    void CloseProgram()
    {
        delete MainForm;
        MainForm = nullptr;
    }

    TMainForm& Main() { return *MainForm; }

    // Answers the next Count boxes with their one OK button.
    void Ok(int Count = 1)
    {
        for (int i = 0; i < Count; ++i)
            Seam->QueueBox(mrOk);
    }

    // Types the password and clicks Decrypt.
    void Decrypt(const std::string& Password = "secret")
    {
        Main().edtPassword->SetText(Password);
        Main().SpeedButton2Click(Main().SpeedButton2);
    }

    std::vector<std::string> BoxTexts() const { return BoxTextsOf(*Seam); }
    std::vector<TBoxKind> BoxKinds() const { return BoxKindsOf(*Seam); }

    // The window back at rest: buttons enabled, progress 0, password empty.
    void ExpectIdle()
    {
        EXPECT_TRUE(Main().SpeedButton1->Enabled());
        EXPECT_TRUE(Main().SpeedButton2->Enabled());
        EXPECT_EQ(Main().ProgressBar1->Position(), 0);
        EXPECT_EQ(Main().edtPassword->Text(), "");
        EXPECT_TRUE(Main().Enabled());
    }

    // The names in the scratch folder, the program's own file left out.
    std::vector<std::string> OtherFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
            if (e.path().string() != Self)
                names.push_back(e.path().filename().string());
        return names;
    }

    TempDir Folder;  // the program's folder, and the output folder at start
    std::string Self;
    std::unique_ptr<TScriptedInteraction> Seam;
};

}  // namespace testutil
