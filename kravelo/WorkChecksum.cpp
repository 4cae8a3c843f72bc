// Minimal stand-ins until the wait-window versions land: the same results,
// read and written through the platform's streams.
#include "WorkChecksum.h"

#include "Classes.h"
#include "Variabile.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

void FileCrc32(const std::string& Path, std::uint32_t& Crc)
{
    Crc = 0;
    std::unique_ptr<TFileStream> f;
    try {
        f = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        return;
    }
    std::vector<std::uint8_t> buf(65521);
    uLong crc = crc32(0, nullptr, 0);
    std::int32_t n;
    while ((n = f->Read(buf.data(), static_cast<std::int32_t>(buf.size()))) > 0)
        crc = crc32(crc, buf.data(), static_cast<uInt>(n));
    Crc = static_cast<std::uint32_t>(crc);
}

void WipeFile(const std::string& Path)
{
    std::string name = ExtractFilePath(Path) + "wiped.file";
    if (!RenameFile(Path, name))
        name = Path;
    try {
        TFileStream f(name, fmOpenReadWrite);
        std::vector<std::uint8_t> buf(32768);
        std::int32_t n;
        bool written = true;
        do {
            const std::int64_t p = f.Position();
            n = f.Read(buf.data(), 32768);
            for (std::uint8_t fill : {0x00, 0x01, 0x2A}) {
                std::fill(buf.begin(), buf.end(), fill);
                f.SetPosition(p);
                written = f.Write(buf.data(), n) == n && written;
                if (!OptSecureWipe)
                    break;
            }
        } while (n == 32768 && written);
    } catch (const EStreamError&) {
    }
    DeleteFile(name);
}
