#include "Forms.h"

#include "ControlWidget.h"
#include "SysUtils.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <malloc.h>

#include <cstdlib>

namespace {
TApplication gApplication;

// Restores the loop depth (and raises what a handler left) on every exit.
struct TLoopScope {
    TLoopScope() { Application->EnterLoop(); }
    ~TLoopScope() noexcept(false) { Application->LeaveLoop(); }
};

int gWakeRounds = 0;
void WakeIdle(void*)
{
    if (--gWakeRounds <= 0)
        Fl::remove_idle(WakeIdle);
}

void FillOnly(int x, int y, int w, int h, Fl_Color c)
{
    fl_rectf(x, y, w, h, Fl::box_color(c));
}
}  // namespace

TApplication* Application = &gApplication;

// Xlib hands out what it reads for a caller (a window property, a name, a
// list) in a block of the C library's heap, which the caller gives back
// with XFree. FLTK reads another program's selection that way and frees the
// block before the pasted text reaches any field, a password field's too:
// the program's own XFree, which binds the calls of the code linked into
// the program (FLTK's among them) in place of the library's, zeroes the
// block, then frees it as Xlib's does (its Xfree is free). Hidden, so the
// shared libraries keep Xlib's; blocks that Xlib frees inside itself do not
// come here.
extern "C" __attribute__((visibility("hidden"))) int XFree(void* Data)
{
    if (Data)
        SecureZero(Data, malloc_usable_size(Data));
    std::free(Data);
    return 1;
}

namespace flbridge {

void Guarded(const std::function<void()>& F) { Application->Guarded(F); }

void ControlCallback(Fl_Widget*, void* Data)
{
    auto* control = static_cast<TControl*>(Data);
    Guarded([control] { control->WidgetChanged(); });
}

// FLTK's wait runs due timers and then sleeps until the next event, so a
// timer that ends a loop would not be seen; an idle callback that stays for
// one round keeps that wait from sleeping.
void WakeLoop()
{
    gWakeRounds = 2;
    if (!Fl::has_idle(WakeIdle))
        Fl::add_idle(WakeIdle);
}

bool IsInputEvent(int Event)
{
    switch (Event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_MOUSEWHEEL:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
    case FL_PASTE:
        return true;
    default:
        return false;
    }
}

// FLTK pastes the program's own selection from the text it keeps to hand to
// others, and another program's from a buffer it read the owner's answer
// into, while it handles the SelectionNotify that brought it (ICCCM 2.4).
bool PastedFromAnotherProgram() { return fl_xevent && fl_xevent->type == SelectionNotify; }

void ForgetPastedText()
{
    if (Fl::e_text && Fl::e_length > 0 && PastedFromAnotherProgram())
        SecureZero(Fl::e_text, static_cast<std::size_t>(Fl::e_length));
}

}  // namespace flbridge

// ---- TForm --------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    FIsForm = true;
    StoreVisible(false);
    flbridge::TNoCurrentGroup none;
    auto* win = new flbridge::TWidget<Fl_Double_Window>(this, 320, 240);
    Native().Window = win;
    AttachWidget(win);
    SetChildGroup(win);
    win->resizable(nullptr);
    SetBoundsQuiet(0, 0, 320, 240);
    FCanvas.Font = Font();
}

flbridge::TWindowRef TForm::Window() const { return Native().Window; }

TForm::~TForm()
{
    Application->FormDestroyed(this);
    DestroyControls();
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    SetBoundsQuiet(ALeft, ATop, AWidth, AHeight);
    Native().Window->size(Width(), Height());
    // A designed form goes there, shown or not: a hidden one comes back there.
    if (FPosition == poDesigned)
        Native().Window->position(Left(), Top());
    Realign();
    Invalidate();
}

void TForm::CaptionChanged() { Native().Window->copy_label(Caption().c_str()); }

bool TForm::Paint()
{
    fl_rectf(0, 0, Native().Window->w(), Native().Window->h(), flbridge::ToFl(Color()));
    return true;
}

int TForm::PreHandle(int) { return -1; }

void TForm::SetShowHint(bool Value)
{
    FShowHint = Value;
    ForEachChild([](TControl* c) { c->HintsChanged(); }, true);
}

void TForm::SetEnabled(bool Value) { StoreEnabled(Value); }

void TForm::SetVisible(bool Value)
{
    if (!Value) {
        StoreVisible(false);
        Native().Window->hide();
        // The window leaves the screen now, not at the next pass of the
        // message loop: a handler that goes on working after Hide (or blocks
        // in code of its own) must not leave it standing there, frozen. Xlib
        // buffers requests until a flush.
        if (fl_display)
            Fl::flush();
        return;
    }
    StoreVisible(true);
    if (!Native().Window->shown()) {
        const bool fixed = BorderStyle() != bsSizeable && BorderStyle() != bsSizeToolWin;
        if (fixed)
            Native().Window->size_range(Width(), Height(), Width(), Height());
        flbridge::DisplayOpen();
        // The position is the form's at its first showing; a form shown
        // again comes back where it was, wherever the user moved it.
        if (!FEverShown) {
            int sx = 0, sy = 0, sw = 0, sh = 0;
            Fl::screen_xywh(sx, sy, sw, sh, 0);
            const TForm* main = Application->MainForm();
            if (FPosition == poScreenCenter || (FPosition == poMainFormCenter && (!main || main == this)))
                Native().Window->position(sx + (sw - Width()) / 2, sy + (sh - Height()) / 2);
            else if (FPosition == poMainFormCenter)
                Native().Window->position(main->Window()->x() + (main->Width() - Width()) / 2,
                                  main->Window()->y() + (main->Height() - Height()) / 2);
            else if (FPosition == poDesigned)
                Native().Window->position(Left(), Top());
        }
        if (!Application->Title().empty())
            Native().Window->xclass(Application->Title().c_str());
        if (BorderStyle() == bsNone)
            Native().Window->border(0);
    }
    TForm* parent = PopupParent();
    if (!Native().Window->shown()) {
        // FLTK names a window that a modal or non-modal one is transient
        // for as it creates it, before the window manager sees it mapped
        // (and leaves it unmapped when that one is minimised: then the hint
        // alone follows).
        if (parent && parent->Window()->visible() && !Native().Window->modal())
            Native().Window->set_non_modal();
        else if (!Native().Window->modal())
            Native().Window->clear_modal_states();
    }
    Native().Window->show();
    // FLTK picks one of the program's shown windows: the main form is named here.
    if (parent && fl_display)
        XSetTransientForHint(fl_display, fl_xid(Native().Window), fl_xid(parent->Window()));
    ApplyDecorations();
    FEverShown = true;
    if (FActiveControl && FActiveControl->CanFocus() && FActiveControl->Widget())
        FActiveControl->Widget()->take_focus();
}

TForm* TForm::PopupParent() const
{
    TForm* main = Application->MainForm();
    if (FPopupMode != pmAuto || !main || main == this || !main->Visible() || !main->Window()->shown())
        return nullptr;
    return main;
}

// Motif hints, which most X window managers read: what the title bar offers.
void TForm::ApplyDecorations()
{
    if (!fl_display || !Native().Window->shown() || BorderStyle() == bsNone)
        return;
    struct {
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } hints{3, 0, 0, 0, 0};  // functions and decorations given
    const bool fixed = BorderStyle() != bsSizeable && BorderStyle() != bsSizeToolWin;
    const bool tool = BorderStyle() == bsToolWindow || BorderStyle() == bsSizeToolWin || BorderStyle() == bsDialog;
    hints.functions = 4;      // move
    hints.decorations = 2 | 8;  // border, title
    if (!fixed) {
        hints.functions |= 2;
        hints.decorations |= 4;
    }
    if (FBorderIcons & biSystemMenu) {
        hints.functions |= 32;  // close
        hints.decorations |= 16;
        if (!tool && (FBorderIcons & biMinimize)) {
            hints.functions |= 8;
            hints.decorations |= 32;
        }
        if (!tool && !fixed && (FBorderIcons & biMaximize)) {
            hints.functions |= 16;
            hints.decorations |= 64;
        }
    }
    const Atom prop = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(Native().Window), prop, prop, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

void TForm::BringToFront()
{
    if (Visible())
        Native().Window->show();
}

void TForm::SetActiveControl(TControl* Control)
{
    FActiveControl = Control;
    if (Control && Native().Window->shown() && Control->Widget() && Control->CanFocus())
        Control->Widget()->take_focus();
}

void TForm::ControlGone(TControl* C)
{
    if (FActiveControl == C)
        FActiveControl = nullptr;
}

void TForm::WidgetChanged()
{
    // The window's callback runs for the window manager's close request and
    // for Escape; only the first closes (the class library ignores Escape
    // without a Cancel button). A disabled form cannot be closed, but for the
    // main form: closing it ends the program, and the work that holds it
    // disabled (a checksum, a wipe) sees the end and stops.
    if (Fl::event() != FL_CLOSE || (!Enabled() && Application->MainForm() != this))
        return;
    Close();
}

void TForm::Close()
{
    if (FModal) {
        SetModalResult(mrCancel);
        return;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    if (Application->MainForm() == this) {
        Hide();
        Application->Terminate();
        return;
    }
    if (action == caFree)
        Release();
    else
        Hide();
}

void TForm::SetModalResult(int Value)
{
    FModalResult = Value;
    flbridge::WakeLoop();
}

void TForm::Release()
{
    Hide();
    Application->QueueRelease(this);
}

void TForm::DoCreate()
{
    if (OnCreate)
        Application->Guarded([this] { OnCreate(this); });
}

int TForm::ShowModal()
{
    TControl* edit = FActiveControl && FActiveControl->TakesTypedText() ? FActiveControl : nullptr;
    for (int i = 0; !edit && i < ControlCount(); ++i)
        if (Controls(i)->TakesTypedText())
            edit = Controls(i);
    std::string before = edit ? edit->TypedText() : std::string();
    std::string text = before;
    const int result = Interaction().ShowModal(Caption(), [this] { return RunModal(); }, edit ? &text : nullptr);
    // The scripted text stands for what a user typed.
    if (edit && text != before)
        edit->TypeText(text);
    // The copies may hold a password.
    SecureZero(text.data(), text.size());
    SecureZero(before.data(), before.size());
    FModalResult = result;
    return result;
}

int TForm::RunModal()
{
    // A box or a question that comes up as the program ends (the end of a
    // task the closing stopped) has no one to answer it.
    if (Application->Terminated())
        return mrCancel;
    FModal = true;
    FModalResult = mrNone;
    Native().Window->set_modal();
    struct TRestore {
        TForm* f;
        ~TRestore()
        {
            f->FModal = false;
            f->Hide();
            f->Native().Window->clear_modal_states();
        }
    } restore{this};
    TLoopScope loop;
    Show();
    while (true) {
        if (Application->Terminated() && FModalResult == mrNone)
            FModalResult = mrCancel;
        if (FModalResult == mrNone && !Native().Window->shown())
            FModalResult = mrCancel;
        if (FModalResult != mrNone) {
            TCloseAction action = caHide;
            if (OnClose)
                Application->Guarded([&] { OnClose(this, action); });
            if (action != caNone || Application->Terminated())
                break;
            FModalResult = mrNone;
            if (!Native().Window->shown())
                Native().Window->show();
        }
        Fl::wait();
    }
    return FModalResult;
}

// ---- TApplication -------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Forms go before the seam they may still call.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    FSeam.reset();
}

void TApplication::AdoptInteraction(std::unique_ptr<TInteraction> Seam)
{
    if (!FSeam)
        FSeam = std::move(Seam);
}

void TApplication::Initialize()
{
    Fl::scheme("base");
    Fl::background(0xF0, 0xF0, 0xF0);
    Fl::visible_focus(1);
    TFont hint;
    Fl_Tooltip::font(flbridge::Face(hint));
    Fl_Tooltip::size(flbridge::PixelSize(hint));
    Fl_Tooltip::color(flbridge::ToFl(clInfoBk));
    Fl_Tooltip::textcolor(FL_BLACK);
    Fl_Tooltip::delay(0.5f);
}

void TApplication::Terminate()
{
    FTerminated = true;
    flbridge::WakeLoop();
}

void TApplication::QueueRelease(TForm* Form)
{
    FReleases.push_back(Form);
    flbridge::WakeLoop();
}

void TApplication::SetTitle(const std::string& Value) { SetApplicationTitle(Value); }

void TApplication::FormCreated(TForm* Form)
{
    if (!FMainForm)
        FMainForm = Form;
}

void TApplication::FormDestroyed(TForm* Form)
{
    if (FMainForm == Form)
        FMainForm = nullptr;
    std::erase(FReleases, Form);
}

void TApplication::Run()
{
    if (!FMainForm || FTerminated)
        return;
    TLoopScope loop;
    FMainForm->Show();
    while (!FTerminated && FMainForm && !FPending) {
        Fl::wait();
        while (!FReleases.empty()) {
            TForm* f = FReleases.back();
            FReleases.pop_back();
            delete f;
        }
    }
}

void TApplication::ProcessMessages()
{
    TLoopScope loop;
    if (fl_display)
        Fl::check();
}

void TApplication::LeaveLoop()
{
    --FLoopDepth;
    RaisePending();
}

void TApplication::RaisePending()
{
    if (FPending) {
        std::exception_ptr e = FPending;
        FPending = nullptr;
        std::rethrow_exception(e);
    }
}

void TApplication::Guarded(const std::function<void()>& F)
{
    try {
        F();
    } catch (...) {
        HandleException(std::current_exception());
    }
    if (FLoopDepth == 0)
        RaisePending();
}

void TApplication::HandleException(std::exception_ptr E)
{
    std::string message;
    try {
        std::rethrow_exception(E);
    } catch (const EUnexpectedInteraction&) {
        if (!FPending)
            FPending = E;
        flbridge::WakeLoop();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    // The class library's box ends a message with a period unless its last
    // character already sorts at or below one ("!", "'", ")", "." ...).
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    try {
        Interaction().MessageBox(TBoxKind::Exception, BoxTitle(TBoxKind::Exception, Title()), message);
    } catch (...) {
        if (!FPending)
            FPending = std::current_exception();
    }
}

namespace flbridge {
Fl_Boxtype FlatFillBox(int Inset)
{
    static bool made = false;
    if (!made) {
        Fl::set_boxtype(static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE), FillOnly, 2, 2, 4, 4);
        Fl::set_boxtype(static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE + 1), FillOnly, 1, 1, 2, 2);
        made = true;
    }
    return static_cast<Fl_Boxtype>(FL_FREE_BOXTYPE + (Inset == 2 ? 0 : 1));
}
}  // namespace flbridge
