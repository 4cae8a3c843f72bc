#include "IniFiles.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
std::string Trim(const std::string& S)
{
    const auto b = S.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = S.find_last_not_of(" \t");
    return S.substr(b, e - b + 1);
}

enum class TLineKind { Other, Section, Key };

struct TLine {
    std::string Text;
    TLineKind Kind = TLineKind::Other;
    std::string Name;   // section or key name
    std::string Value;  // key value
};

TLine Parse(std::string Text)
{
    TLine l;
    const std::string t = Trim(Text);
    l.Text = std::move(Text);
    if (t.empty() || t[0] == ';')
        return l;
    if (t[0] == '[') {
        const auto close = t.find(']');
        l.Kind = TLineKind::Section;
        l.Name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return l;
    l.Kind = TLineKind::Key;
    l.Name = Trim(t.substr(0, eq));
    l.Value = Trim(t.substr(eq + 1));
    return l;
}

struct TContent {
    std::vector<TLine> Lines;
    std::string Eol = "\n";
};

// False only for a file that exists but cannot be read.
bool Load(const std::string& FileName, TContent& C)
{
    std::string raw;
    if (!LoadFileContents(FileName, raw))
        return errno == ENOENT || errno == ENOTDIR;
    // A UTF-8 byte-order mark, as some editors write one, is no part of the
    // first line; a save writes the file without it.
    std::size_t start = raw.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < raw.size()) {
        auto end = raw.find('\n', start);
        if (end == std::string::npos)
            end = raw.size();
        std::string line = raw.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            if (C.Lines.empty())
                C.Eol = "\r\n";
        }
        C.Lines.push_back(Parse(std::move(line)));
        start = end + 1;
    }
    return true;
}

std::int32_t ToInteger(const std::string& S, std::int32_t Default)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == '-' || S[i] == '+'))
        negative = S[i++] == '-';
    int base = 10;
    if (i < S.size() && S[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == S.size())
        return Default;
    std::int64_t v = 0;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return Default;
        v = v * base + d;
        if (v > 0x80000000LL)
            return Default;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return Default;
    return static_cast<std::int32_t>(v);
}
}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const
{
    TContent c;
    if (!Load(FFileName, c))
        return Default;
    bool inSection = false;
    for (const TLine& l : c.Lines) {
        if (l.Kind == TLineKind::Section)
            inSection = SameText(l.Name, Section);
        else if (inSection && l.Kind == TLineKind::Key && SameText(l.Name, Ident))
            return l.Value;
    }
    return Default;
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const
{
    return ToInteger(ReadString(Section, Ident, std::string()), Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::string failure = "Unable to write to " + FFileName;
    // Names and values that would break the file's lines are refused, and
    // key names that would read back as a section line or a comment.
    const std::string ident = Trim(Ident);
    if (Trim(Section).empty() || ident.empty() || ident[0] == '[' || ident[0] == ';' ||
        Section.find_first_of("]\r\n") != std::string::npos || Ident.find_first_of("=\r\n") != std::string::npos ||
        Value.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException(failure);
    TContent c;
    if (!Load(FFileName, c))
        throw EIniFileException(failure + ": " + std::strerror(errno));

    const std::string keyLine = Ident + "=" + Value;
    std::size_t sectionAt = c.Lines.size();
    for (std::size_t i = 0; i < c.Lines.size(); ++i)
        if (c.Lines[i].Kind == TLineKind::Section && SameText(c.Lines[i].Name, Section)) {
            sectionAt = i;
            break;
        }
    if (sectionAt == c.Lines.size()) {
        c.Lines.push_back(Parse("[" + Section + "]"));
        c.Lines.push_back(Parse(keyLine));
    } else {
        std::size_t insertAt = sectionAt + 1;
        bool replaced = false;
        for (std::size_t i = sectionAt + 1; i < c.Lines.size() && c.Lines[i].Kind != TLineKind::Section; ++i) {
            if (c.Lines[i].Kind != TLineKind::Key)
                continue;
            if (SameText(c.Lines[i].Name, Ident)) {
                c.Lines[i] = Parse(keyLine);
                replaced = true;
                break;
            }
            insertAt = i + 1;
        }
        if (!replaced)
            c.Lines.insert(c.Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Parse(keyLine));
    }

    std::string out;
    for (const TLine& l : c.Lines)
        out += l.Text + c.Eol;
    if (!SaveFileContents(FFileName, out))
        throw EIniFileException(failure + ": " + std::strerror(errno));
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}
