// The real-process driver on a small program of the layer: started on its
// own X server, its window found by title, clicked and typed into with
// xdotool, its answers read from its title, a box and the file chooser of
// the windowed seam driven by keyboard, its end awaited.
#include "FreeScan.h"
#include "ProgramDriver.h"
#include "TempDir.h"

#include <gtest/gtest.h>
// After the test framework, which has names that the X headers define.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

using driver::EDriverTimeout;
using driver::TProgramDriver;
using driver::TWindowId;

namespace {

constexpr const char* ProbeTitle = "Driver probe";

// The probe's buttons, by their centres in the client area.
constexpr int ButtonY = 54;
constexpr int GoX = 47, OpenX = 127, BoxX = 207, QuitX = 287;


struct DriverFixture : ::testing::Test {
    void SetUp() override
    {
        if (!driver::CanDrive())
            GTEST_SKIP() << "xdotool or Xvfb missing";
        app = std::make_unique<TProgramDriver>(::testing::UnitTest::GetInstance()->current_test_info()->name());
        app->Start({KR_DRIVER_PROBE, dir.Path()});
        main = app->WaitForWindow(ProbeTitle);
        app->MoveWindow(main, 0, 0);
    }
    // The probe's title changes to show what happened.
    void ExpectTitle(const std::string& Title)
    {
        app->WaitUntil("probe title \"" + Title + "\"", [&] { return app->WindowTitle(main) == Title; });
    }
    testutil::TempDir dir;
    std::unique_ptr<TProgramDriver> app;
    TWindowId main = 0;
};

}  // namespace

TEST_F(DriverFixture, ClicksTypesAndSeesTheAnswer)
{
    const driver::TWindowGeometry g = app->Geometry(main);
    EXPECT_EQ(g.X, 0);
    EXPECT_EQ(g.Y, 0);
    EXPECT_EQ(g.Width, 340);
    EXPECT_EQ(g.Height, 80);
    app->Click(main, 100, 20);
    app->Type(main, "hello /tmp: 42");
    app->Click(main, GoX, ButtonY);
    ExpectTitle("Typed: hello /tmp: 42");
    app->Click(main, QuitX, ButtonY);
    EXPECT_EQ(app->WaitForExit(), 0);
}

TEST_F(DriverFixture, MessageBoxByTitleAndKeyboard)
{
    app->Click(main, BoxX, ButtonY);
    const TWindowId box = app->WaitForWindow("Information");
    EXPECT_EQ(app->WindowTitle(box), "Information");
    app->Key(box, "Return");
    ExpectTitle("Box closed");
    app->WaitForWindowGone(box);
}

TEST_F(DriverFixture, FileChooserTakesATypedPathAndReturn)
{
    const std::string file = dir.Path() + "notes.TXT";
    std::ofstream(file) << "x";
    app->Click(main, OpenX, ButtonY);
    const TWindowId chooser = app->WaitForWindow("Open");
    app->ChooseFile(chooser, file);
    ExpectTitle("Opened: " + file);
}

TEST_F(DriverFixture, TimeoutNamesTheStepAndLeavesAScreenshot)
{
    try {
        app->WaitForWindow("No such window", 0.3);
        FAIL() << "the wait did not time out";
    } catch (const EDriverTimeout& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("wait for the window \"No such window\""), std::string::npos) << what;
        const std::size_t at = what.find("screenshot ");
        ASSERT_NE(at, std::string::npos) << what;
        const std::string shot = what.substr(at + 11);
        EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
        EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    }
    app->Kill();
    EXPECT_FALSE(app->Running());
}

// The probe's field takes a text dropped onto it from another program (XDND
// as the source, the text served from XdndSelection), whole or in pieces
// (ICCCM 2.7.2); Go shows what the field then holds.
namespace {
std::string NameOf(driver::TTransfer T) { return T == driver::TTransfer::Whole ? "Whole" : "InPieces"; }

}  // namespace

namespace driver {
void PrintTo(TTransfer T, std::ostream* Os) { *Os << NameOf(T); }
}  // namespace driver

class DriverDropping : public DriverFixture, public ::testing::WithParamInterface<driver::TTransfer> {};

TEST_P(DriverDropping, TheFieldTakesADroppedText)
{
    const std::string text = testutil::TypeablePassword(100);
    driver::TSelectionOptions o;
    o.Transfer = GetParam();
    o.Piece = 16;
    driver::TSelectionOwner owner(app->Display(), text, o);
    owner.Drop(main, 100, 20);
    app->WaitUntil("the drop finished", [&] { return owner.Finished() > 0; });
    EXPECT_EQ(owner.Served("XdndSelection"), 1);
    app->Click(main, GoX, ButtonY);
    ExpectTitle("Typed: " + text);
}

INSTANTIATE_TEST_SUITE_P(Transfers, DriverDropping,
                         ::testing::Values(driver::TTransfer::Whole, driver::TTransfer::IncrementalUnsized),
                         [](const auto& I) { return NameOf(I.param); });

namespace {

// A requestor of the test's own on the driver's display (ICCCM 2.4, 2.7.2):
// it asks for a selection's UTF8_STRING and takes the answer, whole or in
// pieces. After each piece taken it asks the owner for its TARGETS: the
// owner, which answers in turn, has written the next piece before it
// answers that, or writes none.
class TRequestor {
public:
    explicit TRequestor(const std::string& Display) : D(XOpenDisplay(Display.c_str()))
    {
        if (!D)
            throw std::runtime_error("no display " + Display);
        W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(D, W, PropertyChangeMask);
        Property = XInternAtom(D, "KR_TAKEN", False);
        Marker = XInternAtom(D, "KR_MARKER", False);
    }
    ~TRequestor() { XCloseDisplay(D); }
    TRequestor(const TRequestor&) = delete;
    TRequestor& operator=(const TRequestor&) = delete;

    struct TTaken {
        std::string Text;
        bool Incremental = false;
        long SizeItems = -1;  // the INCR property's items
        int Pieces = 0;       // non-empty ones
        bool Ended = false;   // the empty closing piece came (or the text whole)
    };

    TTaken Take(const char* Selection)
    {
        TTaken t;
        const Atom selection = XInternAtom(D, Selection, False);
        bool written = false;
        Ask(selection, XInternAtom(D, "UTF8_STRING", False), Property, written);
        Atom type = None;
        std::string value = Read(type, t.SizeItems);
        if (type != XInternAtom(D, "INCR", False)) {
            t.Text = value;
            t.Ended = true;
            return t;
        }
        t.Incremental = true;  // and the INCR property, deleted as read, calls for the first piece
        while (true) {
            written = false;
            Ask(selection, XInternAtom(D, "TARGETS", False), Marker, written);
            if (!written)
                return t;  // stalled
            long items = 0;
            value = Read(type, items);
            if (value.empty()) {
                t.Ended = true;
                return t;
            }
            t.Text += value;
            ++t.Pieces;
        }
    }

private:
    // Converts Selection to Target into Into and waits for the answer;
    // Written tells whether a new value of Property came before it.
    void Ask(Atom Selection, Atom Target, Atom Into, bool& Written)
    {
        XConvertSelection(D, Selection, Target, Into, W, CurrentTime);
        XFlush(D);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(D)) {
                XEvent e;
                XNextEvent(D, &e);
                if (e.type == PropertyNotify && e.xproperty.atom == Property && e.xproperty.state == PropertyNewValue)
                    Written = true;
                if (e.type == SelectionNotify && e.xselection.property == Into)
                    return;
            }
            pollfd p{ConnectionNumber(D), POLLIN, 0};
            poll(&p, 1, 50);
        }
        throw std::runtime_error("the owner did not answer");
    }
    // The property's value, deleted as it is read.
    std::string Read(Atom& Type, long& Items)
    {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(D, W, Property, 0, 1L << 24, True, AnyPropertyType, &Type, &format, &count, &after, &data);
        Items = static_cast<long>(count);
        const std::string value = data && format == 8 ? std::string(reinterpret_cast<char*>(data), count) : "";
        if (data)
            XFree(data);
        return value;
    }

    ::Display* D;
    Window W = 0;
    Atom Property = 0, Marker = 0;
};

struct TOwnerCase {
    const char* Name;
    driver::TSelectionOptions Options;
    long SizeItems;  // in the INCR property
    int Pieces;      // handed over
    bool Ends;
};

void PrintTo(const TOwnerCase& C, std::ostream* Os) { *Os << C.Name; }

}  // namespace

// The owner's incremental transfer as a requestor sees it: INCR with its
// size or without, then the text in order in pieces of the size asked for,
// then an empty one; or no more pieces after those it stalls at, and then
// it never counts as served.
class DriverSelectionOwner : public ::testing::TestWithParam<TOwnerCase> {};

TEST_P(DriverSelectionOwner, HandsItsTextOverInPieces)
{
    if (!driver::CanDrive())
        GTEST_SKIP() << "xdotool or Xvfb missing";
    const TOwnerCase& c = GetParam();
    TProgramDriver server(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::string text = testutil::TypeablePassword(1000);
    driver::TSelectionOwner owner(server.Display(), text, c.Options);
    TRequestor requestor(server.Display());
    const TRequestor::TTaken t = requestor.Take("CLIPBOARD");
    EXPECT_TRUE(t.Incremental);
    EXPECT_EQ(t.SizeItems, c.SizeItems);
    EXPECT_EQ(t.Pieces, c.Pieces);
    EXPECT_EQ(owner.Pieces(), c.Pieces);
    EXPECT_EQ(t.Ended, c.Ends);
    EXPECT_TRUE(t.Text == text.substr(0, t.Text.size())) << "the pieces came out of order";
    EXPECT_EQ(t.Text.size(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(c.Pieces) * 300));
    EXPECT_EQ(owner.Served("CLIPBOARD"), c.Ends ? 1 : 0);
    EXPECT_EQ(owner.Asked("CLIPBOARD"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, DriverSelectionOwner,
    ::testing::Values(TOwnerCase{"Sized", {driver::TTransfer::Incremental, 300}, 1, 4, true},
                      TOwnerCase{"Unsized", {driver::TTransfer::IncrementalUnsized, 300}, 0, 4, true},
                      TOwnerCase{"StalledAfterTwo", {driver::TTransfer::IncrementalUnsized, 300, 2}, 0, 2, false},
                      TOwnerCase{"StalledAtOnce", {driver::TTransfer::Incremental, 300, 0}, 1, 0, false}),
    [](const auto& I) { return std::string(I.param.Name); });
