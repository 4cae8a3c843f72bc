#include "WorkChecksum.h"

void FileCrc32(const std::string& Path, std::uint32_t& Crc)
{
    (void)Path;
    Crc = 0;
}

void WipeFile(const std::string& Path) { (void)Path; }
