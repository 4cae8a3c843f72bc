#pragma once
// What the window layer's modules share about FLTK. Only the layer's own
// sources (and its tests) see this folder.
#include "Controls.h"
#include "Graphics.h"

#include <FL/Enumerations.H>

#include <memory>
#include <string>

class Fl_Group;
class Fl_RGB_Image;
class Fl_Widget;
class Fl_Window;

struct TPicture::Image {
    std::unique_ptr<Fl_RGB_Image> Rgb;
    ~Image();
};

namespace flbridge {

// The toolkit's side of a control: the widget that shows it, the group that
// holds its children's widgets, and a form's window.
struct TNative {
    Fl_Widget* Widget = nullptr;
    Fl_Group* Group = nullptr;
    Fl_Window* Window = nullptr;
};

// A handle to one of those widgets, used as the pointer itself.
template <class W>
class TRef {
public:
    TRef(W* P = nullptr) : FP(P) {}
    W* operator->() const { return FP; }
    operator W*() const { return FP; }
    W* Get() const { return FP; }

private:
    W* FP;
};
class TWidgetRef : public TRef<Fl_Widget> { using TRef::TRef; };
class TGroupRef : public TRef<Fl_Group> { using TRef::TRef; };
class TWindowRef : public TRef<Fl_Window> { using TRef::TRef; };

// The widget of a control as its FLTK class.
template <class W>
W* WidgetAs(const TControl* C) { return static_cast<W*>(C->Native().Widget); }

Fl_Color ToFl(TColor Color);
// Makes Font the current FLTK drawing font (face and pixel size).
void UseFont(const TFont& Font);
Fl_Font Face(const TFont& Font);
int PixelSize(const TFont& Font);
// Text for an FLTK label: '@' would start a symbol there, so it is doubled;
// '&' keeps its meaning (the next character is underlined).
std::string LabelText(const std::string& Text);
// Text without carriage returns (tooltips break lines at LF only).
std::string TooltipText(const std::string& Text);
// Opens the X display once when one can be opened; false when none.
bool DisplayOpen();
Fl_Cursor Cursor(int Shape);
Fl_RGB_Image* FlImage(const TPicture& Picture);

}  // namespace flbridge
