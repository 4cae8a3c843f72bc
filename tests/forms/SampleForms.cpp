#include "SampleForms.h"

#include "png_exit24.h"
#include "png_gear24.h"
#include "png_go16.h"
#include "png_help24.h"
#include "png_info24.h"
#include "png_lock32.h"
#include "png_logo.h"
#include "png_plug24.h"
#include "png_tools32.h"
#include "png_unlock32.h"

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

TFlatCheckBox* Check(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, const std::string& Caption)
{
    auto* c = Put<TFlatCheckBox>(Owner, Parent, L, T0, W, 17, Caption);
    c->SetColorFlat(WindowColor);
    return c;
}

TFlatComboBox* Combo(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, std::vector<std::string> Items)
{
    auto* c = Put<TFlatComboBox>(Owner, Parent, L, T0, W, 21);
    c->SetColorFlat(WindowColor);
    c->Items().Assign(Items);
    c->SetItemIndex(0);
    return c;
}

// The flat buttons on the pages and the page buttons: black frame, blue
// highlight and shadow.
TFlatSpeedButton* PageButton(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H,
                             const std::string& Caption)
{
    auto* b = Put<TFlatSpeedButton>(Owner, Parent, L, T0, W, H, Caption);
    b->SetColor(WindowColor);
    b->SetColorDown(WindowColor);
    b->SetColorFocused(clWhite);
    b->SetColorBorder(clBlack);
    b->SetColorHighlight(clBlue);
    b->SetColorShadow(clBlue);
    return b;
}

// The top-bar buttons: every state colour the window's, so no frame shows.
TFlatSpeedButton* BarButton(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H,
                            const std::string& Caption, const TPicture& Glyph)
{
    auto* b = Put<TFlatSpeedButton>(Owner, Parent, L, T0, W, H, Caption);
    b->SetAllColors(WindowColor);
    b->SetGlyph(Glyph);
    b->SetLayout(blGlyphTop);
    b->SetSpacing(2);
    return b;
}

TBevel* Line(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H, TBevelShape Shape)
{
    auto* b = Put<TBevel>(Owner, Parent, L, T0, W, H);
    b->SetShape(Shape);
    return b;
}

TTabSheet* Sheet(TComponent* Owner, TPageControl* Pages)
{
    auto* s = new TTabSheet(Owner);
    s->SetPageControl(Pages);
    s->SetTabVisible(false);
    return s;
}

void LookOfTheMainFont(TForm& F)
{
    F.Font().SetName("MS Sans Serif");
    F.Font().SetHeight(11);
}

}  // namespace

TSampleMain::TSampleMain(TComponent* Owner) : TForm(Owner)
{
    SetCaption("   ::: Kravelo v0.5 beta 3 :::");
    SetBorderStyle(bsToolWindow);
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetColor(WindowColor);
    LookOfTheMainFont(*this);
    SetClientWidth(600);
    SetClientHeight(410);

    Image2 = Put<TImage>(this, this, 8, 8, 300, 33);
    Image2->SetPicture(Png(png_logo, png_logoSize));
    Image2->OnDblClick = [](TComponent*) {};
    btnOptions = BarButton(this, this, 312, 8, 65, 41, "Options", Png(png_gear24, png_gear24Size));
    btnHelp = BarButton(this, this, 384, 8, 65, 41, "Help", Png(png_help24, png_help24Size));
    btnHelp->SetCursor(crHelp);
    btnAbout = BarButton(this, this, 456, 8, 65, 41, "About", Png(png_info24, png_info24Size));
    btnExit = BarButton(this, this, 528, 8, 65, 41, "Exit", Png(png_exit24, png_exit24Size));
    Line(this, this, 8, 56, 585, 2, bsTopLine);

    btnEncrypt = PageButton(this, this, 8, 64, 89, 57, "Encrypt");
    btnEncrypt->SetGlyph(Png(png_lock32, png_lock32Size));
    btnEncrypt->SetLayout(blGlyphTop);
    btnDecrypt = PageButton(this, this, 8, 128, 89, 57, "Decrypt");
    btnDecrypt->SetGlyph(Png(png_unlock32, png_unlock32Size));
    btnDecrypt->SetLayout(blGlyphTop);
    btnTools = PageButton(this, this, 8, 192, 89, 57, "Tools");
    btnTools->SetGlyph(Png(png_tools32, png_tools32Size));
    btnTools->SetLayout(blGlyphTop);
    Line(this, this, 8, 256, 89, 2, bsTopLine);
    btnStatus = Put<TFlatSpeedButton>(this, this, 8, 264, 89, 25, "Status >>");
    btnStatus->SetAllColors(WindowColor);
    auto* image1 = Put<TImage>(this, this, 16, 288, 69, 68);
    image1->SetPicture(Png(png_lock32, png_lock32Size));
    image1->SetCenter(true);
    auto* label6 = Fixed<TLabel>(this, this, 8, 350, 89, 25, "Designed for Windows XP / 2000 / ME / 98");
    label6->SetWordWrap(true);
    label6->SetTransparent(true);
    label6->Font().SetName("Times New Roman");
    label6->Font().SetHeight(9);
    Line(this, this, 104, 64, 2, 305, bsLeftLine);

    auto* shape1 = Put<TShape>(this, this, 112, 64, 481, 257);
    shape1->SetBrush({WindowColor, bsSolid});
    auto* shape2 = Put<TShape>(this, this, 112, 64, 481, 25);
    shape2->SetBrush({clSilver, bsSolid});
    lblTopCaption = Text(this, this, 120, 70, "Encrypt");
    lblTopCaption->Font().SetStyle(fsBold);

    PageControl1 = Put<TPageControl>(this, this, 120, 96, 465, 222);
    PageControl1->SetStyle(tsFlatButtons);
    PageControl1->SetColor(WindowColor);

    // Encrypt page
    tabEncrypt = Sheet(this, PageControl1);
    Text(this, tabEncrypt, 0, 2, "Select a file to encrypt, output file, enter password and press \"Encrypt !\"");
    Text(this, tabEncrypt, 0, 26, "Input file");
    edtEncInput = Edit(this, tabEncrypt, 0, 42, 369);
    edtEncInput->SetReadOnly(true);
    edtEncInput->SetText("/home/user/Documents/report-2004.txt");
    btnEncInput = PageButton(this, tabEncrypt, 376, 42, 89, 19, "Browse...");
    Text(this, tabEncrypt, 0, 68, "Output file");
    edtEncOutput = Edit(this, tabEncrypt, 0, 84, 369);
    edtEncOutput->SetText("/home/user/Documents/report-2004.kre");
    btnEncOutput = PageButton(this, tabEncrypt, 376, 84, 89, 19, "Browse...");
    auto* quick = Put<TGroupBox>(this, tabEncrypt, 0, 112, 465, 108, "  Quick options  ");
    chkEncCompress = Check(this, quick, 10, 20, 220, "  Compress file before encrypting");
    Check(this, quick, 10, 44, 220, "  Wipe input file")->SetChecked(true);
    Check(this, quick, 10, 68, 220, "  Test output file");
    Check(this, quick, 236, 20, 224, "  Include password check (insecure)")->SetChecked(true);
    Check(this, quick, 236, 44, 224, "  Include CRC (insecure)");
    Check(this, quick, 236, 68, 224, "  Build self-decrypt output files (exe)")->SetEnabled(false);

    // Tools page
    tabTools = Sheet(this, PageControl1);
    tabTools->OnShow = [this](TComponent*) { ++ToolsShown; };
    auto* tools = Put<TGroupBox>(this, tabTools, 0, 0, 465, 198, "  Tools  ");
    edtTools = Fixed<TStaticText>(this, tools, 8, 18, 449, 30,
                                  "Overwrites a file several times before deleting it, so that it cannot be restored.");
    Line(this, tools, 8, 50, 449, 2, bsTopLine);
    ImageList1 = new TImageList(this);
    ImageList1->SetWidth(24);
    ImageList1->SetHeight(24);
    ImageList1->AddPng(png_plug24, png_plug24Size);
    lstTools = Put<TListView>(this, tools, 8, 56, 449, 134);
    lstTools->SetLargeImages(ImageList1);
    lstTools->SetShowColumnHeaders(false);
    for (const char* name : {"File shredder", "Hex viewer", "Password generator", "Checksum calculator"}) {
        TListItem* item = lstTools->Items().Add();
        item->SetCaption(name);
        item->SetImageIndex(0);
    }
    lstTools->Items()[0]->SetSelected(true);
    Fixed<TStaticText>(this, tabTools, 0, 204, 465, 16, "/opt/kravelo/Plugins/shredder.so");

    // Options page
    tabOptions = Sheet(this, PageControl1);
    auto* algo = Put<TGroupBox>(this, tabOptions, 0, 0, 465, 72, "  Algorithm  ");
    Text(this, algo, 10, 22, "Select algorithm");
    edtAlgorithm = Combo(this, algo, 120, 18, 335,
                         {"Twofish (max key size : 256 bits)", "AES (Rijndael) (max key size : 256 bits)",
                          "Rc2 (max key size : 1024 bits)", "Gost (max key size : 256 bits)",
                          "Cast128 (max key size : 128 bits)", "Blowfish (max key size : 448 bits)"});
    Text(this, algo, 10, 47, "Cipher mode");
    edtCipherMode = Combo(this, algo, 120, 43, 335,
                          {"Cipher Block Chaining ( CBC )", "Cipher Feedback Old ( CFB 8 bit )",
                           "Cipher Feedback ( CFB )", "Output Feedback ( OFB )"});
    auto* program = Put<TGroupBox>(this, tabOptions, 0, 78, 465, 142, "  Program  ");
    Text(this, program, 10, 22, "Language");
    edtLanguage = Combo(this, program, 80, 18, 140, {"English", "Romana"});
    Check(this, program, 10, 48, 215, "  Associate *.kre files with Kravelo");
    chkShowHint = Check(this, program, 10, 70, 215, "  Show hints (for beginners)");
    chkShowHint->OnClick = [this](TComponent* s) { SetShowHint(static_cast<TFlatCheckBox*>(s)->Checked()); };
    Check(this, program, 10, 92, 215, "  3 pass wiping (more secure, slower)");
    PageButton(this, program, 240, 18, 215, 21, "Check for updates");
    FlatRadioButton1 = Put<TFlatRadioButton>(this, program, 240, 50, 215, 17, "Windows temp path");
    FlatRadioButton1->SetColorFlat(WindowColor);
    FlatRadioButton1->SetChecked(true);
    FlatRadioButton2 = Put<TFlatRadioButton>(this, program, 240, 70, 120, 17, "Select path");
    FlatRadioButton2->SetColorFlat(WindowColor);
    auto* tempBrowse = PageButton(this, program, 366, 70, 89, 19, "Browse...");
    tempBrowse->SetEnabled(false);
    edtTempPath = Edit(this, program, 240, 96, 215);
    edtTempPath->SetReadOnly(true);
    edtTempPath->SetText("/tmp/");
    edtTempPath->SetEnabled(false);

    // About page
    tabAbout = Sheet(this, PageControl1);
    auto* version = Fixed<TLabel>(this, tabAbout, 0, 10, 465, 16, "Kravelo v0.5 beta 3 ( 0.5.1.70 )");
    version->Font().SetStyle(fsBold);
    Text(this, tabAbout, 10, 40, "A free tool of the Kravelo project.")->Font().SetStyle(fsBold);
    auto* url = PageButton(this, tabAbout, 10, 62, 200, 21, "Visit the Kravelo web page");
    url->Font().SetColor(clBlue);
    Text(this, tabAbout, 10, 94, "Coding: the Kravelo developers");
    Text(this, tabAbout, 10, 112, "Used memory : 4212 KBytes");
    auto* disclaimer = new TLabel(this);
    disclaimer->SetParent(tabAbout);
    disclaimer->SetAutoSize(false);
    disclaimer->SetWordWrap(true);
    disclaimer->SetBounds(10, 136, 445, 80);
    disclaimer->SetCaption("This program is provided as it is, without any warranty. You use it at your own "
                           "risk: keep a copy of every file that you encrypt until you have checked that it "
                           "decrypts again.");
    disclaimer->SetTransparent(true);
    disclaimer->Font().SetColor(clRed);

    // Status page
    tabStatus = Sheet(this, PageControl1);
    lblTask = Fixed<TStaticText>(this, tabStatus, 0, 4, 465, 17, "Task : Encrypting /home/user/Documents/report-2004.txt",
                                 taLeftJustify);
    ProgressBar1 = Put<TFlatProgressBar>(this, tabStatus, 0, 26, 465, 16);
    ProgressBar1->SetColor(WindowColor);
    ProgressBar1->SetColorElement(clBlack);
    ProgressBar1->SetPosition(13);
    Put<TStaticText>(this, tabStatus, 0, 50, 200, 17, "Elapsed time : 1 s");
    Put<TStaticText>(this, tabStatus, 0, 68, 200, 17, "Remaining time : 7 s");
    Put<TStaticText>(this, tabStatus, 230, 50, 200, 17, "Encryption speed : 64.0 KB/s");
    Put<TStaticText>(this, tabStatus, 230, 68, 200, 17, "Compressed to : 100 %");
    btnStop = Put<TSpeedButton>(this, tabStatus, 384, 90, 81, 22, "Stop");
    btnStop->SetFlat(true);
    lstJob = Put<TFlatListBox>(this, tabStatus, 0, 118, 465, 102);
    lstJob->SetColorFlat(WindowColor);
    lstJob->Items().Add("Encryption OK >> /home/user/Documents/letter.txt");
    lstJob->Items().Add("Decryption FAILED >> /home/user/Downloads/archive.kre");
    lstJob->Items().Add("Encryption STOPPED >> /home/user/Videos/holiday.avi");
    lstJob->SetItemIndex(lstJob->Items().Count() - 1);

    auto* password = Put<TGroupBox>(this, this, 112, 328, 481, 49, "  Password  ");
    edtPassword = Edit(this, password, 8, 16, 369, 21);
    edtPassword->SetPasswordChar('*');
    edtPassword->SetText("correct horse");
    btnStart = Put<TFlatSpeedButton>(this, password, 384, 16, 89, 19, "Encrypt !");
    btnStart->SetAllColors(WindowColor);
    btnStart->SetGlyph(Png(png_go16, png_go16Size));
    btnStart->SetCursor(crHandPoint);
    Line(this, this, 8, 376, 585, 2, bsTopLine);
    Fixed<TLabel>(this, this, 8, 390, 585, 13,
                  "  Kravelo v0.5 beta 3 ( 0.5.1.70 )  -  [ 6 algorithms, 4 modes, 0 plugins ] loaded  -  BETA RELEASE");

    btnEncrypt->OnClick = [this](TComponent*) { ShowPage(0, "Encrypt"); };
    btnTools->OnClick = [this](TComponent*) { ShowPage(1, "Tools"); };
    btnOptions->OnClick = [this](TComponent*) { ShowPage(2, "Options"); };
    btnAbout->OnClick = [this](TComponent*) { ShowPage(3, "About"); };
    btnStatus->OnClick = [this](TComponent*) { ShowPage(4, "Status"); };
    btnExit->OnClick = [this](TComponent*) { Close(); };
    ShowPage(0, "Encrypt");
    // Hints of the controls (shown once the hint box is ticked).
    btnEncrypt->SetHint("Use this tab to encrypt your files.");
    edtPassword->SetHint("Enter desired password in this field.");
}

void TSampleMain::ShowPage(int Index, const std::string& Title)
{
    PageControl1->SetActivePageIndex(Index);
    lblTopCaption->SetCaption(Title);
    btnStart->SetEnabled(Index == 0);
}

TSampleWait::TSampleWait(TComponent* Owner) : TForm(Owner)
{
    SetCaption("Please wait...");
    SetBorderStyle(bsToolWindow);
    SetPosition(poScreenCenter);
    SetColor(clSilver);
    LookOfTheMainFont(*this);
    SetClientWidth(575);
    SetClientHeight(58);
    auto* panel = new TPanel(this);
    panel->SetParent(this);
    panel->SetAlign(alClient);
    panel->SetBevelInner(bvLowered);
    panel->SetColor(clSilver);
    auto* group = new TGroupBox(this);
    group->SetParent(panel);
    group->SetAlign(alClient);
    group->SetColor(RGB(234, 234, 234));
    group->SetCaption("  Calculating CRC32 for file  ");
    lblFileName = new TLabel(this);
    lblFileName->SetParent(group);
    lblFileName->SetAutoSize(false);
    lblFileName->SetHeight(30);
    lblFileName->SetAlign(alBottom);
    lblFileName->SetAlignment(taCenter);
    lblFileName->SetWordWrap(true);
    lblFileName->SetCaption("/home/user/Documents/report-2004.txt");
}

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
