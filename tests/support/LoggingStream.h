#pragma once
// A memory stream that logs what is done to it, for routines whose order of
// reads, writes and syncs is the point: "R<count>" for a read, "W<count>:<fill>"
// for a write (its first byte), "S" for a sync; and the byte pattern the
// tests fill it with.
#include "Classes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testutil {

// Byte i = (131 i + i div 251) mod 256: no runs, and no fill of a wipe for long.
inline std::string PatternText(std::size_t Size)
{
    std::string s(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return s;
}

// Log entries, built without string concatenation (which GCC 12 misreads
// under -Wrestrict).
inline std::string R(std::size_t N)
{
    char b[32];
    std::snprintf(b, sizeof b, "R%zu", N);
    return b;
}
inline std::string W(std::size_t N, int Fill)
{
    char b[32];
    std::snprintf(b, sizeof b, "W%zu:%d", N, Fill);
    return b;
}

class TLoggingStream : public TMemoryStream {
public:
    explicit TLoggingStream(const std::string& Content)
    {
        Write(Content.data(), static_cast<std::int32_t>(Content.size()));
        SetPosition(0);
        Log.clear();
    }
    std::int32_t Read(void* Buffer, std::int32_t Count) override
    {
        const std::int32_t n = TMemoryStream::Read(Buffer, Count);
        Log.push_back(R(static_cast<std::size_t>(n)));
        return n;
    }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        const auto fill = Count > 0 ? static_cast<const std::uint8_t*>(Buffer)[0] : 0;
        Log.push_back(W(static_cast<std::size_t>(Count), fill));
        return TMemoryStream::Write(Buffer, Count);
    }
    bool Sync()
    {
        Log.push_back("S");
        return true;
    }
    std::string Content() const { return {Bytes().begin(), Bytes().end()}; }
    std::vector<std::string> Log;
};

}  // namespace testutil
