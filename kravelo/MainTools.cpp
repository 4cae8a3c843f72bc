// The Tools page (the plug-in list) and the file association box.
#include "Main.h"

#include "Dialogs.h"
#include "Variabile.h"
#include "WorkAssociation.h"
#include "WorkPlugins.h"

void TMainForm::lstToolsClick(TComponent* Sender)
{
    (void)Sender;
    const TListItem* item = lstTools->Selected();
    if (!item)
        return;
    const TPlugin& plugin = PluginTable[static_cast<std::size_t>(item->Index())];
    edtTools->SetCaption(OptLanguage == 1 ? plugin.DescRom : plugin.DescEng);
    edtToolsExt->SetCaption(plugin.LibPath);
}

void TMainForm::lstToolsDblClick(TComponent* Sender)
{
    (void)Sender;
    const TListItem* item = lstTools->Selected();
    if (!item)
        return;
    const std::string path = PluginTable[static_cast<std::size_t>(item->Index())].LibPath;
    // The window stays hidden for the whole call and comes back however it ends.
    Hide();
    try {
        if (!RunPlugin(path))
            ShowMessage("Error loading selected plugin!");
    } catch (...) {
        Show();
        BringToFront();
        throw;
    }
    Show();
    BringToFront();
}

void TMainForm::tabToolsShow(TComponent* Sender)
{
    (void)Sender;
    edtTools->SetCaption("");
    edtToolsExt->SetCaption("");
}

void TMainForm::chkAssociateClick(TComponent* Sender)
{
    (void)Sender;
    if (chkAssociate->Checked())
        WriteAssociation(ParamStr(0));
    else
        RemoveAssociation();
}
