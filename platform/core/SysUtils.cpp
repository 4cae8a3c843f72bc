#include "SysUtils.h"

#include "FileCtrl.h"
#include "FileState.h"
#include "NewFile.h"
#include "OpenFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A plain memset, then a barrier that tells the compiler the memory may be
// read through the pointer: the stores cannot be dropped as dead, and the
// fill runs at memset speed (a byte-wise volatile loop costs a store a byte).
void SecureFill(void* Buffer, std::size_t Size, std::uint8_t Value) noexcept
{
    if (Size == 0)
        return;
    std::memset(Buffer, Value, Size);
    __asm__ __volatile__("" : : "r"(Buffer) : "memory");
}

void SecureZero(void* Buffer, std::size_t Size) noexcept { SecureFill(Buffer, Size, 0); }

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        const auto a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b))
            return false;
    }
    return true;
}

// ---- Files ------------------------------------------------------------------

bool FileExists(const std::string& FileName)
{
    struct stat st {};
    return !FileName.empty() && ::stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& FileName)
{
    struct stat st {};
    if (::lstat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // The Windows file system keeps a read-only file from being deleted; the
    // programs rely on that (a read-only file survives a wipe).
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(FileName.c_str()) == 0;
}

bool RenameFile(const std::string& OldName, const std::string& NewName)
{
    if (OldName.empty() || NewName.empty())
        return false;
    if (::renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;  // EEXIST among them: the target is never replaced
    // File systems without the no-replace flag: link() fails on an existing
    // name, so the move stays exclusive (files only).
    if (::link(OldName.c_str(), NewName.c_str()) != 0)
        return false;
    if (::unlink(OldName.c_str()) != 0) {
        const int err = errno;
        ::unlink(NewName.c_str());
        errno = err;
        return false;
    }
    return true;
}

bool FileSetExecutable(const std::string& FileName)
{
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const mode_t mode = st.st_mode & 07777;
    return ::chmod(FileName.c_str(), mode | ((mode & 0444) >> 2)) == 0;
}

bool SameFile(const std::string& A, const std::string& B) { return kr::StateAt(A).SameFileAs(kr::StateAt(B)); }

bool LoadFileContents(const std::string& FileName, std::string& Contents)
{
    Contents.clear();
    const int fd = kr::OpenWithoutWaiting(FileName, O_RDONLY, true);
    if (fd < 0)
        return false;
    // Room for the whole file at once: a large file is neither copied as the
    // text grows nor touched in memory twice.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        Contents.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        Contents.append(buf, static_cast<std::size_t>(n));
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

namespace {
bool WriteAll(int Fd, const std::string& Contents)
{
    std::size_t done = 0;
    while (done < Contents.size()) {
        const ssize_t n = ::write(Fd, Contents.data() + done, Contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CloseKeepingError(int Fd, bool Ok)
{
    const int err = errno;
    const bool closed = ::close(Fd) == 0;
    if (!Ok)
        errno = err;
    return Ok && closed;
}
}  // namespace

bool SaveFileContents(const std::string& FileName, const std::string& Contents)
{
    std::string target = FileName;
    struct stat st {};
    const bool exists = ::stat(FileName.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            errno = S_ISREG(st.st_mode) ? EACCES : EISDIR;
            return false;
        }
        if (std::string real = ResolvedPath(FileName); !real.empty())
            target = std::move(real);
        if (::access(target.c_str(), W_OK) != 0)
            return false;
    }
    // A new file beside the old one, then moved over it. It has no name
    // until its data is whole (a short hidden one where the file system
    // cannot do that), so a process killed meanwhile leaves nothing.
    const std::string folder = ExtractFilePath(target);
    std::string temp;
    int fd = kr::OpenUnnamed(folder);
    if (fd < 0)
        fd = kr::CreateBeside(folder, ".tmp", temp);
    if (fd >= 0) {
        bool ok = kr::TakeAttributes(fd, exists ? &st : nullptr, kr::PlainCreateMode(0666)) && WriteAll(fd, Contents) &&
                  ::fsync(fd) == 0;
        if (temp.empty()) {
            ok = ok && kr::NameUnnamed(fd, target, true, ".tmp");
            ok = CloseKeepingError(fd, ok);
        } else {
            ok = CloseKeepingError(fd, ok) && ::rename(temp.c_str(), target.c_str()) == 0;
            if (!ok) {
                const int err = errno;
                ::unlink(temp.c_str());
                errno = err;
            }
        }
        if (ok)
            kr::FlushFolder(folder);
        return ok;
    }
    // The folder takes no new file, but the file itself may be written: in place.
    if (!exists || (errno != EACCES && errno != EPERM && errno != EROFS))
        return false;
    return RewriteFileInPlace(target, Contents);
}

bool RewriteFileInPlace(const std::string& FileName, const std::string& Contents)
{
    const int fd = kr::OpenWithoutWaiting(FileName, O_WRONLY, true);
    if (fd < 0)
        return false;
    // posix_fallocate answers with the error instead of setting errno.
    const auto size = static_cast<off_t>(Contents.size());
    if (size > 0) {
        if (const int err = ::posix_fallocate(fd, 0, size); err != 0 && err != EOPNOTSUPP && err != EINVAL) {
            errno = err;
            return CloseKeepingError(fd, false);
        }
    }
    const bool ok = WriteAll(fd, Contents) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
    return CloseKeepingError(fd, ok);
}

// ---- Paths ------------------------------------------------------------------

std::string ExtractFilePath(const std::string& FileName)
{
    const auto p = FileName.rfind(PathDelim);
    return p == std::string::npos ? std::string() : FileName.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& FileName)
{
    const auto p = FileName.rfind(PathDelim);
    return p == std::string::npos ? FileName : FileName.substr(p + 1);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension)
{
    const auto dot = FileName.rfind('.');
    const auto delim = FileName.rfind(PathDelim);
    if (dot == std::string::npos || (delim != std::string::npos && dot < delim))
        return FileName + Extension;
    return FileName.substr(0, dot) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& Path)
{
    if (!Path.empty() && Path.back() == PathDelim)
        return Path;
    return Path + PathDelim;
}

std::string ExtractStoredFileName(const std::string& StoredName)
{
    const auto p = StoredName.find_last_of("\\/:");
    const std::string name = p == std::string::npos ? StoredName : StoredName.substr(p + 1);
    // The file system reads a name up to its first NUL; the path the program
    // compares and shows must be the one it opens.
    std::string file = name.substr(0, name.find('\0'));
    // "." and ".." name the folder and its parent, never a file inside it:
    // no final component, as for a name that ends in a separator.
    if (file == "." || file == "..")
        file.clear();
    return file;
}

std::string GetHomePath()
{
    const char* home = std::getenv("HOME");
    std::string path;
    if (home && *home) {
        path = home;
    } else {
        std::vector<char> buf(16384);
        struct passwd pw {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
            path = found->pw_dir;
    }
    while (path.size() > 1 && path.back() == PathDelim)
        path.pop_back();
    return path;
}

// ---- Command line -----------------------------------------------------------

namespace {
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> args;
    return args;
}

std::string OwnExecutable()
{
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}
}  // namespace

void SetCommandLine(int Argc, const char* const* Argv)
{
    auto& args = Arguments();
    args.clear();
    for (int i = 1; i < Argc; ++i)
        args.emplace_back(Argv[i] ? Argv[i] : "");
}

int ParamCount() { return static_cast<int>(Arguments().size()); }

std::string ParamStr(int Index)
{
    if (Index == 0)
        return OwnExecutable();
    if (Index < 0 || Index > ParamCount())
        return {};
    return Arguments()[static_cast<std::size_t>(Index - 1)];
}

std::string ExeFolder() { return ExtractFilePath(OwnExecutable()); }

// ---- Directory listing ------------------------------------------------------

void TSearchRec::TDirCloser::operator()(void* Dir) const noexcept { ::closedir(static_cast<DIR*>(Dir)); }

int FindFirst(const std::string& Path, int Attr, TSearchRec& F)
{
    FindClose(F);
    F.FindFolder = ExtractFilePath(Path);
    F.FindPattern = ExtractFileName(Path);
    F.FindAttr = Attr;
    DIR* dir = ::opendir(F.FindFolder.empty() ? "." : F.FindFolder.c_str());
    if (!dir)
        return errno ? errno : ENOENT;
    F.FindHandle.reset(dir);
    return FindNext(F);
}

int FindNext(TSearchRec& F)
{
    auto* dir = static_cast<DIR*>(F.FindHandle.get());
    if (!dir)
        return ENOENT;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e)
            return errno ? errno : ENOENT;
        const std::string name = e->d_name;
        if (name == "." || name == ".." || ::fnmatch(F.FindPattern.c_str(), name.c_str(), 0) != 0)
            continue;
        int attr = 0;
        std::int64_t size = 0;
        struct stat st {};
        // A link that leads nowhere is still listed, as a plain entry.
        if (::stat((F.FindFolder + name).c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                attr |= faDirectory;
            else
                size = static_cast<std::int64_t>(st.st_size);
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
                attr |= faReadOnly;
        }
        if (name[0] == '.')
            attr |= faHidden;
        if (((attr & faDirectory) && !(F.FindAttr & faDirectory)) || ((attr & faHidden) && !(F.FindAttr & faHidden)))
            continue;
        F.Name = name;
        F.Size = size;
        F.Attr = attr;
        return 0;
    }
}

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

// ---- Time -------------------------------------------------------------------

namespace {
constexpr std::int64_t kMSecsPerDay = 86400000;

// Days from 0001-01-01 to the given date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // H. Hinnant, "chrono-Compatible Low-Level Date Algorithms", days_from_civil.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;  // days since 1970-01-01
}
}  // namespace

TDateTime Now()
{
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    struct tm lt {};
    const time_t secs = ts.tv_sec;
    ::localtime_r(&secs, &lt);
    const std::int64_t days = DaysFromCivil(lt.tm_year + 1900, static_cast<unsigned>(lt.tm_mon + 1),
                                            static_cast<unsigned>(lt.tm_mday)) +
                              25569;  // 1899-12-30 to 1970-01-01
    const std::int64_t ms = (lt.tm_hour * 3600 + lt.tm_min * 60 + std::min(lt.tm_sec, 59)) * 1000LL +
                            ts.tv_nsec / 1000000;
    return static_cast<double>(days) + static_cast<double>(ms) / kMSecsPerDay;
}

void DecodeTime(TDateTime DateTime, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec, std::uint16_t& MSec)
{
    // The time of day is the fraction's distance from midnight, whatever the
    // sign of the day count (as the class library counts days before 1899).
    const double frac = std::fabs(DateTime - std::trunc(DateTime));
    std::int64_t ms = std::llround(frac * kMSecsPerDay) % kMSecsPerDay;
    Hour = static_cast<std::uint16_t>(ms / 3600000);
    ms %= 3600000;
    Min = static_cast<std::uint16_t>(ms / 60000);
    ms %= 60000;
    Sec = static_cast<std::uint16_t>(ms / 1000);
    MSec = static_cast<std::uint16_t>(ms % 1000);
}

// ---- Numbers ----------------------------------------------------------------

std::int64_t Round(long double X)
{
    if (!std::isfinite(X) || X >= 9223372036854775807.5L || X < -9223372036854775808.5L)
        throw EInvalidOp("Invalid floating point operation");
    const long double lower = std::floor(X);
    const long double diff = X - lower;
    long double r = lower;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(lower, 2.0L) != 0.0L))
        r = lower + 1.0L;
    if (r >= 9223372036854775808.0L)
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(r);
}

namespace {
TFormatSettings LocaleFormatSettings()
{
    TFormatSettings fs;
    // The user's locale, read without changing the program's C locale.
    if (locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
        if (radix && radix[0] && !radix[1])
            fs.DecimalSeparator = radix[0];
        ::freelocale(loc);
    }
    return fs;
}
}  // namespace

TFormatSettings FormatSettings = LocaleFormatSettings();

std::string FloatToStrF(long double Value, TFloatFormat, int Precision, int Digits)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    Precision = std::clamp(Precision, 1, 18);
    Digits = std::clamp(Digits, 0, 18);
    // 18 significant decimal digits of the value (as many as an extended
    // holds): value = 0.D x 10^point. Then one rounding, half away from zero,
    // at the coarser of the two limits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(Value));
    std::string d;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d += *p;
    int point = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    int keep = point + Digits;
    if (point <= Precision)
        keep = std::min(keep, Precision);
    if (keep < 0) {
        d.clear();
    } else if (static_cast<std::size_t>(keep) < d.size()) {
        const bool up = d[static_cast<std::size_t>(keep)] >= '5';
        d.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i)
                d[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++d[static_cast<std::size_t>(i)];
            } else {
                d = std::string(1, '1') + d;  // carried into a new leading digit
                ++point;
            }
        }
    }
    auto digitAt = [&](int j) { return j >= 0 && j < static_cast<int>(d.size()) ? d[static_cast<std::size_t>(j)] : '0'; };
    std::string out;
    if (point <= 0)
        out.push_back('0');
    for (int j = 0; j < point; ++j)
        out.push_back(digitAt(j));
    if (Digits > 0) {
        out += FormatSettings.DecimalSeparator;
        for (int j = point; j < point + Digits; ++j)
            out += digitAt(j);
    }
    if (Value < 0 && d.find_first_not_of('0') != std::string::npos)
        out = std::string(1, '-') + out;
    return out;
}

// ---- Pseudo-random generator ------------------------------------------------

namespace {
std::mt19937_64& Generator()
{
    static std::mt19937_64 gen;
    return gen;
}
bool gSeeded = false;

void FillSeed(std::uint32_t* Words, std::size_t Count)
{
    auto* p = reinterpret_cast<unsigned char*>(Words);
    std::size_t want = Count * sizeof(std::uint32_t), got = 0;
    while (got < want) {
        const ssize_t n = ::getrandom(p + got, want - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < want) {
        // No entropy call: fall back on what differs between runs.
        timespec ts {};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        for (std::size_t i = 0; i < Count; ++i)
            Words[i] ^= static_cast<std::uint32_t>(ts.tv_nsec + ts.tv_sec * 31 + static_cast<long>(i)) ^
                        static_cast<std::uint32_t>(::getpid());
    }
}
}  // namespace

void Randomize()
{
    std::uint32_t words[8] {};
    FillSeed(words, 8);
    std::seed_seq seq(words, words + 8);
    Generator().seed(seq);
    SecureZero(words, sizeof words);
    gSeeded = true;
}

std::int32_t Random(std::int32_t Range)
{
    if (Range <= 0)
        return 0;
    if (!gSeeded)
        Randomize();
    // Rejection keeps the draw uniform: only whole runs of Range values count.
    const std::uint64_t range = static_cast<std::uint64_t>(Range);
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    std::uint64_t v;
    do
        v = Generator()();
    while (v > limit);
    return static_cast<std::int32_t>(v % range);
}
