/*
 * Draws speed buttons over an FLTK button: Paint takes the widget's pressed state and hover, lets
 * the subclass's PaintFrame draw background and frame, then draws glyph and caption inside.
 */
#include "Buttons.h"

#include "ControlWidget.h"

#include <FL/Fl_Button.H>

TCustomSpeedButton::TCustomSpeedButton(TComponent* AOwner) : TControl(AOwner)
{
    flbridge::NewWidget<Fl_Button>(this, 23, 22, false);
}

void TCustomSpeedButton::MouseEnter(bool Inside)
{
    TControl::MouseEnter(Inside);
    // Repainting on entry and exit lets the hot state, and so a flat button's frame, follow the
    // mouse.
    Invalidate();
}

// In FLTK, answering 0 to FL_FOCUS refuses keyboard focus.
int TCustomSpeedButton::PreHandle(int Event) { return Event == FL_FOCUS ? 0 : -1; }

bool TCustomSpeedButton::Pressed() const { return flbridge::WidgetAs<Fl_Button>(this)->value() != 0; }

bool TCustomSpeedButton::Paint()
{
    Fl_Widget* w = Widget();
    const bool down = Pressed();
    const bool hot = MouseInside() && Enabled();
    PaintFrame(w->x(), w->y(), w->w(), w->h(), down, hot);
    // The face sits one pixel inside the frame.
    DrawButtonFace(w->x() + 1, w->y() + 1, w->w() - 2, w->h() - 2, FGlyph, Caption(), Font(), FLayout, FMargin,
                   FSpacing, Enabled(), down ? 1 : 0);
    return true;
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TCustomSpeedButton(AOwner) {}

void TSpeedButton::PaintFrame(int X, int Y, int W, int H, bool Down, bool Hot)
{
    FillRect(X, Y, W, H, Color());
    if (Down)
        Frame3D(X, Y, W, H, clBtnShadow, clBtnHighlight);
    else if (!FFlat || Hot)
        Frame3D(X, Y, W, H, clBtnHighlight, clBtnShadow);
}
