#pragma once
// Helpers of the window-layer tests: a user's input delivered the way FLTK
// delivers it (the widget's callback), without a window on the screen, and
// the display check for the tests that need one.
#include "Controls.h"
#include "FlBridge.h"

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <chrono>
#include <functional>
#include <string>

// True when an X display can be opened (the display tests skip otherwise).
bool HaveDisplay();

// The widget's callback, as FLTK runs it after a click, a pick or a keystroke.
inline void UserInput(TControl* C) { C->Widget()->do_callback(); }
// Types Text into a flat edit as a user would (the field's text changes,
// then its callback runs).
void UserType(TControl* Edit, const std::string& Text);
// Picks entry Index of a flat combo box from its list.
void UserPick(TControl* Combo, int Index);

// Writes the window of Form as a PNG under the build folder; returns the
// path (empty when the window could not be read).
class TForm;
std::string Screenshot(TForm* Form, const std::string& Name);
// Lets the display catch up: processes events and redraws for a while.
void Settle(double Seconds = 0.3);

// A left click at X, Y of the form's window through FLTK's dispatch
// (Clicks: 0 a single click, 1 the second of a double-click).
void FlClick(TForm* Form, int X, int Y, int Clicks = 0);
// A key press delivered to the form (to the focused control first).
void FlKey(TForm* Form, int Key, const char* Text = "");
// A paste of Length bytes at Text into the control, as FLTK delivers one:
// from another program's selection (FromAnotherProgram, while FLTK handles
// the SelectionNotify that brought it) or from the program's own.
void FlPaste(TControl* Control, char* Text, std::size_t Length, bool FromAnotherProgram);
void FlPaste(Fl_Widget* Receiver, char* Text, std::size_t Length, bool FromAnotherProgram);
// A click through the X server's queue, as the desktop delivers one.
void XClick(TForm* Form, int X, int Y);

// Answers the window that a call shows (a box, a modal form, the main form
// that Application->Run shows) from a timer of the loop the call runs: once
// Find gives the window (shown, so that input reaches it), First (when
// given) looks at it once, then Answer runs on every tick until the window
// has gone, so that an answer the window missed is given again. When the
// window has not gone within Seconds, the test fails and the window is
// hidden (the application told to end), so that the call returns.
class TWindowAnswer {
public:
    using TFind = std::function<Fl_Window*()>;
    using TAct = std::function<void(Fl_Window*)>;
    explicit TWindowAnswer(TAct Answer, TAct First = {}, TFind Find = ShownModal, double Seconds = 30);
    ~TWindowAnswer();
    TWindowAnswer(const TWindowAnswer&) = delete;
    TWindowAnswer& operator=(const TWindowAnswer&) = delete;

    // The shown modal window (nullptr when none).
    static Fl_Window* ShownModal();
    // The form whose window W is.
    static TForm* FormOf(Fl_Window* W);
    // True once First has run (Answer with it).
    bool Seen() const { return FSeen; }

private:
    static void Tick(void* Self);
    TAct FAnswer, FFirst;
    TFind FFind;
    std::chrono::steady_clock::time_point FDeadline;
    double FSeconds;
    bool FSeen = false;
};
