#pragma once
// Standard controls: labels, static texts, group boxes and push buttons.
#include "Controls.h"
#include "FlatUtilitys.h"

// Text shared by TLabel and TStaticText: alignment, layout, wrapping and
// auto-sizing (to the text, or to the wrapped height at a fixed width).
// AutoSize is on at first and resizes at every change of caption or font:
// turn it off before the caption to keep a size of one's own.
struct TTextProps {
    TAlignment Alignment = taLeftJustify;
    TTextLayout Layout = tlTop;
    bool WordWrap = false;
    bool AutoSize = true;
    bool ShowAccelChar = true;
};

// A label: no window of its own, drawn under the windowed controls.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);

    TAlignment Alignment() const { return FText.Alignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return FText.Layout; }
    void SetLayout(TTextLayout Value);
    bool WordWrap() const { return FText.WordWrap; }
    void SetWordWrap(bool Value);
    bool AutoSize() const { return FText.AutoSize; }
    void SetAutoSize(bool Value);
    bool ShowAccelChar() const { return FText.ShowAccelChar; }
    void SetShowAccelChar(bool Value);
    // Transparent: the parent shows through (else the label's colour fills it).
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

    bool Paint() override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();
    TTextProps FText;
    bool FTransparent = false;
};

enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

// A static text: a windowed label (drawn above graphic controls), which
// wraps its text when it is not auto-sized.
class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* AOwner);

    TAlignment Alignment() const { return FText.Alignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FText.AutoSize; }
    void SetAutoSize(bool Value);
    TStaticBorderStyle BorderStyle() const { return FBorder; }
    void SetBorderStyle(TStaticBorderStyle Value);
    bool ShowAccelChar() const { return FText.ShowAccelChar; }
    void SetShowAccelChar(bool Value);

    bool Paint() override;

protected:
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();
    TTextProps FText;
    TStaticBorderStyle FBorder = sbsNone;
};

// A group box: an etched frame with its caption in the top edge.
class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    TRect AlignRect() const override;
    bool Paint() override;
};

// A push button. Default: Enter anywhere on the form clicks it; Cancel: the
// same for Escape. A ModalResult other than mrNone closes a modal form with
// that result when the button is clicked.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);

    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }

    void Click() override;

    void WidgetChanged() override;
    bool Paint() override;
    int PreHandle(int Event) override;
    void MouseEnter(bool Inside) override;
    void FocusChanged() override { Invalidate(); }

protected:
    void CaptionChanged() override;

private:
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};
