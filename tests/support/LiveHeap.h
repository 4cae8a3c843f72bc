#pragma once
// A program's heap as it stands, read through /proc (a test may read its
// own memory and that of a program it started): for secrets left in blocks
// the program keeps, which the free() scan never sees.
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace testutil {

// How many times Needle stands in the program's main heap (the "[heap]"
// mapping that brk grows; a sanitizer's allocator keeps none there); -1 when
// it could not be read. The heap is read piece by piece into the stack, so
// that a test may look at its own heap with a needle that is not on it.
inline int HeapCount(pid_t Pid, std::string_view Needle)
{
    const std::string proc = "/proc/" + std::to_string(Pid);
    std::uintptr_t from = 0, to = 0;
    {
        std::ifstream maps(proc + "/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.size() > 6 && line.compare(line.size() - 6, 6, "[heap]") == 0) {
                std::istringstream range(line);
                char dash = 0;
                range >> std::hex >> from >> dash >> to;
                break;
            }
    }
    if (to <= from || Needle.empty() || Needle.size() > 4096)
        return -1;
    std::ifstream mem(proc + "/mem", std::ios::binary);
    std::array<char, 1 << 16> piece;
    const std::size_t overlap = Needle.size() - 1;
    int count = 0;
    std::size_t kept = 0;  // the last bytes of the piece before, at its start
    for (std::uintptr_t at = from; at < to;) {
        const std::size_t n = std::min<std::uintptr_t>(piece.size() - kept, to - at);
        mem.seekg(static_cast<std::streamoff>(at));
        if (!mem.read(piece.data() + kept, static_cast<std::streamsize>(n)))
            return -1;
        const std::string_view seen(piece.data(), kept + n);
        for (std::size_t hit = seen.find(Needle); hit != std::string_view::npos; hit = seen.find(Needle, hit + 1))
            ++count;
        at += n;
        kept = std::min(overlap, seen.size());
        std::copy(seen.end() - static_cast<std::ptrdiff_t>(kept), seen.end(), piece.begin());
    }
    std::fill(piece.begin(), piece.end(), '\0');
    return count;
}

}  // namespace testutil
