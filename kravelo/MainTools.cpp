// The Tools page (the plug-in list) and the file association box.
#include "Main.h"

void TMainForm::lstToolsClick(TComponent* Sender) { (void)Sender; }
void TMainForm::lstToolsDblClick(TComponent* Sender) { (void)Sender; }
void TMainForm::tabToolsShow(TComponent* Sender) { (void)Sender; }
void TMainForm::chkAssociateClick(TComponent* Sender) { (void)Sender; }
