/*
 * Defines the shared state declared in Variabile.h with its start values, and the end-of-run
 * release of its strings.
 */
#include "Variabile.h"

std::string DefaultDecOutputPath() { return IncludeTrailingPathDelimiter(GetHomePath()); }

bool StopRequested = false;
std::string DecOutputPath = DefaultDecOutputPath();
bool OptEncWipeInput = false;
bool OptDecWipeInput = false;
bool OptIncludePass = false;
bool OptIncludeCRC = false;
bool OptCompress = false;
bool OptSelfExtract = false;
bool OptSecureWipe = false;
std::uint8_t OptLanguage = 0;
std::uint8_t OptAlgorithm = 0;
std::uint8_t OptCipherMode = 0;
std::uint8_t PluginCount = 0;

TKR_blockcipher* TaskCipher = nullptr;
TContainerHeader TaskHeader;
std::int32_t StartSecs = 0;
std::int32_t NowSecs = 0;
TTimeParts TimeParts;
std::string EncInputPath;
std::string EncOutputPath;
std::string DecInputPath;
std::array<std::string, UiTextCount> UiTexts;
TOpenDialog* OpenDlg = nullptr;
TSaveDialog* SaveDlg = nullptr;
std::array<TPlugin, PluginCapacity> PluginTable;

namespace {
// This drops the capacity as well as the length: clear alone would keep the buffer allocated.
void Release(std::string& S)
{
    S.clear();
    S.shrink_to_fit();
}
}  // namespace

// Only LibPath is released in each plug-in entry; the name and description strings are left as
// they are.
void ReleaseVariabile()
{
    for (auto& p : PluginTable)
        Release(p.LibPath);
    for (auto& t : UiTexts)
        Release(t);
    Release(DecOutputPath);
    Release(DecInputPath);
    Release(EncOutputPath);
    Release(EncInputPath);
}
