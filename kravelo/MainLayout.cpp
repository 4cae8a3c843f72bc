// The main window's design: every control at its place with its kind,
// colours, fonts and design texts, and every event bound to its handler.
#include "Main.h"
#include "Pictures.h"
#include "Variabile.h"

namespace {

// Creates a control of type T with the window as its owner and Parent as the control it sits in;
// L, T0, W and H are in Parent's coordinates, which is why the page contents start at 0,0 of their
// sheet. An empty Caption is not set, so the control keeps whatever caption its type starts with.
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
         TAlignment Alignment)
{
    auto* c = new T(Owner);
    c->SetParent(Parent);
    c->SetAutoSize(false);
    // With auto-size off, the width W holds whatever the caption's length, so the alignment works
    // within W: lblVersion, for example, centres its text across the full 465 pixels of the About
    // page.
    c->SetBounds(L, T0, W, H);
    c->SetAlignment(Alignment);
    c->SetCaption(Caption);
    return c;
}

// A label for short design texts. The 10 by 13 size is only a start: unlike Fixed, this leaves the
// label's auto-size as its type sets it. Transparent so the window's colour and the grey shapes
// show through.
TLabel* Text(TComponent* Owner, TWinControl* Parent, int L, int T0, const std::string& Caption)
{
    auto* l = Put<TLabel>(Owner, Parent, L, T0, 10, 13, Caption);
    l->SetTransparent(true);
    return l;
}

// The default height of 19 matches the 19-pixel Browse buttons placed beside each edit at the same
// top, for example edtEncInput and btnEncInput, both at top 42. The password edit passes 21.
TFlatEdit* Edit(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H = 19)
{
    auto* e = Put<TFlatEdit>(Owner, Parent, L, T0, W, H);
    e->SetColorFlat(KrWindowColor);
    return e;
}

// Check boxes are 17 pixels high, spaced 24 apart in the Quick options boxes (tops 20, 44, 68).
TFlatCheckBox* Check(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, const std::string& Caption)
{
    auto* c = Put<TFlatCheckBox>(Owner, Parent, L, T0, W, 17, Caption);
    c->SetColorFlat(KrWindowColor);
    return c;
}

// csDropDownList lets the user pick only one of Items, so once FormCreate sets index 0 the
// ItemIndex read by the change handlers in MainOptions.cpp always names a listed entry. The
// position of each item in Items is the number those handlers store.
TFlatComboBox* Combo(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, std::vector<std::string> Items)
{
    auto* c = Put<TFlatComboBox>(Owner, Parent, L, T0, W, 21);
    c->SetColorFlat(KrWindowColor);
    c->SetStyle(csDropDownList);
    c->Items().Assign(Items);
    return c;
}

// The page buttons and the flat buttons on the pages: black frame, blue
// highlight and shadow.
TFlatSpeedButton* PageButton(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H,
                             const std::string& Caption)
{
    auto* b = Put<TFlatSpeedButton>(Owner, Parent, L, T0, W, H, Caption);
    b->SetColor(KrWindowColor);
    b->SetColorDown(KrWindowColor);
    b->SetColorFocused(clWhite);
    b->SetColorBorder(clBlack);
    b->SetColorHighlight(clBlue);
    b->SetColorShadow(clBlue);
    return b;
}

// The top-bar buttons, the Status and Start buttons: every state colour the
// window's, so that no frame shows.
TFlatSpeedButton* BarButton(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H,
                            const std::string& Caption)
{
    auto* b = Put<TFlatSpeedButton>(Owner, Parent, L, T0, W, H, Caption);
    b->SetAllColors(KrWindowColor);
    return b;
}

// A two-pixel line: horizontal ones are 2 high with bsTopLine (Bevel1 is 585 by 2), vertical ones
// 2 wide with bsLeftLine (Bevel3 is 2 by 305).
TBevel* Line(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, int H, TBevelShape Shape)
{
    auto* b = Put<TBevel>(Owner, Parent, L, T0, W, H);
    b->SetShape(Shape);
    return b;
}

// Each call adds the next page to Pages, so the order of the Sheet calls in LayOut gives the
// indices 0 to 5 that ShowPage in Main.cpp uses. With the tab hidden, a page can be reached only
// from code, through the left-column and top-bar buttons.
TTabSheet* Sheet(TComponent* Owner, TPageControl* Pages)
{
    auto* s = new TTabSheet(Owner);
    s->SetPageControl(Pages);
    s->SetTabVisible(false);
    return s;
}

// One line of status text, 17 high and left-justified, with a fixed width so a longer figure never
// pushes into the text beside it.
TStaticText* Figure(TComponent* Owner, TWinControl* Parent, int L, int T0, int W, const std::string& Caption)
{
    return Fixed<TStaticText>(Owner, Parent, L, T0, W, 17, Caption, taLeftJustify);
}

}  // namespace

// LayOut must come first: WireEvents dereferences the control pointers that LayOut assigns, so the
// opposite order would bind handlers through pointers that hold no control yet.
TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner)
{
    LayOut();
    WireEvents();
}

// Assigns the control pointers declared in Main.h and sets the design state, window first, then
// top bar, left column, header, the six pages in index order, and the password bar.
void TMainForm::LayOut()
{
    SetCaption("   ::: Kravelo v0.5 beta 3 :::");
    SetBorderStyle(bsToolWindow);
    // No title-bar icons: the Exit button is the visible way to close, and its Close runs
    // FormClose, which saves the settings.
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetColor(KrWindowColor);
    Font().SetName("MS Sans Serif");
    Font().SetHeight(11);
    // The client area fits the outer controls with a margin: the Exit button ends at 528 + 65 =
    // 593 of 600, and DownBar at 392 + 13 = 405 of 410.
    SetClientWidth(600);
    SetClientHeight(410);
    // Hints start off; chkShowHintClick switches them for the whole window.
    SetShowHint(false);

    // ---- top bar
    Image2 = Put<TImage>(this, this, 8, 8, 300, 33);
    Image2->SetPicture(KrPicture(TKrPicture::Logo));
    Image2->SetCursor(crHandPoint);
    btnOptions = BarButton(this, this, 312, 8, 65, 41, "Options");
    btnOptions->SetGlyph(KrPicture(TKrPicture::Options));
    btnHelp = BarButton(this, this, 384, 8, 65, 41, "Help");
    btnHelp->SetGlyph(KrPicture(TKrPicture::Help));
    btnHelp->SetCursor(crHelp);
    btnAbout = BarButton(this, this, 456, 8, 65, 41, "About");
    btnAbout->SetGlyph(KrPicture(TKrPicture::About));
    btnExit = BarButton(this, this, 528, 8, 65, 41, "Exit");
    btnExit->SetGlyph(KrPicture(TKrPicture::Exit));
    // The four top-bar buttons show their picture above the caption, 2 pixels apart, inside their
    // 65 by 41 size.
    for (TFlatSpeedButton* b : {btnOptions, btnHelp, btnAbout, btnExit}) {
        b->SetLayout(blGlyphTop);
        b->SetSpacing(2);
    }
    Bevel1 = Line(this, this, 8, 56, 585, 2, bsTopLine);

    // ---- left column
    btnEncrypt = PageButton(this, this, 8, 64, 89, 57, "Encrypt");
    btnEncrypt->SetGlyph(KrPicture(TKrPicture::Encrypt));
    btnDecrypt = PageButton(this, this, 8, 128, 89, 57, "Decrypt");
    btnDecrypt->SetGlyph(KrPicture(TKrPicture::Decrypt));
    btnTools = PageButton(this, this, 8, 192, 89, 57, "Tools");
    btnTools->SetGlyph(KrPicture(TKrPicture::Tools));
    for (TFlatSpeedButton* b : {btnEncrypt, btnDecrypt, btnTools})
        b->SetLayout(blGlyphTop);
    Bevel2 = Line(this, this, 8, 256, 89, 2, bsTopLine);
    // Made as a bar button, not a page button, so it shows no frame although it opens a page like
    // the three above it.
    btnStatus = BarButton(this, this, 8, 264, 89, 25, "Status >>");
    Image1 = Put<TImage>(this, this, 16, 288, 69, 68);
    Image1->SetPicture(KrPicture(TKrPicture::SystemLogo));
    Image1->SetCenter(true);
    Image1->SetTransparent(true);
    Image1->SetCursor(crHandPoint);
    // Fixed at the column's 89-pixel width so the word wrap breaks the text over the 25-pixel
    // height instead of widening the label.
    Label6 = Fixed<TLabel>(this, this, 8, 356, 89, 25, "Designed for Windows XP / 2000 / ME / 98", taCenter);
    Label6->SetWordWrap(true);
    Label6->SetTransparent(true);
    Label6->Font().SetName("Times New Roman");
    Label6->Font().SetHeight(9);
    Bevel3 = Line(this, this, 104, 64, 2, 305, bsLeftLine);

    // ---- page header
    Shape1 = Put<TShape>(this, this, 112, 64, 481, 257);
    Shape1->SetBrush({KrWindowColor, bsSolid});
    Shape2 = Put<TShape>(this, this, 112, 64, 481, 25);
    Shape2->SetBrush({clSilver, bsSolid});
    // Design text only: ShowPage replaces it with the translated page title on every page change.
    lblTopCaption = Text(this, this, 120, 72, "Encrypt");
    lblTopCaption->Font().SetStyle(fsBold);

    // Set 8 pixels in from Shape1's edges and 7 below the header strip (64 + 25 + 7 = 96), so the
    // pages sit inside the panel.
    PageControl1 = Put<TPageControl>(this, this, 120, 96, 465, 222);
    PageControl1->SetStyle(tsFlatButtons);
    PageControl1->SetColor(KrWindowColor);

    // ---- page 0: Encrypt
    tabEncrypt = Sheet(this, PageControl1);
    Label4 = Text(this, tabEncrypt, 0, 2,
                  "Select a file to encrypt, output file, enter password and press \"Encrypt !\"");
    Label2 = Text(this, tabEncrypt, 0, 26, "Input file");
    edtEncInput = Edit(this, tabEncrypt, 0, 42, 369);
    // Read-only, so the input path changes only through Browse, where btnEncInputClick sets the
    // edit and EncInputPath together. The output edit stays writable; edtEncOutputChange keeps
    // EncOutputPath equal to it.
    edtEncInput->SetReadOnly(true);
    btnEncInput = PageButton(this, tabEncrypt, 376, 42, 89, 19, "Browse...");
    Label3 = Text(this, tabEncrypt, 0, 68, "Output file");
    edtEncOutput = Edit(this, tabEncrypt, 0, 84, 369);
    btnEncOutput = PageButton(this, tabEncrypt, 376, 84, 89, 19, "Browse...");
    GroupBox2 = Put<TGroupBox>(this, tabEncrypt, 0, 112, 465, 108, "  Quick options  ");
    chkEncCompress = Check(this, GroupBox2, 10, 20, 220, "  Compress file before encrypting");
    chkEncWipeInput = Check(this, GroupBox2, 10, 44, 220, "  Wipe input file");
    chkEncTestOutput = Check(this, GroupBox2, 10, 68, 220, "  Test output file");
    chkIncludePass = Check(this, GroupBox2, 236, 20, 224, "  Include password check (insecure)");
    chkIncludeCRC = Check(this, GroupBox2, 236, 44, 224, "  Include CRC (insecure)");
    chkEncSelfExtract = Check(this, GroupBox2, 236, 68, 224, "  Build self-decrypt output files (exe)");

    // ---- page 1: Decrypt
    tabDecrypt = Sheet(this, PageControl1);
    Label9 = Text(this, tabDecrypt, 0, 2,
                  "Select a file to decrypt, output path, enter password and press \"Decrypt !\"");
    Label10 = Text(this, tabDecrypt, 0, 26, "File to decrypt");
    edtDecInput = Edit(this, tabDecrypt, 0, 42, 369);
    edtDecInput->SetReadOnly(true);
    btnDecInput = PageButton(this, tabDecrypt, 376, 42, 89, 19, "Browse...");
    Label11 = Text(this, tabDecrypt, 0, 68, "Output path");
    edtDecOutput = Edit(this, tabDecrypt, 0, 84, 369);
    edtDecOutput->SetReadOnly(true);
    // The design text: the decrypt folder's start value (the user's home here).
    edtDecOutput->SetText(DefaultDecOutputPath());
    btnDecOutput = PageButton(this, tabDecrypt, 376, 84, 89, 19, "Browse...");
    GroupBox6 = Put<TGroupBox>(this, tabDecrypt, 0, 112, 465, 108, "  Quick options  ");
    chkDecWipeInput = Check(this, GroupBox6, 10, 20, 220, "  Wipe input file");
    chkDecTestOutput = Check(this, GroupBox6, 10, 44, 220, "  Test output file");

    // ---- page 2: Tools
    tabTools = Sheet(this, PageControl1);
    GroupBox3 = Put<TGroupBox>(this, tabTools, 0, 0, 465, 198, "  Tools  ");
    edtTools = Fixed<TStaticText>(this, GroupBox3, 8, 18, 449, 30, "", taCenter);
    Bevel4 = Line(this, GroupBox3, 8, 50, 449, 2, bsTopLine);
    // A 24 by 24 list holding one picture at index 0, given as both the large and the small images
    // so the tool list shows it in either view style.
    ImageList1 = new TImageList(this);
    ImageList1->SetWidth(24);
    ImageList1->SetHeight(24);
    ImageList1->Add(KrPicture(TKrPicture::Plugin));
    lstTools = Put<TListView>(this, GroupBox3, 8, 56, 449, 134);
    lstTools->SetViewStyle(vsIcon);
    lstTools->SetLargeImages(ImageList1);
    lstTools->SetSmallImages(ImageList1);
    lstTools->SetShowColumnHeaders(false);
    lstTools->SetColor(KrWindowColor);
    edtToolsExt = Fixed<TStaticText>(this, tabTools, 0, 204, 465, 16, "", taCenter);

    // ---- page 3: Options
    tabOptions = Sheet(this, PageControl1);
    GroupBox4 = Put<TGroupBox>(this, tabOptions, 0, 0, 465, 72, "  Algorithm  ");
    Label1 = Text(this, GroupBox4, 10, 22, "Select algorithm");
    // The order of these entries is the number FlatComboBox1Change stores in OptAlgorithm;
    // reordering them changes what every stored index means. The same holds for the cipher modes
    // below and OptCipherMode.
    edtAlgorithm = Combo(this, GroupBox4, 120, 18, 335,
                         {"Twofish (max key size : 256 bits)", "AES (Rijndael) (max key size : 256 bits)",
                          "Rc2 (max key size : 1024 bits)", "Gost (max key size : 256 bits)",
                          "Cast128 (max key size : 128 bits)", "Blowfish (max key size : 448 bits)"});
    Label12 = Text(this, GroupBox4, 10, 47, "Cipher mode");
    edtCipherMode = Combo(this, GroupBox4, 120, 43, 335,
                          {"Cipher Block Chaining ( CBC )", "Cipher Feedback Old ( CFB 8 bit )",
                           "Cipher Feedback ( CFB )", "Output Feedback ( OFB )"});
    GroupBox5 = Put<TGroupBox>(this, tabOptions, 0, 78, 465, 142, "  Program  ");
    Label7 = Text(this, GroupBox5, 10, 22, "Language");
    edtLanguage = Combo(this, GroupBox5, 80, 18, 140, {"English", "Romana"});
    chkAssociate = Check(this, GroupBox5, 10, 48, 222, "  Associate *.kre files with Kravelo");
    chkShowHint = Check(this, GroupBox5, 10, 70, 222, "  Show hints (for beginners)");
    chk3PassWipe = Check(this, GroupBox5, 10, 92, 222, "  3 pass wiping (more secure, slower)");
    // Bound in WireEvents to btnURLClick, so it opens the same web page as the About page's link.
    btnUpdate = PageButton(this, GroupBox5, 240, 18, 215, 21, "Check for updates");
    FlatRadioButton1 = Put<TFlatRadioButton>(this, GroupBox5, 240, 50, 215, 17, "Windows temp path");
    FlatRadioButton1->SetColorFlat(KrWindowColor);
    // Starts in the state FlatRadioButton1Click sets: this button checked, and the Browse button
    // and temporary-folder edit disabled. FormCreate fills the edit with the system's folder.
    FlatRadioButton1->SetChecked(true);
    FlatRadioButton2 = Put<TFlatRadioButton>(this, GroupBox5, 240, 72, 120, 17, "Select path");
    FlatRadioButton2->SetColorFlat(KrWindowColor);
    btnTempPath = PageButton(this, GroupBox5, 366, 71, 89, 19, "Browse...");
    btnTempPath->SetEnabled(false);
    edtTempPath = Edit(this, GroupBox5, 240, 98, 215);
    edtTempPath->SetReadOnly(true);
    edtTempPath->SetEnabled(false);

    // ---- page 4: About
    tabAbout = Sheet(this, PageControl1);
    lblVersion = Fixed<TLabel>(this, tabAbout, 0, 8, 465, 16, "Kravelo v0.5 beta 3", taCenter);
    lblVersion->SetTransparent(true);
    lblVersion->Font().SetStyle(fsBold);
    Label5 = Fixed<TLabel>(this, tabAbout, 10, 36, 445, 16, "", taLeftJustify);
    Label5->SetTransparent(true);
    Label5->Font().SetStyle(fsBold);
    btnURL = PageButton(this, tabAbout, 10, 58, 220, 21, "");
    btnURL->Font().SetColor(clBlue);
    btnURL->SetCursor(crHandPoint);
    lblCoding = Fixed<TLabel>(this, tabAbout, 10, 90, 445, 16, "", taLeftJustify);
    lblCoding->SetTransparent(true);
    // Filled by tabAboutShow each time the About page is shown, so the figure is current then.
    lblUsedMemory = Fixed<TLabel>(this, tabAbout, 10, 110, 445, 16, "", taLeftJustify);
    lblUsedMemory->SetTransparent(true);
    lblDisclaimer = Fixed<TLabel>(this, tabAbout, 10, 136, 445, 80,
                                  "This program is provided as it is, without any warranty. You use it at your "
                                  "own risk: keep a copy of every file that you encrypt until you have checked "
                                  "that it decrypts again.",
                                  taLeftJustify);
    lblDisclaimer->SetWordWrap(true);
    lblDisclaimer->SetTransparent(true);
    lblDisclaimer->Font().SetColor(clRed);

    // ---- page 5: Status
    tabStatus = Sheet(this, PageControl1);
    lblTask = Figure(this, tabStatus, 0, 4, 465, "Task : Nothing to do");
    ProgressBar1 = Put<TFlatProgressBar>(this, tabStatus, 0, 26, 465, 16);
    // A 0 to 100 range, so the bar's position reads as a percentage.
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);
    ProgressBar1->SetColor(KrWindowColor);
    ProgressBar1->SetColorElement(clBlack);
    lblElapsed = Figure(this, tabStatus, 0, 50, 225, "Elapsed time : 0 s");
    lblRemaining = Figure(this, tabStatus, 0, 68, 225, "Remaining time : 0 s");
    lblSpeed = Figure(this, tabStatus, 230, 50, 235, "Encryption speed : 0 KB/s");
    lblRate = Figure(this, tabStatus, 230, 68, 150, "Compressed to : 100 %");
    btnStop = Put<TSpeedButton>(this, tabStatus, 384, 90, 81, 22, "Stop");
    btnStop->SetFlat(true);
    btnStop->SetEnabled(false);
    lstJob = Put<TFlatListBox>(this, tabStatus, 0, 118, 465, 102);
    lstJob->SetColorFlat(KrWindowColor);

    // ---- password bar and status line
    GroupBox1 = Put<TGroupBox>(this, this, 112, 328, 481, 49, "Password");
    edtPassword = Edit(this, GroupBox1, 8, 16, 369, 21);
    edtPassword->SetPasswordChar('*');
    // As many characters as the re-entry dialog takes, so that every
    // password typed here can be confirmed there.
    edtPassword->SetMaxLength(255);
    // Its caption matches page 0; ShowPage swaps it for the Decrypt text on page 1 and disables
    // the button on the other pages.
    btnStart = BarButton(this, GroupBox1, 384, 16, 89, 19, "Encrypt !");
    btnStart->SetGlyph(KrPicture(TKrPicture::Start));
    btnStart->SetLayout(blGlyphLeft);
    btnStart->SetCursor(crHandPoint);
    Bevel16 = Line(this, this, 8, 376, 585, 2, bsTopLine);
    // Empty here; FormCreate sets the status line once the plug-ins are loaded, with their count.
    DownBar = Fixed<TLabel>(this, this, 8, 392, 585, 13, "", taCenter);
    DownBar->SetTransparent(true);

    // Page 0 is active from the start, and FormCreate also clicks btnEncrypt so the header and
    // Start caption follow it.
    PageControl1->SetActivePage(tabEncrypt);
}

void TMainForm::WireEvents()
{
    // Turns a member handler taking one sender into a callable holding this window and the
    // handler, so each event below is bound in one line. OnClose takes a second argument and so
    // gets its own lambda.
    auto bind = [this](void (TMainForm::*Handler)(TComponent*)) {
        return [this, Handler](TComponent* Sender) { (this->*Handler)(Sender); };
    };
    OnCreate = bind(&TMainForm::FormCreate);
    OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

    Image2->OnDblClick = bind(&TMainForm::Image2Click);
    Image1->OnDblClick = bind(&TMainForm::Image1DblClick);
    btnOptions->OnClick = bind(&TMainForm::btnOptionsClick);
    btnHelp->OnClick = bind(&TMainForm::btnHelpClick);
    btnAbout->OnClick = bind(&TMainForm::btnAboutClick);
    btnExit->OnClick = bind(&TMainForm::btnExitClick);
    btnEncrypt->OnClick = bind(&TMainForm::btnEncryptClick);
    btnDecrypt->OnClick = bind(&TMainForm::btnDecryptClick);
    btnTools->OnClick = bind(&TMainForm::btnToolsClick);
    btnStatus->OnClick = bind(&TMainForm::btnStatusClick);
    tabAbout->OnShow = bind(&TMainForm::tabAboutShow);
    btnURL->OnClick = bind(&TMainForm::btnURLClick);
    // The update button shares the URL handler, which picks the web page by OptLanguage.
    btnUpdate->OnClick = bind(&TMainForm::btnURLClick);
    btnStart->OnClick = bind(&TMainForm::btnStartClick);
    tabTools->OnShow = bind(&TMainForm::tabToolsShow);
    lstTools->OnClick = bind(&TMainForm::lstToolsClick);
    lstTools->OnDblClick = bind(&TMainForm::lstToolsDblClick);
    btnStop->OnClick = bind(&TMainForm::btnStopClick);
    edtLanguage->OnChange = bind(&TMainForm::edtLanguageChange);
    chkAssociate->OnClick = bind(&TMainForm::chkAssociateClick);

    chkEncCompress->OnClick = bind(&TMainForm::chkEncCompressClick);
    chkEncWipeInput->OnClick = bind(&TMainForm::chkEncWipeInputClick);
    chkIncludePass->OnClick = bind(&TMainForm::chkIncludePassClick);
    chkIncludeCRC->OnClick = bind(&TMainForm::chkIncludeCRCClick);
    chkEncSelfExtract->OnClick = bind(&TMainForm::chkEncSelfExtractClick);
    chkDecWipeInput->OnClick = bind(&TMainForm::chkDecWipeInputClick);
    chkShowHint->OnClick = bind(&TMainForm::chkShowHintClick);
    chk3PassWipe->OnClick = bind(&TMainForm::chk3PassWipeClick);
    edtAlgorithm->OnChange = bind(&TMainForm::FlatComboBox1Change);
    edtCipherMode->OnChange = bind(&TMainForm::edtCipherModeChange);
    edtEncOutput->OnChange = bind(&TMainForm::edtEncOutputChange);
    btnEncInput->OnClick = bind(&TMainForm::btnEncInputClick);
    btnEncOutput->OnClick = bind(&TMainForm::btnEncOutputClick);
    btnDecInput->OnClick = bind(&TMainForm::btnDecInputClick);
    btnDecOutput->OnClick = bind(&TMainForm::btnDecOutputClick);
    btnTempPath->OnClick = bind(&TMainForm::btnTempPathClick);
    FlatRadioButton1->OnClick = bind(&TMainForm::FlatRadioButton1Click);
    FlatRadioButton2->OnClick = bind(&TMainForm::FlatRadioButton2Click);
    // chkEncTestOutput and chkDecTestOutput have no handler: their state
    // only goes into the settings file.
}
