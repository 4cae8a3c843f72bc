/*
 * Backs the flat combo box with an FLTK choice widget whose menu is rebuilt from Items on each
 * change, and paints the whole control itself: the flat frame, the arrow button and the chosen
 * entry's text. ItemIndex is kept in step with the widget's value. A pick with the mouse reaches
 * WidgetChanged and arrow keys go through PreHandle; of the paths shown, only these two run
 * Change.
 */
#include "TFlatComboBoxUnit.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

namespace {
Fl_Choice* ChoiceOf(const TControl* C) { return flbridge::WidgetAs<Fl_Choice>(C); }
constexpr int ArrowWidth = 16;
}  // namespace

struct TFlatComboBox::TMenu {
    std::vector<Fl_Menu_Item> Items;
};

TFlatComboBox::TFlatComboBox(TComponent* AOwner) : TWinControl(AOwner), FMenu(std::make_unique<TMenu>())
{
    SetParentColor(false);
    auto* w = flbridge::NewWidget<Fl_Choice>(this, 145, 21);
    w->box(flbridge::FlatFillBox(1));
    w->down_box(FL_BORDER_BOX);
    w->selection_color(flbridge::ToFl(clHighlight));
    // Each change of Items rebuilds the menu, which also drops an index that the shorter list no
    // longer holds.
    FItems.OnChange = [this] { Rebuild(); };
    FontChanged();
    SetColorFlat(FColorFlat);
    Rebuild();
}

// The widget's menu points into FMenu, which is freed after this body runs, so the widget is
// detached from it first.
TFlatComboBox::~TFlatComboBox() { ChoiceOf(this)->menu(nullptr); }

void TFlatComboBox::Rebuild()
{
    Fl_Choice* c = ChoiceOf(this);
    // The widget is detached before FLabels and the item array are replaced, since its menu holds
    // pointers into both.
    c->menu(nullptr);
    FLabels.clear();
    for (const std::string& s : FItems.Lines())
        FLabels.push_back(flbridge::LabelText(s));
    // One extra zeroed item ends the list, as an FLTK menu array needs: three lines give four
    // items.
    FMenu->Items.assign(FLabels.size() + 1, Fl_Menu_Item{});
    for (std::size_t i = 0; i < FLabels.size(); ++i) {
        FMenu->Items[i].text = FLabels[i].c_str();
        FMenu->Items[i].labeltype_ = FL_NORMAL_LABEL;
        FMenu->Items[i].labelcolor_ = flbridge::ToFl(Font().Color());
    }
    c->menu(FMenu->Items.data());
    // An index past the new count, such as 4 after the list shrinks to 3 lines, becomes -1.
    if (FItemIndex >= FItems.Count())
        FItemIndex = -1;
    c->value(FItemIndex);
    Invalidate();
}

void TFlatComboBox::SetItemIndex(int Value)
{
    FItemIndex = (Value >= 0 && Value < FItems.Count()) ? Value : -1;
    ChoiceOf(this)->value(FItemIndex);
    Invalidate();
}

std::string TFlatComboBox::Text() const { return FItemIndex >= 0 ? FItems[FItemIndex] : std::string(); }

void TFlatComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TFlatComboBox::WidgetChanged()
{
    const int picked = ChoiceOf(this)->value();
    if (picked == FItemIndex)
        return;
    FItemIndex = picked;
    Invalidate();
    Change();
}

int TFlatComboBox::PreHandle(int Event)
{
    if (Event != FL_KEYBOARD || Fl::focus() != Widget())
        return -1;
    const int key = Fl::event_key();
    int next = FItemIndex;
    // Up from no entry (-1) goes to the first. Up from 0 gives -1, and Down from the last gives
    // Count; the range check then drops either one, while the key is still consumed.
    if (key == FL_Down)
        next = FItemIndex + 1;
    else if (key == FL_Up)
        next = FItemIndex < 0 ? 0 : FItemIndex - 1;
    else if (key == FL_Home)
        next = 0;
    else if (key == FL_End)
        next = FItems.Count() - 1;
    else
        return -1;
    if (next >= 0 && next < FItems.Count() && next != FItemIndex) {
        ChoiceOf(this)->value(next);
        flbridge::Guarded([this] { WidgetChanged(); });
    }
    return 1;
}

void TFlatComboBox::SetColorFlat(TColor Value)
{
    FColorFlat = Value;
    ChoiceOf(this)->color(flbridge::ToFl(Value));
    Invalidate();
}

void TFlatComboBox::MouseEnter(bool Inside)
{
    TWinControl::MouseEnter(Inside);
    Invalidate();
}

void TFlatComboBox::FontChanged()
{
    flbridge::UseTextFont(ChoiceOf(this), Font());
}

bool TFlatComboBox::Paint()
{
    Fl_Choice* c = ChoiceOf(this);
    const int x = c->x(), y = c->y(), w = c->w(), h = c->h();
    const bool focused = Fl::focus() == c;
    const TColor frame = Enabled() ? FColorBorder : clGrayText;
    FillRect(x, y, w, h, Enabled() ? FColorFlat : Color());
    Frame3D(x, y, w, h, frame, frame);
    // The drop-down button: its own frame, lit while the mouse is over it.
    const int ax = x + w - ArrowWidth;
    // The arrow part is white only when the mouse is over it and the control is enabled; when
    // disabled, it takes the control's colour.
    FillRect(ax, y + 1, ArrowWidth - 1, h - 2, MouseInside() && Enabled() ? clWhite : (Enabled() ? FColorFlat : Color()));
    FillRect(ax, y + 1, 1, h - 2, frame);
    fl_color(flbridge::ToFl(Enabled() ? FColorArrow : clGrayText));
    const int cx = ax + ArrowWidth / 2, cy = y + h / 2;
    fl_polygon(cx - 4, cy - 2, cx + 4, cy - 2, cx, cy + 2);
    const std::string text = Text();
    const int tx = x + 2, ty = y + 2, tw = w - ArrowWidth - 3, th = h - 4;
    TFont font = Font();
    // A focused, enabled box shows its text area highlighted, like a selected list entry.
    if (focused && Enabled()) {
        FillRect(tx, ty, tw, th, clHighlight);
        font.SetColor(clHighlightText);
    }
    TCaptionStyle st;
    st.Layout = tlCenter;
    st.AccelChar = false;
    st.Enabled = Enabled();
    DrawCaption(text, tx + 2, ty, tw - 2, th, font, st);
    return true;
}
