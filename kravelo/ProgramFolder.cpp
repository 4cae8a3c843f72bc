/*
 * An override folder lives in gFolder; while it is empty, ProgramFolder returns the executable's
 * folder.
 */
#include "ProgramFolder.h"

#include "SysUtils.h"

namespace {
std::string gFolder;
}

std::string ProgramFolder() { return gFolder.empty() ? ExeFolder() : gFolder; }

void SetProgramFolder(const std::string& Folder)
{
    gFolder = Folder.empty() ? std::string() : IncludeTrailingPathDelimiter(Folder);
}
