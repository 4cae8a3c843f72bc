#pragma once
// The flat radio button. Selecting one clears the others of its group (the
// radio buttons of the same parent with the same GroupIndex). OnClick runs
// when it becomes selected, by the user or by code; clicking the selected
// one, or clearing it from code, runs nothing.
#include "TFlatCheckBoxUnit.h"

class TFlatRadioButton : public TCustomFlatToggle {
public:
    explicit TFlatRadioButton(TComponent* AOwner) : TCustomFlatToggle(AOwner) {}
    void SetChecked(bool Value) override;
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value) { FGroupIndex = Value; }
    void WidgetChanged() override
    {
        if (!FChecked)
            SetChecked(true);
    }

protected:
    void PaintMark(int X, int Y, TColor Fill) override;

private:
    int FGroupIndex = 0;
};
