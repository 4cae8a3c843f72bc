#pragma once
// Speed buttons: no window and no keyboard focus of their own; a glyph and
// a caption; a click on release inside.
#include "Controls.h"
#include "FlatUtilitys.h"

class TCustomSpeedButton : public TControl {
public:
    explicit TCustomSpeedButton(TComponent* AOwner);

    const TPicture& Glyph() const { return FGlyph; }
    void SetGlyph(const TPicture& Value) { FGlyph = Value; Invalidate(); }
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value) { FLayout = Value; Invalidate(); }
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { FMargin = Value; Invalidate(); }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; Invalidate(); }

    void WidgetChanged() override { Click(); }
    int PreHandle(int Event) override;  // refuses the keyboard focus
    void MouseEnter(bool Inside) override;
    bool Paint() override;

protected:
    // Background and frame for the state; the face (glyph and caption) follows.
    virtual void PaintFrame(int X, int Y, int W, int H, bool Down, bool Hot) = 0;
    bool Pressed() const;

private:
    TPicture FGlyph;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
};

class TSpeedButton : public TCustomSpeedButton {
public:
    explicit TSpeedButton(TComponent* AOwner);
    // Flat: no frame until the mouse is over the button.
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value) { FFlat = Value; Invalidate(); }

protected:
    void PaintFrame(int X, int Y, int W, int H, bool Down, bool Hot) override;

private:
    bool FFlat = false;
};
