#pragma once
// The run-time library's base exception and the helpers that every layer
// shares: files and paths, the command line, time of day, rounding and number
// formatting, and the pseudo-random generator. Single-byte strings throughout
// (the programs' texts are ANSI). Paths use '/'.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

// Base of every exception the system raises; carries a fixed message.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : Message(std::move(Msg)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Raised by Round for a value that has no integer (NaN, infinite, out of range).
class EInvalidOp : public Exception { using Exception::Exception; };

// Overwrites memory in a way the optimiser may not drop (key material).
void SecureZero(void* Buffer, std::size_t Size) noexcept;
void SecureFill(void* Buffer, std::size_t Size, std::uint8_t Value) noexcept;

// Compares two texts without regard to the case of the letters A to Z.
bool SameText(std::string_view A, std::string_view B);

// ---- Files ------------------------------------------------------------------

constexpr char PathDelim = '/';

// True for an existing file that is not a folder (links are followed).
bool FileExists(const std::string& FileName);
// Deletes a file. Refuses, as the Windows file system does, a file that is
// read-only (no write permission bit at all), and folders.
bool DeleteFile(const std::string& FileName);
// Moves a file to a new name; fails when the new name exists already, never
// replacing it.
bool RenameFile(const std::string& OldName, const std::string& NewName);
// True when both names lead to one existing file (the same device and
// inode, links followed), however differently they are written.
bool SameFile(const std::string& A, const std::string& B);
// Gives a file execute permission wherever it has read permission.
bool FileSetExecutable(const std::string& FileName);
// Reads a whole regular file; false when it cannot be read (errno tells why).
// A FIFO or device of that name is refused without waiting on it.
bool LoadFileContents(const std::string& FileName, std::string& Contents);
// Makes Contents the whole of the file, replacing it in one step: when the
// write fails the old content stays. A read-only file is not written. The
// file keeps its owner, group and permissions as a replaced output does (a
// new one gets the usual ones), and a link is written through to the file it
// names. The new file and then its folder are flushed to the disk before
// this returns.
bool SaveFileContents(const std::string& FileName, const std::string& Contents);
// What SaveFileContents falls back to when the folder takes no new file:
// the existing file rewritten in place. Its space is reserved first, so that
// a full disk refuses the save and leaves the old content whole; the new
// content is flushed to the disk before this returns.
bool RewriteFileInPlace(const std::string& FileName, const std::string& Contents);

// ---- Paths ------------------------------------------------------------------

// Up to and including the last '/'; empty when there is none.
std::string ExtractFilePath(const std::string& FileName);
// What follows the last '/'; all of it when there is none.
std::string ExtractFileName(const std::string& FileName);
// The extension is the part from the last period that stands after the last
// '/'; it is replaced by Extension, or Extension is appended when there is none.
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingPathDelimiter(const std::string& Path);
// The final component of a file name stored by another system: the text after
// its last backslash, slash or colon (all of it when it holds none), up to
// its first NUL byte. A name that ends in one of them, or whose final
// component is "." or "..", has no final component (empty result).
std::string ExtractStoredFileName(const std::string& StoredName);
// The user's home folder ($HOME, else the password database), no trailing '/'.
std::string GetHomePath();

// ---- Command line -----------------------------------------------------------

// Called once from main. ParamStr(0) is the program's own file (its full path
// as the system reports it, independent of argv[0]); ParamStr(1..ParamCount())
// the arguments; an index out of range gives an empty string.
void SetCommandLine(int Argc, const char* const* Argv);
int ParamCount();
std::string ParamStr(int Index);
// The folder of the program's own file, with its trailing '/'.
std::string ExeFolder();

// ---- Directory listing ------------------------------------------------------

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;   // a name beginning with '.'
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

struct TSearchRec {
    std::string Name;      // the entry's name, without its folder
    std::int64_t Size = 0;
    int Attr = 0;
    // Listing state.
    struct TDirCloser { void operator()(void* Dir) const noexcept; };
    std::unique_ptr<void, TDirCloser> FindHandle;
    std::string FindPattern;
    std::string FindFolder;
    int FindAttr = 0;
};

// Lists the entries of a folder whose names match the pattern that ends Path
// ("folder/*.so"; '*' and '?' wildcards, case-sensitive as the file system
// is) in the order in which the file system returns them, without sorting.
// Regular files always count; folders only with faDirectory and names
// beginning with '.' only with faHidden in Attr. "." and ".." are left out.
// Each returns 0 when F holds the next entry, non-zero when there is none.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// ---- Time -------------------------------------------------------------------

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;
TDateTime Now();  // local wall-clock time
void DecodeTime(TDateTime DateTime, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec);

// ---- Numbers ----------------------------------------------------------------

// Nearest integer, halves to the even neighbour. Raises EInvalidOp when the
// value has no 64-bit integer.
std::int64_t Round(long double X);

enum TFloatFormat { ffFixed };

struct TFormatSettings {
    char DecimalSeparator = '.';
};
// Taken from the user's locale (LC_ALL, LC_NUMERIC, LANG) when the program starts.
extern TFormatSettings FormatSettings;

// Fixed notation: the value is rounded, half away from zero, to at most
// Precision significant digits and at most Digits decimals, then written with
// exactly Digits decimals and FormatSettings' separator. A value with more
// integer digits than Precision keeps its integer digits and is rounded to
// Digits decimals.
std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits);

// ---- Pseudo-random generator ------------------------------------------------

// Seeds the generator from the system's entropy source. The generator seeds
// itself so on first use as well; Randomize draws a fresh seed.
void Randomize();
// A uniform draw in 0 .. Range - 1; 0 when Range is 0 or less.
std::int32_t Random(std::int32_t Range);
