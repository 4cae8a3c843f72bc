#pragma once
// INI files of the Windows kind: "[Section]" lines, then "Key=Value" lines.
// Section and key names are compared without regard to letter case; blanks
// around names and values and lines beginning with ';' are passed over.
#include "SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

class EIniFileException : public Exception { using Exception::Exception; };

// The reads of both kinds.
class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
    virtual ~TCustomIniFile() = default;
    const std::string& FileName() const { return FFileName; }

    // Default when the file, the section or the key is missing. The first
    // key of a name counts, in whichever section of that name it stands.
    virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) const = 0;
    // Decimal, or hexadecimal after "0x" or "$"; Default when the value is
    // missing, empty, not a number or outside 32 bits.
    std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const;
    // Through the integer: any value but 0 is true.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

private:
    std::string FFileName;
};

// Every read looks at the file as it is, and every write reaches the file at
// once, so keys written before a failure stay in it.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string FileName) : TCustomIniFile(std::move(FileName)) {}

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const override;

    // Replace the key's value where it stands, or add the key at the end of
    // its section, or add the section at the end of the file. Raise
    // EIniFileException when the file cannot be written.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);  // "1" or "0"
};

// The values of the names given, read from the file and parsed once when
// the object is made: a caller that reads several keys (the settings load
// reads fourteen) costs one pass over the file, however large, and keeps no
// more than those values. A name not given reads as missing, as do all for a
// file that cannot be read.
class TIniExtract : public TCustomIniFile {
public:
    struct TName {
        std::string Section, Ident;
    };
    TIniExtract(std::string FileName, const std::vector<TName>& Names);

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const override;

private:
    struct TValue {
        TName Name;
        bool Found = false;
        std::string Value;
    };
    std::vector<TValue> FValues;
};
