/*
 * Checking a button clears every checked sibling of the same parent and GroupIndex, then runs
 * Click.
 */
#include "TFlatRadioButtonUnit.h"

void TFlatRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    Invalidate();
    // Clearing only repaints: no Click runs and the group is untouched.
    if (!Value)
        return;
    if (TWinControl* p = Parent())
        for (int i = 0; i < p->ControlCount(); ++i) {
            auto* other = dynamic_cast<TFlatRadioButton*>(p->Controls(i));
            // Siblings are cleared through the field, not SetChecked, so they run no Click.
            if (other && other != this && other->FGroupIndex == FGroupIndex && other->FChecked) {
                other->FChecked = false;
                other->Invalidate();
            }
        }
    Click();
}

void TFlatRadioButton::PaintMark(int X, int Y, TColor Fill)
{
    const TColor frame = Enabled() ? FColorBorder : clGrayText;
    DrawRadioMark(X, Y, MarkSize, frame, Fill, Enabled() ? FColorCheck : clGrayText, FChecked);
}
