/*
 * Keeps the list box's lines in FItems and its selection in FItemIndex, and mirrors both into an
 * FLTK hold browser once a display is open. Every change to the lines runs Sync through the
 * strings' OnChange. FItemIndex counts from 0 with -1 for none, while the browser counts lines
 * from 1 with value 0 for none, so each crossing adds or subtracts one. Colour and font go
 * straight to the browser, and PaintOver draws the frame over FLTK's drawing.
 */
#include "TFlatListBoxUnit.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include <FL/Fl_Hold_Browser.H>

namespace {
Fl_Hold_Browser* BrowserOf(const TControl* C) { return flbridge::WidgetAs<Fl_Hold_Browser>(C); }
}  // namespace

TFlatListBox::TFlatListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetParentColor(false);
    auto* w = flbridge::NewWidget<Fl_Hold_Browser>(this, 121, 97);
    w->box(flbridge::FlatFillBox(1));
    w->format_char(0);  // lines are shown as they are, without '@' codes
    w->has_scrollbar(Fl_Browser_::VERTICAL);
    w->scrollbar_size(14);
    w->selection_color(flbridge::ToFl(clHighlight));
    w->when(FL_WHEN_CHANGED);
    FItems.OnChange = [this] { Sync(); };
    FontChanged();
    SetColorFlat(FColorFlat);
}

// The lines live here; FLTK's browser shows them once there is a display
// (it measures its lines as they come).
void TFlatListBox::Sync()
{
    const auto& lines = FItems.Lines();
    const int n = static_cast<int>(lines.size());
    // Drops a selection that removed lines left past the end, even when no display is open.
    if (FItemIndex >= n)
        FItemIndex = -1;
    if (!flbridge::DisplayOpen())
        return;
    Fl_Hold_Browser* b = BrowserOf(this);
    // One line added at the end, with every earlier line unchanged, is appended alone; any other
    // change rebuilds the browser. For example, 3 shown lines and 4 items whose first 3 match give
    // one add.
    bool appended = n == b->size() + 1;
    for (int i = 0; appended && i < b->size(); ++i)
        appended = lines[static_cast<std::size_t>(i)] == b->text(i + 1);
    if (appended) {
        b->add(lines.back().c_str());
    } else {
        b->clear();
        for (const std::string& s : lines)
            b->add(s.c_str());
    }
    // An index of -1 gives browser value 0, which selects nothing.
    b->value(FItemIndex + 1);
}

void TFlatListBox::SetItemIndex(int Value)
{
    FItemIndex = (Value >= 0 && Value < FItems.Count()) ? Value : -1;
    if (!flbridge::DisplayOpen())
        return;
    Fl_Hold_Browser* b = BrowserOf(this);
    // Syncs first when the counts differ, so the line exists in the browser before it is selected.
    if (b->size() != FItems.Count())
        Sync();
    b->value(FItemIndex + 1);
    if (FItemIndex >= 0)
        b->make_visible(FItemIndex + 1);
}

void TFlatListBox::WidgetChanged()
{
    // Browser value 0, meaning nothing selected, becomes -1.
    FItemIndex = BrowserOf(this)->value() - 1;
    Click();
}

void TFlatListBox::SetColorFlat(TColor Value)
{
    FColorFlat = Value;
    BrowserOf(this)->color(flbridge::ToFl(Value));
    Invalidate();
}

void TFlatListBox::FontChanged()
{
    flbridge::UseTextFont(BrowserOf(this), Font());
}

void TFlatListBox::PaintOver()
{
    const Fl_Widget* w = Widget();
    // A disabled list box is framed in clGrayText.
    const TColor frame = Enabled() ? FColorBorder : clGrayText;
    Frame3D(w->x(), w->y(), w->w(), w->h(), frame, frame);
}
