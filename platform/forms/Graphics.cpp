#include "Graphics.h"

#include "FlBridge.h"
#include "IncrementalPaste.h"

#include <FL/Fl.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---- colours -----------------------------------------------------------------

TColor ColorToRGB(TColor Color)
{
    if ((Color & static_cast<TColor>(0xFF000000)) == static_cast<TColor>(0x80000000)) {
        switch (Color & 0xFF) {
        case 0x05: return clWhite;               // window
        case 0x08: return clBlack;               // window text
        case 0x0D: return RGB(0x31, 0x6A, 0xC5); // highlight
        case 0x0E: return clWhite;               // highlight text
        case 0x0F: return RGB(0xF0, 0xF0, 0xF0); // button face
        case 0x10: return RGB(0xA0, 0xA0, 0xA0); // button shadow
        case 0x11: return RGB(0x8D, 0x8D, 0x8D); // grey text
        case 0x14: return clWhite;               // button highlight
        case 0x18: return RGB(0xFF, 0xFF, 0xE1); // hint background
        default: return clGray;
        }
    }
    return Color & 0xFFFFFF;
}

// ---- fonts -------------------------------------------------------------------

TFont& TFont::operator=(const TFont& Other)
{
    if (this != &Other) {
        FName = Other.FName;
        FHeight = Other.FHeight;
        FStyle = Other.FStyle;
        FColor = Other.FColor;
        Changed();
    }
    return *this;
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

void TFont::SetName(const std::string& Name)
{
    if (Name != FName) {
        FName = Name;
        Changed();
    }
}

void TFont::SetHeight(int Height)
{
    Height = std::abs(Height);
    if (Height != FHeight) {
        FHeight = Height;
        Changed();
    }
}

int TFont::Size() const { return MulDiv(FHeight, 72, 96); }
void TFont::SetSize(int Points) { SetHeight(MulDiv(std::abs(Points), 96, 72)); }

void TFont::SetStyle(TFontStyles Style)
{
    if (Style != FStyle) {
        FStyle = Style;
        Changed();
    }
}

void TFont::SetColor(TColor Color)
{
    if (Color != FColor) {
        FColor = Color;
        Changed();
    }
}

// ---- pictures ----------------------------------------------------------------

TPicture::Image::~Image() = default;
TPicture::TPicture() = default;
TPicture::~TPicture() = default;
TPicture::TPicture(const TPicture&) = default;
TPicture& TPicture::operator=(const TPicture&) = default;

void TPicture::LoadFromPngData(const void* Data, std::size_t Size)
{
    if (!Data || Size == 0 || Size > 0x7FFFFFFF)
        throw EInvalidGraphic("Invalid PNG image");
    auto img = std::make_shared<Image>();
    img->Rgb = std::make_unique<Fl_PNG_Image>("png", static_cast<const unsigned char*>(Data), static_cast<int>(Size));
    if (img->Rgb->fail() || img->Rgb->w() <= 0 || img->Rgb->h() <= 0)
        throw EInvalidGraphic("Invalid PNG image");
    FImage = std::move(img);
}

namespace {
// Fl_RGB_Image that owns a copy of its pixels.
class TOwnedRgb : public Fl_RGB_Image {
public:
    TOwnedRgb(std::vector<std::uint8_t> Px, int W, int H) : Fl_RGB_Image(nullptr, W, H, 4), FPixels(std::move(Px))
    {
        array = FPixels.data();
    }

private:
    std::vector<std::uint8_t> FPixels;
};
}  // namespace

void TPicture::LoadFromRgba(const std::uint8_t* Pixels, int Width, int Height)
{
    if (!Pixels || Width <= 0 || Height <= 0)
        throw EInvalidGraphic("Invalid image size");
    std::vector<std::uint8_t> px(Pixels, Pixels + static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
    auto img = std::make_shared<Image>();
    img->Rgb = std::make_unique<TOwnedRgb>(std::move(px), Width, Height);
    FImage = std::move(img);
}

void TPicture::Clear() { FImage.reset(); }
bool TPicture::Empty() const { return !FImage; }
int TPicture::Width() const { return FImage ? FImage->Rgb->w() : 0; }
int TPicture::Height() const { return FImage ? FImage->Rgb->h() : 0; }

// ---- canvas and GDI ----------------------------------------------------------

TSize TCanvas::TextExtent(const std::string& Text)
{
    TSize s;
    if (flbridge::DisplayOpen()) {
        flbridge::UseFont(Font);
        s.cx = static_cast<std::int32_t>(std::lround(fl_width(Text.data(), static_cast<int>(Text.size()))));
        s.cy = fl_height();
    } else {
        // No display to measure with: an estimate in the font's proportions.
        const int h = flbridge::PixelSize(Font);
        s.cx = static_cast<std::int32_t>(Text.size()) * (h * 6 / 11);
        s.cy = h + 3;
    }
    return s;
}

bool GetTextExtentPointA(HDC DC, const char* String, int Count, TSize* Size)
{
    if (!DC || !Size || Count < 0 || (Count > 0 && !String))
        return false;
    *Size = DC->TextExtent(std::string(String ? String : "", static_cast<std::size_t>(Count)));
    return true;
}


// ---- FLTK bridge -------------------------------------------------------------

namespace {
enum Family { Sans, Serif, Mono };

Family FamilyOf(const std::string& Name)
{
    std::string n;
    for (char ch : Name)
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (n.find("courier") != std::string::npos || n.find("mono") != std::string::npos ||
        n.find("fixed") != std::string::npos || n.find("console") != std::string::npos)
        return Mono;
    if (n.find("sans") != std::string::npos || n.find("arial") != std::string::npos ||
        n.find("tahoma") != std::string::npos || n.find("verdana") != std::string::npos)
        return Sans;
    if (n.find("serif") != std::string::npos || n.find("times") != std::string::npos ||
        n.find("roman") != std::string::npos || n.find("georgia") != std::string::npos)
        return Serif;
    return Sans;
}

// FLTK's Xft faces are named by fontconfig family, after a style letter:
// ' ' plain, 'B' bold, 'I' italic, 'P' bold italic.
Fl_Font Slot(Family f, TFontStyles style)
{
    static const char* const families[] = {"DejaVu Sans Condensed", "DejaVu Serif Condensed", "DejaVu Sans Mono"};
    static Fl_Font first = 0;
    if (!first) {
        first = FL_FREE_FONT;
        static std::string names[12];
        const char letters[] = {' ', 'B', 'I', 'P'};
        for (int fam = 0; fam < 3; ++fam)
            for (int st = 0; st < 4; ++st) {
                names[fam * 4 + st] = std::string(1, letters[st]) + families[fam];
                Fl::set_font(static_cast<Fl_Font>(first + fam * 4 + st), names[fam * 4 + st].c_str());
            }
    }
    const int st = ((style & fsBold) ? 1 : 0) + ((style & fsItalic) ? 2 : 0);
    return static_cast<Fl_Font>(first + static_cast<int>(f) * 4 + st);
}
}  // namespace

namespace flbridge {

Fl_Color ToFl(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    return fl_rgb_color(GetRValue(c), GetGValue(c), GetBValue(c));
}


Fl_Font Face(const TFont& Font) { return Slot(FamilyOf(Font.Name()), Font.Style()); }

// DejaVu Serif Condensed sets a line about an eighth wider than the classic
// serif faces the designs were measured with: a serif text takes a size an
// eighth smaller, so that it keeps its line breaks and fits its box.
int PixelSize(const TFont& Font)
{
    const int height = Font.Height() > 0 ? Font.Height() : 11;
    if (FamilyOf(Font.Name()) != Serif)
        return height;
    return std::max(1, (height * 8 + 4) / 9);
}

void UseFont(const TFont& Font) { fl_font(Face(Font), PixelSize(Font)); }

std::string LabelText(const std::string& Text)
{
    std::string out;
    out.reserve(Text.size());
    for (char ch : Text) {
        out += ch;
        if (ch == '@')
            out += '@';
    }
    return out;
}

std::string TooltipText(const std::string& Text)
{
    std::string out;
    for (char ch : Text)
        if (ch != '\r')
            out += ch;
    return LabelText(out);
}

namespace {
// A protocol error is as often another client's doing as the program's: a
// window named in an event that has gone, a requestor that went before its
// answer. It is reported and the program goes on, as FLTK's own opening of
// the display has it. An I/O error (the server gone) keeps Xlib's handler,
// which ends the program.
int ReportXError(Display* D, XErrorEvent* E)
{
    char text[160] = "";
    XGetErrorText(D, E->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, E->request_code, E->minor_code,
                 E->resourceid);
    return 0;
}
}  // namespace

bool DisplayOpen()
{
    static int state = -1;  // -1 unknown, 0 none, 1 open
    ReceiveIncrementalTransfers();
    if (fl_display)
        return true;
    if (state < 0) {
        // FLTK ends the program when it cannot open the display, so the
        // connection is opened here (a busy server may refuse a first try)
        // and handed to FLTK.
        Display* d = nullptr;
        for (int attempt = 0; attempt < 5 && !d && std::getenv("DISPLAY"); ++attempt) {
            d = XOpenDisplay(nullptr);
            if (!d)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        state = d ? 1 : 0;
        if (d) {
            XSetErrorHandler(ReportXError);
            fl_open_display(d);
        }
    }
    return state == 1 && fl_display;
}

Fl_Cursor Cursor(int Shape)
{
    switch (Shape) {
    case -4: return FL_CURSOR_INSERT;    // crIBeam
    case -11: return FL_CURSOR_WAIT;     // crHourGlass
    case -18: return FL_CURSOR_DEFAULT;  // crNo: X has no such standard cursor
    case -20: return FL_CURSOR_HELP;     // crHelp
    case -21: return FL_CURSOR_HAND;     // crHandPoint
    case -22: return FL_CURSOR_MOVE;     // crSizeAll
    default: return FL_CURSOR_DEFAULT;
    }
}

Fl_RGB_Image* FlImage(const TPicture& Picture)
{
    return Picture.Decoded() ? Picture.Decoded()->Rgb.get() : nullptr;
}

}  // namespace flbridge
