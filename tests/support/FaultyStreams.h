#pragma once
// Streams that fail as disks do: a destination that fills up and a source
// with a bad sector, each giving the error number a file would.
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace testutil {

// A destination that takes Room bytes and then no more, as a full disk: each
// write that falls short says Error.
class TFullSink final : public TStream {
public:
    explicit TFullSink(std::int64_t Room, int Error = ENOSPC) : FRoom(Room), FCause(Error) {}
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t Count) override
    {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(Count, FRoom));
        FRoom -= n;
        FPos += n;
        FError = n < Count ? FCause : 0;
        return n;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return FPos; }
    int LastError() const override { return FError; }

private:
    std::int64_t FRoom, FPos = 0;
    int FCause, FError = 0;
};

// The bytes Data, of which reads get the first Good and then fail with
// Error; past the end, a read simply ends.
class TBadSector final : public TMemoryStream {
public:
    TBadSector(const std::vector<std::uint8_t>& Data, std::int64_t Good, int Error = EIO) : FGood(Good), FCause(Error)
    {
        TMemoryStream::Write(Data.data(), static_cast<std::int32_t>(Data.size()));
        SetPosition(0);
    }
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        const auto room = static_cast<std::int32_t>(std::clamp<std::int64_t>(FGood - Position(), 0, Count));
        const std::int32_t n = TMemoryStream::Read(Buffer, room);
        FError = n < Count && Position() < Size() ? FCause : 0;
        if (FError != 0)
            errno = FError;  // as a failed read(2) of a file: ReadChecked tells a failure by it
        return n;
    }
    int LastError() const override { return FError; }

private:
    std::int64_t FGood;
    int FCause, FError = 0;
};

}  // namespace testutil
