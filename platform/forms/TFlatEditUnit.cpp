#include "TFlatEditUnit.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include "SysUtils.h"

#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <climits>
#include <memory>
#include <string>

namespace {

Fl_Input* InputOf(const TControl* C) { return flbridge::WidgetAs<Fl_Input>(C); }

// A password field's first buffer: room for the longest password a dialog
// takes (255) without moving.
constexpr std::size_t PasswordRoom = 256;

// FLTK copies what an edit deletes into one undo buffer that every input
// shares, and frees it without clearing. After each change of a password
// field, an input that never shows deletes a run of zeros at least as long
// as anything the field held: the shared buffer then holds zeros only (and
// the field's own undo step is gone with it).
void ScrubUndo(std::size_t Length)
{
    static const std::unique_ptr<Fl_Input> scratch = [] {
        flbridge::TNoCurrentGroup none;
        auto in = std::make_unique<Fl_Input>(0, 0, 0, 0);
        in->when(FL_WHEN_NEVER);
        return in;
    }();
    const std::string zeros(Length, '\0');
    scratch->value(zeros.data(), static_cast<int>(zeros.size()));  // also forgets the scratch's own undo
    scratch->replace(0, scratch->size(), nullptr, 0);
}

// Runs a change made from code without the widget's callback and without
// the typing limit (the text set from code is whole).
struct TQuietEdit {
    Fl_Input* In;
    Fl_When When;
    int Max;
    explicit TQuietEdit(Fl_Input* I) : In(I), When(I->when()), Max(I->maximum_size())
    {
        In->when(FL_WHEN_NEVER);
        In->maximum_size(INT_MAX);
    }
    ~TQuietEdit()
    {
        In->maximum_size(Max);
        In->when(When);
    }
};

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

// A password's characters do not stay behind in the field's buffer: the
// text, and the whole room with what edits left past its end.
void TFlatEdit::WipeText()
{
    if (!FPasswordChar)
        return;
    Fl_Input* in = InputOf(this);
    if (in->size() > 0)  // a text that is not empty is always in the field's own buffer
        SecureZero(const_cast<char*>(in->value()), static_cast<std::size_t>(in->size()));
    if (FBuffer)
        SecureZero(FBuffer, FRoom + 1);
}

// Gives a password field room for Length characters and as many more, so
// that typing never makes FLTK move its buffer (a move frees the old one
// uncleared); the text stays as it was.
void TFlatEdit::Reserve(std::size_t Length, bool Force)
{
    if (!Force && FBuffer && Length <= FRoom / 2)
        return;
    Fl_Input* in = InputOf(this);
    std::string keep(in->value(), static_cast<std::size_t>(in->size()));
    WipeText();
    const std::size_t room = std::max(PasswordRoom, 2 * Length + 1);
    const std::string zeros(room, '\0');
    {
        TQuietEdit quiet(in);
        in->value(zeros.data(), static_cast<int>(zeros.size()));  // the buffer grows over zeros
        in->replace(0, in->size(), nullptr, 0);
        FBuffer = const_cast<char*>(in->value());
        FRoom = room;
        if (!keep.empty())
            in->replace(0, 0, keep.data(), static_cast<int>(keep.size()));
    }
    SecureZero(keep.data(), keep.size());
    ScrubUndo(FRoom);
}

// Replaces the whole text in place (a password field's way to set it).
void TFlatEdit::Replace(const char* Data, std::size_t Length)
{
    Fl_Input* in = InputOf(this);
    Reserve(Length);
    {
        TQuietEdit quiet(in);
        in->replace(0, in->size(), Length ? Data : nullptr, static_cast<int>(Length));
    }
    AfterEdit();
}

// After every change of a password field: the bytes past its text and the
// shared undo buffer are cleared, and the room grows before typing could
// move the buffer.
void TFlatEdit::AfterEdit()
{
    if (!FPasswordChar)
        return;
    Fl_Input* in = InputOf(this);
    const auto size = static_cast<std::size_t>(in->size());
    if (in->value() != FBuffer) {
        // Set around the layer's own ways (value() from outside): an empty
        // text leaves the field's buffer where it was; a longer one may
        // have moved it, and the old one is gone.
        if (size > 0)
            FBuffer = nullptr;
        Reserve(size, true);
    } else {
        Reserve(size);
    }
    if (size < FRoom)
        SecureZero(FBuffer + size, FRoom + 1 - size);
    ScrubUndo(FRoom);
}

void TFlatEdit::WidgetChanged()
{
    AfterEdit();
    Change();
}

void TFlatEdit::SetText(const std::string& Value)
{
    Fl_Input* in = InputOf(this);
    if (Value.size() == static_cast<std::size_t>(in->size()) && Value.compare(0, Value.size(), in->value(), Value.size()) == 0)
        return;
    if (FPasswordChar)
        Replace(Value.data(), Value.size());
    else
        in->value(Value.data(), static_cast<int>(Value.size()));
    Change();
}

void TFlatEdit::TypeText(const std::string& Text)
{
    if (FMaxLength > 0 && Text.size() > static_cast<std::size_t>(FMaxLength)) {
        std::string cut = Text.substr(0, static_cast<std::size_t>(FMaxLength));
        SetText(cut);
        SecureZero(cut.data(), cut.size());
    } else {
        SetText(Text);
    }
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
    if (Value)
        Reserve(static_cast<std::size_t>(InputOf(this)->size()), true);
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
