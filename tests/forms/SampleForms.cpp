/*
 * Builds the password re-entry dialog in code. The constructor sets the main font, measures the
 * average letter width on the form's canvas, then sizes the form and places a label, a masked edit
 * and OK and Cancel buttons in dialog units from that measure; Put creates each control owned by
 * and shown on the form.
 */
#include "SampleForms.h"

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

void LookOfTheMainFont(TForm& F)
{
    F.Font().SetName("MS Sans Serif");
    F.Font().SetHeight(11);
}

}  // namespace

TSampleQuery::TSampleQuery(TComponent* Owner) : TForm(Owner)
{
    LookOfTheMainFont(*this);
    Canvas()->Font = Font();
    SetColor(WindowColor);
    TSize extent;
    GetTextExtentPointA(Canvas()->Handle(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    // Dialog units: MulDiv(x, DU.cx, 4) counts four per average letter width and MulDiv(y, DU.cy,
    // 8) eight per line height; with DU.cx 6, the 180-unit width is 270 pixels.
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
