#pragma once
// Byte strings the tests feed in: fixed patterns, noise, and SHA-1 of them.
#include "Sha1.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tb {

using Bytes = std::vector<std::uint8_t>;

// Byte i = i mod 256 (the vector files' "pattern N").
inline Bytes Pattern(std::size_t N)
{
    Bytes b(N);
    for (std::size_t i = 0; i < N; ++i)
        b[i] = static_cast<std::uint8_t>(i & 0xFF);
    return b;
}

// Byte i = 37 i + Seed mod 256: every byte value within 256 bytes, no run.
inline Bytes Counting(std::size_t N, std::uint8_t Seed = 11)
{
    Bytes b(N);
    for (std::size_t i = 0; i < N; ++i)
        b[i] = static_cast<std::uint8_t>(i * 37 + Seed);
    return b;
}

// Bytes that no zlib stream could make smaller (xorshift32 from Seed; the
// same Seed gives the same bytes).
inline Bytes Noise(std::size_t N, std::uint32_t Seed = 2463534242u)
{
    Bytes b(N);
    std::uint32_t x = Seed;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x);
    }
    return b;
}

inline Bytes Sha1Of(const void* Data, std::size_t N)
{
    TKR_sha1 h(nullptr);
    Bytes d(20);
    h.StartDigest();
    h.FeedBytes(Data, static_cast<std::int32_t>(N));
    h.FinishDigest(d.data());
    return d;
}
inline Bytes Sha1Of(const Bytes& B) { return Sha1Of(B.data(), B.size()); }
inline Bytes Sha1Of(const std::string& S) { return Sha1Of(S.data(), S.size()); }

}  // namespace tb
