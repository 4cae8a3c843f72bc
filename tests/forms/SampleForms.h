#pragma once
// The forms of the display tests that the programs do not have yet, laid out
// as the programs will lay out theirs, so that a screenshot shows how they
// look. The programs' own windows are drawn from the programs themselves
// (the extractor's from its real-process test).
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

// The password re-entry dialog, sized in dialog units from the form's font.
class TSampleQuery : public TForm {
public:
    explicit TSampleQuery(TComponent* Owner);
    TSize DU;
    TLabel* Prompt;
    TFlatEdit* Edit;
    TButton *OK, *Cancel;
};
