#include "InPlaceFile.h"

#include "OpenFile.h"
#include "SecretMemory.h"
#include "SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

namespace {

// A block of a span: where it lies and how many bytes it has.
struct TSpanBlock {
    std::int64_t At;
    std::int32_t Length;
};

// The next run of data of the file open at Fd (lseek(2) SEEK_DATA, then
// SEEK_HOLE from there: every file has a hole at its end). ENXIO says that
// no data follows From; a file system that cannot tell (EINVAL), or any
// other failure, makes the rest of the file one run, so that no data is
// passed over.
bool NextDataRun(int Fd, std::int64_t From, std::int64_t& Start, std::int64_t& End)
{
    const off_t data = ::lseek(Fd, static_cast<off_t>(From), SEEK_DATA);
    if (data < 0 && errno == ENXIO)
        return false;
    if (data < 0) {
        Start = From;
        End = INT64_MAX;
        return true;
    }
    const off_t hole = ::lseek(Fd, data, SEEK_HOLE);
    Start = data;
    End = hole > data ? static_cast<std::int64_t>(hole) : INT64_MAX;
    return true;
}

}  // namespace

TOverwrite OverwriteBlocks(TStream& File, bool ThreePasses, const std::function<bool()>& Sync,
                           const std::function<void()>& EachBlock, const TNextData& NextData)
{
    static constexpr std::uint8_t Fills[3] = {0x00, 0x01, 0x2A};
    const int passes = ThreePasses ? 3 : 1;
    TOverwrite result;
    // The block holds the file's bytes until the first fill: wiped when it
    // goes, after a failed read as well.
    TSecretBytes block(static_cast<std::size_t>(WipeBlockSize));
    std::vector<TSpanBlock> span;
    span.reserve(static_cast<std::size_t>(WipeSpanBlocks));
    const auto write = [&](std::int32_t Length) {
        const std::int32_t n = File.Write(block.data(), Length);
        if (n > 0)
            result.Written = true;
        return n == Length;
    };
    std::int64_t at = File.Position();
    std::int64_t runEnd = NextData ? at : INT64_MAX;  // without runs, all up to the end is one
    bool ended = false;
    while (!ended) {
        span.clear();
        std::int64_t length = 0;
        while (!ended && span.size() < static_cast<std::size_t>(WipeSpanBlocks)) {
            if (at >= runEnd) {
                std::int64_t start = 0, end = 0;
                ended = !NextData(at, start, end);
                at = std::max(at, start);
                // A run that ends before it starts cannot be trusted: the rest is overwritten.
                runEnd = end > at ? end : INT64_MAX;
                continue;
            }
            const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(WipeBlockSize, runEnd - at));
            File.Seek(at, TSeekOrigin::soBeginning);
            bool failed = false;
            const std::int32_t n = ReadChecked(File, block.data(), want, failed);
            if (failed)
                return result;
            SecureFill(block.data(), block.size(), Fills[0]);
            File.Seek(at, TSeekOrigin::soBeginning);
            if (!write(n))
                return result;
            EachBlock();
            span.push_back({at, n});
            at += n;
            length += n;
            ended = n < want;  // the file's end
        }
        for (int pass = 1; pass < passes; ++pass) {
            if (length > 0 && !Sync())
                return result;
            SecureFill(block.data(), block.size(), Fills[pass]);
            for (const TSpanBlock& b : span) {
                File.Seek(b.At, TSeekOrigin::soBeginning);
                if (!write(b.Length))
                    return result;
                EachBlock();
            }
        }
        if (passes > 1 && length > 0 && !Sync())
            return result;
    }
    result.Done = Sync();
    return result;
}

TOverwrite OverwriteOpenFile(TFileStream& File, bool ThreePasses, const std::function<void()>& EachBlock)
{
    const int fd = File.Handle();
    const auto sync = [fd] {
        int r;
        do
            r = ::fdatasync(fd);
        while (r != 0 && errno == EINTR);
        return r == 0;
    };
    const auto nextData = [fd](std::int64_t From, std::int64_t& Start, std::int64_t& End) {
        return NextDataRun(fd, From, Start, End);
    };
    File.Seek(0, TSeekOrigin::soBeginning);
    return OverwriteBlocks(File, ThreePasses, sync, EachBlock, nextData);
}

}  // namespace kr
