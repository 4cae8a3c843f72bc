#pragma once
// The flat speed button: a frame in ColorBorder at rest; with the mouse
// over it the background turns ColorFocused and the frame ColorHighlight
// (top, left) and ColorShadow (bottom, right); pressed, ColorDown and the
// two frame colours swapped.
#include "Buttons.h"

class TFlatSpeedButton : public TCustomSpeedButton {
public:
    explicit TFlatSpeedButton(TComponent* AOwner);

    TColor ColorFocused() const { return FColorFocused; }
    void SetColorFocused(TColor Value) { FColorFocused = Value; Invalidate(); }
    TColor ColorDown() const { return FColorDown; }
    void SetColorDown(TColor Value) { FColorDown = Value; Invalidate(); }
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value) { FColorBorder = Value; Invalidate(); }
    TColor ColorHighlight() const { return FColorHighlight; }
    void SetColorHighlight(TColor Value) { FColorHighlight = Value; Invalidate(); }
    TColor ColorShadow() const { return FColorShadow; }
    void SetColorShadow(TColor Value) { FColorShadow = Value; Invalidate(); }
    // Every state colour at once (Color included): a button without a frame.
    void SetAllColors(TColor Value);

protected:
    void PaintFrame(int X, int Y, int W, int H, bool Down, bool Hot) override;

private:
    TColor FColorFocused = clWhite;
    TColor FColorDown = clWhite;
    TColor FColorBorder = clBlack;
    TColor FColorHighlight = clBlue;
    TColor FColorShadow = clBlue;
};
