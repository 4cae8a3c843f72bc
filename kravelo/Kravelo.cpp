// The program's entry: the application object, the main window, the wait
// window and the message loop.
#include "CRCForm.h"
#include "Forms.h"
#include "FormsInteraction.h"
#include "Main.h"
#include "ProcessSetup.h"
#include "Variabile.h"

int main(int argc, char** argv)
{
    PrepareProcess();
    SetCommandLine(argc, argv);
    {
        // The windowed seam: message boxes, file dialogs and shell calls on
        // the desktop, in force until the windows are gone.
        TFormsInteraction seam;
        Application->Initialize();
        Application->SetTitle("Kravelo");
        Application->CreateForm(MainForm);
        Application->CreateForm(formCRC);
        Application->Run();
        // The windows go before the seam they may still call.
        delete formCRC;
        formCRC = nullptr;
        delete MainForm;
        MainForm = nullptr;
    }
    ReleaseVariabile();
    return 0;
}
