#pragma once
// The flat edit: one line of text on the flat colour (ColorFocused while it
// has the focus) inside a frame of ColorBorder. OnChange runs on every
// change of the text, typed or set from code (setting the same text is no
// change).
//
// A password field (PasswordChar set) leaves no copy of its text in the
// toolkit: its buffer never moves while it holds a password, what its
// edits left behind is zeroed after each change and when it goes, it
// takes no part in undo, whose buffer all fields share (the undo keys beep),
// and a text pasted from another program is zeroed where the toolkit read
// it once the field has it or refuses it (its window taking no input).
#include "Controls.h"
#include "SecretMemory.h"

#include <string_view>

class TFlatEdit : public TWinControl {
public:
    explicit TFlatEdit(TComponent* AOwner);
    ~TFlatEdit() override;

    std::string Text() const;
    void SetText(std::string_view Value);
    // A password field's ways to the text that make no copy of it but an
    // owned one, wiped when it goes (Text's copy is the caller's to wipe).
    int GetTextLen() const;
    kr::TSecretString SecretText() const;
    bool TextEquals(std::string_view Value) const;
    // Shows every character as this one ('\0': the text itself).
    char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // At most this many characters can be typed or pasted (0: FLTK's own
    // limit, 32767, as for a field whose limit was never set).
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

    void WidgetChanged() override;
    bool TakesTypedText() const override { return true; }
    std::string TypedText() const override { return Text(); }
    // Cut to MaxLength, as typing would be.
    void TypeText(const std::string& Text) override;
    void FocusChanged() override;
    bool Paint() override;
    void PaintOver() override;
    int PreHandle(int Event) override;
    bool HoldsSecret() const override;

protected:
    void FontChanged() override;

private:
    void WipeText();
    void Reserve(std::size_t Length, bool Force = false);
    void ReserveForKey();
    std::size_t Capacity() const;
    std::size_t RoomFor(std::size_t Length) const;
    void AfterEdit();
    void Replace(const char* Data, std::size_t Length);
    int Paste();
    int PasteWholeSteps();
    int KeyDown();
    void PlaceCursor(bool Extend);
    char* FBuffer = nullptr;  // a password field's own buffer in FLTK,
    std::size_t FRoom = 0;    // which holds this many bytes without moving
    unsigned FChanges = 0;    // changes the widget reported
    void ApplyColors();
    int MaskColumn(int Position) const;
    int MaskPosition(int X) const;
    char FPasswordChar = 0;
    int FMaskScroll = 0;  // pixels of the masked text scrolled out on the left
    bool FReadOnly = false;
    int FMaxLength = 0;
    TColor FColorFlat = clWindow;
    TColor FColorFocused = clWhite;
    TColor FColorBorder = clBlack;
};
