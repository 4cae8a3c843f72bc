/*
 * Reads and edits INI text line by line. EachLine splits the raw text, PartsOf sorts each line
 * into a section, a key or other, and EachKey joins them to pass each key under a section to a
 * callback. TIniFile::ReadString reads the file again on each call and stops at the first matching
 * key. WriteString loads every line into a TContent, replaces or inserts one, and writes the whole
 * file back, keeping the text of every other line and the first line's ending. TIniExtract makes
 * one pass, when it is built, for a fixed set of names.
 */
#include "IniFiles.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace {
// Only blanks and tabs are taken off; an all-blank text gives an empty view, so "  a b\t" gives "a
// b".
std::string_view Trim(std::string_view S)
{
    const auto b = S.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    const auto e = S.find_last_not_of(" \t");
    return S.substr(b, e - b + 1);
}

std::string Trim(const std::string& S) { return std::string(Trim(std::string_view(S))); }

enum class TLineKind { Other, Section, Key };

// A line's parts, as views into its text.
struct TLineParts {
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;   // section or key name
    std::string_view Value;  // key value
};

// The views point into Text, which must outlive the result. "  k = v " gives Key "k" and value
// "v"; "[ab" without ']' takes "ab" as its name; a line with neither '[' nor '=' is Other.
TLineParts PartsOf(std::string_view Text)
{
    TLineParts l;
    const std::string_view t = Trim(Text);
    if (t.empty() || t[0] == ';')
        return l;
    if (t[0] == '[') {
        const auto close = t.find(']');
        l.Kind = TLineKind::Section;
        // The length is close - 1 because the substring starts after '[': in "[ab]", close is 3,
        // which gives "ab".
        l.Name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return l;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return l;
    l.Kind = TLineKind::Key;
    l.Name = Trim(t.substr(0, eq));
    l.Value = Trim(t.substr(eq + 1));
    return l;
}

struct TLine {
    std::string Text;
    TLineKind Kind = TLineKind::Other;
    std::string Name;   // section or key name
    std::string Value;  // key value
};

// The name and value are copied before Text is moved, because the views point into Text's buffer,
// which a move may leave invalid.
TLine Parse(std::string Text)
{
    const TLineParts parts = PartsOf(Text);
    TLine l;
    l.Kind = parts.Kind;
    l.Name = std::string(parts.Name);
    l.Value = std::string(parts.Value);
    l.Text = std::move(Text);
    return l;
}

// Each line of the file's text to Each(Line, EndsInCr), the line without
// its CR LF or LF. A UTF-8 byte-order mark, as some editors write one, is no
// part of the first line; a save writes the file without it.
template <class TEach>
void EachLine(std::string_view Raw, TEach&& Each)
{
    std::size_t start = Raw.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (start < Raw.size()) {
        // A last line without '\n' is still passed on; text ending in '\n' gives no empty line
        // after it, because start then equals the size.
        auto end = Raw.find('\n', start);
        if (end == std::string_view::npos)
            end = Raw.size();
        std::string_view line = Raw.substr(start, end - start);
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr)
            line.remove_suffix(1);
        Each(line, cr);
        start = end + 1;
    }
}

// Each key of the file that stands in a section to Each(Section, Key,
// Value), in file order, until Each answers false.
template <class TEach>
void EachKey(std::string_view Raw, TEach&& Each)
{
    // Keys before the first section line are skipped. Once Each answers false, later lines are
    // still split but no longer parsed.
    bool inSection = false, going = true;
    std::string_view section;
    EachLine(Raw, [&](std::string_view Line, bool) {
        if (!going)
            return;
        const TLineParts l = PartsOf(Line);
        if (l.Kind == TLineKind::Section) {
            inSection = true;
            section = l.Name;
        } else if (inSection && l.Kind == TLineKind::Key) {
            going = Each(section, l.Name, l.Value);
        }
    });
}

struct TContent {
    std::vector<TLine> Lines;
    // Set from the first line only, so a file with mixed endings is saved with the first line's
    // ending throughout.
    std::string Eol = "\n";
};

// The file's text; false only for a file that exists but cannot be read.
bool LoadText(const std::string& FileName, std::string& Raw)
{
    if (LoadFileContents(FileName, Raw))
        return true;
    Raw.clear();
    // A missing file, or a path through something that is not a folder, reads as empty text rather
    // than a failure.
    return errno == ENOENT || errno == ENOTDIR;
}

// False only for a file that exists but cannot be read.
bool Load(const std::string& FileName, TContent& C)
{
    std::string raw;
    if (!LoadText(FileName, raw))
        return false;
    EachLine(raw, [&C](std::string_view Line, bool Cr) {
        if (Cr && C.Lines.empty())
            C.Eol = "\r\n";
        C.Lines.push_back(Parse(std::string(Line)));
    });
    return true;
}

std::int32_t ToInteger(const std::string& S, std::int32_t Default)
{
    // An optional sign, then '$' or "0x" for hexadecimal; a prefix with no digits after it gives
    // Default. Blanks are not accepted, but values arrive already trimmed.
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
        // The limit of 0x80000000 lets "-2147483648" through to the negation, while the check
        // below still refuses "2147483648"; stopping early also keeps v from overflowing on long
        // digit strings.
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

std::int32_t TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                        std::int32_t Default) const
{
    return ToInteger(ReadString(Section, Ident, std::string()), Default);
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const
{
    // A missing key gives Default as 1 or 0; a value that is no number also falls back to Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const
{
    std::string raw;
    if (!LoadText(FileName(), raw))
        return Default;
    std::string value = Default;
    EachKey(raw, [&](std::string_view S, std::string_view K, std::string_view V) {
        if (!SameText(S, Section) || !SameText(K, Ident))
            return true;
        value = std::string(V);
        return false;
    });
    return value;
}

TIniExtract::TIniExtract(std::string FileName, const std::vector<TName>& Names)
    : TCustomIniFile(std::move(FileName))
{
    for (const TName& n : Names)
        FValues.push_back({n, false, {}});
    std::string raw;
    if (FValues.empty() || !LoadText(this->FileName(), raw))
        return;
    // The names whose section is the current one, found again at each
    // section; the pass ends once every name is found.
    std::size_t left = FValues.size();
    std::vector<TValue*> here;
    bool started = false;
    std::string_view current;
    EachKey(raw, [&](std::string_view S, std::string_view K, std::string_view V) {
        // The view's address and size, not its text, identify the section line, so a second
        // section of the same name starts a new list without the names already found.
        if (!started || S.data() != current.data() || S.size() != current.size()) {
            started = true;
            current = S;
            here.clear();
            for (TValue& v : FValues)
                if (!v.Found && SameText(v.Name.Section, S))
                    here.push_back(&v);
        }
        for (TValue* v : here)
            if (!v->Found && SameText(v->Name.Ident, K)) {
                // The first key of a name counts, as for a read of the file.
                v->Found = true;
                v->Value = std::string(V);
                // Each entry counts once, so a name given twice is found twice and left still
                // reaches zero.
                --left;
            }
        // False once every name is found, which ends the pass.
        return left > 0;
    });
}

std::string TIniExtract::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const
{
    for (const TValue& v : FValues)
        if (v.Found && SameText(v.Name.Section, Section) && SameText(v.Name.Ident, Ident))
            return v.Value;
    return Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::string failure = "Unable to write to " + FileName();
    // Names and values that would break the file's lines are refused, and
    // key names that would read back as a section line or a comment.
    const std::string ident = Trim(Ident);
    // A ']' in the section would end its name early; an '=' in the key would split it. A key
    // starting with '[' or ';' would read back as a section line or a comment.
    if (Trim(Section).empty() || ident.empty() || ident[0] == '[' || ident[0] == ';' ||
        Section.find_first_of("]\r\n") != std::string::npos || Ident.find_first_of("=\r\n") != std::string::npos ||
        Value.find_first_of("\r\n") != std::string::npos)
        throw EIniFileException(failure);
    TContent c;
    if (!Load(FileName(), c))
        throw EIniFileException(failure + ": " + std::strerror(errno));

    const std::string keyLine = Ident + "=" + Value;
    // Only the first section of that name is edited; reads also take the first key, so they see
    // the written value.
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
        // insertAt follows the section's last key, so a blank or comment line after it stays at
        // the section's end: in "[S]", "a=1", "", "[T]", the new key goes at index 2.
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

    // Every line, the last as well, gets the ending, and no byte-order mark is written.
    std::string out;
    for (const TLine& l : c.Lines)
        out += l.Text + c.Eol;
    if (!SaveFileContents(FileName(), out))
        throw EIniFileException(failure + ": " + std::strerror(errno));
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value)
{
    // Decimal text, which ToInteger reads back unchanged, the minimum included.
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}
