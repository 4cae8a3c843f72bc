// The task frame's Stop button: the running task sees the request after its
// current chunk.
#include "Main.h"

#include "Variabile.h"

void TMainForm::btnStopClick(TComponent* Sender)
{
    (void)Sender;
    StopRequested = true;
}
