#pragma once
// The program's folder: where it looks for "Help/Kravelo.chm", the settings
// file "Kravelo.ini", the "Plugins" folder and "extractor.dat". It is the
// folder of the program's own file, with its trailing '/'; tests point it at
// a scratch folder of their own.
#include <string>

std::string ProgramFolder();
// Empty: back to the program file's folder.
void SetProgramFolder(const std::string& Folder);
