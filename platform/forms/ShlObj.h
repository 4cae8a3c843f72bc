#pragma once
// The shell's folder chooser, called as the programs call it: fill a
// BROWSEINFOA, show it with SHBrowseForFolderA, read the path with
// SHGetPathFromIDListA, free the item list with CoTaskMemFree (or hold it in
// a TItemIdList). The chooser goes through the interaction seam.
#include "WinApi.h"

#include <cstdint>
#include <memory>
#include <string>

using LPARAM = std::intptr_t;

// Paths on this system may be as long as PATH_MAX, so the path buffers of
// the callers are this size (plus the terminating zero).
constexpr int MAX_PATH = 4096;

constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;

struct ITEMIDLIST;  // the chosen folder (opaque)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, unsigned, LPARAM, LPARAM);

struct BROWSEINFOA {
    HWND hwndOwner = 0;
    LPCITEMIDLIST pidlRoot = nullptr;  // null: the whole file system
    char* pszDisplayName = nullptr;    // receives the folder's own name (MAX_PATH + 1)
    const char* lpszTitle = nullptr;
    unsigned ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;        // not called
    LPARAM lParam = 0;
    int iImage = 0;
};

// Null when the user cancels; otherwise the chosen folder, to be freed.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* Info);
// Copies the folder's path (no trailing '/', except the root) into Path,
// which holds MAX_PATH + 1 characters; false (and an empty text) when the
// list is null or the path does not fit.
bool SHGetPathFromIDListA(LPCITEMIDLIST List, char* Path);
void CoTaskMemFree(void* Memory);

struct TItemIdListFree {
    void operator()(ITEMIDLIST* List) const { CoTaskMemFree(List); }
};
using TItemIdList = std::unique_ptr<ITEMIDLIST, TItemIdListFree>;

// A folder path as the chooser gives it: without its trailing separators,
// except the root itself.
std::string FolderWithoutSeparator(const std::string& Path);
