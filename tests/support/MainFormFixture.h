#pragma once
// The main program as the tests start it: the program-wide state at its start
// values, a scripted seam for every box, dialog and shell call, a scratch
// program folder (for "Kravelo.ini", "Help/", "Plugins/", "extractor.dat"),
// and the main window and the wait window created as the entry creates them
// (FormCreate runs; StartProgram starts it again, for instance with
// arguments). No window is shown, so no display is needed.
#include "CRCForm.h"
#include "Forms.h"
#include "Interaction.h"
#include "Main.h"
#include "ProgramFolder.h"
#include "SeamCalls.h"
#include "TempDir.h"
#include "Variabile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testutil {

// Every value of the shared state back to its start value.
inline void ResetProgramState()
{
    StopRequested = false;
    DecOutputPath = DefaultDecOutputPath();
    OptEncWipeInput = OptDecWipeInput = OptIncludePass = OptIncludeCRC = false;
    OptCompress = OptSelfExtract = OptSecureWipe = false;
    OptLanguage = OptAlgorithm = OptCipherMode = PluginCount = 0;
    TaskCipher = nullptr;
    TaskHeader = TContainerHeader{};
    StartSecs = NowSecs = 0;
    TimeParts = TTimeParts{};
    EncInputPath.clear();
    EncOutputPath.clear();
    DecInputPath.clear();
    for (auto& t : UiTexts)
        t.clear();
    OpenDlg = nullptr;
    SaveDlg = nullptr;
    for (auto& p : PluginTable)
        p = TPlugin{};
}

// The command line as main receives it; argv[0] is not used (ParamStr(0) is
// the program's own file).
inline void SetArguments(const std::vector<std::string>& Args)
{
    std::vector<const char*> argv{"kravelo"};
    for (const std::string& a : Args)
        argv.push_back(a.c_str());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
        SetProgramFolder(Folder.Path());
        Application->SetTitle("Kravelo");
        Seam = std::make_unique<TScriptedInteraction>();
        StartProgram();
    }

    void TearDown() override
    {
        CloseProgram();
        Seam.reset();
        SetProgramFolder({});
        SetArguments({});
        ResetProgramState();
    }

    // Creates the main window (running FormCreate) and the wait window, as the
    // program's entry does, with Args as the command-line arguments.
    void StartProgram(const std::vector<std::string>& Args = {})
    {
        CloseProgram();
        SetArguments(Args);
        Application->CreateForm(MainForm);
        Application->CreateForm(formCRC);
    }

    // Destroys both windows (without closing them: no settings are saved).
    void CloseProgram()
    {
        delete formCRC;
        formCRC = nullptr;
        delete MainForm;
        MainForm = nullptr;
    }

    TMainForm& Main() { return *MainForm; }

    // The texts of the message boxes the seam was asked to show.
    std::vector<std::string> BoxTexts() const { return testutil::BoxTextsOf(*Seam); }

    TempDir Folder;  // the program's folder
    std::unique_ptr<TScriptedInteraction> Seam;
};

}  // namespace testutil
