#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks).
#include <cstdint>
#include <string>

// Writes ((Size + 2) / 3) * 4 characters; returns that count.
std::int32_t Base64EncodeBytes(const void* In, void* Out, std::int32_t Size);
std::string Base64EncodeText(const std::string& S);
// Decodes Size / 4 whole groups (a shorter remainder is ignored); returns the
// bytes written. Characters outside the alphabet are not rejected: they count 0.
std::int32_t Base64DecodeBytes(const void* In, void* Out, std::int32_t Size);
std::string Base64DecodeText(const std::string& S);
