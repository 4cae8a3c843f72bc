#include "WorkPlugins.h"

#include "Dialogs.h"
#include "FileCtrl.h"
#include "Forms.h"
#include "Main.h"
#include "ProgramFolder.h"
#include "Variabile.h"
#include "WinApi.h"

#include <algorithm>
#include <vector>

namespace {

using TQuery = const char* (*)();
using TExec = void (*)(void* Application, unsigned char Language);

// Loading a library runs its start-up code: plug-ins come only from the
// program's own absolute folder, never from one relative to the current
// folder, and only from a folder and files that no one but their owner
// (the user or root) may change.
std::string PluginFolder()
{
    const std::string program = ProgramFolder();
    if (program.empty() || program[0] != PathDelim)
        return {};
    const std::string folder = program + "Plugins/";
    return OnlyOwnerMayWrite(folder) ? folder : std::string();
}

[[noreturn]] void LoadError() { throw EDLLLoadError("DLL Load Error!"); }

// A name in the folder may be a symbolic link: what is judged, and loaded,
// is the file it leads to, under the rules of the folder, with its own
// folder; the listed folder must still pass, as it decides what the name
// leads to.
HMODULE LoadPluginLibrary(const std::string& LibPath)
{
    const std::string file = ResolvedPath(LibPath);
    if (file.empty() || !OnlyOwnerMayWrite(ExtractFilePath(LibPath)) || !OnlyOwnerMayWrite(ExtractFilePath(file)) ||
        !OnlyOwnerMayWrite(file))
        LoadError();
    const HMODULE lib = LoadLibraryA(file.c_str());
    if (lib < 32)
        LoadError();
    return lib;
}

// The text at the address, up to its terminating zero or Limit characters.
std::string Take(const char* Text, std::size_t Limit)
{
    std::size_t n = 0;
    while (Text && n < Limit && Text[n] != '\0')
        ++n;
    return Text ? std::string(Text, n) : std::string();
}

// Asks the plug-in for its name and descriptions; false when it does not
// load, lacks an export or raises. The library goes only once whatever it
// raised is gone: the exception may live in its code.
bool QueryPlugin(TPlugin& P)
{
    HMODULE lib = 0;
    bool ok = false;
    try {
        lib = LoadPluginLibrary(P.LibPath);
        const auto name = reinterpret_cast<TQuery>(GetProcAddress(lib, "D_NAME"));
        const auto eng = reinterpret_cast<TQuery>(GetProcAddress(lib, "D_ENG"));
        const auto rom = reinterpret_cast<TQuery>(GetProcAddress(lib, "D_ROM"));
        if (!name || !eng || !rom)
            LoadError();
        // Each string is copied before the next call into the library.
        P.SetPluginName(Take(name(), 255));
        P.SetDescEng(Take(eng(), TPlugin::DescCapacity));
        P.SetDescRom(Take(rom(), TPlugin::DescCapacity));
        ok = true;
    } catch (...) {
    }
    if (lib)
        FreeLibrary(lib);
    return ok;
}

// The names of the folder that match "*.so" (files and folders alike), in
// the folder's order; of more than the table holds, the first in name order.
std::vector<std::string> ListPlugins(const std::string& Folder)
{
    std::vector<std::string> names;
    TSearchRec f;
    for (int r = FindFirst(Folder + "*.so", faAnyFile, f); r == 0; r = FindNext(f))
        names.push_back(f.Name);
    FindClose(f);
    if (names.size() > PluginCapacity) {
        std::vector<std::string> sorted(names);
        std::nth_element(sorted.begin(), sorted.begin() + PluginCapacity - 1, sorted.end());
        const std::string last = sorted[PluginCapacity - 1];
        std::erase_if(names, [&last](const std::string& N) { return N > last; });
    }
    return names;
}

}  // namespace

void LoadPlugins()
{
    PluginCount = 0;
    for (TPlugin& p : PluginTable)
        p = TPlugin{};
    const std::string folder = PluginFolder();
    if (!folder.empty())
        for (const std::string& name : ListPlugins(folder))
            PluginTable[PluginCount++].LibPath = folder + name;
    for (std::size_t i = 0; i < PluginCount; ++i)
        if (!QueryPlugin(PluginTable[i]))
            PluginTable[i].LibPath.clear();
    // The entries that answered close up, in their order.
    const auto kept = std::stable_partition(PluginTable.begin(), PluginTable.begin() + PluginCount,
                                            [](const TPlugin& P) { return !P.LibPath.empty(); });
    std::fill(kept, PluginTable.begin() + PluginCount, TPlugin{});
    PluginCount = static_cast<std::uint8_t>(kept - PluginTable.begin());

    TListView* list = MainForm->lstTools;
    list->Items().Clear();
    for (std::size_t i = 0; i < PluginCount; ++i) {
        TListItem* item = list->Items().Add();
        item->SetCaption(PluginTable[i].PluginName);
        item->SetImageIndex(0);
    }
}

bool RunPlugin(const std::string& LibPath)
{
    HMODULE lib = 0;
    bool ok = false;
    try {
        lib = LoadPluginLibrary(LibPath);
        const auto exec = reinterpret_cast<TExec>(GetProcAddress(lib, "D_EXEC"));
        if (!exec)
            LoadError();
        exec(Application, OptLanguage);
        ok = true;
    } catch (...) {
    }
    if (lib)
        FreeLibrary(lib);
    return ok;
}

extern "C" __attribute__((visibility("default"))) int KrApplicationShowMessage(void* App, const char* Text)
{
    if (!App || App != static_cast<void*>(Application) || !Text)
        return 0;
    try {
        // The text may be a secret (the generator's password): the box reads
        // it where it is, and the plug-in wipes it after.
        ShowMessage(std::string_view(Text));
        return 1;
    } catch (...) {
        // Nothing raised here may cross into the plug-in's code.
        return 0;
    }
}
