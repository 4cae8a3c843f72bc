#pragma once
// Internal: what the window layer's modules share about FLTK. Nothing outside
// platform/forms includes this.
#include "Graphics.h"

#include <FL/Enumerations.H>

#include <memory>
#include <string>

class Fl_RGB_Image;
class Fl_Widget;

struct TPicture::Image {
    std::unique_ptr<Fl_RGB_Image> Rgb;
    ~Image();
};

namespace flbridge {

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
