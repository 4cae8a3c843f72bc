#pragma once
// Colours, fonts, pens, brushes, pictures and the canvas, as the class
// library offers them, with the two GDI calls that size a dialog in dialog
// units. Colours keep the library's layout: 0x00BBGGRR.
#include "Classes.h"
#include "WinApi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
// System colours resolve to this desktop's fixed palette (ColorToRGB).
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);
constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);
constexpr TColor clNone = 0x1FFFFFFF;

// The plain RGB value of a colour (system colours resolved).
TColor ColorToRGB(TColor Color);
inline std::uint8_t GetRValue(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
inline std::uint8_t GetGValue(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
inline std::uint8_t GetBValue(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
inline TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

struct TSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

// Font styles as a set of bits.
using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1u;
constexpr TFontStyles fsItalic = 2u;
constexpr TFontStyles fsUnderline = 4u;

// A font. Height is the character height in pixels (the class library's
// negative Height; a negative value given here counts the same); Size is in
// points at 96 pixels per inch. The face is the nearest installed one: sans
// faces map to DejaVu Sans Condensed, whose widths match the classic 8-point
// dialog font; serif faces to DejaVu Serif Condensed, an eighth smaller to
// set a line as wide as the classic serif faces do; fixed ones to DejaVu
// Sans Mono.
class TFont {
public:
    TFont() = default;
    TFont(const TFont& Other) : FName(Other.FName), FHeight(Other.FHeight), FStyle(Other.FStyle), FColor(Other.FColor) {}
    TFont& operator=(const TFont& Other);  // copies the look, runs OnChange

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Name);
    int Height() const { return FHeight; }
    void SetHeight(int Height);
    int Size() const;
    void SetSize(int Points);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Style);
    TColor Color() const { return FColor; }
    void SetColor(TColor Color);

    // Runs after any change; the control that owns the font redraws.
    std::function<void()> OnChange;

private:
    void Changed();
    std::string FName = "MS Sans Serif";
    int FHeight = 11;
    TFontStyles FStyle = 0;
    TColor FColor = clWindowText;
};

enum TPenStyle { psSolid, psDash, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// A picture: PNG data (usually built into the program) or raw RGBA pixels.
// Empty until loaded. Copies share the decoded image.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&);
    TPicture& operator=(const TPicture&);

    // Raises EInvalidGraphic when the bytes are not a readable PNG image.
    void LoadFromPngData(const void* Data, std::size_t Size);
    // Width × Height pixels, 4 bytes each (R, G, B, A), row by row.
    void LoadFromRgba(const std::uint8_t* Pixels, int Width, int Height);
    void Clear();

    bool Empty() const;
    int Width() const;
    int Height() const;

    struct Image;  // the decoded form (defined by the drawing code)
    const Image* Decoded() const { return FImage.get(); }

private:
    std::shared_ptr<Image> FImage;
};
using TBitmap = TPicture;

class EInvalidGraphic : public Exception { using Exception::Exception; };

// Measures text in a font. Measuring needs the display; without one the
// figures are estimated from the font height.
class TCanvas {
public:
    TFont Font;
    TPen Pen;
    TBrush Brush;

    TSize TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).cx; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).cy; }
    TCanvas* Handle() { return this; }  // the device context of GDI calls
};

using HDC = TCanvas*;

// GDI's text extent: the width and height of Count characters of String in
// the context's font. False when the context is null.
bool GetTextExtentPointA(HDC DC, const char* String, int Count, TSize* Size);
