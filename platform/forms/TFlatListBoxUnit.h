#pragma once
// The flat list box: lines of text with one selected line (ItemIndex, -1 for
// none); the selected line is scrolled into view. It keeps every line.
#include "Controls.h"

class TFlatListBox : public TWinControl {
public:
    explicit TFlatListBox(TComponent* AOwner);

    TControlStrings& Items() { return FItems; }
    const TControlStrings& Items() const { return FItems; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);

    TColor ColorFlat() const { return FColorFlat; }
    void SetColorFlat(TColor Value);
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value) { FColorBorder = Value; Invalidate(); }

    void WidgetChanged() override;  // the user selected a line
    void PaintOver() override;

protected:
    void FontChanged() override;

private:
    void Sync();
    TControlStrings FItems;
    int FItemIndex = -1;
    TColor FColorFlat = clWindow;
    TColor FColorBorder = clBlack;
};
