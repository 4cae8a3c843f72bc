#include "SampleForms.h"

#include "png_go16.h"

TPicture Png(const unsigned char* Data, std::size_t Size)
{
    TPicture p;
    p.LoadFromPngData(Data, Size);
    return p;
}

namespace {

template <class T>
T* Put(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H, const std::string& Caption = {})
{
    auto* c = new T(Owner);
    c->SetParent(Parent);
    c->SetBounds(L, T0, W, H);
    if (!Caption.empty())
        c->SetCaption(Caption);
    return c;
}

// A text of a fixed size (auto-size off before the caption comes).
template <class T>
T* Fixed(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H, const std::string& Caption,
         TAlignment Alignment = taCenter)
{
    auto* c = new T(Owner);
    c->SetParent(Parent);
    c->SetAutoSize(false);
    c->SetBounds(L, T0, W, H);
    c->SetAlignment(Alignment);
    c->SetCaption(Caption);
    return c;
}

TLabel* Text(TComponent* Owner, TWinControl* Parent, int L, int T0, const std::string& Caption)
{
    auto* l = Put<TLabel>(Owner, Parent, L, T0, 10, 13, Caption);
    l->SetTransparent(true);
    return l;
}

TFlatEdit* Edit(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H = 19)
{
    auto* e = Put<TFlatEdit>(Owner, Parent, L, T0, W, H);
    e->SetColorFlat(WindowColor);
    return e;
}

TBevel* Line(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H, TBevelShape Shape)
{
    auto* b = Put<TBevel>(Owner, Parent, L, T0, W, H);
    b->SetShape(Shape);
    return b;
}

void LookOfTheMainFont(TForm& F)
{
    F.Font().SetName("MS Sans Serif");
    F.Font().SetHeight(11);
}

}  // namespace

TSampleExtractor::TSampleExtractor(TComponent* Owner) : TForm(Owner)
{
    SetCaption("Kravelo Extractor");
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    SetColor(WindowColor);
    LookOfTheMainFont(*this);
    SetClientWidth(433);
    SetClientHeight(136);
    Fixed<TStaticText>(this, this, 0, 8, 433, 17, "File to decrypt : report-2004.txt");
    Line(this, this, 0, 25, 433, 7, bsBottomLine);
    Text(this, this, 8, 56, "Password");
    edtPassword = Edit(this, this, 96, 48, 241);
    edtPassword->SetPasswordChar('*');
    edtPassword->SetTabOrder(0);
    SpeedButton2 = Put<TSpeedButton>(this, this, 344, 48, 81, 19, "Decrypt");
    SpeedButton2->SetFlat(true);
    SpeedButton2->SetGlyph(Png(png_go16, png_go16Size));
    Text(this, this, 8, 80, "Output directory");
    auto* out = Edit(this, this, 96, 72, 241);
    out->SetReadOnly(true);
    out->SetText("/home/user/Downloads/");
    out->SetTabOrder(1);
    SpeedButton1 = Put<TSpeedButton>(this, this, 344, 72, 81, 19, "Browse...");
    SpeedButton1->SetFlat(true);
    ProgressBar1 = Put<TFlatProgressBar>(this, this, 8, 104, 417, 9);
    ProgressBar1->SetColor(WindowColor);
    ProgressBar1->SetColorElement(clBlack);
    ProgressBar1->SetPosition(42);
    auto* product =
        Fixed<TLabel>(this, this, 0, 117, 433, 13, "Kravelo - professional encryption software. kravelo.example.org");
    product->Font().SetColor(clBlue);
    product->SetCursor(crHandPoint);
    SetActiveControl(edtPassword);
}

TSampleQuery::TSampleQuery(TComponent* Owner) : TForm(Owner)
{
    LookOfTheMainFont(*this);
    Canvas()->Font = Font();
    SetColor(WindowColor);
    TSize extent;
    GetTextExtentPointA(Canvas()->Handle(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    DU.cx = extent.cx / 52;
    DU.cy = extent.cy;
    SetBorderStyle(bsToolWindow);
    SetCaption("Confirm");
    SetClientWidth(MulDiv(180, DU.cx, 4));
    SetClientHeight(MulDiv(63, DU.cy, 8));
    SetPosition(poScreenCenter);
    Prompt = Put<TLabel>(this, this, MulDiv(8, DU.cx, 4), MulDiv(8, DU.cy, 8), 10, 13, "Please reenter your password : ");
    Edit = Put<TFlatEdit>(this, this, Prompt->Left(), MulDiv(19, DU.cy, 8), MulDiv(164, DU.cx, 4), 21);
    Edit->SetColorFlat(WindowColor);
    Edit->SetColorBorder(clBlack);
    Edit->SetMaxLength(255);
    Edit->SetPasswordChar('*');
    Edit->SelectAll();
    const int top = MulDiv(41, DU.cy, 8), w = MulDiv(50, DU.cx, 4), h = MulDiv(14, DU.cy, 8);
    OK = Put<TButton>(this, this, MulDiv(38, DU.cx, 4), top, w, h, "OK");
    OK->SetModalResult(mrOk);
    OK->SetDefault(true);
    Cancel = Put<TButton>(this, this, MulDiv(92, DU.cx, 4), top, w, h, "Cancel");
    Cancel->SetModalResult(mrCancel);
    Cancel->SetCancel(true);
}
