#include "Registry.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::string RootFolderName(HKEY Root)
{
    if (Root == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (Root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    return {};
}

// The store's folder for the root key, with a trailing '/'; "" when neither
// the data folder nor a home folder is known. Above is set to the length of
// the data folder's part of it: the user's own folders, which may well be
// links (a home under a linked /home, XDG_DATA_HOME through a link).
std::string StoreFolder(HKEY Root, std::size_t& Above)
{
    const std::string rootName = RootFolderName(Root);
    if (rootName.empty())
        return {};
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {  // a relative setting is to be ignored
        base = xdg;
    } else {
        const std::string home = GetHomePath();
        if (home.empty())
            return {};
        base = IncludeTrailingPathDelimiter(home) + ".local/share";
    }
    base = IncludeTrailingPathDelimiter(base);
    Above = base.size();
    return base + "kravelo/registry/" + rootName + "/";
}

bool IsDirectory(const std::string& Path, bool FollowLinks = false)
{
    struct stat st {};
    return (FollowLinks ? ::stat(Path.c_str(), &st) : ::lstat(Path.c_str(), &st)) == 0 && S_ISDIR(st.st_mode);
}

// Every folder of the path Folder (made when Create and missing) must be a
// folder: through links within its first Above characters, and a folder
// itself, no link, inside the store.
bool CheckFolders(const std::string& Folder, std::size_t Above, bool Create)
{
    for (std::size_t p = 1; p <= Folder.size(); ++p) {
        if (p < Folder.size() && Folder[p] != '/')
            continue;
        const std::string part = Folder.substr(0, p);
        const bool follow = p < Above;
        if (IsDirectory(part, follow))
            continue;
        if (!Create || (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) || !IsDirectory(part, follow))
            return false;
    }
    return true;
}

bool ValidName(const std::string& Name)
{
    return Name != "." && Name != ".." && Name.find('/') == std::string::npos && Name.find('\0') == std::string::npos;
}

// The entry of Folder whose name equals Name without regard to case, and is
// a folder (Directory) or a plain file; "" when there is none.
std::string FindEntry(const std::string& Folder, const std::string& Name, bool Directory)
{
    DIR* dir = ::opendir(Folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* e = ::readdir(dir)) {
        if (!SameText(e->d_name, Name))
            continue;
        struct stat st {};
        if (::lstat((Folder + e->d_name).c_str(), &st) == 0 && (Directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

int RemoveEntry(const char* Path, const struct stat*, int Type, struct FTW*)
{
    return Type == FTW_DP ? ::rmdir(Path) : ::unlink(Path);
}
}  // namespace

void TRegistry::SetRootKey(HKEY Value)
{
    CloseKey();
    FRootKey = Value;
}

bool TRegistry::Resolve(const std::string& Key, bool Create, std::string& Folder, std::string& Path) const
{
    const bool relative = Key.empty() || Key[0] != '\\';
    std::size_t above = 0;
    const std::string store = StoreFolder(FRootKey, above);
    if (store.empty())
        return false;
    if (relative && FOpen) {
        Folder = FCurrentFolder;
        Path = FCurrentPath;
    } else {
        Folder = store;
        Path.clear();
    }
    if (!CheckFolders(Folder, above, Create))
        return false;
    std::size_t start = relative ? 0 : 1;
    while (start <= Key.size()) {
        auto end = Key.find('\\', start);
        if (end == std::string::npos)
            end = Key.size();
        const std::string name = Key.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (!ValidName(name))
            return false;
        std::string entry = FindEntry(Folder, name, true);
        if (entry.empty()) {
            if (!Create)
                return false;
            if (::mkdir((Folder + name).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
            entry = FindEntry(Folder, name, true);
            if (entry.empty())
                return false;  // a value file of that name stands in the way
        }
        Folder += entry + "/";
        Path += (Path.empty() ? "" : "\\") + entry;
    }
    return true;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate)
{
    std::string folder, path;
    if (!Resolve(Key, CanCreate, folder, path))
        return false;
    FOpen = true;
    FCurrentFolder = folder;
    FCurrentPath = path;
    return true;
}

void TRegistry::CloseKey()
{
    FOpen = false;
    FCurrentFolder.clear();
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string& Key) const
{
    std::string folder, path;
    return Resolve(Key, false, folder, path);
}

bool TRegistry::DeleteKey(const std::string& Key)
{
    std::string folder, path;
    if (Key.find_first_not_of('\\') == std::string::npos || !Resolve(Key, false, folder, path) || path.empty())
        return false;  // a path must name a key below where it starts
    folder.pop_back();
    // Depth first, never following a link out of the store.
    return ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value)
{
    if (!FOpen || Name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        throw ERegistryException("Failed to set data for '" + Name + "'");
    std::string file = FindEntry(FCurrentFolder, "=" + Name, false);
    if (file.empty())
        file = "=" + Name;
    if (!SaveFileContents(FCurrentFolder + file, Value))
        throw ERegistryException("Failed to set data for '" + Name + "'");
}

std::string TRegistry::ReadString(const std::string& Name) const
{
    if (!FOpen || Name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return {};
    const std::string file = FindEntry(FCurrentFolder, "=" + Name, false);
    std::string value;
    if (file.empty() || !LoadFileContents(FCurrentFolder + file, value))
        return {};
    return value;
}
