/*
 * Holds the name that stands for the program's own file: one a test set, else /proc/self/exe.
 */
#include "SelfFile.h"

#include "SysUtils.h"

namespace {
std::string gSelf;
}

std::string SelfFileName() { return gSelf.empty() ? std::string("/proc/self/exe") : gSelf; }

std::string SelfFolder() { return gSelf.empty() ? ExeFolder() : ExtractFilePath(gSelf); }

void SetSelfFile(const std::string& FileName) { gSelf = FileName; }
