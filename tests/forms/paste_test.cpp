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
#include "TempDir.h"

// Before X11's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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

// A protocol error that another client causes is no end of the program: an
// answer to a paste naming a window that does not exist (one that went)
// is reported on the standard error, and the next paste works.
TEST_F(OwnDisplay, AnAnswerNamingAMissingWindowIsReportedAndLived)
{
    Show();
    Display* other = XOpenDisplay(Server->Display().c_str());
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XEvent n{};
    n.xselection.type = SelectionNotify;
    n.xselection.requestor = gone;
    n.xselection.selection = XInternAtom(other, "CLIPBOARD", False);
    n.xselection.target = XInternAtom(other, "UTF8_STRING", False);
    n.xselection.property = n.xselection.selection;
    XSendEvent(other, fl_xid(Form->Window()), False, NoEventMask, &n);
    XSync(other, False);
    XCloseDisplay(other);
    testutil::TempDir dir;
    const std::string errors = dir / "stderr";
    {
        std::fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        dup2(file, STDERR_FILENO);
        close(file);
        XSync(fl_display, False);  // the event is queued here now
        Fl::check();
        XSync(fl_display, False);
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    EXPECT_NE(testutil::ReadText(errors).find("BadWindow"), std::string::npos) << "the error was not reported";
    TSelectionOwner next(Server->Display(), "after the error");
    Fl::paste(*Field, 1);
    ASSERT_TRUE(LoopUntil([&] { return Field->size() > 0; }));
    EXPECT_TRUE(Edit->TextEquals("after the error"));
}

// The bytes kept of a long text have one bound, whatever the format of its
// pieces (Xlib hands items of format 32 over in longs, twice their size).
// FLTK pastes no text of format 16 or 32: it reads the start of what the
// layer hands on in the property and leaves the property there, its size in
// sight.
class PiecesOfAFormat : public OwnDisplay, public ::testing::WithParamInterface<int> {};

TEST_P(PiecesOfAFormat, KeepNoMoreThanTheBound)
{
    constexpr unsigned long MostKept = 1 << 20;  // what the layer keeps of a text, in bytes of the property
    Show();
    TSelectionOwner owner(Server->Display(), testutil::TypeablePassword(4 << 20),
                          TSelectionOptions{TTransfer::Incremental, 65536, -1, 0, GetParam()});
    Fl::paste(*Field, 1);
    // The transfer is received inside one round of the loop (see StalledPaste).
    ASSERT_TRUE(LoopUntil([&] { return owner.Served("CLIPBOARD") == 1; })) << "the transfer did not end";
    const Atom clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(fl_display, fl_xid(Form->Window()), clipboard, 0, 0, False, AnyPropertyType, &type,
                                 &format, &items, &after, &data),
              Success);
    if (data)
        XFree(data);
    EXPECT_EQ(format, GetParam()) << "the text was not handed on";
    EXPECT_GT(after, 0u);
    EXPECT_LE(after, MostKept);
    EXPECT_EQ(Field->size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PiecesOfAFormat, ::testing::Values(16, 32),
                         [](const auto& I) { return "Format" + std::to_string(I.param); });

// An owner that keeps sending pieces holds the window for a bounded time in
// all: the loop answers while the owner still sends, having slept between
// the pieces; the field has its limit when all that a field takes came by
// then, and nothing otherwise. The next paste works.
struct TEndlessCase {
    const char* Name;
    std::size_t Piece;
    // The owner sends this many pieces, one every DelayMs: for far longer
    // than a transfer may hold the window (it stops then, so that a window
    // held to the end answers at all).
    int Pieces;
    int DelayMs;
    bool Pasted;
};

void PrintTo(const TEndlessCase& C, std::ostream* Os) { *Os << C.Name; }

class EndlessPaste : public OwnDisplay, public ::testing::WithParamInterface<TEndlessCase> {};

TEST_P(EndlessPaste, HoldsTheWindowForABoundedTime)
{
    const TEndlessCase& c = GetParam();
    Show();
    const std::string text = testutil::TypeablePassword(c.Piece * static_cast<std::size_t>(c.Pieces + 1));
    {
        TSelectionOwner owner(Server->Display(), text,
                              TSelectionOptions{TTransfer::IncrementalUnsized, c.Piece, c.Pieces, c.DelayMs});
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = CpuSeconds();
        Fl::paste(*Field, 1);
        // The transfer is received inside one round of the loop (see StalledPaste).
        ASSERT_TRUE(LoopUntil([&] { return owner.Begun() == 1; }, 120));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        EXPECT_LT(owner.Pieces(), c.Pieces) << "the window was held until the owner stopped, " << seconds << " s";
        EXPECT_LT(CpuSeconds() - cpu, 0.25 * seconds) << "the wait kept the processor busy";
        if (c.Pasted)
            EXPECT_TRUE(Edit->TextEquals(std::string_view(text).substr(0, FltkMaximum))) << Field->size() << " bytes";
        else
            EXPECT_EQ(Field->size(), 0) << "a part of a text was pasted";
    }
    Edit->SetText("");
    TSelectionOwner next(Server->Display(), "after the endless one");
    Fl::paste(*Field, 1);
    ASSERT_TRUE(LoopUntil([&] { return Field->size() > 0; }));
    EXPECT_TRUE(Edit->TextEquals("after the endless one"));
}

INSTANTIATE_TEST_SUITE_P(Owners, EndlessPaste,
                         // Less than 1 MiB in all; 1 MiB by the fourth piece.
                         ::testing::Values(TEndlessCase{"LessThanAFieldTakesByTheEnd", 4096, 200, 100, false},
                                           TEndlessCase{"AllAFieldTakesByTheEnd", 262144, 60, 200, true}),
                         [](const auto& I) { return std::string(I.param.Name); });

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

// Bytes that are no UTF-8, pasted into a password field: FLTK steps through
// a text by the length each lead byte claims (up to 6 bytes for F8 to FD),
// whatever follows, so that its last step may pass the room made for the
// paste, or the end of the text. The field takes whole steps only, from the
// text that came (held here in a block of its own size, for the sanitizer),
// within what it can hold, and its buffer stays where it was.
struct TNotUtf8Case {
    const char* Name;
    std::string Pasted;
    std::size_t Taken;  // bytes the field holds after it
};

// The main window's limit: 1020 bytes of room.
constexpr int Limit = 255;

void PrintTo(const TNotUtf8Case& C, std::ostream* Os) { *Os << C.Name; }

std::string Repeated(std::string_view Head, std::string_view Unit, int Times)
{
    std::string s(Head);
    for (int i = 0; i < Times; ++i)
        s += Unit;
    return s;
}

class NotUtf8Paste : public ::testing::TestWithParam<TNotUtf8Case> {};

TEST_P(NotUtf8Paste, StaysWithinTheFieldsRoom)
{
    constexpr std::size_t Capacity = 4 * Limit;
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(form.get());
    edit->SetPasswordChar('*');
    edit->SetMaxLength(Limit);
    const auto* in = flbridge::WidgetAs<Fl_Input>(edit);
    edit->SetText(std::string(Capacity, 'k'));  // the room grows to all the field holds
    edit->SetText("");
    const char* buffer = in->value();
    const std::string& pasted = GetParam().Pasted;
    const auto text = std::make_unique<char[]>(pasted.size());
    std::memcpy(text.get(), pasted.data(), pasted.size());
    FlPaste(edit, text.get(), pasted.size(), false);
    EXPECT_TRUE(edit->TextEquals(std::string_view(pasted).substr(0, GetParam().Taken)))
        << edit->GetTextLen() << " bytes";
    EXPECT_LE(static_cast<std::size_t>(edit->GetTextLen()), Capacity);
    EXPECT_EQ(in->value(), buffer) << "the buffer moved";
    EXPECT_LE(malloc_usable_size(const_cast<char*>(in->value())), Capacity + 1 + 4096);
    edit->SetText("");
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, NotUtf8Paste,
    ::testing::Values(
        // A lead byte without its continuation at the end: FLTK would read past the text.
        TNotUtf8Case{"FourByteLeadAtTheEnd", "abc\xF0", 3}, TNotUtf8Case{"SixByteLeadAtTheEnd", "abc\xFD", 3},
        TNotUtf8Case{"FiveByteLeadAlone", "\xF8", 0},
        // Leads that claim the bytes after them, out of step with the cut at the room.
        TNotUtf8Case{"FiveByteLeadsPastTheRoom", Repeated("a", "\xF8", 1500), 1 + 5 * 203},
        TNotUtf8Case{"SixByteLeadsPastTheRoom", Repeated("a", "\xFC", 1500), 1 + 6 * 169},
        TNotUtf8Case{"SixByteLeadsOverLetters", Repeated("aaa", "\xFD" "bcdef", 300), 3 + 6 * 169},
        // Leads of two bytes over letters: 255 characters of FLTK's.
        TNotUtf8Case{"TwoByteLeadsOverLetters", Repeated("", "\xC3" "a", 600), 2 * Limit},
        // Continuation bytes that follow no lead count one each.
        TNotUtf8Case{"ContinuationBytesAlone", std::string(2000, '\x80'), Limit},
        // A valid character cut at the room, after a byte that leads nothing.
        TNotUtf8Case{"FourByteCharactersAfterAStrayByte", Repeated("\x80", "\xF0\x9F\x94\x91", 300), 1 + 4 * 254}),
    [](const auto& I) { return std::string(I.param.Name); });

// Any other field takes whole steps too: a lead byte at the end of what came
// would have FLTK insert bytes from past the text.
TEST(NotUtf8Paste, AFieldWithoutAMaskTakesWholeStepsOnly)
{
    const struct {
        std::string Pasted;
        std::string Taken;
    } cases[] = {{"/home/u/abc\xF0", "/home/u/abc"}, {"\xFD", ""}, {"a\xC3", "a"}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}};
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(form.get());
    for (const auto& c : cases) {
        // In a block of its own size, for the sanitizer.
        const auto text = std::make_unique<char[]>(c.Pasted.size());
        std::memcpy(text.get(), c.Pasted.data(), c.Pasted.size());
        FlPaste(edit, text.get(), c.Pasted.size(), false);
        EXPECT_EQ(edit->Text(), c.Taken);
        edit->SetText("");
    }
}

}  // namespace
