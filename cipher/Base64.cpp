/*
 * Converts between bytes and Base64 text. The byte functions write into a buffer the caller
 * supplies and return the count written; the text functions size a string, call them and, when
 * decoding, trim the string to that count. Decoding reads each character through Value.
 */
#include "Base64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// "=" stands for padding with the value 255; anything outside the alphabet
// is given 0 (the decoder does not reject it).
unsigned Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 255;
    return 0;
}
}  // namespace

std::int32_t Base64EncodeBytes(const void* In, void* Out, std::int32_t Size)
{
    if (Size <= 0)
        return 0;
    const auto* in = static_cast<const unsigned char*>(In);
    auto* out = static_cast<char*>(Out);
    std::int32_t o = 0;
    std::int32_t i = 0;
    // Each whole group of three bytes becomes four 6-bit indices, high bits first: bytes 0x4D 0x61
    // 0x6E split as 010011 010110 000101 101110, giving 19, 22, 5, 46, which is "TWFu".
    for (; i + 3 <= Size; i += 3) {
        const unsigned b0 = in[i], b1 = in[i + 1], b2 = in[i + 2];
        out[o++] = kAlphabet[b0 >> 2];
        out[o++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[o++] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out[o++] = kAlphabet[b2 & 63];
    }
    // A remainder of one or two bytes is filled out with zero bits and padded with "=" to four
    // characters. The output length is therefore always a multiple of four.
    if (Size - i == 1) {
        const unsigned b0 = in[i];
        out[o++] = kAlphabet[b0 >> 2];
        out[o++] = kAlphabet[(b0 & 3) << 4];
        out[o++] = '=';
        out[o++] = '=';
    } else if (Size - i == 2) {
        const unsigned b0 = in[i], b1 = in[i + 1];
        out[o++] = kAlphabet[b0 >> 2];
        out[o++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out[o++] = kAlphabet[(b1 & 15) << 2];
        out[o++] = '=';
    }
    return o;
}

std::string Base64EncodeText(const std::string& S)
{
    // Sized exactly to the encoder's output: 4 bytes give (6 / 3) * 4 = 8 characters.
    std::string out(((S.size() + 2) / 3) * 4, '\0');
    Base64EncodeBytes(S.data(), out.data(), static_cast<std::int32_t>(S.size()));
    return out;
}

std::int32_t Base64DecodeBytes(const void* In, void* Out, std::int32_t Size)
{
    if (Size <= 0)
        return 0;
    const auto* in = static_cast<const unsigned char*>(In);
    auto* out = static_cast<unsigned char*>(Out);
    std::int32_t o = 0;
    for (std::int32_t g = 0; g + 4 <= Size; g += 4) {
        const unsigned c0 = Value(in[g]), c1 = Value(in[g + 1]), c2 = Value(in[g + 2]), c3 = Value(in[g + 3]);
        out[o++] = static_cast<unsigned char>(((c0 << 2) | (c1 >> 4)) & 255);
        // "=" in the third place means the group carries one byte, so c2 and c3 are never used.
        if (in[g + 2] == '=')
            continue;  // one byte, whatever the fourth character is
        out[o++] = static_cast<unsigned char>(((c1 << 4) | (c2 >> 2)) & 255);
        if (in[g + 3] == '=')
            continue;
        out[o++] = static_cast<unsigned char>(((c2 << 6) | c3) & 255);
    }
    return o;
}

std::string Base64DecodeText(const std::string& S)
{
    // Three bytes per group is only an upper bound, so the string is cut to the count returned:
    // "TQ==" reserves 3 bytes but decodes to 1 (0x4D).
    std::string out((S.size() / 4) * 3, '\0');
    out.resize(static_cast<std::size_t>(Base64DecodeBytes(S.data(), out.data(), static_cast<std::int32_t>(S.size()))));
    return out;
}
