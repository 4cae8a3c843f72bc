#pragma once
// The flat combo box as a drop-down list: the text cannot be typed, an entry
// is picked from Items. Setting ItemIndex from code runs no handler; an index
// the list does not hold leaves no entry chosen (-1). OnChange runs when the
// user picks another entry (with the mouse, or the arrow keys).
#include "Controls.h"

#include <memory>
#include <vector>

enum TComboBoxStyle { csDropDown, csDropDownList };

class TFlatComboBox : public TWinControl {
public:
    explicit TFlatComboBox(TComponent* AOwner);
    ~TFlatComboBox() override;

    TControlStrings& Items() { return FItems; }
    const TControlStrings& Items() const { return FItems; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    std::string Text() const;
    // Only the drop-down list is offered; the style is kept for callers.
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle Value) { FStyle = Value; }

    TColor ColorFlat() const { return FColorFlat; }
    void SetColorFlat(TColor Value);
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value) { FColorBorder = Value; Invalidate(); }
    TColor ColorArrow() const { return FColorArrow; }
    void SetColorArrow(TColor Value) { FColorArrow = Value; Invalidate(); }

    TNotifyEvent OnChange;
    virtual void Change();

    void WidgetChanged() override;
    int PreHandle(int Event) override;
    bool Paint() override;
    void FocusChanged() override { Invalidate(); }
    void MouseEnter(bool Inside) override;

protected:
    void FontChanged() override;

private:
    void Rebuild();
    TControlStrings FItems;
    std::vector<std::string> FLabels;
    struct TMenu;  // the entries as the toolkit lists them
    std::unique_ptr<TMenu> FMenu;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = csDropDownList;
    TColor FColorFlat = clWindow;
    TColor FColorBorder = clBlack;
    TColor FColorArrow = clBlack;
};
