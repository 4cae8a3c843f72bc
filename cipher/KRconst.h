#pragma once
// Constants shared across the cipher library.
#include <cstdint>

namespace KRconst {
// Algorithm identifiers; each class answers its own, containers store it.
constexpr std::int32_t IdRC2 = 1;
constexpr std::int32_t IdSHA1 = 2;
constexpr std::int32_t IdBlowfish = 5;
constexpr std::int32_t IdTwofish = 6;
constexpr std::int32_t IdCast128 = 7;
constexpr std::int32_t IdGost = 8;
constexpr std::int32_t IdRijndael = 9;

// Bits of the SHA-1 digest that a password key takes at most.
constexpr std::int32_t PasswordKeyBits = 160;
// Piece size of the stream operations.
constexpr std::int32_t StreamPieceSize = 8192;

inline constexpr const char* MsgInvalidKeySize = "Invalid key size";
inline constexpr const char* MsgCipherNotInitialized = "Cipher not initialized";
inline constexpr const char* MsgInsufficientMemory = "Insufficient memory";
inline constexpr const char* MsgHashNotInitialized = "Hash not initialized";
}  // namespace KRconst
