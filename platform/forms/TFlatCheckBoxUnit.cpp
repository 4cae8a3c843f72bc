/*
 * Draws and toggles the flat check box on an FLTK button widget. The shared toggle base paints the
 * background, a square mark centred on the left in a state colour, and the caption beside it, and
 * leaves the inside of the mark to PaintMark. A toggle from the widget comes back through
 * WidgetChanged, which flips Checked through SetChecked, so Invalidate and Click follow each real
 * change.
 */
#include "TFlatCheckBoxUnit.h"

#include "ControlWidget.h"

#include <FL/Fl_Button.H>

TCustomFlatToggle::TCustomFlatToggle(TComponent* AOwner) : TWinControl(AOwner)
{
    flbridge::NewWidget<Fl_Button>(this, 97, 17);
}

void TCustomFlatToggle::MouseEnter(bool Inside)
{
    TWinControl::MouseEnter(Inside);
    Invalidate();
}

bool TCustomFlatToggle::Paint()
{
    auto* b = flbridge::WidgetAs<Fl_Button>(this);
    const int x = b->x(), y = b->y(), w = b->w(), h = b->h();
    FillRect(x, y, w, h, Color());
    const bool down = b->value() != 0;
    const bool focused = Fl::focus() == b;
    // Disabled wins over pressed, and pressed wins over hover or focus; with none of these, the
    // flat colour stays.
    TColor fill = FColorFlat;
    if (!Enabled())
        fill = Color();
    else if (down)
        fill = FColorDown;
    else if (MouseInside() || focused)
        fill = FColorFocused;
    const int my = y + (h - MarkSize) / 2;
    PaintMark(x, my, fill);
    const int tx = x + MarkSize + 2;
    const TSize ts = MeasureCaption(Caption(), Font(), 0, true);
    TCaptionStyle st;
    st.Layout = tlCenter;
    st.Enabled = Enabled();
    DrawCaption(Caption(), tx, y, w - MarkSize - 2, h, Font(), st);
    if (focused && !Caption().empty()) {
        // Around the visible text (the captions begin with blanks).
        std::size_t lead = Caption().find_first_not_of(' ');
        const int skip = lead == std::string::npos ? 0 : MeasureCaption(Caption().substr(0, lead), Font(), 0, false).cx;
        // The frame starts past the leading blanks and is cut so that it does not run past the
        // control's right edge.
        const int fw = std::min(ts.cx - skip + 3, w - (tx - x) - skip);
        DrawFocusRect(tx + skip - 2, y + (h - ts.cy) / 2 - 1, fw, ts.cy + 2);
    }
    return true;
}

void TFlatCheckBox::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    Invalidate();
    Click();
}

void TFlatCheckBox::PaintMark(int X, int Y, TColor Fill)
{
    FillRect(X, Y, MarkSize, MarkSize, Fill);
    const TColor frame = Enabled() ? FColorBorder : clGrayText;
    Frame3D(X, Y, MarkSize, MarkSize, frame, frame);
    if (FChecked)
        DrawCheckMark(X + 1, Y + 1, MarkSize - 2, Enabled() ? FColorCheck : clGrayText);
}
