#pragma once
// The dynamic symbol table of a built program, read from its file: what the
// program offers the shared libraries it runs with (ELF-64, the build's own
// byte order; the System V ABI's .dynsym, its string table and the GNU
// symbol versions).
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testutil {

struct TDynamicSymbol {
    std::string Name;
    bool Defined = false;    // in the program itself, not wanted from a library
    bool Versioned = false;  // bound to a version of a library (GLIBC_2.2.5, ...)
    unsigned Type = STT_NOTYPE;
};

// Every symbol of the program's .dynsym but the null one; empty when the file
// is no ELF-64 program of this byte order or has no such table.
inline std::vector<TDynamicSymbol> DynamicSymbols(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fits = [&](std::uint64_t At, std::uint64_t Size) { return At <= file.size() && Size <= file.size() - At; };
    auto read = [&](auto& Into, std::uint64_t At) {
        if (!fits(At, sizeof Into))
            return false;
        std::memcpy(&Into, file.data() + At, sizeof Into);
        return true;
    };
    Elf64_Ehdr eh{};
    if (!read(eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!read(sections[i], eh.e_shoff + i * sizeof(Elf64_Shdr)))
            return {};
    const Elf64_Shdr* dynsym = nullptr;
    const Elf64_Shdr* versym = nullptr;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type == SHT_DYNSYM)
            dynsym = &s;
        else if (s.sh_type == SHT_GNU_versym)
            versym = &s;
    }
    if (!dynsym || dynsym->sh_link >= sections.size() || dynsym->sh_entsize != sizeof(Elf64_Sym))
        return {};
    const Elf64_Shdr& names = sections[dynsym->sh_link];
    std::vector<TDynamicSymbol> out;
    for (std::uint64_t i = 1; i < dynsym->sh_size / sizeof(Elf64_Sym); ++i) {
        Elf64_Sym sym{};
        if (!read(sym, dynsym->sh_offset + i * sizeof(Elf64_Sym)) || sym.st_name >= names.sh_size ||
            !fits(names.sh_offset, names.sh_size))
            return {};
        TDynamicSymbol d;
        const char* name = file.data() + names.sh_offset + sym.st_name;
        d.Name.assign(name, strnlen(name, names.sh_size - sym.st_name));
        d.Defined = sym.st_shndx != SHN_UNDEF;
        d.Type = ELF64_ST_TYPE(sym.st_info);
        // Version index 0 is local, 1 global without a version.
        Elf64_Half version = 1;
        if (versym && read(version, versym->sh_offset + i * sizeof version))
            d.Versioned = (version & 0x7FFF) > 1;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace testutil
