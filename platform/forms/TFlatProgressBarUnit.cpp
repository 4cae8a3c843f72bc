/*
 * Draws a progress bar on a plain box, keeping Min <= Position <= Max. Each bound's setter moves
 * the other bound along when they cross and then clamps Position again. Paint draws the background
 * and frame, then fills the area inside a 2-pixel inset in proportion to Position.
 */
#include "TFlatProgressBarUnit.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include <FL/Fl_Box.H>

#include <algorithm>

TFlatProgressBar::TFlatProgressBar(TComponent* AOwner) : TControl(AOwner)
{
    flbridge::NewWidget<Fl_Box>(this, 150, 16);
}

void TFlatProgressBar::SetMin(int Value)
{
    FMin = Value;
    // Raising Min above Max moves Max with it.
    if (FMax < FMin)
        FMax = FMin;
    SetPosition(FPosition);
    Invalidate();
}

void TFlatProgressBar::SetMax(int Value)
{
    FMax = Value;
    if (FMin > FMax)
        FMin = FMax;
    SetPosition(FPosition);
    Invalidate();
}

void TFlatProgressBar::SetPosition(int Value)
{
    const int p = std::clamp(Value, FMin, FMax);
    // A clamped position that is unchanged causes no repaint.
    if (p == FPosition)
        return;
    FPosition = p;
    Invalidate();
}

bool TFlatProgressBar::Paint()
{
    const Fl_Widget* w = Widget();
    const int x = w->x(), y = w->y(), wd = w->w(), ht = w->h();
    FillRect(x, y, wd, ht, Color());
    Frame3D(x, y, wd, ht, FColorBorder, FColorBorder);
    const int ix = x + 2, iy = y + 2, iw = wd - 4, ih = ht - 4;
    // Equal Min and Max leave the bar empty, which also avoids dividing by zero.
    if (iw <= 0 || ih <= 0 || FMax == FMin)
        return true;
    // The product is taken in long long so wide bars with large ranges cannot overflow. For
    // example, an inner width of 146 at 50 of 0..100 fills 73 pixels.
    const long long fill = static_cast<long long>(iw) * (FPosition - FMin) / (FMax - FMin);
    if (FSmooth) {
        FillRect(ix, iy, static_cast<int>(fill), ih, FColorElement);
        return true;
    }
    // Blocks about as wide as the bar is high, one pixel apart; only whole
    // blocks are drawn.
    const int block = std::max(3, std::min(ih * 2 / 3 + 1, 8));
    // With 73 pixels filled and 8-pixel blocks, blocks start at 0, 9, ..., 63, giving 8 blocks;
    // the next would end at 80.
    for (int bx = 0; bx + block <= fill; bx += block + 1)
        FillRect(ix + bx, iy, block, ih, FColorElement);
    return true;
}
