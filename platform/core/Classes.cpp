/*
 * Gives the class library's components and streams their behaviour. A component sits in its
 * owner's FComponents list and deletes the components it still owns when it is destroyed. TStream
 * builds size, full reads and writes, and copying out of each subclass's Read, Write and Seek.
 * TMemoryStream keeps its bytes in a vector and sends every growth through Reserve and every cut
 * through Shrink, so memory it gives up is wiped first. TFileStream wraps a POSIX descriptor,
 * retries interrupted calls and keeps the errno of a read or write that came short.
 */
#include "Classes.h"

#include "OpenFile.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Positions go through off_t to lseek and ftruncate, so a narrower off_t would cut 64-bit offsets.
static_assert(sizeof(off_t) == 8, "file sizes and positions are 64-bit");

// ---- TComponent -------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FDestroying = true;
    // Destroy owned components newest first; each one leaves the list itself.
    while (!FComponents.empty())
        delete FComponents.back();
    // A component that is still owned leaves its owner's list, so the owner never deletes a freed
    // pointer.
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner == this)
        return;
    // A component that changes owner leaves the old list first, so each component has one owner
    // and is listed once.
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it != FComponents.end()) {
        FComponents.erase(it);
        AComponent->FOwner = nullptr;
    }
}

// ---- TStream ----------------------------------------------------------------

std::int64_t TStream::Size()
{
    // Finds the end by seeking there and then seeks back, so the stream must be seekable; the
    // position ends where it started.
    const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* Buffer, std::int32_t Count)
{
    if (Count > 0 && Read(Buffer, Count) != Count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, std::int32_t Count)
{
    if (Count > 0 && Write(Buffer, Count) != Count)
        throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* Source, std::int64_t Count)
{
    // A count of 0 copies the whole source from its start. For example, a 100000-byte source goes
    // over as 65536 bytes and then 34464 bytes.
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    if (Count <= 0)
        return 0;
    constexpr std::int32_t kPiece = 65536;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::int64_t>(Count, kPiece)));
    std::int64_t left = Count;
    while (left > 0) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(left, kPiece));
        Source->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return Count;
}

std::int32_t ReadChecked(TStream& Source, void* Buffer, std::int32_t Count, bool& Failed)
{
    // The stream's Read gives what arrived before a failure; errno tells a
    // failure from the end of the file.
    errno = 0;
    const std::int32_t n = Source.Read(Buffer, Count);
    // A short count with errno still 0 is the end of the data. A negative count always counts as a
    // failure and is returned as 0.
    Failed = n < 0 || (n < Count && errno != 0);
    return n < 0 ? 0 : n;
}

// ---- TMemoryStream ----------------------------------------------------------

std::int32_t TMemoryStream::Read(void* Buffer, std::int32_t Count)
{
    const std::int64_t size = Size();
    if (Count <= 0 || FPosition >= size)
        return 0;
    // For example, with size 10, position 7 and Count 5, three bytes are read.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(Count, size - FPosition));
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

TMemoryStream& TMemoryStream::operator=(const TMemoryStream& Other)
{
    if (this != &Other) {
        // The old bytes are wiped before the assignment reuses or replaces the vector's memory.
        Shrink(0);
        FData = Other.FData;
        FPosition = Other.FPosition;
    }
    return *this;
}

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& Other) noexcept
{
    if (this != &Other) {
        Shrink(0);
        FData = std::move(Other.FData);
        FPosition = std::exchange(Other.FPosition, 0);
    }
    return *this;
}

TMemoryStream::~TMemoryStream() { Shrink(0); }

void TMemoryStream::Reserve(std::size_t Size)
{
    if (Size <= FData.capacity())
        return;
    std::vector<std::uint8_t> room;
    // Growing to at least double the capacity keeps repeated small writes from reallocating, and
    // wiping, each time.
    room.reserve(std::max(Size, 2 * FData.capacity()));
    // The bytes are copied into the new block, and the old block is wiped before the swap hands it
    // to room, which frees it on return.
    room.assign(FData.begin(), FData.end());
    Shrink(0);
    FData.swap(room);
}

void TMemoryStream::Shrink(std::size_t Size) noexcept
{
    if (Size >= FData.size())
        return;
    SecureZero(FData.data() + Size, FData.size() - Size);
    FData.resize(Size);
}

std::int32_t TMemoryStream::Write(const void* Buffer, std::int32_t Count)
{
    if (Count <= 0)
        return 0;
    // A write past the end grows the stream, and resize fills any gap with zeros. For example,
    // size 4, position 10 and 2 bytes give size 12, with bytes 4 to 9 zero.
    const std::int64_t end = FPosition + Count;
    if (end > Size()) {
        // Reserve comes before resize so that growth goes through the wiping reallocation and not
        // the vector's own.
        Reserve(static_cast<std::size_t>(end));
        FData.resize(static_cast<std::size_t>(end));
    }
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
    FPosition = end;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    std::int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent)
        base = FPosition;
    else if (Origin == TSeekOrigin::soEnd)
        base = Size();
    // A position below 0 is clamped to 0; a position past the end is allowed, and a later Write
    // fills the gap.
    FPosition = std::max<std::int64_t>(0, base + Offset);
    return FPosition;
}

void TMemoryStream::SetSize(std::int64_t NewSize)
{
    // A negative size means 0. Shrink wipes a cut tail, and Reserve makes room for growth, which
    // resize fills with zeros.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(0, NewSize));
    Shrink(size);
    Reserve(size);
    FData.resize(size);
    FPosition = std::min(FPosition, Size());
}

void TMemoryStream::Clear()
{
    Shrink(0);
    FPosition = 0;
}

// ---- TFileStream ------------------------------------------------------------

namespace {
std::string OpenFailure(const char* What, const std::string& FileName)
{
    const char* why = errno == EINVAL ? "Not a regular file" : std::strerror(errno);
    return std::string(What) + " \"" + FileName + "\". " + why;
}
}  // namespace

TFileStream::TFileStream(const std::string& FileName, std::uint16_t Mode) : FFileName(FileName)
{
    // fmCreate is all ones, so it is checked before the access bits are masked; masked, it would
    // read as 3 and open read-only.
    if (Mode == fmCreate) {
        FHandle = kr::OpenWithoutWaiting(FileName, O_RDWR | O_CREAT | O_TRUNC, false);
        if (FHandle < 0)
            throw EFCreateError(OpenFailure("Cannot create file", FileName));
        return;
    }
    int flags = O_RDONLY;
    // Only the low two bits choose the access mode, and the share flags are ignored.
    switch (Mode & 0x0003) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: break;
    }
    // Only a regular file is opened: the tasks open what the user names.
    FHandle = kr::OpenWithoutWaiting(FileName, flags, true);
    if (FHandle < 0)
        throw EFOpenError(OpenFailure("Cannot open file", FileName));
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

std::int32_t TFileStream::Read(void* Buffer, std::int32_t Count)
{
    std::int32_t total = 0;
    auto* p = static_cast<std::uint8_t*>(Buffer);
    FError = 0;
    while (total < Count) {
        const ssize_t n = ::read(FHandle, p + total, static_cast<std::size_t>(Count - total));
        // An interrupted call is retried and not reported.
        if (n < 0 && errno == EINTR)
            continue;
        // A failed read keeps its errno, while the end of the file leaves FError at 0.
        if (n < 0)
            FError = errno;
        if (n <= 0)
            break;
        total += static_cast<std::int32_t>(n);
    }
    return total;
}

std::int32_t TFileStream::Write(const void* Buffer, std::int32_t Count)
{
    std::int32_t total = 0;
    const auto* p = static_cast<const std::uint8_t*>(Buffer);
    FError = 0;
    while (total < Count) {
        const ssize_t n = ::write(FHandle, p + total, static_cast<std::size_t>(Count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Full disk or file-size limit: report the short count, and why
            // (POSIX gives a write of no bytes to a regular file no cause).
            FError = n < 0 ? errno : EIO;
            break;
        }
        total += static_cast<std::int32_t>(n);
    }
    return total;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    int whence = SEEK_SET;
    if (Origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (Origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    const off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

void TFileStream::SetSize(std::int64_t NewSize)
{
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError("Cannot set size of \"" + FFileName + "\". " + std::strerror(errno));
    // Cutting the file below the current position moves the position to the new end.
    if (Position() > NewSize)
        SetPosition(NewSize);
}
