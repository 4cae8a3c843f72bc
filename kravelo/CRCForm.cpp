/*
 * Builds the wait window in code: a lowered panel filling the client area, a light grey group box
 * inside it, and at its foot a centred, wrapping label that callers fill with a file's path.
 */
#include "CRCForm.h"

TformCRC* formCRC = nullptr;

TformCRC::TformCRC(TComponent* AOwner) : TForm(AOwner)
{
    SetCaption("Please wait...");
    SetBorderStyle(bsToolWindow);
    SetPosition(poScreenCenter);
    // Above the disabled main window, where a click on that one cannot bury it.
    SetPopupMode(pmAuto);
    SetColor(clSilver);
    Font().SetName("MS Sans Serif");
    Font().SetSize(8);
    SetClientWidth(575);
    SetClientHeight(58);

    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(alClient);
    Panel1->SetBevelInner(bvLowered);
    // The panel takes the form's silver through ParentColor.
    Panel1->SetParentColor(true);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(Panel1);
    GroupBox1->SetAlign(alClient);
    GroupBox1->SetColor(RGB(234, 234, 234));
    GroupBox1->SetCaption("  Calculating CRC32 checksum for   ");

    // Owned by the form, which frees it, but shown inside the group box.
    lblFileName = new TLabel(this);
    lblFileName->SetParent(GroupBox1);
    lblFileName->SetAutoSize(false);
    lblFileName->SetHeight(30);
    lblFileName->SetAlign(alBottom);
    lblFileName->SetAlignment(taCenter);
    lblFileName->SetWordWrap(true);
}
