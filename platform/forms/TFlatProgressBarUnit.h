#pragma once
// The flat progress bar: a frame of ColorBorder and blocks of ColorElement
// (one bar when Smooth) for Position between Min and Max.
#include "Controls.h"

class TFlatProgressBar : public TControl {
public:
    explicit TFlatProgressBar(TComponent* AOwner);

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    // Kept between Min and Max.
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value) { FSmooth = Value; Invalidate(); }

    TColor ColorElement() const { return FColorElement; }
    void SetColorElement(TColor Value) { FColorElement = Value; Invalidate(); }
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value) { FColorBorder = Value; Invalidate(); }

    bool Paint() override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    bool FSmooth = false;
    TColor FColorElement = clHighlight;
    TColor FColorBorder = clBlack;
};
