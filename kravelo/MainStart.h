#pragma once
// The Start button's parts that the tests reach: the re-entry dialog's form
// and geometry, and the task routines that a complete request runs.
#include "Forms.h"
#include "StdCtrls.h"
#include "TFlatEditUnit.h"

#include <string>

// The re-entry dialog's measures, in pixels, from the dialog units of its
// font (DU.cx the average character width, DU.cy the character height): the
// dialog template's 4 units across and 8 down per character.
struct TPasswordQueryGeometry {
    int ClientWidth = 0, ClientHeight = 0;
    int Left = 0;  // the prompt's and the edit's
    int PromptTop = 0;
    int EditTop = 0, EditWidth = 0;
    int ButtonTop = 0, ButtonWidth = 0, ButtonHeight = 0;
    int OkLeft = 0, CancelLeft = 0;
};
TPasswordQueryGeometry PasswordQueryGeometry(const TSize& DU);

// The re-entry dialog as PasswordQuery builds it: owned by the application,
// sized from its own font, the edit holding Value with every character
// masked and all of it selected.
class TPasswordQueryForm : public TForm {
public:
    TPasswordQueryForm(const std::string& Caption, const std::string& Prompt, const std::string& Value);
    TSize DU;
    TLabel* lblPrompt;
    TFlatEdit* edtValue;
    TButton* btnOK;
    TButton* btnCancel;
};

// The five routines a complete request runs, each with its two paths. They
// are the file tasks; a test may put others in to see which one runs.
using TTaskRoutine = void (*)(const std::string& InputPath, const std::string& OutputPath);
struct TStartTasks {
    TTaskRoutine EncryptFile;
    TTaskRoutine CompressEncryptFile;
    TTaskRoutine EncryptFileSfx;
    TTaskRoutine CompressEncryptFileSfx;
    TTaskRoutine DecryptFile;
};
extern TStartTasks StartTasks;
