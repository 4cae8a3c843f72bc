#pragma once
// INI files of the Windows kind: "[Section]" lines, then "Key=Value" lines.
// Section and key names are compared without regard to letter case; blanks
// around names and values and lines beginning with ';' are passed over.
// Every read looks at the file as it is, and every write reaches the file at
// once, so keys written before a failure stay in it.
#include "SysUtils.h"

#include <cstdint>
#include <string>

class EIniFileException : public Exception { using Exception::Exception; };

class TIniFile {
public:
    explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
    const std::string& FileName() const { return FFileName; }

    // Default when the file, the section or the key is missing.
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // Decimal, or hexadecimal after "0x" or "$"; Default when the value is
    // missing, empty, not a number or outside 32 bits.
    std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const;
    // Through the integer: any value but 0 is true.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

    // Replace the key's value where it stands, or add the key at the end of
    // its section, or add the section at the end of the file. Raise
    // EIniFileException when the file cannot be written.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);  // "1" or "0"

private:
    std::string FFileName;
};
