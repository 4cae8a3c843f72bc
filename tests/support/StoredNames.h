#pragma once
// Stored names from containers and the paths a reader restores them to: the
// folder, a '/' unless it ends in one, then only the stored name's final
// component. One table for the path rule of the platform core and for the
// container format's restored path.
#include <string>

namespace testutil {

struct TStoredNameCase {
    const char* Folder;
    std::string Stored;
    const char* Path;
};

inline const TStoredNameCase StoredNameCases[] = {
    {"/out", "report.txt", "/out/report.txt"},
    {"/data/", "report.txt", "/data/report.txt"},
    {"/home/u/", "report.txt", "/home/u/report.txt"},
    {"/", "report.txt", "/report.txt"},
    {"/out", "sub\\report.txt", "/out/report.txt"},
    {"/out", "..\\report.txt", "/out/report.txt"},
    {"/out", "../report.txt", "/out/report.txt"},
    {"/out", "../../etc/passwd", "/out/passwd"},
    {"/out", "C:report.txt", "/out/report.txt"},
    {"/out", "C:\\docs\\report.txt", "/out/report.txt"},
    {"/", "..\\report.txt", "/report.txt"},
    // No final component leaves the folder itself, which no file can be.
    {"/out", "report\\", "/out/"},
    {"/out", "dir/", "/out/"},
    {"/out/", "x\\", "/out/"},
    {"/out", "", "/out/"},
    // "." and ".." would name the folder or its parent: no final component.
    {"/out", ".", "/out/"},
    {"/out", "..", "/out/"},
    {"/out/", "sub\\..", "/out/"},
    {"/out", "a/.", "/out/"},
    {"/out", "C:..", "/out/"},
    {"/out", std::string(".\0x", 3), "/out/"},
    // Names that only look like them are files.
    {"/out", "...", "/out/..."},
    {"/out", ".hidden", "/out/.hidden"},
    {"/out", "..x", "/out/..x"},
    // A NUL inside a stored name ends it, as the file system reads it: the
    // path a reader compares with the container's own is the one it opens.
    {"/out", std::string("report.kre\0.txt", 15), "/out/report.kre"},
    {"/out", std::string("a\0b\\c.txt", 9), "/out/c.txt"},
    {"/out", std::string("\0x", 2), "/out/"},
};

}  // namespace testutil
