// Arbitrary bytes as the contents of a settings file: the fourteen keys read
// as the settings load reads them, names taken from the file itself, then a
// write into the same file, which must read back.
#include "IniFiles.h"
#include "FuzzCheck.h"

#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

// One file per fuzzing process, in memory when the system has /dev/shm.
const std::string& ScratchFile()
{
    static const std::string f = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                 "/kr_fuzz_inifile." + std::to_string(getpid()) + ".ini";
    return f;
}

struct TKey {
    const char* Section;
    const char* Ident;
};
constexpr TKey SettingsKeys[] = {
    {"Encoding", "Compress"},    {"Encoding", "Wipe"},        {"Encoding", "Test"},     {"Encoding", "SelfExtract"},
    {"Encoding", "IncludePass"}, {"Encoding", "IncludeCRC"},  {"Decoding", "Wipe"},     {"Decoding", "Test"},
    {"Options", "Algorithm"},    {"Options", "CipherMode"},   {"Options", "Language"}, {"Options", "Associate"},
    {"Options", "ShowHint"},     {"Options", "SecureWipe"},
};

// The text between the first '[' and the next ']', and the text in front of
// the first '=' on a later line: names the file may well hold.
void NamesIn(const std::string& Text, std::string& Section, std::string& Ident)
{
    const auto open = Text.find('[');
    const auto close = open == std::string::npos ? open : Text.find(']', open);
    if (close == std::string::npos)
        return;
    Section = Text.substr(open + 1, close - open - 1);
    const auto line = Text.find('\n', close);
    const auto eq = line == std::string::npos ? line : Text.find('=', line);
    if (eq != std::string::npos)
        Ident = Text.substr(line + 1, eq - line - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > 0x10000)
        return 0;
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    {
        std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    TIniFile ini(ScratchFile());
    std::string section, ident;
    NamesIn(text, section, ident);
    // The extract the settings load reads from holds what a read of the file finds.
    std::vector<TIniExtract::TName> names{{section, ident}};
    for (const TKey& k : SettingsKeys)
        names.push_back({k.Section, k.Ident});
    const TIniExtract extract(ScratchFile(), names);
    for (const TKey& k : SettingsKeys) {
        (void)ini.ReadBool(k.Section, k.Ident, false);
        KR_FUZZ_CHECK(extract.ReadString(k.Section, k.Ident, "?") == ini.ReadString(k.Section, k.Ident, "?"));
    }
    KR_FUZZ_CHECK(extract.ReadString(section, ident, "default") == ini.ReadString(section, ident, "default"));

    // The save writes into a file it could not delete: every key lands and reads back.
    ini.WriteInteger("Options", "Language", 1);
    KR_FUZZ_CHECK(ini.ReadInteger("Options", "Language", -7) == 1);
    ini.WriteBool("Encoding", "Compress", true);
    KR_FUZZ_CHECK(ini.ReadBool("Encoding", "Compress", false));
    KR_FUZZ_CHECK(ini.ReadInteger("Options", "Language", -7) == 1);
    ::unlink(ScratchFile().c_str());
    return 0;
}
