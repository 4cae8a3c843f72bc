#pragma once
// The association of container files (".kre") with the program, in the key
// store and on the desktop, written and removed by chkAssociateClick.
#include <string>

// The file type and desktop entry the desktop side uses.
constexpr const char* KreMimeType = "application/x-kravelo";
constexpr const char* KreDesktopEntry = "kravelo.desktop";
// The icons of the desktop entry and of the file type, by their names in the
// icon theme.
constexpr const char* KreProgramIcon = "kravelo";
constexpr const char* KreMimeIcon = "application-x-kravelo";

// Makes ProgramPath the opener of container files: the keys of the class
// "Kravelo" and the extension ".kre" in the key store that stands for
// HKEY_CLASSES_ROOT (a value that cannot be written raises
// ERegistryException, keys written before it stay), then the desktop entry,
// the file type, their icons and the default opener of the desktop.
void WriteAssociation(const std::string& ProgramPath);
// Takes all of it back; whatever is missing or cannot be removed is passed
// over without a word, and nothing else is touched.
void RemoveAssociation();
