/*
 * Labels, static texts, group boxes and buttons as FLTK-backed controls that paint themselves.
 * Labels and static texts keep their text settings in a TTextProps: StyleOf turns these into the
 * style that DrawCaption uses, and FitText resizes the control from MeasureCaption when AutoSize
 * is on. Setters store the value and call Invalidate so that Paint runs again; those that change
 * the text's size call AdjustSize first. Buttons turn Enter, Escape and clicks into Click, which
 * passes a modal result to the parent form.
 */
#include "StdCtrls.h"

#include "ControlWidget.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

namespace {
TCaptionStyle StyleOf(const TTextProps& T, bool Enabled, bool Wrap)
{
    TCaptionStyle s;
    s.Alignment = T.Alignment;
    s.Layout = T.Layout;
    s.WordWrap = Wrap;
    s.AccelChar = T.ShowAccelChar;
    s.Enabled = Enabled;
    return s;
}

// Auto-size: a wrapped text keeps its width and takes the height it needs;
// a single line takes its own width and height.
void FitText(TControl& C, const TTextProps& T, bool Wrap)
{
    if (!T.AutoSize)
        return;
    // A width of 0 measures one unwrapped line. With Wrap, the current width is the wrapping
    // limit, so only the height is changed.
    const TSize s = MeasureCaption(C.Caption(), C.Font(), Wrap ? C.Width() : 0, T.ShowAccelChar);
    if (Wrap)
        C.SetBounds(C.Left(), C.Top(), C.Width(), s.cy);
    else
        C.SetBounds(C.Left(), C.Top(), s.cx, s.cy);
}
}  // namespace

// ---- TLabel -------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    flbridge::NewWidget<Fl_Box>(this, 65, 13);
}

void TLabel::AdjustSize() { FitText(*this, FText, FText.WordWrap); }
void TLabel::SetAlignment(TAlignment Value) { FText.Alignment = Value; Invalidate(); }
void TLabel::SetLayout(TTextLayout Value) { FText.Layout = Value; Invalidate(); }
// Turning wrapping on or off changes the fitted size, so the control is refitted before it is
// redrawn.
void TLabel::SetWordWrap(bool Value) { FText.WordWrap = Value; AdjustSize(); Invalidate(); }
void TLabel::SetAutoSize(bool Value) { FText.AutoSize = Value; AdjustSize(); }
void TLabel::SetShowAccelChar(bool Value) { FText.ShowAccelChar = Value; AdjustSize(); Invalidate(); }
void TLabel::SetTransparent(bool Value) { FTransparent = Value; Invalidate(); }

void TLabel::CaptionChanged()
{
    AdjustSize();
    Invalidate();
}

void TLabel::FontChanged()
{
    AdjustSize();
    Invalidate();
}

bool TLabel::Paint()
{
    Fl_Widget* w = Widget();
    if (!FTransparent)
        FillRect(w->x(), w->y(), w->w(), w->h(), Color());
    DrawCaption(Caption(), w->x(), w->y(), w->w(), w->h(), Font(), StyleOf(FText, Enabled(), FText.WordWrap));
    return true;
}

// ---- TStaticText --------------------------------------------------------------

TStaticText::TStaticText(TComponent* AOwner) : TWinControl(AOwner)
{
    flbridge::NewWidget<Fl_Box>(this, 65, 17, false);
}

void TStaticText::AdjustSize()
{
    // Auto-sized static texts take one line; the others wrap in their box.
    FitText(*this, FText, false);
}

void TStaticText::SetAlignment(TAlignment Value) { FText.Alignment = Value; Invalidate(); }
void TStaticText::SetAutoSize(bool Value) { FText.AutoSize = Value; AdjustSize(); Invalidate(); }
void TStaticText::SetBorderStyle(TStaticBorderStyle Value) { FBorder = Value; Invalidate(); }
void TStaticText::SetShowAccelChar(bool Value) { FText.ShowAccelChar = Value; Invalidate(); }

void TStaticText::CaptionChanged()
{
    AdjustSize();
    Invalidate();
}

void TStaticText::FontChanged()
{
    AdjustSize();
    TWinControl::FontChanged();
}

bool TStaticText::Paint()
{
    Fl_Widget* w = Widget();
    int x = w->x(), y = w->y(), wd = w->w(), ht = w->h();
    FillRect(x, y, wd, ht, Color());
    if (FBorder == sbsSingle)
        Frame3D(x, y, wd, ht, clBlack, clBlack);
    else if (FBorder == sbsSunken)
        Frame3D(x, y, wd, ht, clBtnShadow, clBtnHighlight);
    // A border takes one pixel on each side. A 65×17 box, for example, leaves a 63×15 text area
    // that starts one pixel in.
    if (FBorder != sbsNone) {
        x += 1;
        y += 1;
        wd -= 2;
        ht -= 2;
    }
    // Auto-sized text was fitted to a single line, so it is drawn unwrapped; text in a fixed box
    // wraps.
    DrawCaption(Caption(), x, y, wd, ht, Font(), StyleOf(FText, Enabled(), !FText.AutoSize));
    return true;
}

// ---- TGroupBox ----------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetChildGroup(flbridge::NewWidget<Fl_Group>(this, 185, 105, false));
}

TRect TGroupBox::AlignRect() const
{
    // The client area starts below one line of the font's height. A 13-pixel line, for example,
    // puts the top of the area at 15.
    const int th = MeasureCaption("0", Font(), 0, false).cy;
    return {2, th + 2, Width() - 2, Height() - 2};
}

bool TGroupBox::Paint()
{
    Fl_Widget* w = Widget();
    const int x = w->x(), y = w->y(), wd = w->w(), ht = w->h();
    FillRect(x, y, wd, ht, Color());
    const TSize ts = MeasureCaption(Caption(), Font(), 0, true);
    // The frame's top runs through the middle of the caption line, so the caption sits across the
    // frame.
    const int top = y + MeasureCaption("0", Font(), 0, false).cy / 2;
    // Etched frame: a shadow line with a highlight line inside it.
    Frame3D(x + 1, top + 1, wd - 1, ht - (top - y) - 1, clBtnHighlight, clBtnHighlight);
    Frame3D(x, top, wd - 1, ht - (top - y) - 1, clBtnShadow, clBtnShadow);
    // The caption's background, 8 pixels in, is painted over the frame lines so that the text
    // breaks the frame.
    if (!Caption().empty()) {
        FillRect(x + 8, y, ts.cx, ts.cy, Color());
        TCaptionStyle st;
        st.Enabled = Enabled();
        DrawCaption(Caption(), x + 8, y, ts.cx + 1, ts.cy, Font(), st);
    }
    return true;
}

// ---- TButton ------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    flbridge::NewWidget<Fl_Button>(this, 75, 25);
}

void TButton::CaptionChanged()
{
    // FLTK's label carries the '&' shortcut: Alt+letter clicks the button.
    Widget()->copy_label(flbridge::LabelText(Caption()).c_str());
    Invalidate();
}

void TButton::SetDefault(bool Value)
{
    FDefault = Value;
    Invalidate();
}

void TButton::Click()
{
    // A button with a modal result sets it on its form before the base Click runs.
    if (FModalResult != mrNone)
        if (TForm* f = ParentForm())
            f->SetModalResult(FModalResult);
    TWinControl::Click();
}

void TButton::WidgetChanged() { Click(); }

void TButton::MouseEnter(bool Inside)
{
    TWinControl::MouseEnter(Inside);
    Invalidate();
}

int TButton::PreHandle(int Event)
{
    const int key = Fl::event_key();
    const bool enter = key == FL_Enter || key == FL_KP_Enter;
    // A default button takes Enter and a cancel button takes Escape as shortcuts; Enter also
    // clicks a button that has the focus. The result is 1 when the key is taken and -1 otherwise,
    // including for a disabled or hidden button.
    if ((Event == FL_SHORTCUT && ((FDefault && enter) || (FCancel && key == FL_Escape))) ||
        (Event == FL_KEYBOARD && enter && Fl::focus() == Widget())) {
        if (!Enabled() || !Showing())
            return -1;
        flbridge::Guarded([this] { Click(); });
        return 1;
    }
    return -1;
}

bool TButton::Paint()
{
    auto* b = flbridge::WidgetAs<Fl_Button>(this);
    const int x = b->x(), y = b->y(), wd = b->w(), ht = b->h();
    const bool down = b->value() != 0;
    const bool hot = MouseInside() && Enabled();
    const bool focused = Fl::focus() == b;
    TColor face = RGB(0xE1, 0xE1, 0xE1);
    TColor border = RGB(0xAD, 0xAD, 0xAD);
    // Pressed overrides hover, and hover overrides the default or focused look; the disabled
    // colours below override all of these.
    if (down) {
        face = RGB(0xCC, 0xE4, 0xF7);
        border = RGB(0x00, 0x54, 0x99);
    } else if (hot) {
        face = RGB(0xE5, 0xF1, 0xFB);
        border = RGB(0x00, 0x78, 0xD7);
    } else if (FDefault || focused) {
        border = RGB(0x00, 0x78, 0xD7);
    }
    if (!Enabled()) {
        face = RGB(0xCC, 0xCC, 0xCC);
        border = RGB(0xBF, 0xBF, 0xBF);
    }
    FillRect(x, y, wd, ht, face);
    Frame3D(x, y, wd, ht, border, border);
    // A default or focused button gets a second border line inside the first, except while it is
    // pressed or disabled.
    if ((FDefault || focused) && Enabled() && !down)
        Frame3D(x + 1, y + 1, wd - 2, ht - 2, border, border);
    TCaptionStyle st;
    st.Alignment = taCenter;
    st.Layout = tlCenter;
    st.Enabled = Enabled();
    DrawCaption(Caption(), x + 2, y + 2, wd - 4, ht - 4, Font(), st);
    // The focus rectangle sits one pixel inside the double border.
    if (focused)
        DrawFocusRect(x + 3, y + 3, wd - 6, ht - 6);
    return true;
}
