/*
 * Open and save dialogs and message boxes hand their work to the interaction seam. Execute calls
 * Run, which builds a request from the dialog's fields and stores the chosen file only when the
 * seam reports a confirmed choice.
 */
#include "Dialogs.h"

TFileDialogRequest TOpenDialog::Request() const
{
    TFileDialogRequest r;
    r.Title = Title;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.InitialDir = InitialDir;
    r.FileName = FileName;
    return r;
}

bool TOpenDialog::Run(bool Save)
{
    std::string chosen;
    const bool ok = Save ? Interaction().SaveFile(Request(), chosen) : Interaction().OpenFile(Request(), chosen);
    if (ok)
        FileName = chosen;
    return ok;
}

bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

// Buttons and the help context are ignored, so the type alone picks the box. mtWarning and
// mtCustom fall through to the plain box.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons, int)
{
    TBoxKind kind = TBoxKind::Plain;
    if (DlgType == mtError)
        kind = TBoxKind::Error;
    else if (DlgType == mtInformation)
        kind = TBoxKind::Information;
    else if (DlgType == mtConfirmation)
        kind = TBoxKind::Confirm;
    return Interaction().MessageBox(kind, BoxTitle(kind, ApplicationTitle()), Msg);
}

void ShowMessage(std::string_view Msg)
{
    Interaction().MessageBox(TBoxKind::Plain, BoxTitle(TBoxKind::Plain, ApplicationTitle()), Msg);
}
