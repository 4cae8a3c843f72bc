#pragma once
// The windowed interaction seam: message boxes as small modal forms, the
// desktop's file and folder choosers (FLTK's native chooser: the GTK one
// when the desktop has it, FLTK's own otherwise), modal forms run in their
// own loop. Shell calls go to the seam that was in force before (the
// platform's). A program puts it in force at start:
//     InstallWindowedInteraction();
//     Application->Initialize();
//     ...
#include "Interaction.h"

#include <string>

class TFormsInteraction : public TInstalledInteraction {
public:

    int MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text) override;
    bool OpenFile(const TFileDialogRequest& Request, std::string& FileName) override;
    bool SaveFile(const TFileDialogRequest& Request, std::string& FileName) override;
    bool BrowseForFolder(const std::string& Title, std::string& Folder) override;
    int ShowModal(const std::string& Caption, const std::function<int()>& RunModal, std::string* EditText) override;
    std::intptr_t ShellOpen(const std::string& Verb, const std::string& Target) override;

private:
    bool ChooseFile(const TFileDialogRequest& Request, std::string& FileName, bool Save);
};

// Puts the windowed seam in force for the rest of the program; the
// application keeps it until after its last form. Call it once at start,
// before Application->Initialize(); a second call changes nothing.
void InstallWindowedInteraction();

// The class library's filter ("Text files (*.txt)|*.TXT|...") as FLTK's
// ("Text files (*.txt)\t*.[Tt][Xx][Tt]\n..."): Windows patterns ignore case
// and "*.*" matches every name. The chooser then shows each name as it
// stands, with these entries only.
std::string FltkFilter(const std::string& Filter);
