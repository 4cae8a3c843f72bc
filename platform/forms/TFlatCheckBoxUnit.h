#pragma once
// The flat check box. Setting Checked to a different value stores it and
// then runs OnClick (the handler sees the new state); the same value runs
// nothing. A user's toggle (click or Space) does the same.
#include "Controls.h"
#include "FlatUtilitys.h"

// What the flat check box and radio button share: the colours, the caption
// beside the mark, and a press that toggles on release inside.
class TCustomFlatToggle : public TWinControl {
public:
    explicit TCustomFlatToggle(TComponent* AOwner);

    bool Checked() const { return FChecked; }
    virtual void SetChecked(bool Value) = 0;

    TColor ColorFlat() const { return FColorFlat; }
    void SetColorFlat(TColor Value) { FColorFlat = Value; Invalidate(); }
    TColor ColorFocused() const { return FColorFocused; }
    void SetColorFocused(TColor Value) { FColorFocused = Value; Invalidate(); }
    TColor ColorDown() const { return FColorDown; }
    void SetColorDown(TColor Value) { FColorDown = Value; Invalidate(); }
    TColor ColorCheck() const { return FColorCheck; }
    void SetColorCheck(TColor Value) { FColorCheck = Value; Invalidate(); }
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value) { FColorBorder = Value; Invalidate(); }

    void MouseEnter(bool Inside) override;
    void FocusChanged() override { Invalidate(); }
    bool Paint() override;

protected:
    static constexpr int MarkSize = 13;
    virtual void PaintMark(int X, int Y, TColor Fill) = 0;
    bool FChecked = false;
    TColor FColorFlat = clWhite;
    TColor FColorFocused = clWhite;
    TColor FColorDown = clSilver;
    TColor FColorCheck = clBlack;
    TColor FColorBorder = clBlack;
};

class TFlatCheckBox : public TCustomFlatToggle {
public:
    explicit TFlatCheckBox(TComponent* AOwner) : TCustomFlatToggle(AOwner) {}
    void SetChecked(bool Value) override;
    void WidgetChanged() override { SetChecked(!FChecked); }

protected:
    void PaintMark(int X, int Y, TColor Fill) override;
};
