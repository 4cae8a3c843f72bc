#pragma once
// The flat edit: one line of text on the flat colour (ColorFocused while it
// has the focus) inside a frame of ColorBorder. OnChange runs on every
// change of the text, typed or set from code (setting the same text is no
// change).
#include "Controls.h"

class TFlatEdit : public TWinControl {
public:
    explicit TFlatEdit(TComponent* AOwner);
    ~TFlatEdit() override;

    std::string Text() const;
    void SetText(const std::string& Value);
    // Shows every character as this one ('\0': the text itself). FLTK's
    // secret field draws its own mask character, whatever the one chosen.
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // At most this many characters can be typed (0: no limit).
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    void SelectAll();

    TColor ColorFlat() const { return FColorFlat; }
    void SetColorFlat(TColor Value);
    TColor ColorFocused() const { return FColorFocused; }
    void SetColorFocused(TColor Value);
    TColor ColorBorder() const { return FColorBorder; }
    void SetColorBorder(TColor Value) { FColorBorder = Value; Invalidate(); }

    TNotifyEvent OnChange;
    virtual void Change();

    void WidgetChanged() override { Change(); }
    void FocusChanged() override;
    void PaintOver() override;

protected:
    void FontChanged() override;

private:
    void WipeText();
    void ApplyColors();
    char FPasswordChar = 0;
    bool FReadOnly = false;
    int FMaxLength = 0;
    TColor FColorFlat = clWindow;
    TColor FColorFocused = clWhite;
    TColor FColorBorder = clBlack;
};
