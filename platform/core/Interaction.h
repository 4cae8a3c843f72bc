#pragma once
// The one seam for everything modal or external: message boxes, the file and
// folder dialogs, modally shown forms and shell calls. The programs install
// the real seam (FLTK windows, xdg-open); tests install TScriptedInteraction,
// which answers from a queue and records every call.
#include "SysUtils.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Modal results, with the class library's values.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

enum class TBoxKind {
    Error,        // title "Error", one "OK"
    Information,  // title "Information", one "OK"
    Confirm,      // title "Confirm", "&Yes" "&No" "Cancel"; closing it is Cancel
    Plain,        // titled with the application's title, one "OK"
    Exception,    // the standard box for an exception escaping a handler
};

// The buttons a box of this kind shows, left to right.
const std::vector<std::string>& BoxButtons(TBoxKind Kind);
// The title a box of this kind carries; AppTitle for Plain and Exception.
std::string BoxTitle(TBoxKind Kind, const std::string& AppTitle);

struct TFileDialogRequest {
    std::string Title;
    std::string Filter;    // "All files (*.*)|*.*|Text files (*.txt)|*.TXT|..."
    int FilterIndex = 1;   // 1-based, as in the class library
    std::string InitialDir;
    std::string FileName;  // proposed name
};

enum class TCallKind { Box, OpenFile, SaveFile, Folder, Modal, Shell };

// What a scripted seam saw.
struct TInteractionCall {
    TCallKind Kind = TCallKind::Box;
    TBoxKind Box = TBoxKind::Plain;
    std::string Title;  // box title, dialog title, form caption, or shell verb
    std::string Text;   // box text, proposed file or folder, or shell target
    std::vector<std::string> Buttons;
};

class TInteraction {
public:
    virtual ~TInteraction() = default;
    // Shows a modal box; returns the modal result of the button chosen. The
    // text may be a secret (a password a tool shows): the programs' seams
    // copy it only into memory that is wiped before it is freed.
    virtual int MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text) = 0;
    // True and FileName set when the user chose a file.
    virtual bool OpenFile(const TFileDialogRequest& Request, std::string& FileName) = 0;
    virtual bool SaveFile(const TFileDialogRequest& Request, std::string& FileName) = 0;
    // True and Folder set (no trailing '/', except the root) when chosen.
    virtual bool BrowseForFolder(const std::string& Title, std::string& Folder) = 0;
    // A form shown modally. The real seam runs RunModal (the form's own
    // loop, which returns the modal result); a scripted seam returns its
    // queued result and puts its queued text into *EditText when given.
    virtual int ShowModal(const std::string& Caption, const std::function<int()>& RunModal, std::string* EditText) = 0;
    // Opens a file or address with the desktop's handler; above 32 on success.
    virtual std::intptr_t ShellOpen(const std::string& Verb, const std::string& Target) = 0;
};

// The platform's own shell call, which the console fallback uses and a real
// seam's ShellOpen may call: the verb "open" or none starts xdg-open with the
// file or address as its one argument, directly (never through a shell), and
// does not wait for it. Above 32 when it started; SE_ERR_NOASSOC (31) for
// another verb or no xdg-open, SE_ERR_FNF (2) for an empty target.
std::intptr_t ShellOpenDefault(const std::string& Verb, const std::string& Target);

// The seam in force. Never null: a console fallback stands in until a
// program or test installs its own (the pointer is not owned).
TInteraction& Interaction();
void SetInteraction(TInteraction* Seam);
const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& Title);

// A seam that is in force while it lives: it installs itself and, when it
// goes while still in force, gives back the seam it replaced.
class TInstalledInteraction : public TInteraction {
public:
    TInstalledInteraction(const TInstalledInteraction&) = delete;
    TInstalledInteraction& operator=(const TInstalledInteraction&) = delete;

protected:
    TInstalledInteraction();
    ~TInstalledInteraction() override;
    // The seam that was in force before this one (never null).
    TInteraction& Previous() const;

private:
    TInteraction* FPrevious = nullptr;
};

// Raised by a scripted seam that meets a call it has no answer for, so a
// test fails with the box's text instead of hanging.
class EUnexpectedInteraction : public Exception { using Exception::Exception; };

class TScriptedInteraction : public TInstalledInteraction {
public:

    void QueueBox(int ModalResult) { Push(TCallKind::Box, ModalResult, {}); }
    void QueueOpenFile(const std::string& FileName) { Push(TCallKind::OpenFile, mrOk, FileName); }
    void QueueSaveFile(const std::string& FileName) { Push(TCallKind::SaveFile, mrOk, FileName); }
    void QueueFolder(const std::string& Folder) { Push(TCallKind::Folder, mrOk, Folder); }
    void QueueCancel(TCallKind Kind) { Push(Kind, mrCancel, {}); }
    void QueueModal(int ModalResult, const std::string& Text = {}) { Push(TCallKind::Modal, ModalResult, Text); }
    // Shell calls need no answer; they are recorded and report success
    // unless this is set to a failure value (32 or less).
    std::intptr_t ShellResult = 42;

    std::vector<TInteractionCall> Calls;
    bool AllAnswersUsed() const { return FAnswers.empty(); }

    int MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text) override;
    bool OpenFile(const TFileDialogRequest& Request, std::string& FileName) override;
    bool SaveFile(const TFileDialogRequest& Request, std::string& FileName) override;
    bool BrowseForFolder(const std::string& Title, std::string& Folder) override;
    int ShowModal(const std::string& Caption, const std::function<int()>& RunModal, std::string* EditText) override;
    std::intptr_t ShellOpen(const std::string& Verb, const std::string& Target) override;

private:
    struct Answer {
        TCallKind Kind;
        int Result;
        std::string Text;
    };
    void Push(TCallKind Kind, int Result, std::string Text) { FAnswers.push_back({Kind, Result, std::move(Text)}); }
    Answer Take(const TInteractionCall& Call);

    std::deque<Answer> FAnswers;
};
