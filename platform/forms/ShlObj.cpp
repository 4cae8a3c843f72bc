/*
 * Runs the shell's folder chooser through the interaction seam. The chosen path, without trailing
 * slashes, is kept in a heap ITEMIDLIST; SHGetPathFromIDListA copies it out and CoTaskMemFree
 * deletes it.
 */
#include "ShlObj.h"

#include "Interaction.h"

#include <cstring>

struct ITEMIDLIST {
    std::string Path;
};

std::string FolderWithoutSeparator(const std::string& Path)
{
    std::string p = Path;
    // The size check keeps the root: "/" stays "/", while "/home//" becomes "/home".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* Info)
{
    if (!Info)
        return nullptr;
    std::string folder;
    if (!Interaction().BrowseForFolder(Info->lpszTitle ? Info->lpszTitle : "", folder) || folder.empty())
        return nullptr;
    auto* list = new ITEMIDLIST{FolderWithoutSeparator(folder)};
    if (Info->pszDisplayName) {
        const std::size_t slash = list->Path.find_last_of('/');
        // The display name is the last path component, or the whole path for the root. It is cut
        // to MAX_PATH characters so that it fits the caller's MAX_PATH + 1 buffer with its
        // terminating zero.
        std::string name = slash == std::string::npos || list->Path == "/" ? list->Path : list->Path.substr(slash + 1);
        if (name.size() > static_cast<std::size_t>(MAX_PATH))
            name.resize(static_cast<std::size_t>(MAX_PATH));
        std::memcpy(Info->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return list;
}

bool SHGetPathFromIDListA(LPCITEMIDLIST List, char* Path)
{
    if (!Path)
        return false;
    // The buffer reads as empty text on every failure below.
    Path[0] = '\0';
    if (!List || List->Path.size() > static_cast<std::size_t>(MAX_PATH))
        return false;
    std::memcpy(Path, List->Path.c_str(), List->Path.size() + 1);
    return true;
}

void CoTaskMemFree(void* Memory) { delete static_cast<ITEMIDLIST*>(Memory); }
