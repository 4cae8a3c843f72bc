// The task frame's Stop button.
#include "Main.h"

void TMainForm::btnStopClick(TComponent* Sender) { (void)Sender; }
