// The main window's start and end, the navigation between its pages, the
// About page, the help button and the web pages.
#include "Main.h"

#include "Dialogs.h"
#include "ProgramFolder.h"
#include "Variabile.h"
#include "WebPages.h"
#include "WinApi.h"
#include "WorkPlugins.h"
#include "WorkSettings.h"

#include <exception>
#include <vector>

TMainForm* MainForm = nullptr;

namespace {

constexpr int PageEncrypt = 0, PageDecrypt = 1, PageTools = 2, PageOptions = 3, PageAbout = 4, PageStatus = 5;

void OpenWebPage(const char* Verb, const char* Address)
{
    ShellExecuteA(0, Verb, Address, nullptr, nullptr, SW_SHOWNORMAL);
}

// Runs a step of the start-up; a failure is shown in the standard exception
// box and the start-up goes on, so that the window opens complete.
template <class F>
void StartUpStep(F&& Step)
{
    try {
        Step();
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

}  // namespace

// ---- start and end ----------------------------------------------------------------

void TMainForm::FormCreate(TComponent* Sender)
{
    (void)Sender;
    // Setting an index from code runs no change handler; the options are 0 too.
    edtAlgorithm->SetItemIndex(0);
    edtCipherMode->SetItemIndex(0);
    edtLanguage->SetItemIndex(0);
    StartUpStep([] { LoadSettings(); });
    btnEncrypt->Click();
    if (ParamCount() >= 1) {
        // A container handed over by the desktop (the file association); it is
        // tested only when the decryption starts.
        const std::string container = ParamStr(1);
        const std::string folder = ExtractFilePath(container);
        edtDecInput->SetText(container);
        edtDecInput->SetHint(container);
        edtDecOutput->SetText(folder);
        edtDecOutput->SetHint(folder);
        DecOutputPath = folder;
        DecInputPath = container;
        btnDecrypt->Click();
    }
    edtTempPath->SetText(GetWindowsTempPath());
    StartUpStep([] { LoadPlugins(); });
    DownBar->SetCaption(StatusLineText(PluginCount));
}

std::string StatusLineText(unsigned PluginsLoaded)
{
    return "  Kravelo v0.5 beta 3 ( " + GetVersionText() + " )  -  [ 6 algorithms, 4 modes, " +
           std::to_string(PluginsLoaded) +
           (PluginsLoaded == 1 ? " plugin ] loaded  -  BETA RELEASE" : " plugins ] loaded  -  BETA RELEASE");
}

void TMainForm::FormClose(TComponent* Sender, TCloseAction& Action)
{
    (void)Sender;
    (void)Action;
    SaveSettings();
}

void TMainForm::btnExitClick(TComponent* Sender)
{
    (void)Sender;
    Close();
}

// ---- navigation ---------------------------------------------------------------------

void TMainForm::ShowPage(int Index, const std::string& Title)
{
    PageControl1->SetActivePageIndex(Index);
    lblTopCaption->SetCaption(Title);
    if (Index == PageEncrypt || Index == PageDecrypt)
        btnStart->SetCaption(UiTexts[Index == PageEncrypt ? 6 : 7]);
    btnStart->SetEnabled(Index == PageEncrypt || Index == PageDecrypt);
}

void TMainForm::btnEncryptClick(TComponent* Sender)
{
    (void)Sender;
    ShowPage(PageEncrypt, UiTexts[1]);
}

void TMainForm::btnDecryptClick(TComponent* Sender)
{
    (void)Sender;
    ShowPage(PageDecrypt, UiTexts[2]);
}

void TMainForm::btnToolsClick(TComponent* Sender)
{
    (void)Sender;
    ShowPage(PageTools, UiTexts[3]);
}

void TMainForm::btnOptionsClick(TComponent* Sender)
{
    (void)Sender;
    ShowPage(PageOptions, UiTexts[4]);
}

void TMainForm::btnAboutClick(TComponent* Sender)
{
    (void)Sender;
    ShowPage(PageAbout, UiTexts[5]);
}

void TMainForm::btnStatusClick(TComponent* Sender)
{
    (void)Sender;
    ShowPage(PageStatus, "Status");
}

// ---- About page, help, web pages ---------------------------------------------------------

void TMainForm::tabAboutShow(TComponent* Sender)
{
    (void)Sender;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        lblUsedMemory->SetCaption(UiTexts[0] + std::to_string(counters.WorkingSetSize / 1024) + " KBytes");
    else
        lblUsedMemory->SetCaption("Unable to retrieve memory usage structure!");
    lblVersion->SetCaption("Kravelo v0.5 beta 3 ( " + GetVersionText() + " )");
}

void TMainForm::btnHelpClick(TComponent* Sender)
{
    (void)Sender;
    const std::string help = ProgramFolder() + "Help/Kravelo.chm";
    if (FileExists(help))
        ShellExecuteA(0, "open", help.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    else
        ShowMessage(UiTexts[17]);
}

void TMainForm::btnURLClick(TComponent* Sender)
{
    (void)Sender;
    if (OptLanguage == 1)
        OpenWebPage("open", webpages::MakerHome);
    else
        OpenWebPage(nullptr, webpages::MakerEnglish);
}

void TMainForm::Image2Click(TComponent* Sender)
{
    (void)Sender;
    OpenWebPage(nullptr, webpages::MakerHome);
}

void TMainForm::Image1DblClick(TComponent* Sender)
{
    (void)Sender;
    OpenWebPage(nullptr, webpages::SystemMaker);
}

// ---- system queries ---------------------------------------------------------------------

std::string GetVersionText()
{
    char self[1024] = {};
    GetModuleFileNameA(0, self, sizeof self);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(self, &handle);
    if (size == 0)
        return "0.0.0.0";  // a program file without a version block
    std::vector<unsigned char> block(size);
    void* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(self, handle, size, block.data()) || !VerQueryValueA(block.data(), "\\", &fixed, &length) ||
        !fixed)
        return "0.0.0.0";
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    return std::to_string(info->dwFileVersionMS >> 16) + "." + std::to_string(info->dwFileVersionMS & 0xFFFF) + "." +
           std::to_string(info->dwFileVersionLS >> 16) + "." + std::to_string(info->dwFileVersionLS & 0xFFFF);
}

std::string GetWindowsTempPath()
{
    std::vector<char> buffer(1024);
    DWORD count = GetTempPathA(1023, buffer.data());
    if (count > 1023) {
        // A folder longer than the usual buffer: ask again with room for it,
        // rather than show nothing.
        buffer.resize(count + 1);
        count = GetTempPathA(count + 1, buffer.data());
        if (count >= buffer.size())
            return {};
    }
    return std::string(buffer.data(), count);
}
