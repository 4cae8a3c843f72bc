#pragma once
// Internal: the FLTK side of a control. TWidget<W> is the FLTK widget W
// taught to report to its control: input reaches the control's handlers
// through the application's guard, and drawing goes to the control's Paint
// (FLTK draws when Paint answers false).
#include "Controls.h"
#include "FlBridge.h"
#include "Forms.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <type_traits>

namespace flbridge {

// Runs F under the application's guard (exceptions go to the standard box).
void Guarded(const std::function<void()>& F);
// The one FLTK callback of the layer: data is the control.
void ControlCallback(Fl_Widget* W, void* Data);
bool IsInputEvent(int Event);
// True while an FL_PASTE carries a text that FLTK read from another
// program's selection into a buffer of its own (Fl::e_text), which it keeps
// as it is until the next paste.
bool PastedFromAnotherProgram();
// Zeroes that buffer (nothing for the program's own selection, which FLTK
// pastes from the text it keeps to hand to other programs).
void ForgetPastedText();
// Makes the current wait of a message loop return (see Forms.cpp).
void WakeLoop();
// A box type that only fills, leaving a 2-pixel (Inset 2) or 1-pixel margin
// for the frame that the flat controls draw in their own colour.
Fl_Boxtype FlatFillBox(int Inset);
// Builds widgets outside any open FLTK group (FLTK adds new widgets to the
// group that is "current").
struct TNoCurrentGroup {
    Fl_Group* saved;
    TNoCurrentGroup() : saved(Fl_Group::current()) { Fl_Group::current(nullptr); }
    ~TNoCurrentGroup() { Fl_Group::current(saved); }
};

// The layer's own containers (plain groups and windows) place and draw their
// children themselves; FLTK's compound widgets (browsers with their
// scrollbars) keep their own ways.
template <class W>
constexpr bool IsContainer = std::is_same_v<W, Fl_Group> || std::is_base_of_v<Fl_Window, W>;

template <class W>
class TWidget : public W {
public:
    template <class... A>
    TWidget(TControl* Control, A... Args) : W(Args...), FControl(Control)
    {
        if constexpr (IsContainer<W>)
            this->end();
    }

    void draw() override
    {
        if constexpr (IsContainer<W>) {
            if (this->damage() & ~FL_DAMAGE_CHILD) {
                if (!FControl->Paint()) {
                    W::draw();
                    return;
                }
            }
            this->draw_children();
        } else {
            if (!FControl->Paint()) {
                W::draw();
                FControl->PaintOver();
            }
        }
    }

    // Groups place their children themselves (positions are the layer's).
    void resize(int X, int Y, int Wd, int Ht) override
    {
        if constexpr (std::is_same_v<W, Fl_Group>)
            Fl_Widget::resize(X, Y, Wd, Ht);
        else
            W::resize(X, Y, Wd, Ht);
    }

    int handle(int Event) override
    {
        TForm* form = FControl->ParentForm();
        if (form && !form->Enabled() && IsInputEvent(Event)) {
            if (Event == FL_PASTE && FControl->HoldsSecret())
                ForgetPastedText();
            return 0;  // a disabled form takes no input
        }
        const int pre = FControl->PreHandle(Event);
        if (pre >= 0)
            return pre;
        switch (Event) {
        case FL_ENTER: {
            const int r = W::handle(Event);
            FControl->MouseEnter(true);
            if (Fl_Window* win = this->window()) {
                if (FControl->Cursor() != crDefault)
                    win->cursor(Cursor(FControl->Cursor()));
                else if (!r)
                    win->cursor(FL_CURSOR_DEFAULT);
            }
            return 1;
        }
        case FL_LEAVE: {
            W::handle(Event);
            FControl->MouseEnter(false);
            if (Fl_Window* win = this->window())
                win->cursor(FL_CURSOR_DEFAULT);
            return 1;
        }
        case FL_MOVE:
            W::handle(Event);
            return 1;
        case FL_FOCUS: {
            const int r = W::handle(Event);
            if (r)
                FControl->GotFocus();
            return r;
        }
        case FL_UNFOCUS: {
            const int r = W::handle(Event);
            FControl->FocusChanged();
            return r;
        }
        default: break;
        }
        const int r = W::handle(Event);
        if (r)
            return r;
        // A control without input of its own still takes clicks and
        // double-clicks when it has handlers for them.
        if (Event == FL_PUSH && Fl::event_button() == FL_LEFT_MOUSE && (FControl->OnClick || FControl->OnDblClick)) {
            FDouble = Fl::event_clicks() > 0;
            if (FDouble) {
                TControl* c = FControl;
                Guarded([c] { c->DblClick(); });
            }
            return 1;
        }
        if (Event == FL_RELEASE && Fl::event_button() == FL_LEFT_MOUSE && (FControl->OnClick || FControl->OnDblClick)) {
            if (!FDouble && Fl::event_inside(this)) {
                TControl* c = FControl;
                Guarded([c] { c->Click(); });
            }
            FDouble = false;
            return 1;
        }
        return 0;
    }

    TControl* Control() const { return FControl; }

private:
    TControl* FControl;
    bool FDouble = false;
};

// Makes the FLTK widget W of a control, Width x Height, and hands it over.
template <class W>
TWidget<W>* NewWidget(TControl* Control, int Width, int Height, bool TakesFocus = true)
{
    TNoCurrentGroup none;
    auto* w = new TWidget<W>(Control, 0, 0, Width, Height);
    if (!TakesFocus)
        w->clear_visible_focus();
    Control->Adopt(w, Width, Height);
    return w;
}

// The text font of a widget that draws text itself (inputs, lists, menus).
template <class W>
void UseTextFont(W* Widget, const TFont& Font)
{
    Widget->textfont(Face(Font));
    Widget->textsize(PixelSize(Font));
    Widget->textcolor(ToFl(Font.Color()));
    Widget->redraw();
}

}  // namespace flbridge
