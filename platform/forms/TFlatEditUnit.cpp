#include "TFlatEditUnit.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include "SysUtils.h"

#include <FL/Fl_Input.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace {

Fl_Input* InputOf(const TControl* C) { return flbridge::WidgetAs<Fl_Input>(C); }

// A password field's first buffer: room for the longest password a dialog
// takes (255) without moving.
constexpr std::size_t PasswordRoom = 256;

// FLTK's own limit of an input, in characters.
constexpr int FltkMaximum = 32767;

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

int TFlatEdit::GetTextLen() const { return InputOf(this)->size(); }

kr::TSecretString TFlatEdit::SecretText() const
{
    const Fl_Input* in = InputOf(this);
    return kr::TSecretString(in->value(), static_cast<std::size_t>(in->size()));
}

bool TFlatEdit::TextEquals(std::string_view Value) const
{
    const Fl_Input* in = InputOf(this);
    return std::string_view(in->value(), static_cast<std::size_t>(in->size())) == Value;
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

// The most bytes a password field's text can take from the keyboard or a
// paste: its limit in characters, at the 4 bytes of UTF-8's longest
// character (RFC 3629).
std::size_t TFlatEdit::Capacity() const
{
    return static_cast<std::size_t>(InputOf(this)->maximum_size()) * 4;
}

// The room for a text of Length bytes: as many more again, doubling from
// the first room, but never past what the field can hold (unless a text
// set from code is longer itself).
std::size_t TFlatEdit::RoomFor(std::size_t Length) const
{
    std::size_t room = PasswordRoom;
    while (room / 2 < Length)
        room *= 2;
    return std::min(room, std::max(Capacity(), Length));
}

// Gives a password field room for Length bytes and as many more, so that
// typing never makes FLTK move its buffer (a move frees the old one
// uncleared); the text, the cursor and the selection stay as they were. The
// room doubles, so that a long text is rebuilt a few times, not at every key,
// and stops at what the field can hold, since every change clears it all.
void TFlatEdit::Reserve(std::size_t Length, bool Force)
{
    const std::size_t room = RoomFor(Length);
    if (!Force && FBuffer && room <= FRoom)
        return;
    Fl_Input* in = InputOf(this);
    const int position = in->position(), mark = in->mark();
    const kr::TSecretString keep = SecretText();
    WipeText();
    const std::string zeros(room, '\0');
    {
        TQuietEdit quiet(in);
        in->value(zeros.data(), static_cast<int>(zeros.size()));  // the buffer grows over zeros
        in->replace(0, in->size(), nullptr, 0);
        FBuffer = const_cast<char*>(in->value());
        FRoom = room;
        if (!keep.empty())
            in->replace(0, 0, keep.data(), static_cast<int>(keep.size()));
        in->position(position, mark);
    }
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
    ++FChanges;
    AfterEdit();
    Change();
}

void TFlatEdit::SetText(std::string_view Value)
{
    Fl_Input* in = InputOf(this);
    if (TextEquals(Value))
        return;
    if (FPasswordChar)
        Replace(Value.data(), Value.size());
    else
        in->value(Value.empty() ? "" : Value.data(), static_cast<int>(Value.size()));
    Change();
}

void TFlatEdit::TypeText(const std::string& Text)
{
    // Cut in place: a cut copy would be one more of a password.
    SetText(std::string_view(Text).substr(0, FMaxLength > 0 ? static_cast<std::size_t>(FMaxLength) : Text.size()));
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
    InputOf(this)->maximum_size(FMaxLength > 0 ? FMaxLength : FltkMaximum);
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

// FLTK's secret field draws a bullet of its own for every character: a
// password field draws its mask character itself, from the count of
// characters alone (the mask is no copy of the text). Placing, scrolling
// and the cursor are those of FLTK's single-line input.
namespace {
struct TMaskMetrics {
    int X, Y, W, H;   // the text area inside the box
    int Height;       // of a line
    double Char;      // width of the mask character
};

TMaskMetrics MaskMetrics(const Fl_Input* In, char Mask)
{
    const Fl_Boxtype b = In->box();
    fl_font(In->textfont(), In->textsize());
    return {In->x() + Fl::box_dx(b), In->y() + Fl::box_dy(b), In->w() - Fl::box_dw(b), In->h() - Fl::box_dh(b),
            fl_height(), fl_width(&Mask, 1)};
}

// Characters (UTF-8 sequences) in the first Bytes bytes of Text.
int CharsIn(const char* Text, int Bytes)
{
    int n = 0;
    for (int i = 0; i < Bytes; ++i)
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}
}  // namespace

int TFlatEdit::MaskColumn(int Position) const
{
    const Fl_Input* in = InputOf(this);
    return CharsIn(in->value(), std::min(Position, in->size()));
}

// The text position under window column X of the masked text.
int TFlatEdit::MaskPosition(int X) const
{
    const Fl_Input* in = InputOf(this);
    const TMaskMetrics m = MaskMetrics(in, FPasswordChar);
    const double left = m.X - FMaskScroll + 1;
    const int column = std::max(0, static_cast<int>((X - left) / m.Char + 0.5));
    const char* v = in->value();
    int at = 0, seen = 0;
    while (at < in->size() && seen < column) {
        ++at;
        while (at < in->size() && (static_cast<unsigned char>(v[at]) & 0xC0) == 0x80)
            ++at;
        ++seen;
    }
    return at;
}

bool TFlatEdit::Paint()
{
    if (!FPasswordChar)
        return false;
    Fl_Input* in = InputOf(this);
    fl_draw_box(in->box(), in->x(), in->y(), in->w(), in->h(), in->color());
    const TMaskMetrics m = MaskMetrics(in, FPasswordChar);
    const bool focused = Fl::focus() == in;
    const int count = MaskColumn(in->size());
    const int cursor = static_cast<int>(MaskColumn(in->position()) * m.Char + 0.5);
    const int threshold = m.Height / 2;
    if (cursor > FMaskScroll + m.W - threshold)
        FMaskScroll = std::min(cursor + threshold - m.W, static_cast<int>(count * m.Char) + 4 - m.W);
    else if (cursor < FMaskScroll + threshold)
        FMaskScroll = cursor - threshold;
    FMaskScroll = std::max(FMaskScroll, 0);

    fl_push_clip(m.X, m.Y, m.W, m.H);
    const double left = m.X - FMaskScroll + 1;
    const int top = m.Y + (m.H - m.Height) / 2;
    const int baseline = top + m.Height - fl_descent();
    const std::string mask(static_cast<std::size_t>(count), FPasswordChar);
    const Fl_Color text = in->active_r() ? in->textcolor() : fl_inactive(in->textcolor());
    fl_color(text);
    fl_draw(mask.data(), count, static_cast<float>(left), static_cast<float>(baseline));
    const int from = std::min(in->position(), in->mark()), to = std::max(in->position(), in->mark());
    if ((focused || Fl::pushed() == in) && from < to) {
        const int x1 = static_cast<int>(left + MaskColumn(from) * m.Char + 0.5);
        const int x2 = static_cast<int>(left + MaskColumn(to) * m.Char + 0.5);
        fl_color(in->selection_color());
        fl_rectf(x1, top, x2 - x1, m.Height);
        fl_push_clip(x1, top, x2 - x1, m.Height);
        fl_color(fl_contrast(text, in->selection_color()));
        fl_draw(mask.data(), count, static_cast<float>(left), static_cast<float>(baseline));
        fl_pop_clip();
    } else if (focused && !FReadOnly) {
        fl_color(in->cursor_color());
        fl_rectf(static_cast<int>(left + cursor + 0.5), top, 2, m.Height);
    }
    fl_pop_clip();
    PaintOver();
    return true;
}

// Room for the text with the bytes a key brings (Fl::e_text; an input
// method may bring more than one character). FLTK makes room for the text
// it has and the text that comes before it deletes a selection.
void TFlatEdit::ReserveForKey()
{
    if (Fl::e_length > 0)
        Reserve(static_cast<std::size_t>(InputOf(this)->size()) + static_cast<std::size_t>(Fl::e_length));
}

namespace {
// The first bytes of Text, at most Most, that FLTK inserts as they are: it
// steps through a text by the length each lead byte claims (fl_utf8len: up
// to 6 bytes for F8 to FD, 1 for a byte that leads nothing), whatever
// follows, and inserts a last step whole even past the end of the text.
std::size_t WholeSteps(const char* Text, std::size_t Length, std::size_t Most)
{
    const std::size_t end = std::min(Length, Most);
    std::size_t at = 0;
    while (at < end) {
        const auto step = static_cast<std::size_t>(std::max(1, fl_utf8len(Text[at])));
        if (step > end - at)
            break;
        at += step;
    }
    return at;
}
}  // namespace

// A paste into a password field, by FLTK's own handling, within what the
// field can hold: the text that comes is cut first to the bytes that fit, in
// FLTK's own steps (its own limit counts characters, and lets in bytes that
// make none), and when FLTK's room for the old text and the new one would
// pass that, the selection it replaces goes first. Then room for it all
// (inserting past the room would move the buffer, the old one going back to
// the heap uncleared). Once inserted, the whole text that came is zeroed
// where FLTK read it from another program's selection.
int TFlatEdit::Paste()
{
    Fl_Input* in = InputOf(this);
    const int brought = Fl::e_length;
    bool cleared = false;
    if (brought > 0) {
        auto size = static_cast<std::size_t>(in->size());
        const int from = std::min(in->position(), in->mark()), to = std::max(in->position(), in->mark());
        const std::size_t kept = size - static_cast<std::size_t>(to - from);
        const std::size_t capacity = std::max(Capacity(), size);
        const std::size_t fits = WholeSteps(Fl::e_text, static_cast<std::size_t>(brought), capacity - kept);
        Fl::e_length = static_cast<int>(fits);
        if (size + fits > capacity && from < to) {
            TQuietEdit quiet(in);
            in->replace(from, to, nullptr, 0);
            size = kept;
            cleared = true;
        }
        Reserve(size + fits);
    }
    const unsigned changes = FChanges;
    const int handled = in->Fl_Input::handle(FL_PASTE);
    Fl::e_length = brought;
    flbridge::ForgetPastedText();
    // The selection went, whether or not FLTK then inserted anything.
    if (cleared && changes == FChanges)
        WidgetChanged();
    return handled;
}

// Any other field's paste, by FLTK's own handling, of the whole steps of
// the text that came: a lead byte at its end would have FLTK insert bytes
// from past the text, whatever the heap holds there.
int TFlatEdit::PasteWholeSteps()
{
    const int brought = Fl::e_length;
    if (brought > 0)
        Fl::e_length = static_cast<int>(
            WholeSteps(Fl::e_text, static_cast<std::size_t>(brought), static_cast<std::size_t>(brought)));
    const int handled = InputOf(this)->Fl_Input::handle(FL_PASTE);
    Fl::e_length = brought;
    return handled;
}

bool TFlatEdit::HoldsSecret() const { return FPasswordChar != 0; }

namespace {
// FLTK's undo and redo keys, with the usual redo keys beside them.
bool IsUndoKey()
{
    constexpr int UndoKey = 0xff65, RedoKey = 0xff66;  // the keyboard's own (X keysyms, which FLTK passes on)
    const int key = Fl::event_key();
    if (key == UndoKey || key == RedoKey)
        return true;
    const bool ctrl = Fl::event_state(FL_CTRL) && !Fl::event_state(FL_ALT | FL_META);
    return ctrl && (key == 'z' || key == 'Z' || key == 'y' || key == 'Y');
}
}  // namespace

// A typed text makes room as a paste does (an input method may bring more
// than one character). Undo is refused aloud: the field keeps nothing to
// undo, and a silent key would let the user believe a paste or a deletion
// undone.
int TFlatEdit::KeyDown()
{
    if (IsUndoKey()) {
        fl_beep(FL_BEEP_ERROR);
        return 1;
    }
    ReserveForKey();
    return -1;
}

// Places the cursor among the mask characters as drawn, for every button,
// by the rules of FLTK's own input: Extend keeps the mark (a drag, or a
// click with Shift); a double or triple click selects the whole text (it
// has no words to a reader), and one that would not enlarge the selection
// counts as a single click.
void TFlatEdit::PlaceCursor(bool Extend)
{
    Fl_Input* in = InputOf(this);
    const int size = in->size();
    if (size == 0)
        return;
    int position = MaskPosition(Fl::event_x());
    int mark = Extend ? in->mark() : position;
    if (Fl::event_clicks()) {
        const int at = position;
        if (position >= mark) {
            position = size;
            mark = 0;
        } else {
            position = 0;
            mark = size;
        }
        if (!Extend && std::min(in->position(), in->mark()) == 0 && std::max(in->position(), in->mark()) == size) {
            Fl::event_clicks(0);
            position = mark = at;
        }
    }
    in->position(position, mark);
    in->redraw();
}

// A password field takes the mouse itself (FLTK's own placing measures its
// bullets and its own scrolling), its keys and its pastes.
int TFlatEdit::PreHandle(int Event)
{
    if (!FPasswordChar)
        return Event == FL_PASTE ? PasteWholeSteps() : -1;
    Fl_Input* in = InputOf(this);
    switch (Event) {
    case FL_PASTE:
        return Paste();
    case FL_KEYBOARD:
        return KeyDown();
    case FL_PUSH:
        if (Fl::focus() != in)
            in->take_focus();
        PlaceCursor(Fl::event_state(FL_SHIFT) != 0);
        return 1;
    case FL_DRAG:
        PlaceCursor(true);
        return 1;
    case FL_RELEASE:
        // The middle button pastes the primary selection where it placed
        // the cursor (and is no click that a next one could double).
        if (Fl::event_button() == FL_MIDDLE_MOUSE) {
            Fl::event_is_click(0);
            Fl::paste(*in, 0);
        }
        return 1;
    default:
        return -1;
    }
}

void TFlatEdit::PaintOver()
{
    const Fl_Widget* w = Widget();
    const TColor frame = Enabled() ? FColorBorder : clGrayText;
    Frame3D(w->x(), w->y(), w->w(), w->h(), frame, frame);
}
