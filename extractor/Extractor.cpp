// The program's entry: the application object, the one window and the
// message loop.
#include "Forms.h"
#include "FormsInteraction.h"
#include "Main.h"
#include "ProcessSetup.h"

int main(int argc, char** argv)
{
    PrepareProcess();
    SetCommandLine(argc, argv);
    // The windowed seam: message boxes, the folder dialog and the shell call
    // on the desktop, kept by the application until its window is gone.
    InstallWindowedInteraction();
    Application->Initialize();
    Application->SetTitle("Kravelo Extractor");
    Application->CreateForm(MainForm);
    Application->Run();
    delete MainForm;
    MainForm = nullptr;
    return 0;
}
