#pragma once
// Forms and the application object. The first form that CreateForm makes is
// the main form: closing it ends the message loop.
//
// The window manager owns the title bar on this desktop: a form's border
// style and border icons become hints to it (a fixed size for the dialog and
// tool-window borders; no minimise or maximise buttons on those; no close
// button when the system menu is left out), which most window managers
// honour. A tool window keeps the normal title bar and its taskbar entry,
// since an X "utility" window would leave the taskbar.
#include "Controls.h"
#include "Interaction.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>


enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };
// pmAuto: the form stays above the main form on the desktop while both show
// (it is transient for it, WM_TRANSIENT_FOR, as a dialog is), without being
// modal: the main form's own input stays as it is.
enum TPopupMode { pmNone, pmAuto };

using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1u;
constexpr TBorderIcons biMinimize = 2u;
constexpr TBorderIcons biMaximize = 4u;

using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetClientHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TPopupMode PopupMode() const { return FPopupMode; }
    void SetPopupMode(TPopupMode Value) { FPopupMode = Value; }

    // Hints (tooltips) of the form's controls show only while this is on.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);

    // A disabled form takes no input (its look does not change).
    void SetEnabled(bool Value) override;
    void SetVisible(bool Value) override;
    void BringToFront();

    TControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TControl* Control);

    // Asks to close: runs OnClose (Action starts as caHide); caNone keeps the
    // form; the main form's close ends the program (Application->Terminate:
    // work that processes messages in a loop of its own watches Terminated).
    // A modal form closes with the result mrCancel.
    void Close();
    // Frees the form once the current event is done.
    void Release();

    // Shows the form modally through the interaction seam and returns the
    // modal result; once the application is terminating, the form does not
    // show and the result is mrCancel. A scripted seam's text goes into the form's edit (the
    // active control when it is an edit, else the first edit on the form),
    // cut to the edit's MaxLength as typing would be.
    int ShowModal();
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value);
    bool InModalLoop() const { return FModal; }

    TCanvas* Canvas() { return &FCanvas; }

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    // Runs OnCreate under the application's guard (CreateForm calls it).
    void DoCreate();

    // ---- for the control glue -------------------------------------------------
    void WidgetChanged() override;  // the window manager asks to close
    bool Paint() override;
    int PreHandle(int Event) override;
    void ControlFocused(TControl* C) { FActiveControl = C; }
    void ControlGone(TControl* C);
    flbridge::TWindowRef Window() const;

protected:
    void CaptionChanged() override;

private:
    int RunModal();
    void ApplyDecorations();
    // The shown main form that a pmAuto form stays above; none otherwise.
    TForm* PopupParent() const;

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TPopupMode FPopupMode = pmNone;
    bool FShowHint = false;
    bool FModal = false;
    bool FEverShown = false;
    int FModalResult = mrNone;
    TControl* FActiveControl = nullptr;
    TCanvas FCanvas;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Sets the desktop's look. The program puts its interaction seam in
    // force before (InstallWindowedInteraction in FormsInteraction.h).
    void Initialize();
    // Keeps the program's seam in force until the application goes, after
    // its forms (the first one given stays; later ones are dropped).
    void AdoptInteraction(std::unique_ptr<TInteraction> Seam);
    bool HasInteraction() const { return FSeam != nullptr; }

    const std::string& Title() const { return ApplicationTitle(); }
    void SetTitle(const std::string& Value);

    // Creates a form owned by the application; Reference is set before the
    // form's OnCreate runs. The first form made so is the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        Reference = nullptr;
        T* form = new T(this);
        Reference = form;
        FormCreated(form);
        form->DoCreate();
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and runs the message loop until Terminate or the
    // main form closes. Returns at once when Terminate came first.
    void Run();
    // Handles the pending input and returns (from inside a handler).
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // The standard exception box: the exception's message, through the seam,
    // with a closing period added unless its last character is '.' or one
    // that sorts below it.
    // A scripted seam's EUnexpectedInteraction is kept and raised again by
    // the message loop, so a test sees it.
    void HandleException(std::exception_ptr E);
    // Runs F under the guard of the message loop.
    void Guarded(const std::function<void()>& F);

    // ---- for forms ----------------------------------------------------------
    void FormDestroyed(TForm* Form);
    void QueueRelease(TForm* Form);
    // Inside the loop: counts nested event handling (Run, ProcessMessages,
    // modal loops).
    void EnterLoop() { ++FLoopDepth; }
    void LeaveLoop();

private:
    void FormCreated(TForm* Form);
    void RaisePending();

    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    int FLoopDepth = 0;
    std::exception_ptr FPending;
    std::vector<TForm*> FReleases;
    std::unique_ptr<TInteraction> FSeam;
};

extern TApplication* Application;
