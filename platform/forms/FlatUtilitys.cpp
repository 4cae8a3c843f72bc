/*
 * Drawing and measuring helpers used while controls paint, built on FLTK's drawing calls with
 * colours and fonts converted through flbridge. DrawCaption and MeasureCaption both set FLTK's
 * global shortcut flag for their work and restore the previous value. DrawButtonFace combines
 * MeasureCaption, DrawPicture and DrawCaption to lay out a glyph beside a caption. With no
 * display, MeasureCaption estimates sizes from the font's pixel size and ForgetLaidOutText does
 * nothing.
 */
#include "FlatUtilitys.h"

#include "FlBridge.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

void FillRect(int X, int Y, int W, int H, TColor Color)
{
    // A zero or negative width or height draws nothing.
    if (W > 0 && H > 0)
        fl_rectf(X, Y, W, H, flbridge::ToFl(Color));
}

void Frame3D(int X, int Y, int W, int H, TColor TopLeft, TColor BottomRight, int Width)
{
    // Each pass draws one ring and steps one pixel inward, stopping once either side is 1 or less.
    // A Width of 3 on a 4×4 box therefore draws two rings.
    for (int i = 0; i < Width && W > 1 && H > 1; ++i) {
        fl_color(flbridge::ToFl(TopLeft));
        fl_xyline(X, Y, X + W - 1);
        fl_yxline(X, Y, Y + H - 1);
        // The bottom and right edges come second, so BottomRight covers the top-right and
        // bottom-left corner pixels.
        fl_color(flbridge::ToFl(BottomRight));
        fl_xyline(X, Y + H - 1, X + W - 1);
        fl_yxline(X + W - 1, Y, Y + H - 1);
        ++X;
        ++Y;
        W -= 2;
        H -= 2;
    }
}

void DrawFocusRect(int X, int Y, int W, int H)
{
    fl_color(FL_BLACK);
    fl_line_style(FL_DOT);
    fl_rect(X, Y, W, H);
    // FLTK's line style is global, so it is reset to the default solid line.
    fl_line_style(0);
}

namespace {
Fl_Align AlignOf(const TCaptionStyle& S)
{
    // No horizontal or vertical flag leaves FLTK's default of centred on that axis.
    Fl_Align a = FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
    if (S.Alignment == taLeftJustify)
        a |= FL_ALIGN_LEFT;
    else if (S.Alignment == taRightJustify)
        a |= FL_ALIGN_RIGHT;
    if (S.Layout == tlTop)
        a |= FL_ALIGN_TOP;
    else if (S.Layout == tlBottom)
        a |= FL_ALIGN_BOTTOM;
    if (S.WordWrap)
        a |= FL_ALIGN_WRAP;
    return a;
}
}  // namespace

void DrawCaption(const std::string& Text, int X, int Y, int W, int H, const TFont& Font, const TCaptionStyle& Style)
{
    // Empty text or an empty area draws nothing and leaves the current font untouched.
    if (Text.empty() || W <= 0 || H <= 0)
        return;
    flbridge::UseFont(Font);
    // fl_draw_shortcut is global in FLTK, so it is saved and restored at the end; '&' handling
    // then applies to this caption only.
    const char saved = fl_draw_shortcut;
    fl_draw_shortcut = Style.AccelChar ? 1 : 0;
    fl_push_clip(X, Y, W, H);
    // A disabled caption is drawn twice: a white copy one pixel down and right, then grey on top
    // of it.
    if (!Style.Enabled) {
        // Disabled text: grey with a white shadow, as the classic look has it.
        fl_color(FL_WHITE);
        fl_draw(Text.c_str(), X + 1, Y + 1, W, H, AlignOf(Style), nullptr, 0);
        fl_color(flbridge::ToFl(clGrayText));
    } else {
        fl_color(flbridge::ToFl(Font.Color()));
    }
    fl_draw(Text.c_str(), X, Y, W, H, AlignOf(Style), nullptr, 0);
    // The underline is drawn by hand across the measured text width, placed to match the
    // alignment. Centred text 40 pixels wide in W = 100 starts at X + 30.
    if (Font.Style() & fsUnderline) {
        int tw = 0, th = 0;
        fl_measure(Text.c_str(), tw, th, 0);
        int tx = X;
        if (Style.Alignment == taCenter)
            tx = X + (W - tw) / 2;
        else if (Style.Alignment == taRightJustify)
            tx = X + W - tw;
        // One pixel below the first line's baseline, which is line height minus descent. For
        // tlCenter the measured block is centred first.
        int ty = Y + fl_height() - fl_descent() + 1;
        if (Style.Layout == tlCenter)
            ty = Y + (H - th) / 2 + fl_height() - fl_descent() + 1;
        fl_xyline(tx, ty, tx + tw - 1);
    }
    fl_pop_clip();
    fl_draw_shortcut = saved;
}

TSize MeasureCaption(const char* Text, const TFont& Font, int WrapWidth, bool AccelChar)
{
    TSize s;
    // Empty text is measured as a single space, so it reports one line's height and a width of 0.
    const bool empty = *Text == '\0';
    // With no display there are no font metrics: each byte counts as 6/11 of the pixel size, and
    // each line as h + 3. An 11-pixel font and 20 bytes give per = 6 and w = 120. With WrapWidth
    // 50 that becomes 3 lines, cx = 50 and cy = 42.
    if (!flbridge::DisplayOpen()) {
        const int h = flbridge::PixelSize(Font);
        const int per = std::max(1, h * 6 / 11);
        int w = static_cast<int>(std::strlen(Text)) * per;
        int lines = 1;
        if (WrapWidth > 0 && w > WrapWidth) {
            lines = (w + WrapWidth - 1) / WrapWidth;
            w = WrapWidth;
        }
        s.cx = w;
        s.cy = lines * (h + 3);
        return s;
    }
    flbridge::UseFont(Font);
    const char saved = fl_draw_shortcut;
    fl_draw_shortcut = AccelChar ? 1 : 0;
    // fl_measure reads w as the wrap width and writes back the result; 0 means no wrapping.
    int w = WrapWidth > 0 ? WrapWidth : 0;
    int h = 0;
    fl_measure(empty ? " " : Text, w, h, 0);
    fl_draw_shortcut = saved;
    s.cx = empty ? 0 : w;
    s.cy = h;
    return s;
}

TSize MeasureCaption(const std::string& Text, const TFont& Font, int WrapWidth, bool AccelChar)
{
    return MeasureCaption(Text.c_str(), Font, WrapWidth, AccelChar);
}

void ForgetLaidOutText(std::string_view Text, const TFont& Font)
{
    if (!flbridge::DisplayOpen())
        return;
    // A line takes as many bytes as it has, a tab up to 8 (spaces) and
    // another control character 2 ("^X"); a wrapped line is part of one.
    std::size_t longest = 0, line = 0;
    for (const char c : Text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            line = 0;
            continue;
        }
        // "a\tb" counts 1 + 8 + 1 = 10. The longest value is kept across all lines.
        line += c == '\t' ? 8 : (u < ' ' || u == 127) ? 2 : 1;
        longest = std::max(longest, line);
    }
    // Measuring filler of that length, unwrapped, overwrites FLTK's buffer at least as far as the
    // text reached.
    if (longest > 0)
        MeasureCaption(std::string(longest, 'x'), Font, 0, false);
}

void DrawPicture(const TPicture& Picture, int X, int Y, bool Enabled)
{
    Fl_RGB_Image* img = flbridge::FlImage(Picture);
    if (!img)
        return;
    if (Enabled) {
        img->draw(X, Y);
        return;
    }
    // A disabled picture is drawn from a copy, so the image FlImage returns is not altered.
    // unique_ptr frees the copy after drawing.
    std::unique_ptr<Fl_Image> grey(img->copy());
    grey->desaturate();
    grey->inactive();
    grey->draw(X, Y);
}

TPicture ScaledPicture(const TPicture& Picture, int W, int H)
{
    TPicture out;
    Fl_RGB_Image* img = flbridge::FlImage(Picture);
    // No image, or a non-positive size, gives an empty picture.
    if (!img || W <= 0 || H <= 0)
        return out;
    std::unique_ptr<Fl_Image> scaled(img->copy(W, H));
    auto* rgb = dynamic_cast<Fl_RGB_Image*>(scaled.get());
    // A result that is not an RGB image, or has fewer than 3 channels, also gives an empty
    // picture.
    if (!rgb || rgb->d() < 3)
        return out;
    // Rebuild as RGBA so the copy owns its pixels in a known layout.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4);
    const auto* src = reinterpret_cast<const std::uint8_t*>(rgb->data()[0]);
    const int d = rgb->d();
    // An ld of 0 means the rows are packed, W × d bytes each.
    const int ld = rgb->ld() ? rgb->ld() : W * d;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* p = src + y * ld + x * d;
            std::uint8_t* q = &px[(static_cast<std::size_t>(y) * W + x) * 4];
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            // Three-channel pixels become fully opaque.
            q[3] = d == 4 ? p[3] : 255;
        }
    out.LoadFromRgba(px.data(), W, H);
    return out;
}

void DrawCheckMark(int X, int Y, int Size, TColor Color)
{
    fl_color(flbridge::ToFl(Color));
    // Two strokes, three pixels thick, inside a box of Size pixels.
    const int x0 = X + Size / 4 - 1, y0 = Y + Size / 2 - 1;
    const int x1 = X + Size / 2 - 1, y1 = Y + Size - Size / 4 - 1;
    const int x2 = X + Size - Size / 4, y2 = Y + Size / 4;
    for (int i = 0; i < 3; ++i) {
        fl_line(x0, y0 + i, x1, y1 + i);
        fl_line(x1, y1 + i, x2, y2 + i);
    }
}

void DrawRadioMark(int X, int Y, int Size, TColor Frame, TColor Fill, TColor Dot, bool Checked)
{
    fl_color(flbridge::ToFl(Fill));
    // The fill comes first, so the outline arc lies on top of it.
    fl_pie(X, Y, Size, Size, 0, 360);
    fl_color(flbridge::ToFl(Frame));
    fl_arc(X, Y, Size, Size, 0, 360);
    if (Checked) {
        // The dot is inset by a third of Size on each side. Size 12 gives a 4×4 dot at offset 4,4.
        const int inset = Size / 3;
        fl_color(flbridge::ToFl(Dot));
        fl_pie(X + inset, Y + inset, Size - 2 * inset, Size - 2 * inset, 0, 360);
    }
}

namespace {
// Glyph and caption in a row along one axis of a button face (At, Extent):
// centred together when Margin < 0, else Margin from the edge the glyph
// faces; Space between them.
void PlaceInRow(int At, int Extent, int GlyphSize, int TextSize, int Space, int Margin, bool GlyphFirst,
                int& GlyphAt, int& TextAt)
{
    // At 0, Extent 100, glyph 16, text 40, space 4 and Margin -1 give total 60 and start 20. With
    // the glyph first it sits at 20 and the text at 40; with the glyph second, the text sits at 20
    // and the glyph at 64.
    const int total = GlyphSize + Space + TextSize;
    const int start = Margin < 0 ? At + (Extent - total) / 2 : (GlyphFirst ? At + Margin : At + Extent - Margin - total);
    GlyphAt = GlyphFirst ? start : start + TextSize + Space;
    TextAt = GlyphFirst ? start + GlyphSize + Space : start;
}
}  // namespace

void DrawButtonFace(int X, int Y, int W, int H, const TPicture& Glyph, const std::string& Caption, const TFont& Font,
                    TButtonLayout Layout, int Margin, int Spacing, bool Enabled, int Offset)
{
    const int gw = Glyph.Width(), gh = Glyph.Height();
    // Spacing applies only when there is both a glyph and a caption; a missing caption has zero
    // size.
    const TSize ts = Caption.empty() ? TSize{} : MeasureCaption(Caption, Font, 0, true);
    const bool both = gw > 0 && !Caption.empty();
    const int space = both ? Spacing : 0;
    int gx = 0, gy = 0, tx = 0, ty = 0;
    if (Layout == blGlyphLeft || Layout == blGlyphRight) {
        PlaceInRow(X, W, gw, ts.cx, space, Margin, Layout == blGlyphLeft, gx, tx);
        gy = Y + (H - gh) / 2;
        ty = Y + (H - ts.cy) / 2;
    } else {
        PlaceInRow(Y, H, gh, ts.cy, space, Margin, Layout == blGlyphTop, gy, ty);
        gx = X + (W - gw) / 2;
        tx = X + (W - ts.cx) / 2;
    }
    fl_push_clip(X, Y, W, H);
    if (gw > 0)
        DrawPicture(Glyph, gx + Offset, gy + Offset, Enabled);
    if (!Caption.empty()) {
        TCaptionStyle st;
        st.Enabled = Enabled;
        // Offset moves the glyph and caption by the same amount on both axes.
        DrawCaption(Caption, tx + Offset, ty + Offset, ts.cx + 2, ts.cy, Font, st);
    }
    fl_pop_clip();
}
