// Another program's large text, as owners send one: in pieces (ICCCM
// 2.7.2), with or without its size, from the clipboard, the primary
// selection or a drop. Every field takes what its limit allows, an owner
// that stops costs a moment and no processor, and a password field's room
// stays within what the field can hold, however much comes.
#include "Forms.h"
#include "FormsTest.h"
#include "FreeScan.h"
#include "ProgramDriver.h"
#include "TFlatEditUnit.h"

// Before X11's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace {

using driver::TSelectionOptions;
using driver::TSelectionOwner;
using driver::TTransfer;

// FLTK's limit of a field that sets none, in characters.
constexpr int FltkMaximum = 32767;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A window with one flat edit on a display of its own: the selections are
// the display's, and tests running beside this one own theirs.
class OwnDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!driver::CanDrive())
            GTEST_SKIP() << "no Xvfb";
        Server = std::make_unique<driver::TProgramDriver>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        setenv("DISPLAY", Server->Display().c_str(), 1);
        Application->Initialize();
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 60);
        Edit = new TFlatEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 200, 21);
        Field = flbridge::WidgetAs<Fl_Input>(Edit);
    }
    void Show()
    {
        Form->Show();
        Form->Window()->wait_for_expose();
        Settle(0.05);
    }
    void TearDown() override
    {
        if (Edit)
            Edit->SetText("");
        Form.reset();
    }
    // Runs the loop until Condition holds (false when it does not within the time).
    static bool LoopUntil(const std::function<bool()>& Condition, double Seconds = 60)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        while (!Condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Fl::wait(0.05);
        }
        return true;
    }
    std::unique_ptr<driver::TProgramDriver> Server;
    std::unique_ptr<TForm> Form;
    TFlatEdit* Edit = nullptr;
    Fl_Input* Field = nullptr;
};

enum class TWay { Clipboard, Primary, Drop };

struct TIncrementalCase {
    const char* Name;
    TTransfer Transfer;
    TWay Way;
    int MaxLength;  // of the field; 0: FLTK's own
    bool Password;
};

void PrintTo(const TIncrementalCase& C, std::ostream* Os) { *Os << C.Name; }

class IncrementalPaste : public OwnDisplay, public ::testing::WithParamInterface<TIncrementalCase> {};

TEST_P(IncrementalPaste, TheFieldTakesWhatItsLimitAllows)
{
    const TIncrementalCase& c = GetParam();
    if (c.MaxLength)
        Edit->SetMaxLength(c.MaxLength);
    if (c.Password)
        Edit->SetPasswordChar('*');
    Show();
    const std::string text = testutil::TypeablePassword(3 << 20);
    // A moment before each piece, as a busy owner takes: FLTK's own
    // handling gave up a transfer whose next piece was not there already.
    TSelectionOwner owner(Server->Display(), text, TSelectionOptions{c.Transfer, 65536, -1, 10});
    if (c.Way == TWay::Drop)
        owner.Drop(fl_xid(Form->Window()), 60, 20);
    else
        Fl::paste(*Field, c.Way == TWay::Clipboard ? 1 : 0);
    ASSERT_TRUE(LoopUntil([&] { return Field->size() > 0; })) << "nothing pasted";
    const std::size_t limit = c.MaxLength ? static_cast<std::size_t>(c.MaxLength) : FltkMaximum;
    EXPECT_TRUE(Edit->TextEquals(std::string_view(text).substr(0, limit)))
        << Field->size() << " bytes, starting " << Edit->Text().substr(0, 40);
    if (c.Way == TWay::Drop) {
        EXPECT_TRUE(LoopUntil([&] { return owner.Finished() == 1; }, 15)) << "the drop was never finished";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, IncrementalPaste,
    ::testing::Values(TIncrementalCase{"UnsizedClipboardIntoAPassword", TTransfer::IncrementalUnsized, TWay::Clipboard, 255, true},
                      TIncrementalCase{"SizedClipboardIntoAFileField", TTransfer::Incremental, TWay::Clipboard, 0, false},
                      TIncrementalCase{"UnsizedPrimaryIntoAFileField", TTransfer::IncrementalUnsized, TWay::Primary, 0, false},
                      TIncrementalCase{"SizedPrimaryIntoAPassword", TTransfer::Incremental, TWay::Primary, 255, true},
                      TIncrementalCase{"UnsizedDropIntoAFileField", TTransfer::IncrementalUnsized, TWay::Drop, 0, false},
                      TIncrementalCase{"SizedDropIntoAPasswordWithoutLimit", TTransfer::Incremental, TWay::Drop, 0, true}),
    [](const auto& I) { return std::string(I.param.Name); });

// An owner that stops, before its first piece or halfway, is given up after
// a silence; the wait sleeps, and the next paste works.
class StalledPaste : public OwnDisplay, public ::testing::WithParamInterface<int> {};

TEST_P(StalledPaste, IsGivenUpAndTheNextOneWorks)
{
    Edit->SetPasswordChar('*');
    Show();
    {
        TSelectionOwner stalled(Server->Display(), testutil::TypeablePassword(1 << 20),
                                TSelectionOptions{TTransfer::IncrementalUnsized, 65536, GetParam()});
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = CpuSeconds();
        Fl::paste(*Field, 1);
        // The layer receives a transfer inside the loop's dispatch, from the
        // INCR property it deletes to the silence it gives up at: a round of
        // the loop after which the owner has seen the delete (and has written
        // every piece it writes) is past that.
        ASSERT_TRUE(LoopUntil([&] { return stalled.Begun() == 1 && stalled.Pieces() == GetParam(); }));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        EXPECT_EQ(Field->size(), 0) << "a part of a text was pasted";
        EXPECT_LT(CpuSeconds() - cpu, 0.25 * seconds) << "the wait kept the processor busy";
    }
    TSelectionOwner next(Server->Display(), "after the stall");
    Fl::paste(*Field, 1);
    ASSERT_TRUE(LoopUntil([&] { return Field->size() > 0; }));
    EXPECT_TRUE(Edit->TextEquals("after the stall"));
}

INSTANTIATE_TEST_SUITE_P(Owners, StalledPaste, ::testing::Values(0, 2),
                         [](const auto& I) { return I.param ? "Halfway" : "BeforeItsFirstPiece"; });

// An answer to a paste that no paste asked for, sent by another client and
// naming a window of its own, where it left an INCR property without a size:
// the program goes on, and leaves that window's property alone.
TEST_F(OwnDisplay, AForeignAnswerInPiecesIsLeftAlone)
{
    Show();
    Display* other = XOpenDisplay(Server->Display().c_str());
    ASSERT_NE(other, nullptr);
    const Window theirs = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False), incr = XInternAtom(other, "INCR", False);
    const long none = 0;
    XChangeProperty(other, theirs, clipboard, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&none), 0);
    XEvent n{};
    n.xselection.type = SelectionNotify;
    n.xselection.requestor = theirs;
    n.xselection.selection = clipboard;
    n.xselection.target = XInternAtom(other, "UTF8_STRING", False);
    n.xselection.property = clipboard;
    XSendEvent(other, fl_xid(Form->Window()), False, NoEventMask, &n);
    XSync(other, False);
    XSync(fl_display, False);  // the event is queued here now
    Fl::check();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(other, theirs, clipboard, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                                 &data),
              Success);
    if (data)
        XFree(data);
    EXPECT_EQ(type, incr) << "the other window's property was taken";
    EXPECT_EQ(Field->size(), 0);
    XCloseDisplay(other);
}

// However much a paste brings, a password field's buffer holds no more than
// the field can (its limit at 4 bytes a character), so that a key costs the
// same after it; and the buffer does not move, even when the text and the
// paste it is replaced with take every byte.
struct TRoomCase {
    int MaxLength;
    std::size_t Pasted;
};

void PrintTo(const TRoomCase& C, std::ostream* Os) { *Os << C.Pasted << " bytes, limit " << C.MaxLength; }

class PasswordRoom : public ::testing::TestWithParam<TRoomCase> {};

TEST_P(PasswordRoom, StaysWithinWhatTheFieldHolds)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(form.get());
    edit->SetPasswordChar('*');
    edit->SetMaxLength(GetParam().MaxLength);
    const auto* in = flbridge::WidgetAs<Fl_Input>(edit);
    const std::size_t chars = GetParam().MaxLength ? static_cast<std::size_t>(GetParam().MaxLength) : FltkMaximum;
    const std::size_t bound = 4 * chars + 1 + 4096;  // a page for the heap's own rounding
    std::string huge(GetParam().Pasted, 'k');
    FlPaste(edit, huge.data(), huge.size(), true);
    EXPECT_EQ(static_cast<std::size_t>(edit->GetTextLen()), chars);
    EXPECT_LE(malloc_usable_size(const_cast<char*>(in->value())), bound);
    EXPECT_EQ(huge.find_first_not_of('\0'), std::string::npos) << "a part of the paste the field left was not zeroed";

    // Four-byte characters to the limit, then all of it pasted over with as many.
    std::string wide;
    for (std::size_t i = 0; i < chars; ++i)
        wide += "\xF0\x9F\x94\x91";
    edit->SelectAll();
    FlPaste(edit, wide.data(), wide.size(), false);
    ASSERT_TRUE(edit->TextEquals(wide));
    const char* buffer = in->value();
    std::string again = wide;
    again.replace(0, 4, "\xF0\x9F\x94\x92");
    edit->SelectAll();
    FlPaste(edit, again.data(), again.size(), false);
    EXPECT_TRUE(edit->TextEquals(again));
    EXPECT_EQ(in->value(), buffer) << "the buffer moved";
    EXPECT_LE(malloc_usable_size(const_cast<char*>(in->value())), bound);
    edit->SetText("");
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasswordRoom,
                         ::testing::Values(TRoomCase{255, 16u << 20}, TRoomCase{0, 16u << 20}),
                         [](const auto& I) { return I.param.MaxLength ? "Limit255" : "FltksOwnLimit"; });

}  // namespace
