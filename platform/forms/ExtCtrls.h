/*
 * Declares the bevel, shape, image and panel controls with their properties and defaults. Getters
 * read fields directly; setters store and invalidate, with the heavier setters and Paint defined
 * out of line. TImage caches a scaled picture that BoundsChanged discards. TPanel overrides
 * AlignRect so its bevels and border keep aligned children clear of the edges.
 */
#pragma once
// Bevels, shapes, images and panels.
#include "Controls.h"
#include "FlatUtilitys.h"

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value) { FShape = Value; Invalidate(); }
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value) { FStyle = Value; Invalidate(); }
    bool Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControl {
public:
    explicit TShape(TComponent* AOwner);
    TShapeType Shape() const { return FShape; }
    void SetShape(TShapeType Value) { FShape = Value; Invalidate(); }
    const TBrush& Brush() const { return FBrush; }
    void SetBrush(const TBrush& Value) { FBrush = Value; Invalidate(); }
    const TPen& Pen() const { return FPen; }
    void SetPen(const TPen& Value) { FPen = Value; Invalidate(); }
    bool Paint() override;

private:
    TShapeType FShape = stRectangle;
    TBrush FBrush;
    TPen FPen;
};

// A picture on the form. Transparent: the picture's alpha lets the parent
// show through (PNG pictures carry their own alpha); else the control's
// colour fills what the picture leaves.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    const TPicture& Picture() const { return FPicture; }
    void SetPicture(const TPicture& Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value) { FCenter = Value; Invalidate(); }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; Invalidate(); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Paint() override;

protected:
    // Resizing makes the scaled copy stale. Clearing it here makes the next stretched paint
    // rebuild it at the new size.
    void BoundsChanged() override { FScaled.Clear(); }

private:
    TPicture FPicture;
    // Copy of FPicture scaled to the widget's size. Empty means it has not been built since the
    // last change.
    TPicture FScaled;
    bool FCenter = false;
    bool FStretch = false;
    // Transparent by default, so Paint fills no background unless this is turned off.
    bool FTransparent = true;
    bool FAutoSize = false;
};

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; Invalidate(); }
    TRect AlignRect() const override;
    bool Paint() override;

private:
    TPanelBevel FBevelInner = bvNone;
    // A new panel has a raised one-pixel outer bevel and no border, so its children are inset by
    // 1.
    TPanelBevel FBevelOuter = bvRaised;
    // SetBevelWidth keeps this at least 1, and SetBorderWidth keeps the border at least 0.
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TAlignment FAlignment = taCenter;
};
