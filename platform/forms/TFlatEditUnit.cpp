#include "TFlatEditUnit.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

namespace {
Fl_Input* InputOf(const TControl* C) { return static_cast<Fl_Input*>(C->Widget()); }
}  // namespace

TFlatEdit::TFlatEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    SetParentColor(false);
    auto* w = flbridge::NewWidget<Fl_Input>(this, 121, 19);
    w->box(flbridge::FlatFillBox(2));
    w->when(FL_WHEN_CHANGED);
    w->selection_color(flbridge::ToFl(clHighlight));
    FontChanged();
    ApplyColors();
}

TFlatEdit::~TFlatEdit() { WipeText(); }

std::string TFlatEdit::Text() const
{
    const Fl_Input* in = InputOf(this);
    return std::string(in->value(), static_cast<std::size_t>(in->size()));
}

// A password's characters do not stay behind in the field's buffer.
void TFlatEdit::WipeText()
{
    Fl_Input* in = InputOf(this);
    if (FPasswordChar && in->size() > 0)
        SecureZero(const_cast<char*>(in->value()), static_cast<std::size_t>(in->size()));
}

void TFlatEdit::SetText(const std::string& Value)
{
    if (Value == Text())
        return;
    WipeText();
    InputOf(this)->value(Value.data(), static_cast<int>(Value.size()));
    Change();
}

void TFlatEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TFlatEdit::SetPasswordChar(char Value)
{
    FPasswordChar = Value;
    InputOf(this)->input_type(Value ? FL_SECRET_INPUT : FL_NORMAL_INPUT);
    Invalidate();
}

void TFlatEdit::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    InputOf(this)->readonly(Value ? 1 : 0);
}

void TFlatEdit::SetMaxLength(int Value)
{
    FMaxLength = Value < 0 ? 0 : Value;
    InputOf(this)->maximum_size(FMaxLength > 0 ? FMaxLength : 0x7FFFFFFF);
}

void TFlatEdit::SelectAll()
{
    Fl_Input* in = InputOf(this);
    in->position(in->size(), 0);
}

void TFlatEdit::SetColorFlat(TColor Value)
{
    FColorFlat = Value;
    ApplyColors();
}

void TFlatEdit::SetColorFocused(TColor Value)
{
    FColorFocused = Value;
    ApplyColors();
}

void TFlatEdit::ApplyColors()
{
    Fl_Input* in = InputOf(this);
    in->color(flbridge::ToFl(Fl::focus() == in && !FReadOnly ? FColorFocused : FColorFlat));
    in->redraw();
}

void TFlatEdit::FocusChanged() { ApplyColors(); }

void TFlatEdit::FontChanged()
{
    flbridge::UseTextFont(InputOf(this), Font());
}

void TFlatEdit::PaintOver()
{
    const Fl_Widget* w = Widget();
    const TColor frame = Enabled() ? FColorBorder : clGrayText;
    Frame3D(w->x(), w->y(), w->w(), w->h(), frame, frame);
}
