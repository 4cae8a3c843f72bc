#pragma once
// Layout of the version block that the build stamps into a program file, in
// its own ELF section ".kr_version" (kr_version_stamp, platform/CMakeLists.txt;
// read back by GetFileVersionInfoA). All fields little-endian:
//   8 bytes  marker "KrVerBlk"
//   4 bytes  length of the record that follows (52)
//  52 bytes  the fixed version record: 13 32-bit fields in the order of
//            VS_FIXEDFILEINFO, starting with the signature 0xFEEF04BD
#include <array>
#include <cstddef>
#include <cstdint>

namespace KrVersionStamp {

constexpr char SectionName[] = ".kr_version";
constexpr unsigned char Marker[8] = {'K', 'r', 'V', 'e', 'r', 'B', 'l', 'k'};
constexpr std::size_t RecordFields = 13;
constexpr std::size_t RecordSize = RecordFields * 4;
constexpr std::size_t BlockSize = sizeof Marker + 4 + RecordSize;
constexpr std::uint32_t Signature = 0xFEEF04BD;
constexpr std::uint32_t StrucVersion = 0x00010000;
constexpr std::uint32_t FileTypeApp = 1;

constexpr std::array<unsigned char, BlockSize> Block(unsigned Major, unsigned Minor, unsigned Release, unsigned Build)
{
    std::array<unsigned char, BlockSize> b {};
    std::size_t at = 0;
    for (unsigned char c : Marker)
        b[at++] = c;
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at++] = static_cast<unsigned char>(v >> (8 * i));
    };
    const std::uint32_t ms = (Major & 0xFFFF) << 16 | (Minor & 0xFFFF);
    const std::uint32_t ls = (Release & 0xFFFF) << 16 | (Build & 0xFFFF);
    put(static_cast<std::uint32_t>(RecordSize));
    put(Signature);
    put(StrucVersion);
    put(ms);  // file version
    put(ls);
    put(ms);  // product version
    put(ls);
    put(0x3F);  // flags mask
    put(0);     // flags
    put(0);     // operating system: not told
    put(FileTypeApp);
    put(0);  // subtype
    put(0);  // date
    put(0);
    return b;
}

}  // namespace KrVersionStamp
