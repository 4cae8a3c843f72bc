#pragma once
// The main window: its controls (laid out by the constructor, MainLayout.cpp)
// and the event handlers of every page. The handlers live in the modules
// that own their behaviour: MainStart.cpp (Start button), MainOptions.cpp
// (option controls and browse buttons), MainTools.cpp (Tools page and the
// file association box), MainTask.cpp (Stop button), Main.cpp (start, end,
// navigation, About page, help and web pages), WorkTexts.cpp (language list).
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "Buttons.h"
#include "TFlatCheckBoxUnit.h"
#include "TFlatComboBoxUnit.h"
#include "TFlatEditUnit.h"
#include "TFlatListBoxUnit.h"
#include "TFlatProgressBarUnit.h"
#include "TFlatRadioButtonUnit.h"
#include "TFlatSpeedButtonUnit.h"

#include <string>

// The window's colour (light grey), also the flat colour of its edits and lists.
constexpr TColor KrWindowColor = 15395562;  // 0xEAEAEA

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);

    // ---- top bar ----------------------------------------------------------------
    TImage* Image2;  // product logo
    TFlatSpeedButton* btnOptions;
    TFlatSpeedButton* btnHelp;
    TFlatSpeedButton* btnAbout;
    TFlatSpeedButton* btnExit;
    TBevel* Bevel1;

    // ---- left column --------------------------------------------------------------
    TFlatSpeedButton* btnEncrypt;
    TFlatSpeedButton* btnDecrypt;
    TFlatSpeedButton* btnTools;
    TBevel* Bevel2;
    TFlatSpeedButton* btnStatus;
    TImage* Image1;  // the operating system's logo
    TLabel* Label6;
    TBevel* Bevel3;

    // ---- page header and pages ----------------------------------------------------------
    TShape* Shape1;
    TShape* Shape2;
    TLabel* lblTopCaption;
    TPageControl* PageControl1;
    TTabSheet* tabEncrypt;
    TTabSheet* tabDecrypt;
    TTabSheet* tabTools;
    TTabSheet* tabOptions;
    TTabSheet* tabAbout;
    TTabSheet* tabStatus;

    // Encrypt page
    TLabel* Label4;
    TLabel* Label2;
    TFlatEdit* edtEncInput;
    TFlatSpeedButton* btnEncInput;
    TLabel* Label3;
    TFlatEdit* edtEncOutput;
    TFlatSpeedButton* btnEncOutput;
    TGroupBox* GroupBox2;
    TFlatCheckBox* chkEncCompress;
    TFlatCheckBox* chkEncWipeInput;
    TFlatCheckBox* chkEncTestOutput;
    TFlatCheckBox* chkIncludePass;
    TFlatCheckBox* chkIncludeCRC;
    TFlatCheckBox* chkEncSelfExtract;

    // Decrypt page
    TLabel* Label9;
    TLabel* Label10;
    TFlatEdit* edtDecInput;
    TFlatSpeedButton* btnDecInput;
    TLabel* Label11;
    TFlatEdit* edtDecOutput;
    TFlatSpeedButton* btnDecOutput;
    TGroupBox* GroupBox6;
    TFlatCheckBox* chkDecWipeInput;
    TFlatCheckBox* chkDecTestOutput;

    // Tools page
    TGroupBox* GroupBox3;
    TStaticText* edtTools;
    TBevel* Bevel4;
    TListView* lstTools;
    TImageList* ImageList1;
    TStaticText* edtToolsExt;

    // Options page
    TGroupBox* GroupBox4;
    TLabel* Label1;
    TFlatComboBox* edtAlgorithm;
    TLabel* Label12;
    TFlatComboBox* edtCipherMode;
    TGroupBox* GroupBox5;
    TLabel* Label7;
    TFlatComboBox* edtLanguage;
    TFlatCheckBox* chkAssociate;
    TFlatCheckBox* chkShowHint;
    TFlatCheckBox* chk3PassWipe;
    TFlatSpeedButton* btnUpdate;
    TFlatRadioButton* FlatRadioButton1;
    TFlatRadioButton* FlatRadioButton2;
    TFlatSpeedButton* btnTempPath;
    TFlatEdit* edtTempPath;

    // About page
    TLabel* lblVersion;
    TLabel* Label5;
    TFlatSpeedButton* btnURL;
    TLabel* lblCoding;
    TLabel* lblUsedMemory;
    TLabel* lblDisclaimer;

    // Status page
    TStaticText* lblTask;
    TFlatProgressBar* ProgressBar1;
    TStaticText* lblElapsed;
    TStaticText* lblRemaining;
    TSpeedButton* btnStop;
    TStaticText* lblSpeed;
    TStaticText* lblRate;
    TFlatListBox* lstJob;

    // ---- password bar and status line ------------------------------------------------------
    TGroupBox* GroupBox1;
    TFlatEdit* edtPassword;
    TFlatSpeedButton* btnStart;
    TBevel* Bevel16;
    TLabel* DownBar;

    // ---- start, end, navigation, About page, help, web pages (Main.cpp) ---------------------
    void FormCreate(TComponent* Sender);
    void FormClose(TComponent* Sender, TCloseAction& Action);
    void btnEncryptClick(TComponent* Sender);
    void btnDecryptClick(TComponent* Sender);
    void btnToolsClick(TComponent* Sender);
    void btnOptionsClick(TComponent* Sender);
    void btnAboutClick(TComponent* Sender);
    void btnStatusClick(TComponent* Sender);
    void btnExitClick(TComponent* Sender);
    void btnHelpClick(TComponent* Sender);
    void btnURLClick(TComponent* Sender);
    void Image1DblClick(TComponent* Sender);
    void Image2Click(TComponent* Sender);
    void tabAboutShow(TComponent* Sender);

    // ---- the task frame's Stop button (MainTask.cpp) --------------------------------------------
    void btnStopClick(TComponent* Sender);

    // ---- the Start button (MainStart.cpp) ----------------------------------------------------------
    void btnStartClick(TComponent* Sender);

    // ---- option controls and browse buttons (MainOptions.cpp) ----------------------------------------
    void chkEncCompressClick(TComponent* Sender);
    void chkEncWipeInputClick(TComponent* Sender);
    void chkIncludePassClick(TComponent* Sender);
    void chkIncludeCRCClick(TComponent* Sender);
    void chkEncSelfExtractClick(TComponent* Sender);
    void chkDecWipeInputClick(TComponent* Sender);
    void chkShowHintClick(TComponent* Sender);
    void chk3PassWipeClick(TComponent* Sender);
    void FlatComboBox1Change(TComponent* Sender);
    void edtCipherModeChange(TComponent* Sender);
    void edtEncOutputChange(TComponent* Sender);
    void btnEncInputClick(TComponent* Sender);
    void btnEncOutputClick(TComponent* Sender);
    void btnDecInputClick(TComponent* Sender);
    void btnDecOutputClick(TComponent* Sender);
    void btnTempPathClick(TComponent* Sender);
    void FlatRadioButton1Click(TComponent* Sender);
    void FlatRadioButton2Click(TComponent* Sender);

    // ---- the language list (WorkTexts.cpp) ----------------------------------------------------------------
    void edtLanguageChange(TComponent* Sender);

    // ---- the file association box and the Tools page (MainTools.cpp) ---------------------------------------
    void chkAssociateClick(TComponent* Sender);
    void lstToolsClick(TComponent* Sender);
    void lstToolsDblClick(TComponent* Sender);
    void tabToolsShow(TComponent* Sender);

private:
    void LayOut();      // MainLayout.cpp: every control at its place
    void WireEvents();  // MainLayout.cpp: every event to its handler
    void ShowPage(int Index, const std::string& Title);
};

// The program's one main window (null until it is created).
extern TMainForm* MainForm;

// The file version of the program's own file, "a.b.c.d".
std::string GetVersionText();
// The status line for the number of plug-ins loaded (never translated).
std::string StatusLineText(unsigned PluginsLoaded);
// The system's temporary folder, with its trailing '/'.
std::string GetWindowsTempPath();

// The password re-entry dialog (MainStart.cpp): true and Value set when the
// user confirms with OK.
bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);
// The average character width and the character height of the canvas's font.
void GetAverageCharSize(TCanvas* Canvas, TSize& Size);
