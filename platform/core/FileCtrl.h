#pragma once
// Folders: existence, creation of a whole path, the desktop's per-user data
// and configuration folders, and whether a file or folder is in the hands of
// its owner alone (what a program checks before it loads code from there).
#include <string>

// True for an existing folder (links are followed).
bool DirectoryExists(const std::string& Dir);
// Makes the folder and every missing folder above it (mode 0755 less the
// umask); true when the folder exists afterwards.
bool ForceDirectories(const std::string& Dir);

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; with a
// trailing '/'; "" when neither is known. (freedesktop.org XDG base-directory rules.)
std::string XdgDataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; as above.
std::string XdgConfigHome();

// True when the file or folder exists (links followed), belongs to the
// running user or to root, and no one but its owner may write it.
bool OnlyOwnerMayWrite(const std::string& Path);
// The absolute path of the file or folder with every symbolic link, "." and
// ".." taken out (POSIX realpath); "" when it does not exist.
std::string ResolvedPath(const std::string& Path);
