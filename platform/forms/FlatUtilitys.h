#pragma once
// Drawing helpers of the flat look: frames, captions, glyphs and marks.
// Coordinates are those of the form's window; call only while a control
// paints.
#include "Controls.h"
#include "Graphics.h"

#include <string>
#include <string_view>

void FillRect(int X, int Y, int W, int H, TColor Color);
// A frame of Width pixels: TopLeft on the top and left edges, BottomRight on
// the bottom and right ones (the same colour twice gives a flat frame).
void Frame3D(int X, int Y, int W, int H, TColor TopLeft, TColor BottomRight, int Width = 1);
void DrawFocusRect(int X, int Y, int W, int H);

struct TCaptionStyle {
    TAlignment Alignment = taLeftJustify;
    TTextLayout Layout = tlTop;
    bool WordWrap = false;
    bool AccelChar = true;   // '&' underlines the next character
    bool Enabled = true;
};
void DrawCaption(const std::string& Text, int X, int Y, int W, int H, const TFont& Font, const TCaptionStyle& Style);
// The size a caption takes (wrapped at WrapWidth when above 0).
TSize MeasureCaption(const char* Text, const TFont& Font, int WrapWidth, bool AccelChar);
TSize MeasureCaption(const std::string& Text, const TFont& Font, int WrapWidth, bool AccelChar);
// FLTK lays out each line it measures or draws in one heap buffer of its
// own, which it keeps for the program's life out of anyone's reach: this
// lays out a line of filler as long as the longest line Text took there, so
// that no byte of Text stays in it. For a text that may be a secret, once it
// is no longer drawn.
void ForgetLaidOutText(std::string_view Text, const TFont& Font);

// A picture drawn with its top-left at X, Y; greyed when not Enabled.
void DrawPicture(const TPicture& Picture, int X, int Y, bool Enabled = true);
// The picture scaled to W × H (shares nothing with the original).
TPicture ScaledPicture(const TPicture& Picture, int W, int H);

// A check mark and a radio dot inside the box at X, Y (Size pixels square).
void DrawCheckMark(int X, int Y, int Size, TColor Color);
void DrawRadioMark(int X, int Y, int Size, TColor Frame, TColor Fill, TColor Dot, bool Checked);

// Glyph and caption of a button laid out as the class library does: the
// glyph on the given side of the caption, Spacing pixels apart, the pair
// centred (Margin -1) or Margin pixels from that side.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
void DrawButtonFace(int X, int Y, int W, int H, const TPicture& Glyph, const std::string& Caption, const TFont& Font,
                    TButtonLayout Layout, int Margin, int Spacing, bool Enabled, int Offset);
