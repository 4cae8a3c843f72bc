#include "WorkChecksum.h"

#include "CRCForm.h"
#include "Crc32.h"
#include "Dialogs.h"
#include "InPlaceFile.h"
#include "Main.h"
#include "Variabile.h"
#include "WinApi.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The wait window up and the main window disabled for one checksum or wipe.
class TWaitScope {
public:
    TWaitScope(const std::string& Path, const std::string& Title)
    {
        if (MainForm)
            MainForm->SetEnabled(false);
        if (formCRC) {
            formCRC->lblFileName->SetCaption(Path);
            formCRC->GroupBox1->SetCaption(Title);
            formCRC->Show();
        }
    }
    ~TWaitScope()
    {
        if (MainForm)
            MainForm->SetEnabled(true);
        if (formCRC)
            formCRC->Hide();
    }
    TWaitScope(const TWaitScope&) = delete;
    TWaitScope& operator=(const TWaitScope&) = delete;
};

void ProcessMessages() { Application->ProcessMessages(); }

}  // namespace

std::int32_t ReadChecked(TStream& Source, void* Buffer, std::int32_t Count, bool& Failed)
{
    // The stream's Read gives what arrived before a failure; errno tells a
    // failure from the end of the file.
    errno = 0;
    const std::int32_t n = Source.Read(Buffer, Count);
    Failed = n < 0 || (n < Count && errno != 0);
    return n < 0 ? 0 : n;
}

bool Crc32OfStream(TStream& Source, std::uint32_t& Crc, const std::function<void()>& BeforeRead)
{
    // The running value starts from 0, the preset of all bits set, and is the
    // final value after each piece (the convention zlib's crc32 keeps).
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(CrcReadSize));
    for (;;) {
        BeforeRead();
        bool failed = false;
        const std::int32_t n = ReadChecked(Source, buffer.data(), CrcReadSize, failed);
        if (failed)
            return false;
        if (n == 0)
            break;
        crc = kr::Crc32Update(crc, buffer.data(), static_cast<std::size_t>(n));
    }
    Crc = crc;
    return true;
}

void FileCrc32(const std::string& Path, std::uint32_t& Crc)
{
    TWaitScope wait(Path, "  Calculating CRC32 for file  ");
    Crc = 0;  // the complement of the untouched preset: a file that cannot be opened
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        return;
    }
    // A read that fails part-way must not give the checksum of a shorter
    // file, which a stored CRC could then match: it gives 0 as well.
    std::uint32_t crc = 0;
    if (Crc32OfStream(*file, crc, [] { ProcessMessages(); }))
        Crc = crc;
}

bool OverwriteBlocks(TStream& File, bool ThreePasses,
                     const std::function<bool(std::int64_t Offset, std::int64_t Count)>& SyncSpan,
                     const std::function<bool()>& Sync, const std::function<void()>& EachBlock)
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
            if (length > 0 && !SyncSpan(start, length))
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
        if (passes > 1 && length > 0 && !SyncSpan(start, length))
            return false;
    }
    return Sync();
}

bool OverwriteBlocks(TStream& File, bool ThreePasses, const std::function<bool()>& Sync,
                     const std::function<void()>& EachBlock)
{
    return OverwriteBlocks(
        File, ThreePasses, [&Sync](std::int64_t, std::int64_t) { return Sync(); }, Sync, EachBlock);
}

bool OverwriteFile(TFileStream& File)
{
    const int fd = File.Handle();
    File.Seek(0, TSeekOrigin::soBeginning);
    return OverwriteBlocks(
        File, OptSecureWipe,
        [fd](std::int64_t Offset, std::int64_t Count) { return kr::FlushFileRange(fd, Offset, Count); },
        [fd] { return FlushFileBuffers(static_cast<HANDLE>(fd)) != 0; }, [] { ProcessMessages(); });
}

namespace {

// Why a file was not overwritten, for the error box.
std::string RefusalText(kr::TInPlaceRefusal Refusal, int Error)
{
    switch (Refusal) {
    case kr::TInPlaceRefusal::SymbolicLink:
        return "It is a symbolic link: overwriting it would destroy the file it points to.";
    case kr::TInPlaceRefusal::OtherNames:
        return "It has other names (hard links): overwriting it would destroy the file under those names too.";
    case kr::TInPlaceRefusal::NotRegular: return "It is not a regular file.";
    case kr::TInPlaceRefusal::None:
    case kr::TInPlaceRefusal::OpenFailed: break;
    }
    return std::strerror(Error);
}

}  // namespace

void WipeFile(const std::string& Path)
{
    TWaitScope wait(Path, "  Wipping file  ");
    const std::string wiped = ExtractFilePath(Path) + "wiped.file";
    const bool moved = RenameFile(Path, wiped);
    const std::string target = moved ? wiped : Path;
    // A link renamed is still a link: what it reaches is decided on the
    // opened file, never on a name looked at before.
    kr::TInPlaceRefusal refusal = kr::TInPlaceRefusal::None;
    std::unique_ptr<TFileStream> file = kr::OpenSoleFile(target, refusal);
    bool done = false;
    std::string cause;
    if (file) {
        done = OverwriteFile(*file);
        if (!done)
            cause = std::strerror(errno);
        file.reset();
    } else {
        cause = RefusalText(refusal, errno);
    }
    if (done) {
        DeleteFile(target);  // a failed delete is not reported
        return;
    }
    // The user asked for a wipe that did not happen: the file goes back to
    // its name, and the user learns of it.
    if (moved)
        RenameFile(wiped, Path);
    MessageDlg("Unable to wipe file \"" + Path + "\": it was left in place. " + cause, mtError, mbOK, 0);
}
