#pragma once
// Controls and windowed controls, the base of every form and control. A
// control has an owner (who destroys it) and a parent (the windowed control
// it shows on, which also destroys it when it goes first). Positions are
// relative to the parent's top-left corner, in pixels.
//
// Events are std::function members. Handlers that the user's input starts
// run under the application's guard: an exception escaping one is shown in
// the standard exception box and the program goes on. Handlers that code
// starts through a property (Checked, Text, ...) run inside that call, and
// their exceptions reach the caller.
#include "Classes.h"
#include "Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The toolkit's side of a control and the handles to it that the window
// layer's own code uses; their definitions stay inside the layer.
namespace flbridge {
struct TNative;
class TWidgetRef;
class TGroupRef;
class TWindowRef;
}  // namespace flbridge

class TWinControl;
class TForm;

using TNotifyEvent = std::function<void(TComponent* Sender)>;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

class EInvalidOperation : public Exception { using Exception::Exception; };

// A list of lines that belongs to a control (its Items); the control
// follows every change.
class TControlStrings {
public:
    int Count() const { return static_cast<int>(FLines.size()); }
    const std::string& Strings(int Index) const;
    const std::string& operator[](int Index) const { return Strings(Index); }
    void SetStrings(int Index, const std::string& S);
    int Add(const std::string& S);
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear();
    int IndexOf(const std::string& S) const;
    void Assign(const std::vector<std::string>& Lines);
    const std::vector<std::string>& Lines() const { return FLines; }

    std::function<void()> OnChange;  // for the owning control

private:
    void Changed();
    std::vector<std::string> FLines;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    // The form this control shows on (itself for a form), or null.
    TForm* ParentForm() const;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);

    const std::string& Caption() const { return FCaption; }
    // A caption may be a secret (a message box's text): the text a control
    // drops, as the caption changes or the control goes, is wiped first.
    void SetCaption(std::string_view Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value);

    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible itself and through every parent up to (not including) the form.
    bool Showing() const;

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    // The font; changing it ends ParentFont.
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    // Keyboard focus. SetFocus on a control that cannot take it (hidden,
    // disabled, or with a hidden or disabled parent) changes nothing; on a
    // form that is not shown yet it records the control, which gets the
    // focus when the form shows.
    virtual bool CanFocus() const;
    void SetFocus();
    bool Focused() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    // Run the handlers (as a user's click would).
    virtual void Click();
    virtual void DblClick();

    void Invalidate();  // redraw soon
    virtual bool IsWindowed() const { return false; }

    // ---- inside the window layer only (the types are the layer's own) --------
    flbridge::TNative& Native() const;
    flbridge::TWidgetRef Widget() const;

    // Typed text: a control the user types into (an edit) takes a modal
    // form's scripted answer. TypeText enters what typing would (no more
    // than the control takes).
    virtual bool TakesTypedText() const { return false; }
    virtual std::string TypedText() const { return {}; }
    virtual void TypeText(const std::string& Text) { (void)Text; }

    // ---- called by the widget glue ------------------------------------------
    virtual void WidgetChanged() {}          // the widget's callback (user input)
    virtual void MouseEnter(bool Inside);    // hover state for the flat look
    bool MouseInside() const { return FMouseInside; }
    void GotFocus();
    virtual void FocusChanged() {}
    void HintsChanged();                     // the form's hint switch changed
    virtual void ParentFontChanged(const TFont& F);
    virtual void ParentColorChanged(TColor C);
    void UpdateWidgetBounds();               // place the widget (and children)
    void SetBoundsQuiet(int ALeft, int ATop, int AWidth, int AHeight);  // for aligning
    void Adopt(const flbridge::TWidgetRef& W, int AWidth, int AHeight);  // the widget that shows this control
    virtual bool Paint() { return false; }   // draw the widget; false: FLTK draws
    virtual void PaintOver() {}              // after FLTK drew the widget
    virtual int PreHandle(int Event) { (void)Event; return -1; }  // -1: not handled
    virtual bool HoldsSecret() const { return false; }  // a paste it refuses is forgotten

protected:
    // Takes ownership of the widget that shows this control.
    void AttachWidget(const flbridge::TWidgetRef& W);
    virtual void CaptionChanged();
    virtual void ColorChanged();
    virtual void FontChanged();
    virtual void BoundsChanged() {}
    int AbsLeft() const;  // position within the form's window
    int AbsTop() const;
    bool FIsForm = false;  // set by TForm (tested without virtual calls)
    void StoreVisible(bool Value) { FVisible = Value; }
    void StoreEnabled(bool Value) { FEnabled = Value; }

private:
    void ApplyHint();

    TWinControl* FParent = nullptr;
    std::unique_ptr<flbridge::TNative> FNative;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    std::string FCaption;
    std::string FHint;
    bool FEnabled = true;
    bool FVisible = true;
    bool FMouseInside = false;
    TCursor FCursor = crDefault;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    TFont FFont;
    bool FParentFont = true;
    bool FFontFromParent = false;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(static_cast<std::size_t>(Index)); }
    bool IsWindowed() const override { return true; }

    // Tab order among the windowed children of the parent (0 first).
    int TabOrder() const;
    void SetTabOrder(int Value);

    // The area that aligned children share (client area less borders).
    virtual TRect AlignRect() const { return {0, 0, Width(), Height()}; }
    void Realign();

    // ---- for the control glue -----------------------------------------------
    // The FLTK group that holds the children's widgets (null: none allowed).
    flbridge::TGroupRef ChildGroup() const;
    void InsertControl(TControl* C);
    void RemoveControl(TControl* C);
    void ForEachChild(const std::function<void(TControl*)>& F, bool Deep);

protected:
    void ColorChanged() override;
    void FontChanged() override;
    void SetChildGroup(const flbridge::TGroupRef& G);
    // Destroys the child controls (a parent destroys its children).
    void DestroyControls();

private:
    std::vector<TControl*> FControls;
    bool FDestroying = false;
};
