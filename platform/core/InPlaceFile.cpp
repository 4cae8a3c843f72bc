#include "InPlaceFile.h"

#include "OpenFile.h"
#include "SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kr {

std::unique_ptr<TFileStream> OpenSoleFile(const std::string& FileName, TInPlaceRefusal& Refusal)
{
    Refusal = TInPlaceRefusal::OpenFailed;
    const int fd = OpenWithoutWaiting(FileName, O_RDWR | O_NOFOLLOW, false);
    if (fd < 0) {
        // ELOOP also comes from too many links on the way to the name.
        struct stat st {};
        const int err = errno;
        if (err == ELOOP && ::lstat(FileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            Refusal = TInPlaceRefusal::SymbolicLink;
        errno = err;
        return nullptr;
    }
    auto file = std::make_unique<TFileStream>(FileName, TOwnedHandle{fd});
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return nullptr;
    if (!S_ISREG(st.st_mode))
        Refusal = TInPlaceRefusal::NotRegular;
    else if (st.st_nlink != 1)
        Refusal = TInPlaceRefusal::OtherNames;
    else
        Refusal = TInPlaceRefusal::None;
    if (Refusal != TInPlaceRefusal::None)
        return nullptr;
    return file;
}

bool OverwriteBlocks(TStream& File, bool ThreePasses, const std::function<bool()>& Sync,
                     const std::function<void()>& EachBlock)
{
    static constexpr std::uint8_t Fills[3] = {0x00, 0x01, 0x2A};
    const int passes = ThreePasses ? 3 : 1;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(WipeBlockSize));
    std::int32_t last = WipeBlockSize;  // the length of the span's last block
    while (last == WipeBlockSize) {
        const std::int64_t start = File.Position();
        std::int64_t length = 0;
        std::int32_t blocks = 0;
        do {
            const std::int64_t p = File.Position();
            bool failed = false;
            last = ReadChecked(File, block.data(), WipeBlockSize, failed);
            if (failed)
                return false;
            SecureFill(block.data(), block.size(), Fills[0]);
            File.Seek(p, TSeekOrigin::soBeginning);
            if (File.Write(block.data(), last) != last)
                return false;
            EachBlock();
            ++blocks;
            length += last;
        } while (last == WipeBlockSize && blocks < WipeSpanBlocks);
        for (int pass = 1; pass < passes; ++pass) {
            if (length > 0 && !Sync())
                return false;
            SecureFill(block.data(), block.size(), Fills[pass]);
            File.Seek(start, TSeekOrigin::soBeginning);
            for (std::int32_t b = 0; b < blocks; ++b) {
                const std::int32_t n = b + 1 < blocks ? WipeBlockSize : last;
                if (File.Write(block.data(), n) != n)
                    return false;
                EachBlock();
            }
        }
        if (passes > 1 && length > 0 && !Sync())
            return false;
    }
    return Sync();
}

bool OverwriteOpenFile(TFileStream& File, bool ThreePasses, const std::function<void()>& EachBlock)
{
    const int fd = File.Handle();
    const auto sync = [fd] {
        int r;
        do
            r = ::fdatasync(fd);
        while (r != 0 && errno == EINTR);
        return r == 0;
    };
    File.Seek(0, TSeekOrigin::soBeginning);
    return OverwriteBlocks(File, ThreePasses, sync, EachBlock);
}

}  // namespace kr
