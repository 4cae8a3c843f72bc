#pragma once
// Byte order and rotations, once for every layer: the on-disk records are
// little-endian (the chunk table big-endian), and the ciphers read their
// blocks in the byte order their standard fixes. Loads and stores go through
// memcpy so that the compiler emits one unaligned access (and a bswap where
// needed) instead of four byte operations.
#include <bit>
#include <cstdint>
#include <cstring>

namespace kr {

inline std::uint16_t LoadLE16(const void* P)
{
    const auto* b = static_cast<const std::uint8_t*>(P);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
inline std::uint16_t LoadBE16(const void* P)
{
    const auto* b = static_cast<const std::uint8_t*>(P);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}
inline void StoreLE16(void* P, std::uint16_t V)
{
    auto* b = static_cast<std::uint8_t*>(P);
    b[0] = static_cast<std::uint8_t>(V);
    b[1] = static_cast<std::uint8_t>(V >> 8);
}
inline void StoreBE16(void* P, std::uint16_t V)
{
    auto* b = static_cast<std::uint8_t*>(P);
    b[0] = static_cast<std::uint8_t>(V >> 8);
    b[1] = static_cast<std::uint8_t>(V);
}

inline std::uint32_t LoadLE32(const void* P)
{
    std::uint32_t v;
    std::memcpy(&v, P, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}
inline std::uint32_t LoadBE32(const void* P)
{
    std::uint32_t v;
    std::memcpy(&v, P, 4);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap32(v);
    return v;
}
inline void StoreLE32(void* P, std::uint32_t V)
{
    if constexpr (std::endian::native == std::endian::big)
        V = __builtin_bswap32(V);
    std::memcpy(P, &V, 4);
}
inline void StoreBE32(void* P, std::uint32_t V)
{
    if constexpr (std::endian::native == std::endian::little)
        V = __builtin_bswap32(V);
    std::memcpy(P, &V, 4);
}

inline std::uint64_t LoadLE64(const void* P)
{
    std::uint64_t v;
    std::memcpy(&v, P, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}
inline void StoreLE64(void* P, std::uint64_t V)
{
    if constexpr (std::endian::native == std::endian::big)
        V = __builtin_bswap64(V);
    std::memcpy(P, &V, 8);
}

inline std::uint64_t LoadBE64(const void* P)
{
    std::uint64_t v;
    std::memcpy(&v, P, 8);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}
inline void StoreBE64(void* P, std::uint64_t V)
{
    if constexpr (std::endian::native == std::endian::little)
        V = __builtin_bswap64(V);
    std::memcpy(P, &V, 8);
}

// Rotations by any count; the count is taken modulo the width, so a count of
// 0 or of the width itself is the identity (no undefined shift).
inline std::uint32_t RotL32(std::uint32_t V, unsigned S) { return std::rotl(V, static_cast<int>(S & 31)); }
inline std::uint32_t RotR32(std::uint32_t V, unsigned S) { return std::rotr(V, static_cast<int>(S & 31)); }
inline std::uint16_t RotL16(std::uint16_t V, unsigned S) { return std::rotl(V, static_cast<int>(S & 15)); }
inline std::uint16_t RotR16(std::uint16_t V, unsigned S) { return std::rotr(V, static_cast<int>(S & 15)); }

}  // namespace kr
