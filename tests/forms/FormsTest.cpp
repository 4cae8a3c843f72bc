/*
 * Helpers that let window-layer tests act as a user, as the X server or as a watcher of dialogs.
 * UserType and UserPick set a value and then run the widget's callback. FlClick and FlKey fill
 * FLTK's global event fields and dispatch through Fl::handle, while XClick queues real button
 * events at the server. Screenshot settles the loop and redraws the window off screen into a PNG.
 * TWindowAnswer polls from a repeating FLTK timeout that its destructor removes.
 */
#include "FormsTest.h"

#include "Forms.h"
#include "ProgramDriver.h"

// Before X11's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

bool HaveDisplay()
{
    // Probed once per process: the lambda runs on the first call only, and the connection is
    // closed at once, keeping just whether it opened.
    static const bool have = [] {
        Display* d = XOpenDisplay(nullptr);
        if (d)
            XCloseDisplay(d);
        return d != nullptr;
    }();
    return have;
}

void UserType(TControl* Edit, const std::string& Text)
{
    auto* in = flbridge::WidgetAs<Fl_Input>(Edit);
    in->value(Text.c_str());
    in->do_callback();
}

void UserPick(TControl* Combo, int Index)
{
    auto* c = flbridge::WidgetAs<Fl_Choice>(Combo);
    c->value(Index);
    c->do_callback();
}

void Settle(double Seconds)
{
    // Each pass handles pending events without waiting, pushes out drawing and sleeps 10 ms, so
    // the default 0.3 s gives about 30 passes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < end) {
        Fl::check();
        Fl::flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string Screenshot(TForm* Form, const std::string& Name)
{
    Fl_Window* win = Form->Window();
    Settle();
    // Drawn again off the screen, so that windows of tests running beside
    // this one cannot cover it.
    const int w = win->w(), h = win->h();
    Fl_Image_Surface surface(w, h);
    surface.set_current();
    surface.draw(win);
    std::unique_ptr<Fl_RGB_Image> image(surface.image());
    // Drawing goes back to the display before any return, so the test's later drawing does not
    // land on the surface destroyed here.
    Fl_Display_Device::display_device()->set_current();
    // Only 3-byte RGB pixels are written; a null image or any other depth gives an empty path.
    if (!image || image->d() != 3)
        return {};
    const auto* px = reinterpret_cast<const unsigned char*>(image->data()[0]);
    const std::filesystem::path dir = std::filesystem::path(KR_BUILD_DIR) / "forms-screens";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (Name + ".png")).string();
    return driver::WritePng(path, w, h, px) ? path : std::string();
}


void FlClick(TForm* Form, int X, int Y, int Clicks)
{
    Fl_Window* win = Form->Window();
    Fl::e_x = X;
    Fl::e_y = Y;
    Fl::e_x_root = win->x() + X;
    Fl::e_y_root = win->y() + Y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = Clicks;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, win);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, win);
}

void FlKey(TForm* Form, int Key, const char* Text)
{
    // Static so that Fl::e_text stays valid after the call; snprintf keeps at most 7 bytes, so
    // "abcdefghij" arrives as "abcdefg".
    static char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s", Text);
    Fl::e_keysym = Key;
    Fl::e_text = buffer;
    Fl::e_length = static_cast<int>(std::strlen(buffer));
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, Form->Window());
}

void FlPaste(TControl* Control, char* Text, std::size_t Length, bool FromAnotherProgram)
{
    FlPaste(Control->Widget(), Text, Length, FromAnotherProgram);
}

void FlPaste(Fl_Widget* Receiver, char* Text, std::size_t Length, bool FromAnotherProgram)
{
    XEvent event{};
    event.type = FromAnotherProgram ? SelectionNotify : KeyPress;  // the key that pasted the program's own
    const XEvent* saved = fl_xevent;
    // For the one FL_PASTE, this local event stands as the current X event, and its type tells the
    // receiver where the paste came from.
    fl_xevent = &event;
    Fl::e_text = Text;
    Fl::e_length = static_cast<int>(Length);
    Receiver->handle(FL_PASTE);
    // Cleared and restored so no later handler sees the caller's buffer or this local event once
    // it is out of scope.
    Fl::e_text = nullptr;
    Fl::e_length = 0;
    fl_xevent = saved;
}

void XClick(TForm* Form, int X, int Y)
{
    Fl_Window* win = Form->Window();
    XEvent ev{};
    ev.xbutton.display = fl_display;
    ev.xbutton.window = fl_xid(win);
    ev.xbutton.root = RootWindow(fl_display, fl_screen);
    ev.xbutton.x = X;
    ev.xbutton.y = Y;
    ev.xbutton.x_root = win->x() + X;
    ev.xbutton.y_root = win->y() + Y;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    ev.xbutton.time = CurrentTime;
    ev.type = ButtonPress;
    XSendEvent(fl_display, ev.xbutton.window, True, ButtonPressMask, &ev);
    ev.type = ButtonRelease;
    ev.xbutton.state = Button1Mask;
    XSendEvent(fl_display, ev.xbutton.window, True, ButtonReleaseMask, &ev);
    XFlush(fl_display);
}


namespace {
constexpr double AnswerTick = 0.1;  // seconds between answers
}  // namespace

// The deadline is fixed here, with Seconds converted to steady_clock's own ticks; the timer is
// armed at once but fires only once a loop runs.
TWindowAnswer::TWindowAnswer(TAct Answer, TAct First, TFind Find, double Seconds)
    : FAnswer(std::move(Answer)), FFirst(std::move(First)), FFind(std::move(Find)),
      FDeadline(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(Seconds))),
      FSeconds(Seconds)
{
    Fl::add_timeout(AnswerTick, Tick, this);
}

TWindowAnswer::~TWindowAnswer() { Fl::remove_timeout(Tick, this); }

Fl_Window* TWindowAnswer::ShownModal()
{
    Fl_Window* w = Fl::modal();
    return w && w->shown() && w->visible() ? w : nullptr;
}

TForm* TWindowAnswer::FormOf(Fl_Window* W) { return static_cast<TForm*>(W->user_data()); }

// Armed again only at the end: First may run the loop (a screenshot
// settles the display), and the tick must not run inside itself.
void TWindowAnswer::Tick(void* Self)
{
    auto* self = static_cast<TWindowAnswer*>(Self);
    Fl_Window* w = self->FFind();
    // A null Find before the first sighting means not shown yet; after it, the window has closed,
    // and returning without re-arming stops the ticks.
    if (!w && self->FSeen)
        return;  // answered, and gone
    if (std::chrono::steady_clock::now() >= self->FDeadline) {
        ADD_FAILURE() << "the window did not go within " << self->FSeconds << " s";
        // Falls back to the modal window when Find gives none; Terminate also ends a loop run by
        // Application->Run, so the waiting call returns.
        if (w || (w = Fl::modal()) != nullptr)
            w->hide();
        Application->Terminate();
        return;
    }
    if (w) {
        // First runs only on the tick that first finds the window, before Answer on that same
        // tick.
        if (!self->FSeen && self->FFirst)
            self->FFirst(w);
        self->FSeen = true;
        self->FAnswer(w);
    }
    Fl::repeat_timeout(AnswerTick, Tick, Self);
}
