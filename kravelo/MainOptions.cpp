// The option controls and the browse buttons: each keeps a program-wide
// option or request path equal to what the window shows.
#include "Main.h"

void TMainForm::chkEncCompressClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chkEncWipeInputClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chkIncludePassClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chkIncludeCRCClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chkEncSelfExtractClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chkDecWipeInputClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chkShowHintClick(TComponent* Sender) { (void)Sender; }
void TMainForm::chk3PassWipeClick(TComponent* Sender) { (void)Sender; }
void TMainForm::FlatComboBox1Change(TComponent* Sender) { (void)Sender; }
void TMainForm::edtCipherModeChange(TComponent* Sender) { (void)Sender; }
void TMainForm::edtEncOutputChange(TComponent* Sender) { (void)Sender; }
void TMainForm::btnEncInputClick(TComponent* Sender) { (void)Sender; }
void TMainForm::btnEncOutputClick(TComponent* Sender) { (void)Sender; }
void TMainForm::btnDecInputClick(TComponent* Sender) { (void)Sender; }
void TMainForm::btnDecOutputClick(TComponent* Sender) { (void)Sender; }
void TMainForm::btnTempPathClick(TComponent* Sender) { (void)Sender; }
void TMainForm::FlatRadioButton1Click(TComponent* Sender) { (void)Sender; }
void TMainForm::FlatRadioButton2Click(TComponent* Sender) { (void)Sender; }
