/*
 * Keeps the process-wide seam for modal and external calls: Interaction() returns the installed
 * seam, or a console fallback when none is set that prints boxes to stderr and cancels dialogs.
 * TInstalledInteraction installs itself when constructed and gives back the seam it displaced when
 * destroyed, so seams nest in scope order. TScriptedInteraction builds on it: it records each call
 * in Calls and answers from a queue in order, and the kind of each queued answer must match the
 * call. The application title is kept in a function-local static beside the seam.
 */
#include "Interaction.h"

#include <cstdio>

namespace {

// Names a call kind for the message of EUnexpectedInteraction; the switch has no default, so the
// trailing "?" covers values outside the enumerators.
const char* KindName(TCallKind k)
{
    switch (k) {
    case TCallKind::Box: return "message box";
    case TCallKind::OpenFile: return "open dialog";
    case TCallKind::SaveFile: return "save dialog";
    case TCallKind::Folder: return "folder chooser";
    case TCallKind::Modal: return "modal form";
    case TCallKind::Shell: return "shell call";
    }
    return "?";
}

// Stands in before a program installs its windowed seam: boxes go to stderr
// and take the cautious answer; dialogs are cancelled. Shell calls are the
// platform's (ShellOpenDefault, in the system-call module WinApi).
class TConsoleInteraction final : public TInteraction {
public:
    int MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text) override
    {
        std::fprintf(stderr, "[%s] %.*s\n", Title.c_str(), static_cast<int>(Text.size()), Text.data());
        // Confirm takes mrCancel, the cautious answer no one at a console could override; every
        // other kind takes mrOk, as if its one button were pressed.
        return Kind == TBoxKind::Confirm ? mrCancel : mrOk;
    }
    bool OpenFile(const TFileDialogRequest&, std::string&) override { return false; }
    bool SaveFile(const TFileDialogRequest&, std::string&) override { return false; }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    int ShowModal(const std::string&, const std::function<int()>& RunModal, std::string*) override
    {
        // With no loop to run, nothing is shown and the form counts as cancelled.
        return RunModal ? RunModal() : mrCancel;
    }
    std::intptr_t ShellOpen(const std::string& Verb, const std::string& Target) override
    {
        return ShellOpenDefault(Verb, Target);
    }
};

TConsoleInteraction& Console()
{
    // A function-local static exists on first use, whatever order other files' statics are
    // initialised in.
    static TConsoleInteraction console;
    return console;
}

// Not owned; null means the console fallback is in force.
TInteraction* gSeam = nullptr;
std::string& TitleStore()
{
    static std::string title;
    return title;
}

}  // namespace

const std::vector<std::string>& BoxButtons(TBoxKind Kind)
{
    static const std::vector<std::string> ok{"OK"};
    static const std::vector<std::string> confirm{"&Yes", "&No", "Cancel"};
    // Returns references to statics, so the vectors outlive the call and can be copied into a
    // recorded call's Buttons.
    return Kind == TBoxKind::Confirm ? confirm : ok;
}

std::string BoxTitle(TBoxKind Kind, const std::string& AppTitle)
{
    switch (Kind) {
    case TBoxKind::Error: return "Error";
    case TBoxKind::Information: return "Information";
    case TBoxKind::Confirm: return "Confirm";
    default: return AppTitle;
    }
}

TInteraction& Interaction() { return gSeam ? *gSeam : Console(); }
void SetInteraction(TInteraction* Seam) { gSeam = Seam; }
const std::string& ApplicationTitle() { return TitleStore(); }
void SetApplicationTitle(const std::string& Title) { TitleStore() = Title; }

// ---- TInstalledInteraction --------------------------------------------------

TInstalledInteraction::TInstalledInteraction() : FPrevious(gSeam) { SetInteraction(this); }

// Restores only while this seam is still in force; if a later seam replaced it and remains
// installed, that one stays.
TInstalledInteraction::~TInstalledInteraction()
{
    if (gSeam == this)
        SetInteraction(FPrevious);
}

TInteraction& TInstalledInteraction::Previous() const { return FPrevious ? *FPrevious : Console(); }

// ---- TScriptedInteraction ---------------------------------------------------

TScriptedInteraction::Answer TScriptedInteraction::Take(const TInteractionCall& Call)
{
    // Recorded before the check, so a test that catches EUnexpectedInteraction still finds the
    // offending call in Calls.
    Calls.push_back(Call);
    // Answers are used strictly in order: a front answer of another kind fails the call rather
    // than being skipped, e.g. QueueBox then an OpenFile call throws.
    if (FAnswers.empty() || FAnswers.front().Kind != Call.Kind)
        throw EUnexpectedInteraction(std::string("unexpected ") + KindName(Call.Kind) + " \"" + Call.Title + "\": " +
                                     Call.Text);
    Answer a = FAnswers.front();
    FAnswers.pop_front();
    return a;
}

int TScriptedInteraction::MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text)
{
    // Records the buttons offered; the queued Result is returned without being checked against
    // them.
    return Take({TCallKind::Box, Kind, Title, std::string(Text), BoxButtons(Kind)}).Result;
}

bool TScriptedInteraction::OpenFile(const TFileDialogRequest& Request, std::string& FileName)
{
    // A QueueCancel answer gives mrCancel, so FileName stays untouched and false comes back.
    const Answer a = Take({TCallKind::OpenFile, TBoxKind::Plain, Request.Title, Request.FileName, {}});
    if (a.Result != mrOk)
        return false;
    FileName = a.Text;
    return true;
}

bool TScriptedInteraction::SaveFile(const TFileDialogRequest& Request, std::string& FileName)
{
    const Answer a = Take({TCallKind::SaveFile, TBoxKind::Plain, Request.Title, Request.FileName, {}});
    if (a.Result != mrOk)
        return false;
    FileName = a.Text;
    return true;
}

bool TScriptedInteraction::BrowseForFolder(const std::string& Title, std::string& Folder)
{
    // Folder is both the proposed folder, recorded as Text, and the chosen one on success.
    const Answer a = Take({TCallKind::Folder, TBoxKind::Plain, Title, Folder, {}});
    if (a.Result != mrOk)
        return false;
    Folder = a.Text;
    return true;
}

int TScriptedInteraction::ShowModal(const std::string& Caption, const std::function<int()>&, std::string* EditText)
{
    const Answer a = Take({TCallKind::Modal, TBoxKind::Plain, Caption, EditText ? *EditText : std::string(), {}});
    // An empty queued text leaves *EditText as it was, so QueueModal(mrOk) alone keeps the
    // proposed text.
    if (EditText && !a.Text.empty())
        *EditText = a.Text;
    return a.Result;
}

std::intptr_t TScriptedInteraction::ShellOpen(const std::string& Verb, const std::string& Target)
{
    // Shell calls bypass Take: they never throw and never consume or reorder queued answers.
    Calls.push_back({TCallKind::Shell, TBoxKind::Plain, Verb, Target, {}});
    return ShellResult;
}
