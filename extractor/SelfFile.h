#pragma once
// The program's own file, which carries the payload behind its image.
#include <string>

// The name the payload is read through: /proc/self/exe, this system's name
// for the running program's own file (it stays that file even when the file
// is renamed or replaced while the program runs), unless a test set another.
std::string SelfFileName();
// The folder of the program's own file, with its trailing '/'.
std::string SelfFolder();
// Tests point the program at a file of theirs ("" restores the real one).
void SetSelfFile(const std::string& FileName);
