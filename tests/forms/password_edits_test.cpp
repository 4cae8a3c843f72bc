// A password field edits as FLTK's own secret input does: every script of
// keys, pastes and clicks below gives the text, the cursor and the
// selection in the table, on the field and on an Fl_Secret_Input beside it
// with the same limit, at a short length and past the field's first room
// (128 and 256 bytes), where it rebuilds its text.
#include "Forms.h"
#include "FormsTest.h"
#include "TFlatEditUnit.h"

// Before X11's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "K{a128}x": K, 128 times a, then x (the repeated unit is one UTF-8
// character, "{€240}" too).
std::string Expand(const std::string& Pattern)
{
    std::string out;
    for (std::size_t i = 0; i < Pattern.size();) {
        if (Pattern[i] != '{') {
            out += Pattern[i++];
            continue;
        }
        std::size_t unit = 1;
        while (i + 1 + unit < Pattern.size() && (static_cast<unsigned char>(Pattern[i + 1 + unit]) & 0xC0) == 0x80)
            ++unit;
        const std::string ch = Pattern.substr(i + 1, unit);
        const std::size_t close = Pattern.find('}', i);
        const int count = std::stoi(Pattern.substr(i + 1 + unit, close - i - 1 - unit));
        for (int k = 0; k < count; ++k)
            out += ch;
        i = close + 1;
    }
    return out;
}

struct TEditCase {
    const char* Name;
    // Steps, separated by spaces:
    //   t:TEXT  typed, a character a key      p:TEXT  pasted (Ctrl+V)
    //   k:KEY[*N]  home end left right bs del, with shift+ or ctrl+ (ctrl+a)
    //   c:N c2:N c3:N  a single, double, triple click at byte N as drawn
    //   sc:N  a click with Shift   d:N  a drag (left button) to N
    //   r:N  a right click   m:N:TEXT  a middle click pasting TEXT (the primary selection)
    const char* Script;
    const char* Text;  // the text it ends with, as Expand reads it
    int Position, Mark;
};

const TEditCase Cases[] = {
    // Typing, deleting and pasting at, behind and over a selection.
    {"TypedOverTheSelection", "t:abcdef k:shift+left*2 t:X", "abcdX", 5, 5},
    {"PastedOverEverything", "t:{a100} k:ctrl+a p:{b60}", "{b60}", 60, 60},
    {"PastedOverEverythingLong", "t:{€100} k:ctrl+a p:{b60}", "{b60}", 60, 60},
    {"PastedInTheMiddle", "t:{a130} k:left*30 p:XY", "{a100}XY{a30}", 102, 102},
    {"TypedAtTheStartPastTheRoom", "t:{a128} k:home t:Kx", "Kx{a128}", 2, 2},
    {"TypedAtTheStartPastTwiceTheRoom", "t:{€100} k:home k:right*2 t:Q", "{€2}Q{€98}", 7, 7},
    {"SelectionKeptAsTheRoomGrows", "t:{a127} k:shift+left*3 t:Z", "{a124}Z", 125, 125},
    {"BackspaceOverASelection", "t:{a140} k:shift+left*20 k:bs", "{a120}", 120, 120},
    {"DeleteAtTheStart", "t:{a129} k:home k:del", "{a128}", 0, 0},
    {"DeleteAtTheStartLong", "t:{€90} k:home k:del*2", "{€88}", 0, 0},
    {"PasteBehindALongText", "t:{a200} p:{b100}", "{a200}{b55}", 255, 255},
    {"WidePasteCutToTheLimit", "t:{a40} p:{€240}", "{a40}{€215}", 685, 685},
    {"WidePasteInTheMiddle", "t:{a20} k:home p:{€300}", "{€235}{a20}", 705, 705},
    // The mouse places the cursor where the field draws it, for every button.
    {"ClickThenType", "t:abcdef c:2 t:Z", "abZcdef", 3, 3},
    {"ClickThenTypeLong", "t:{a75}{b75} c:140 t:Z", "{a75}{b65}Z{b10}", 141, 141},
    {"ShiftClickSelects", "t:abcdef c:1 sc:4", "abcdef", 4, 1},
    {"DragSelectsThenTyped", "t:abcdef c:1 d:4 t:Z", "aZef", 2, 2},
    {"RightClickPlacesTheCursor", "t:abcdef r:2 t:Z", "abZcdef", 3, 3},
    {"RightClickPlacesTheCursorLong", "t:{a75}{b75} r:140 t:Z", "{a75}{b65}Z{b10}", 141, 141},
    {"MiddleClickPastesThere", "t:abcdef m:3:XY", "abcXYdef", 5, 5},
    {"MiddleClickPastesThereLong", "t:{a75}{b75} m:145:XY", "{a75}{b70}XY{b5}", 147, 147},
    {"MiddleClickPastesThereAfterHome", "t:{a200} k:home m:5:XY", "{a5}XY{a195}", 7, 7},
    // A double click selects the whole text; one that does not enlarge
    // the selection is a single click.
    {"DoubleClickSelectsAll", "t:abcdef c:3 c2:3", "abcdef", 6, 0},
    {"TripleClickIsASingleClick", "t:abcdef c:3 c2:3 c3:3 t:Z", "abcZdef", 4, 4},
    {"TripleClickIsASingleClickLong", "t:{a200} c:195 c2:195 c3:195 t:Z", "{a195}Z{a5}", 196, 196},
    {"DoubleClickAfterSelectAll", "t:abcdef k:ctrl+a c2:2 t:Z", "abZcdef", 3, 3},
};

void PrintTo(const TEditCase& C, std::ostream* Os) { *Os << C.Name; }

// Delivers the script's events to one input, as FLTK delivers them: keys
// and pastes to the widget, clicks at window coordinates.
class TEditor {
public:
    explicit TEditor(Fl_Input* In) : FIn(In) {}

    void Run(const std::string& Script)
    {
        std::istringstream steps(Script);
        std::string step;
        while (steps >> step) {
            Step(step);
            Fl::flush();  // drawn, so that the text scrolls as on the screen
        }
    }

private:
    void Step(const std::string& S)
    {
        const std::size_t colon = S.find(':');
        const std::string kind = S.substr(0, colon), arg = S.substr(colon + 1);
        if (kind == "t") {
            const std::string text = Expand(arg);
            for (std::size_t i = 0; i < text.size();) {
                std::size_t n = 1;
                while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                    ++n;
                TypeKey(static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : 0, 0, text.substr(i, n));
                i += n;
            }
        } else if (kind == "k") {
            Keys(arg);
        } else if (kind == "p") {
            std::string text = Expand(arg);
            FlPaste(FIn, text.data(), text.size(), false);
        } else if (kind == "m") {
            const std::size_t at = arg.find(':');
            const std::string text = Expand(arg.substr(at + 1));
            Fl::copy(text.data(), static_cast<int>(text.size()), 0);
            Click(XOf(std::stoi(arg.substr(0, at))), 2, 0, false);
        } else if (kind == "d") {
            Mouse(FL_DRAG, XOf(std::stoi(arg)), 1, 0, false);
            Mouse(FL_RELEASE, XOf(std::stoi(arg)), 1, 0, false);
        } else {
            const int x = XOf(std::stoi(arg));
            if (kind == "c")
                Click(x, 1, 0, false);
            else if (kind == "c2")
                Click(x, 1, 1, false);
            else if (kind == "c3")
                Click(x, 1, 2, false);
            else if (kind == "sc")
                Click(x, 1, 0, true);
            else if (kind == "r")
                Click(x, 3, 0, false);
            else
                FAIL() << "no such step: " << S;
        }
    }

    void Keys(const std::string& Arg)
    {
        std::string name = Arg;
        int times = 1;
        if (const std::size_t star = name.find('*'); star != std::string::npos) {
            times = std::stoi(name.substr(star + 1));
            name.resize(star);
        }
        int state = 0;
        for (const auto& [prefix, bit] : {std::pair<std::string, int>{"shift+", FL_SHIFT}, {"ctrl+", FL_CTRL}})
            if (name.rfind(prefix, 0) == 0) {
                state |= bit;
                name.erase(0, prefix.size());
            }
        const std::pair<const char*, int> named[] = {{"home", FL_Home}, {"end", FL_End},       {"left", FL_Left},
                                                     {"right", FL_Right}, {"bs", FL_BackSpace}, {"del", FL_Delete}};
        int sym = name.size() == 1 ? name[0] : 0;
        for (const auto& [n, s] : named)
            if (name == n)
                sym = s;
        ASSERT_NE(sym, 0) << "no such key: " << Arg;
        // A control key brings its control character, as X gives it.
        const std::string text = (state & FL_CTRL) && sym < 0x80 ? std::string(1, static_cast<char>(sym & 0x1F)) : "";
        for (int i = 0; i < times; ++i)
            TypeKey(sym, state, text);
    }

    void TypeKey(int Sym, int State, const std::string& Text)
    {
        Fl::e_keysym = Sym;
        Fl::e_state = State;
        Fl::e_text = const_cast<char*>(Text.c_str());
        Fl::e_length = static_cast<int>(Text.size());
        Handle(FL_KEYBOARD);
        Fl::e_text = const_cast<char*>("");
        Fl::e_length = 0;
        Fl::e_state = 0;
    }

    void Mouse(int Event, int X, int Button, int Clicks, bool Shift)
    {
        Fl::e_x = X;
        Fl::e_y = FIn->y() + FIn->h() / 2;
        Fl::e_keysym = FL_Button + Button;
        Fl::e_state = (FL_BUTTON1 << (Button - 1)) | (Shift ? FL_SHIFT : 0);
        Fl::e_clicks = Clicks;
        Fl::e_is_click = 1;
        Handle(Event);
        Fl::e_state = 0;
    }

    void Click(int X, int Button, int Clicks, bool Shift)
    {
        Mouse(FL_PUSH, X, Button, Clicks, Shift);
        Mouse(FL_RELEASE, X, Button, Clicks, Shift);
    }

    int Handle(int Event)
    {
        const int saved = Fl::e_number;
        Fl::e_number = Event;
        const int r = FIn->handle(Event);
        Fl::e_number = saved;
        return r;
    }

    // The window column where a single click puts the cursor at byte At,
    // found by clicking (the mark and cursor put back after each try): the
    // middle of the columns that give At.
    int XOf(int At)
    {
        const int position = FIn->position(), mark = FIn->mark();
        int first = -1, last = -1;
        for (int x = FIn->x() + 2; x < FIn->x() + FIn->w() - 2; ++x) {
            Click(x, 1, 0, false);
            if (FIn->position() == At) {
                if (first < 0)
                    first = x;
                last = x;
            }
            FIn->position(position, mark);
        }
        EXPECT_GE(first, 0) << "byte " << At << " is not in sight";
        return first < 0 ? FIn->x() : (first + last) / 2;
    }

    Fl_Input* FIn;
};

class PasswordEdits : public ::testing::TestWithParam<TEditCase> {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 120);
        Edit = new TFlatEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 200, 21);
        Edit->SetPasswordChar('*');
        Edit->SetMaxLength(255);
        Fl_Window* win = Form->Window();
        Field = flbridge::WidgetAs<Fl_Input>(Edit);
        Reference = new Fl_Secret_Input(10, 50, 200, 21);
        Reference->box(Field->box());
        Reference->textfont(Field->textfont());
        Reference->textsize(Field->textsize());
        Reference->maximum_size(255);
        win->add(Reference);
        Form->Show();
        // FLTK draws a window only once the server has exposed it, and the
        // text scrolls as it is drawn.
        win->wait_for_expose();
        Settle(0.05);
        // The program's own keys and clicks: a paste of its own selection
        // is no other program's text to forget.
        event.type = KeyPress;
        saved = fl_xevent;
        fl_xevent = &event;
    }
    void TearDown() override
    {
        if (Form)
            fl_xevent = saved;
        Form.reset();
    }
    void RunOn(Fl_Input* In, const TEditCase& C)
    {
        Fl::focus(In);
        TEditor(In).Run(C.Script);
    }
    std::unique_ptr<TForm> Form;
    TFlatEdit* Edit = nullptr;
    Fl_Input* Field = nullptr;
    Fl_Secret_Input* Reference = nullptr;
    XEvent event{};
    const XEvent* saved = nullptr;
};

TEST_P(PasswordEdits, EndAsFltksSecretInputDoes)
{
    const TEditCase& c = GetParam();
    const std::string text = Expand(c.Text);
    RunOn(Reference, c);
    EXPECT_EQ(std::string(Reference->value(), Reference->size()), text) << "FLTK's own secret input";
    EXPECT_EQ(Reference->position(), c.Position) << "FLTK's own secret input";
    EXPECT_EQ(Reference->mark(), c.Mark) << "FLTK's own secret input";
    RunOn(Field, c);
    EXPECT_TRUE(Edit->TextEquals(text)) << "the field holds " << Edit->GetTextLen() << " bytes:\n"
                                        << Edit->Text() << "\nnot\n"
                                        << text;
    EXPECT_EQ(Field->position(), c.Position);
    EXPECT_EQ(Field->mark(), c.Mark);
    Edit->SetText("");
}

INSTANTIATE_TEST_SUITE_P(Scripts, PasswordEdits, ::testing::ValuesIn(Cases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
