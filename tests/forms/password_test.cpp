// What a password field leaves in the toolkit's memory: typed over a
// selection, pasted, wiped and destroyed, its text is nowhere in the memory
// of the process (FLTK's shared undo buffer, the field's old buffers, the
// buffer a paste came in, freed blocks).
#include "Forms.h"
#include "FormsTest.h"
#include "TFlatEditUnit.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The password is kept masked, so that the test itself holds no plain copy
// to be found: the scan compares each byte unmasked.
constexpr unsigned char Mask = 0x5A;
constexpr std::size_t SecretLength = 16;
const unsigned char MaskedSecret[SecretLength] = {
    'Z' ^ Mask, 'q' ^ Mask, '7' ^ Mask, '#' ^ Mask, 'L' ^ Mask, 'w' ^ Mask, '9' ^ Mask, '!' ^ Mask,
    'V' ^ Mask, 'x' ^ Mask, '2' ^ Mask, '@' ^ Mask, 'K' ^ Mask, 'p' ^ Mask, '4' ^ Mask, '$' ^ Mask,
};
// Any run of this many characters of the password counts as a copy.
constexpr std::size_t Run = 6;

// Looks through every private writable mapping but the stack for a run of
// the password (beginning at any of its characters). Reads what the
// sanitizer would call freed or out of bounds: that is the point.
__attribute__((no_sanitize("address"))) bool SecretInMemory()
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &lo, &hi, perms) != 3)
            continue;
        if (perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p')
            continue;
        if (std::strstr(line, "[stack") || std::strstr(line, "[vvar") || std::strstr(line, "[vsyscall"))
            continue;
        if (hi - lo > (256ul << 20))  // the sanitizer's shadow, never a heap
            continue;
        const auto* p = reinterpret_cast<const volatile unsigned char*>(lo);
        const std::size_t n = hi - lo;
        for (std::size_t i = 0; !found && i + Run <= n; ++i)
            for (std::size_t start = 0; start + Run <= SecretLength; ++start) {
                std::size_t k = 0;
                while (k < Run && (p[i + k] ^ Mask) == MaskedSecret[start + k])
                    ++k;
                if (k == Run) {
                    found = true;
                    break;
                }
            }
    }
    std::fclose(maps);
    return found;
}

// One key press into the field, as FLTK delivers a typed character.
void Key(TFlatEdit* Edit, unsigned char Ch)
{
    char text[2] = {static_cast<char>(Ch), 0};
    Fl::e_keysym = Ch;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::e_state = 0;
    Edit->Widget()->handle(FL_KEYBOARD);
    Fl::e_text = nullptr;
    Fl::e_length = 0;
    text[0] = 0;
}

std::unique_ptr<TForm> FormWithPasswordField(TFlatEdit*& Edit)
{
    auto form = std::make_unique<TForm>(nullptr);
    Edit = new TFlatEdit(form.get());
    Edit->SetParent(form.get());
    Edit->SetPasswordChar('*');
    return form;
}

}  // namespace

TEST(PasswordEdit, LeavesNoCopyInTheToolkitsBuffers)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(form.get());
    edit->SetPasswordChar('*');
    edit->SetMaxLength(255);
    for (unsigned char m : MaskedSecret)
        Key(edit, m ^ Mask);
    ASSERT_EQ(static_cast<std::size_t>(flbridge::WidgetAs<Fl_Input>(edit)->size()), SecretLength);
    ASSERT_TRUE(SecretInMemory()) << "the scan must see the password while the field holds it";

    // Typed over the selected password: FLTK keeps what it deleted for undo.
    edit->SelectAll();
    Key(edit, 'x');
    Key(edit, 'y');
    edit->SetText("");
    delete edit;
    EXPECT_FALSE(SecretInMemory()) << "a copy of the password stayed behind in the process";
}

// The field keeps what it must: typing, code, MaxLength and the text longer
// than its first room.
TEST(PasswordEdit, KeepsItsTextThroughTheScrubbing)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(form.get());
    edit->SetText("before");
    edit->SetPasswordChar('*');
    EXPECT_EQ(edit->Text(), "before");
    int changes = 0;
    edit->OnChange = [&](TComponent*) { ++changes; };
    Key(edit, '1');
    EXPECT_EQ(edit->Text(), "before1");
    const std::string longText(1000, 'k');
    edit->SetText(longText);
    EXPECT_EQ(edit->Text(), longText);
    for (int i = 0; i < 600; ++i)
        Key(edit, 'm');
    EXPECT_EQ(edit->Text(), longText + std::string(600, 'm'));
    edit->SetText("");
    EXPECT_EQ(edit->Text(), "");
    Key(edit, 'a');
    EXPECT_EQ(edit->Text(), "a");
    UserType(edit, "");  // set around the layer's ways, then the callback
    UserType(edit, "typed");
    EXPECT_EQ(edit->Text(), "typed");
    EXPECT_EQ(changes, 1 + 1 + 600 + 1 + 1 + 2);
    edit->SetMaxLength(4);
    edit->TypeText("abcdefgh");
    EXPECT_EQ(edit->Text(), "abcd");
}

// A paste that the field's room cannot take makes room first: FLTK's insert
// would move the buffer, and the old one would go back to the heap with the
// password in it. The room counts bytes: a character of UTF-8 takes up to
// four, and the limit counts characters. (The C library's heap may grow the
// last block in place; the sanitizer's always moves it, and keeps the old.)
struct TWidePaste {
    int MaxLength;
    const char* Unit;  // pasted this many times
    int Times;
};

void PrintTo(const TWidePaste& P, std::ostream* Os) { *Os << P.Times << " x \"" << P.Unit << "\""; }

class PasswordEditPaste : public ::testing::TestWithParam<TWidePaste> {};

TEST_P(PasswordEditPaste, LongerThanItsRoomLeavesNoCopyBehind)
{
    TFlatEdit* edit = nullptr;
    auto form = FormWithPasswordField(edit);
    edit->SetMaxLength(GetParam().MaxLength);
    // Behind a few characters, so that the heap's own links over the first
    // bytes of a freed block leave the password in sight.
    for (const char c : std::string(24, 'a'))
        Key(edit, static_cast<unsigned char>(c));
    for (unsigned char m : MaskedSecret)
        Key(edit, m ^ Mask);
    std::string rest;
    for (int i = 0; i < GetParam().Times; ++i)
        rest += GetParam().Unit;
    FlPaste(edit, rest.data(), rest.size(), false);
    ASSERT_GE(edit->GetTextLen(), static_cast<int>(24 + SecretLength + GetParam().Times));
    edit->SetText("");
    delete edit;
    EXPECT_FALSE(SecretInMemory()) << "a copy of the password stayed behind in the process";
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasswordEditPaste,
                         ::testing::Values(TWidePaste{0, "k", 1000}, TWidePaste{255, "\xE2\x82\xAC", 240}),
                         [](const auto& I) { return I.param.MaxLength ? "ThreeByteCharactersToTheLimit" : "NoLimit"; });

// The text pasted from another program's selection is zeroed once the field
// has it; the program's own selection, which FLTK pastes from the text it
// keeps for other programs, stays as it was.
TEST(PasswordEdit, ZeroesThePastedTextOfAnotherProgramOnly)
{
    TFlatEdit* edit = nullptr;
    auto form = FormWithPasswordField(edit);
    char theirs[] = "pasted from elsewhere";
    FlPaste(edit, theirs, std::strlen(theirs), true);
    EXPECT_TRUE(edit->TextEquals("pasted from elsewhere"));
    EXPECT_EQ(std::string(theirs, sizeof theirs), std::string(sizeof theirs, '\0'));
    char ours[] = " and copied here";
    FlPaste(edit, ours, std::strlen(ours), false);
    EXPECT_TRUE(edit->TextEquals("pasted from elsewhere and copied here"));
    EXPECT_STREQ(ours, " and copied here");
    edit->SetText("");
    delete edit;
}

// A paste that reaches a password field while its window takes no input (a
// task running) is zeroed all the same: FLTK read it into a buffer of its
// own, which it keeps as it is.
TEST(PasswordEdit, ForgetsAPasteItRefuses)
{
    TFlatEdit* edit = nullptr;
    auto form = FormWithPasswordField(edit);
    edit->SetText("kept");
    form->SetEnabled(false);
    char theirs[] = "pasted from elsewhere";
    FlPaste(edit, theirs, std::strlen(theirs), true);
    EXPECT_TRUE(edit->TextEquals("kept"));
    EXPECT_EQ(std::string(theirs, sizeof theirs), std::string(sizeof theirs, '\0')) << "refused, not forgotten";
    char ours[] = "copied here";
    FlPaste(edit, ours, std::strlen(ours), false);
    EXPECT_STREQ(ours, "copied here") << "the program's own selection is the user's clipboard";
    form->SetEnabled(true);
    edit->SetText("");
}

// The field keeps nothing to undo: the undo and redo keys are its own, and
// answered with the bell, so that nobody believes a paste or a deletion
// undone. (The program's XBell, which FLTK's beep reaches, counts.)
int gBells = 0;
extern "C" int XBell(struct _XDisplay*, int)
{
    ++gBells;
    return 0;
}

TEST(PasswordEdit, UndoKeysDoNothingAndSaySo)
{
    TFlatEdit* edit = nullptr;
    auto form = FormWithPasswordField(edit);
    const std::pair<int, int> keys[] = {
        {'z', FL_CTRL}, {'z', FL_CTRL | FL_SHIFT}, {'y', FL_CTRL}, {0xff65, 0}, {0xff66, 0}};  // the last two: Undo, Redo
    for (const auto& [sym, state] : keys) {
        SCOPED_TRACE(sym);
        edit->SetText("abcd");
        Key(edit, 'e');
        Fl::e_keysym = FL_BackSpace;
        Fl::e_text = const_cast<char*>("");
        Fl::e_length = 0;
        ASSERT_EQ(edit->Widget()->handle(FL_KEYBOARD), 1);
        const int bells = gBells;
        Fl::e_keysym = sym;
        Fl::e_state = state;
        EXPECT_EQ(edit->Widget()->handle(FL_KEYBOARD), 1) << "the key went on to the window";
        Fl::e_state = 0;
        EXPECT_TRUE(edit->TextEquals("abcd")) << edit->Text();
        EXPECT_EQ(gBells, bells + 1);
    }
    edit->SetText("");
}
