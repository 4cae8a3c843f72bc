#pragma once
// The forms of the display tests: laid out as the programs lay out theirs,
// with every kind of control, so that a screenshot shows how they look.
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TFlatCheckBoxUnit.h"
#include "TFlatComboBoxUnit.h"
#include "TFlatEditUnit.h"
#include "TFlatListBoxUnit.h"
#include "TFlatProgressBarUnit.h"
#include "TFlatRadioButtonUnit.h"
#include "TFlatSpeedButtonUnit.h"

constexpr TColor WindowColor = 0xEAEAEA;

class TSampleMain : public TForm {
public:
    explicit TSampleMain(TComponent* Owner);

    TImage* Image2;
    TFlatSpeedButton *btnOptions, *btnHelp, *btnAbout, *btnExit, *btnEncrypt, *btnDecrypt, *btnTools, *btnStatus,
        *btnStart, *btnEncInput, *btnEncOutput;
    TLabel* lblTopCaption;
    TPageControl* PageControl1;
    TTabSheet *tabEncrypt, *tabTools, *tabOptions, *tabAbout, *tabStatus;
    TFlatEdit *edtPassword, *edtEncInput, *edtEncOutput, *edtTempPath;
    TFlatCheckBox *chkEncCompress, *chkShowHint;
    TFlatComboBox *edtAlgorithm, *edtCipherMode, *edtLanguage;
    TFlatRadioButton *FlatRadioButton1, *FlatRadioButton2;
    TListView* lstTools;
    TImageList* ImageList1;
    TStaticText *lblTask, *edtTools;
    TFlatProgressBar* ProgressBar1;
    TSpeedButton* btnStop;
    TFlatListBox* lstJob;
    int ToolsShown = 0;

    void ShowPage(int Index, const std::string& Title);
};

// The small wait window: a panel, a group box and a label docked at the bottom.
class TSampleWait : public TForm {
public:
    explicit TSampleWait(TComponent* Owner);
    TLabel* lblFileName;
};

// The extractor's window.
class TSampleExtractor : public TForm {
public:
    explicit TSampleExtractor(TComponent* Owner);
    TFlatEdit* edtPassword;
    TSpeedButton *SpeedButton1, *SpeedButton2;
    TFlatProgressBar* ProgressBar1;
};

// The password re-entry dialog, sized in dialog units from the form's font.
class TSampleQuery : public TForm {
public:
    explicit TSampleQuery(TComponent* Owner);
    TSize DU;
    TLabel* Prompt;
    TFlatEdit* Edit;
    TButton *OK, *Cancel;
};

TPicture Png(const unsigned char* Data, std::size_t Size);
