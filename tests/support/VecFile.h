/*
 * LoadDirectory reads each .vec file in dir in name order, one line at a time. Consecutive Name =
 * value lines form one Record, which records the file, the line of its first field and the most
 * recent [Algorithm] header. A blank line, a new header or the end of the file passes the record
 * through Check. Problems are gathered as text in Loaded::Errors rather than thrown, and records
 * that fail Check are kept all the same, so a caller must treat any error as a failure. The parse
 * helpers return nullopt for any malformed input.
 */
#pragma once
// Reader of the known-answer files in tests/data/vectors/*.vec.
//
//   [Twofish]          algorithm name as the class answers it (SHA1 for the
//                      hash, CRC32 for the checksum)
//   Key = 000102       raw key in hex, or: Password = text (the bytes after "= ")
//   KeyBits = 160      optional; default 8 x the key's byte length
//   Mode = CBC         ECB (EncryptBlock per block), CBC, CFB8, CFB, OFB
//   Cuts = 7,9         optional sizes of successive buffer calls (0 allowed)
//   In = 00112233      hex; or "pattern N": N bytes, byte i = i mod 256
//   Out = 8899aabb     hex; or "sha1:HEX": the SHA-1 of the expected output
//
// Records are separated by blank lines; a line whose first non-blank
// character is '#' is a comment. Malformed records are reported with file
// and line, never skipped.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vec {

// Line is the line of the record's first field, not of its header. Get throws std::out_of_range
// for an absent field, so test with Has first.
struct Record {
    std::string File;
    int Line = 0;
    std::string Algorithm;
    std::map<std::string, std::string> Fields;

    bool Has(const std::string& k) const { return Fields.count(k) != 0; }
    const std::string& Get(const std::string& k) const { return Fields.at(k); }
    std::string Where() const { return File + ":" + std::to_string(Line); }
};

// gtest prints a record by its place.
inline void PrintTo(const Record& r, std::ostream* os) { *os << r.Where(); }

// Spaces anywhere are dropped before pairing digits, so "0a 1B" gives {0x0a, 0x1b}. An odd digit
// count or a non-hex character gives nullopt, and an empty string gives an empty vector.
inline std::optional<std::vector<std::uint8_t>> ParseHex(const std::string& s)
{
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : s)
        if (c != ' ')
            digits += c;
    if (digits.size() % 2)
        return std::nullopt;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int h = nib(digits[i]), l = nib(digits[i + 1]);
        if (h < 0 || l < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(h * 16 + l));
    }
    return out;
}

// "pattern N" or hex.
inline std::optional<std::vector<std::uint8_t>> ParseBytes(const std::string& s)
{
    // For "pattern 5", stol reads "5" with pos 1, which equals size() - 8, so the result is 00 01
    // 02 03 04. Trailing text after the number or a negative count gives nullopt.
    if (s.rfind("pattern ", 0) == 0) {
        std::size_t pos = 0;
        long n = -1;
        try {
            n = std::stol(s.substr(8), &pos);
        } catch (...) {
            return std::nullopt;
        }
        if (n < 0 || pos != s.size() - 8)
            return std::nullopt;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>(i & 0xFF);
        return out;
    }
    return ParseHex(s);
}

inline std::optional<std::vector<std::int32_t>> ParseCuts(const std::string& s)
{
    std::vector<std::int32_t> cuts;
    std::size_t start = 0;
    // The "<=" lets a trailing comma produce a final empty item, which stol rejects. So "7,9"
    // gives {7, 9}, while "7,", "7,,9" and "" all give nullopt. Spaces after a number are allowed.
    while (start <= s.size()) {
        const std::size_t comma = s.find(',', start);
        const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        try {
            std::size_t pos = 0;
            const long v = std::stol(item, &pos);
            if (v < 0 || item.find_first_not_of(" ", pos) != std::string::npos)
                return std::nullopt;
            cuts.push_back(static_cast<std::int32_t>(v));
        } catch (...) {
            return std::nullopt;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return cuts;
}

struct Loaded {
    std::vector<Record> Records;
    std::vector<std::string> Errors;
};

inline const std::vector<std::string>& KnownKeys()
{
    static const std::vector<std::string> keys{"Key", "Password", "KeyBits", "Mode", "Cuts", "In", "Out"};
    return keys;
}

// Check returns at the first problem it finds, so each record adds at most one error. The checks
// common to all records come first.
inline void Check(Record& r, std::vector<std::string>& errors)
{
    auto fail = [&](const std::string& why) { errors.push_back(r.Where() + ": " + why); };
    if (r.Algorithm.empty())
        return fail("record before any [Algorithm] line");
    if (!r.Has("In") || !ParseBytes(r.Get("In")))
        return fail("missing or malformed In");
    if (!r.Has("Out"))
        return fail("missing Out");
    const std::string& out = r.Get("Out");
    // The sha1: form must hold exactly 20 bytes, which is 40 hex digits.
    if (out.rfind("sha1:", 0) == 0 ? !(ParseHex(out.substr(5)) && ParseHex(out.substr(5))->size() == 20) : !ParseBytes(out))
        return fail("malformed Out");
    if (r.Has("Cuts")) {
        auto cuts = ParseCuts(r.Get("Cuts"));
        if (!cuts)
            return fail("malformed Cuts");
        // The sum is 64-bit so that many large cuts cannot overflow before the comparison with
        // In's length.
        std::int64_t sum = 0;
        for (auto c : *cuts)
            sum += c;
        if (sum != static_cast<std::int64_t>(ParseBytes(r.Get("In"))->size()))
            return fail("Cuts do not add up to the length of In");
    }
    // Hash and checksum records skip the key and mode checks below.
    if (r.Algorithm == "SHA1" || r.Algorithm == "CRC32")
        return;
    // The two Has results are equal both when both fields are given and when neither is.
    if (r.Has("Key") == r.Has("Password"))
        return fail("a cipher record needs exactly one of Key and Password");
    if (r.Has("Key") && !ParseHex(r.Get("Key")))
        return fail("malformed Key");
    static const std::vector<std::string> modes{"ECB", "CBC", "CFB8", "CFB", "OFB"};
    if (!r.Has("Mode") || std::find(modes.begin(), modes.end(), r.Get("Mode")) == modes.end())
        return fail("missing or unknown Mode");
    if (r.Has("KeyBits")) {
        try {
            // The parsed value is thrown away; this only checks that stoi accepts the text.
            std::stoi(r.Get("KeyBits"));
        } catch (...) {
            return fail("malformed KeyBits");
        }
    }
}

inline Loaded LoadDirectory(const std::filesystem::path& dir)
{
    Loaded result;
    std::vector<std::filesystem::path> files;
    // A missing directory gives an empty result with no error.
    if (std::filesystem::is_directory(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".vec")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string line, algorithm;
        int lineNo = 0;
        std::optional<Record> cur;
        // Only lines with known fields create cur, so a run of comments, errors or blank lines
        // flushes nothing.
        auto flush = [&] {
            if (cur) {
                Check(*cur, result.Errors);
                result.Records.push_back(*cur);
                cur.reset();
            }
        };
        while (std::getline(in, line)) {
            ++lineNo;
            // The '\r' is stripped so files with CRLF line endings parse the same way.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const auto first = line.find_first_not_of(" \t");
            if (first == std::string::npos) {
                flush();
                continue;
            }
            if (line[first] == '#')
                continue;
            // A header ends the current record, so a record never spans two algorithms. An
            // unclosed '[' line is reported and leaves the previous algorithm in force.
            if (line[first] == '[') {
                flush();
                const auto close = line.find(']', first);
                if (close == std::string::npos) {
                    result.Errors.push_back(path.filename().string() + ":" + std::to_string(lineNo) + ": unclosed [");
                    continue;
                }
                algorithm = line.substr(first + 1, close - first - 1);
                continue;
            }
            const auto eq = line.find('=');
            const std::string where = path.filename().string() + ":" + std::to_string(lineNo);
            if (eq == std::string::npos) {
                result.Errors.push_back(where + ": expected 'Name = value'");
                continue;
            }
            std::string key = line.substr(first, eq - first);
            while (!key.empty() && key.back() == ' ')
                key.pop_back();
            // The value is everything after "= " (a password may hold any byte).
            std::string value = line.substr(eq + 1);
            // Only a single space after '=' is removed, so a password may begin with further
            // spaces.
            if (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            // An unknown field is reported, is not stored and does not start a record.
            if (std::find(KnownKeys().begin(), KnownKeys().end(), key) == KnownKeys().end()) {
                result.Errors.push_back(where + ": unknown field '" + key + "'");
                continue;
            }
            if (!cur) {
                cur.emplace();
                cur->File = path.filename().string();
                cur->Line = lineNo;
                cur->Algorithm = algorithm;
            }
            // For a repeated field the error is recorded and the later value replaces the earlier
            // one.
            if (cur->Has(key))
                result.Errors.push_back(where + ": field '" + key + "' given twice");
            cur->Fields[key] = value;
        }
        // This flush keeps the last record of a file that does not end with a blank line.
        flush();
    }
    return result;
}

}  // namespace vec
