/*
 * Paint code for bevels, shapes, images and panels, each drawing inside its widget's rectangle
 * with the flat-look helpers. Each constructor makes an Fl_Box, or for the panel a child group, of
 * a default size. Most setters store the value and invalidate. The panel's setters also realign,
 * because AlignRect depends on bevel and border widths. TImage keeps a scaled copy that is cleared
 * when the picture, stretch or bounds change, and rebuilt on the next stretched paint.
 */
#include "ExtCtrls.h"

#include "ControlWidget.h"

#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <algorithm>

// ---- TBevel -------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TControl(AOwner)
{
    flbridge::NewWidget<Fl_Box>(this, 50, 50);
}

bool TBevel::Paint()
{
    Fl_Widget* w = Widget();
    const int x = w->x(), y = w->y(), wd = w->w(), ht = w->h();
    // Lowered puts the shadow colour first and the highlight second; raised swaps them. hline and
    // vline draw a dark line followed by a light one beside it, giving a two-pixel groove or
    // ridge.
    const TColor dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    auto hline = [&](int yy) {
        FillRect(x, yy, wd, 1, dark);
        FillRect(x, yy + 1, wd, 1, light);
    };
    auto vline = [&](int xx) {
        FillRect(xx, y, 1, ht, dark);
        FillRect(xx + 1, y, 1, ht, light);
    };
    switch (FShape) {
    case bsBox: Frame3D(x, y, wd, ht, dark, light); break;
    case bsFrame:
        // Two flat frames offset by one pixel, dark then light. A 50-pixel-wide bevel gets the
        // dark frame on columns 0..48 and the light one on 1..49.
        Frame3D(x, y, wd - 1, ht - 1, dark, dark);
        Frame3D(x + 1, y + 1, wd - 1, ht - 1, light, light);
        break;
    case bsTopLine: hline(y); break;
    // Bottom and right lines start two pixels in from the far edge, so both of their pixels stay
    // inside the widget.
    case bsBottomLine: hline(y + ht - 2); break;
    case bsLeftLine: vline(x); break;
    case bsRightLine: vline(x + wd - 2); break;
    case bsSpacer: break;
    }
    return true;
}

// ---- TShape -------------------------------------------------------------------

TShape::TShape(TComponent* AOwner) : TControl(AOwner)
{
    flbridge::NewWidget<Fl_Box>(this, 65, 65);
}

bool TShape::Paint()
{
    Fl_Widget* wg = Widget();
    int x = wg->x(), y = wg->y(), w = wg->w(), h = wg->h();
    // Square kinds use the shorter side and are centred. A 100×60 control gives a 60×60 square
    // starting 20 pixels in from the left.
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        const int s = std::min(w, h);
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    const bool fill = FBrush.Style != bsClear;
    // psClear, or a pen of width zero, draws no outline.
    const bool pen = FPen.Style != psClear && FPen.Width > 0;
    switch (FShape) {
    case stEllipse:
    case stCircle:
        if (fill) {
            fl_color(flbridge::ToFl(FBrush.Color));
            fl_pie(x, y, w, h, 0, 360);
        }
        if (pen) {
            fl_color(flbridge::ToFl(FPen.Color));
            fl_line_style(FL_SOLID, FPen.Width);
            fl_arc(x, y, w, h, 0, 360);
            fl_line_style(0);
        }
        break;
    default: {
        // Only whether r is above zero matters here: it selects FLTK's rounded flat box for the
        // fill.
        const int r = (FShape == stRoundRect || FShape == stRoundSquare) ? std::min(w, h) / 4 : 0;
        if (fill) {
            if (r > 0)
                fl_draw_box(FL_RFLAT_BOX, x, y, w, h, flbridge::ToFl(FBrush.Color));
            else
                FillRect(x, y, w, h, FBrush.Color);
        }
        // The outline is Width nested one-pixel frames, each one pixel further in.
        if (pen)
            for (int i = 0; i < FPen.Width; ++i)
                Frame3D(x + i, y + i, w - 2 * i, h - 2 * i, FPen.Color, FPen.Color);
        break;
    }
    }
    return true;
}

// ---- TImage -------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TControl(AOwner)
{
    flbridge::NewWidget<Fl_Box>(this, 105, 105);
}

void TImage::SetPicture(const TPicture& Value)
{
    FPicture = Value;
    // The scaled copy was made from the old picture, so it is dropped; Paint rebuilds it.
    FScaled.Clear();
    // AutoSize takes the picture's size and keeps the control's position.
    if (FAutoSize && !FPicture.Empty())
        SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
    Invalidate();
}

void TImage::SetStretch(bool Value)
{
    FStretch = Value;
    FScaled.Clear();
    Invalidate();
}

void TImage::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    // Turning AutoSize on resizes at once; turning it off leaves the size alone.
    if (Value && !FPicture.Empty())
        SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
}

bool TImage::Paint()
{
    Fl_Widget* w = Widget();
    // An opaque image first fills the whole control with its colour.
    if (!FTransparent)
        FillRect(w->x(), w->y(), w->w(), w->h(), Color());
    if (FPicture.Empty())
        return true;
    // The clip keeps a centred or unscaled picture that is larger than the control from drawing
    // outside it.
    fl_push_clip(w->x(), w->y(), w->w(), w->h());
    if (FStretch) {
        // The scaled copy is built at the widget's current size only when needed, then reused
        // until cleared.
        if (FScaled.Empty())
            FScaled = ScaledPicture(FPicture, w->w(), w->h());
        DrawPicture(FScaled, w->x(), w->y());
    } else if (FCenter) {
        // A picture larger than the control gives negative offsets here, and the clip trims it
        // evenly on both sides.
        DrawPicture(FPicture, w->x() + (w->w() - FPicture.Width()) / 2, w->y() + (w->h() - FPicture.Height()) / 2);
    } else {
        DrawPicture(FPicture, w->x(), w->y());
    }
    fl_pop_clip();
    return true;
}

// ---- TPanel -------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner)
{
    SetChildGroup(flbridge::NewWidget<Fl_Group>(this, 185, 41, false));
}

void TPanel::SetBevelInner(TPanelBevel Value) { FBevelInner = Value; Realign(); Invalidate(); }
void TPanel::SetBevelOuter(TPanelBevel Value) { FBevelOuter = Value; Realign(); Invalidate(); }
void TPanel::SetBevelWidth(int Value) { FBevelWidth = std::max(1, Value); Realign(); Invalidate(); }
void TPanel::SetBorderWidth(int Value) { FBorderWidth = std::max(0, Value); Realign(); Invalidate(); }

TRect TPanel::AlignRect() const
{
    // Border plus one bevel width for each bevel that is not bvNone. A border of 2 with both
    // bevels of width 1 gives an inset of 4 on every side.
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        inset += FBevelWidth;
    if (FBevelInner != bvNone)
        inset += FBevelWidth;
    return {inset, inset, Width() - inset, Height() - inset};
}

bool TPanel::Paint()
{
    Fl_Widget* w = Widget();
    int x = w->x(), y = w->y(), wd = w->w(), ht = w->h();
    FillRect(x, y, wd, ht, Color());
    // Each bevel draws its frame and then shrinks the rectangle. bvSpace draws nothing but still
    // takes its width, matching AlignRect.
    auto bevel = [&](TPanelBevel b) {
        if (b == bvNone)
            return;
        if (b == bvLowered)
            Frame3D(x, y, wd, ht, clBtnShadow, clBtnHighlight, FBevelWidth);
        else if (b == bvRaised)
            Frame3D(x, y, wd, ht, clBtnHighlight, clBtnShadow, FBevelWidth);
        x += FBevelWidth;
        y += FBevelWidth;
        wd -= 2 * FBevelWidth;
        ht -= 2 * FBevelWidth;
    };
    bevel(FBevelOuter);
    // The border separates the outer bevel from the inner one.
    x += FBorderWidth;
    y += FBorderWidth;
    wd -= 2 * FBorderWidth;
    ht -= 2 * FBorderWidth;
    bevel(FBevelInner);
    TCaptionStyle st;
    st.Alignment = FAlignment;
    st.Layout = tlCenter;
    st.Enabled = Enabled();
    // The caption is centred vertically in what the bevels and border leave, one pixel in from
    // each side.
    DrawCaption(Caption(), x + 1, y, wd - 2, ht, Font(), st);
    return true;
}
