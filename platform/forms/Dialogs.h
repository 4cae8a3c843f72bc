#pragma once
// The open and save dialogs and the message boxes. All of them go through
// the interaction seam, so tests script them.
#include "Classes.h"
#include "Interaction.h"

#include <string>
#include <string_view>

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

    // "Name (*.ext)|pattern|Name|pattern|..."; patterns as the class library
    // reads them ("*.*" all, "*.TXT" any case, ';' between several).
    std::string Filter;
    int FilterIndex = 1;  // 1-based: the first entry is chosen at start
    std::string FileName;
    std::string InitialDir;
    std::string Title;

    // True, with FileName set to the chosen file, when the user confirms.
    virtual bool Execute();

protected:
    TFileDialogRequest Request() const;
    bool Run(bool Save);
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    // Asks nothing about an existing file: the caller decides.
    bool Execute() override;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1u;
constexpr TMsgDlgButtons mbNo = 2u;
constexpr TMsgDlgButtons mbOK = 4u;
constexpr TMsgDlgButtons mbCancel = 8u;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

// The message boxes of the programs: mtError is the error box ("Error",
// "OK"), mtInformation the information box ("Information", "OK"),
// mtConfirmation the overwrite question ("Confirm", "&Yes" "&No" "Cancel";
// closing it counts as Cancel); the other types give the plain box. The
// buttons follow the type. Returns the modal result.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The plain box, titled with the application's title, one "OK". The text
// may be a secret: what the box copies of it is wiped before it is freed.
void ShowMessage(std::string_view Msg);
