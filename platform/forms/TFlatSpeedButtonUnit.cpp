/*
 * Paints the speed button's frame and background from its state colours.
 */
#include "TFlatSpeedButtonUnit.h"

TFlatSpeedButton::TFlatSpeedButton(TComponent* AOwner) : TCustomSpeedButton(AOwner) {}

void TFlatSpeedButton::SetAllColors(TColor Value)
{
    SetColor(Value);
    FColorFocused = FColorDown = FColorBorder = FColorHighlight = FColorShadow = Value;
    Invalidate();
}

void TFlatSpeedButton::PaintFrame(int X, int Y, int W, int H, bool Down, bool Hot)
{
    // A disabled button ignores Down and Hot.
    if (!Enabled()) {
        FillRect(X, Y, W, H, Color());
        Frame3D(X, Y, W, H, FColorBorder, FColorBorder);
        return;
    }
    if (Down) {
        FillRect(X, Y, W, H, FColorDown);
        // Shadow on the top and left makes the pressed button look sunk.
        Frame3D(X, Y, W, H, FColorShadow, FColorHighlight);
    } else if (Hot) {
        FillRect(X, Y, W, H, FColorFocused);
        Frame3D(X, Y, W, H, FColorHighlight, FColorShadow);
    } else {
        FillRect(X, Y, W, H, Color());
        Frame3D(X, Y, W, H, FColorBorder, FColorBorder);
    }
}
