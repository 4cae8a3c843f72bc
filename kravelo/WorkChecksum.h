#pragma once
// The CRC-32 of a whole file and the wiping of a file, each shown in the
// wait window while the main window is disabled.
#include <cstdint>
#include <string>

// The CRC-32 of ISO-HDLC (zlib, PNG) of the file at Path into Crc; 0 when the
// file cannot be opened or read, and for an empty file.
void FileCrc32(const std::string& Path, std::uint32_t& Crc);
// Overwrites the file in place (1 or, with OptSecureWipe, 3 passes), then
// deletes it.
void WipeFile(const std::string& Path);
