#pragma once
// A key store in the manner of the Windows registry, kept per user under
// $XDG_DATA_HOME (default ~/.local/share) in kravelo/registry/<root key>:
// one folder per key, each value a file in its key's folder ("=" followed by
// the value's name; "=" alone holds the key's default value). Key and value
// names are compared without regard to letter case. Only string values.
#include "SysUtils.h"
#include "WinApi.h"

#include <string>

class ERegistryException : public Exception { using Exception::Exception; };

class TRegistry {
public:
    TRegistry() = default;  // root HKEY_CURRENT_USER, no key open
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY Value);  // closes the open key
    // The open key's path below the root, "" for the root or no key.
    const std::string& CurrentPath() const { return FCurrentPath; }

    // Key paths hold names separated by '\'. A path that begins with '\' is
    // taken from the root; any other path from the open key (from the root
    // when none is open). With CanCreate every missing key on the path is
    // made. On success the key becomes the open key; on failure the key open
    // before stays open. Names "." and "..", and names holding '/', are
    // refused.
    bool OpenKey(const std::string& Key, bool CanCreate);
    void CloseKey();
    bool KeyExists(const std::string& Key) const;
    // Deletes the key with every key and value below it; false when it is
    // missing or cannot be deleted.
    bool DeleteKey(const std::string& Key);

    // The open key's value of that name ("" for the default value). Raises
    // ERegistryException "Failed to set data for '<Name>'" when it cannot
    // be written (no key open among the causes).
    void WriteString(const std::string& Name, const std::string& Value);
    // "" when there is no such value.
    std::string ReadString(const std::string& Name) const;

private:
    bool Resolve(const std::string& Key, bool Create, std::string& Folder, std::string& Path) const;

    HKEY FRootKey = HKEY_CURRENT_USER;
    bool FOpen = false;
    std::string FCurrentPath;
    std::string FCurrentFolder;  // the open key's folder, with a trailing '/'
};
