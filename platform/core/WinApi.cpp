/*
 * Provides the Windows API calls the programs use, on top of POSIX: the temporary folder, the
 * program's own file name, flushing, stamped version information, process memory from /proc,
 * dlopen libraries, opening a file with its default handler, and MulDiv. Version data flows from
 * FindStamp, which locates and checks the stamp in the ELF file, through GetFileVersionInfoA,
 * which copies the record into the caller's buffer, to VerQueryValueA, which returns a pointer
 * into that same buffer. Failures come back as return values; stream exceptions stay inside
 * FindStamp.
 */
#include "WinApi.h"

#include "ByteOrder.h"
#include "Classes.h"
#include "Interaction.h"
#include "Processes.h"
#include "SysUtils.h"
#include "VersionStamp.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <new>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <vector>

// ---- Temporary folder -------------------------------------------------------

DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer)
{
    const char* env = std::getenv("TMPDIR");
    const std::string dir = IncludeTrailingPathDelimiter(env && *env ? env : "/tmp");
    const auto len = static_cast<DWORD>(dir.size());
    // As in Windows, a missing or too small buffer gets the size needed including the NUL, while
    // success returns the length without it: "/tmp/" gives 6 or 5.
    if (!lpBuffer || len + 1 > nBufferLength)
        return len + 1;
    std::memcpy(lpBuffer, dir.c_str(), dir.size() + 1);
    return len;
}

// ---- Module file ------------------------------------------------------------

BOOL FlushFileBuffers(HANDLE hFile)
{
    int r;
    // The handle is taken as a file descriptor, and fsync is repeated while a signal interrupts
    // it.
    do
        r = ::fsync(static_cast<int>(hFile));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize)
{
    if (hModule != 0 || !lpFilename || nSize == 0)
        return 0;
    const std::string path = ParamStr(0);
    if (path.empty())
        return 0;
    // A path that is too long is cut to nSize - 1 characters plus a NUL, and the full nSize is
    // returned, which lets a caller tell truncation from success.
    if (path.size() + 1 > nSize) {
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// ---- Version information ----------------------------------------------------

namespace {
using TStampBlock = std::array<unsigned char, KrVersionStamp::BlockSize>;

bool ReadAt(TStream& S, std::uint64_t Size, std::uint64_t Offset, void* Buffer, std::size_t Count)
{
    // Offset is checked before it is subtracted, so Count > Size - Offset cannot overflow for any
    // offset a file header holds.
    if (Offset > Size || Count > Size - Offset)
        return false;
    const auto off = static_cast<std::int64_t>(Offset);
    return S.Seek(off, TSeekOrigin::soBeginning) == off &&
           S.Read(Buffer, static_cast<std::int32_t>(Count)) == static_cast<std::int32_t>(Count);
}

struct TSectionHeader {
    std::uint32_t Name = 0, Type = 0, Link = 0;
    std::uint64_t Offset = 0, Size = 0;
};

// Finds the stamp in the ELF section of its name (64-bit little-endian
// files; System V ABI, "Sections"). Every offset is checked against the
// file, which may be anything.
bool FindStamp(const char* FileName, TStampBlock& Block)
{
    if (!FileName || !*FileName)
        return false;
    try {
        TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
        const std::int64_t fileSize = f.Size();
        if (fileSize <= 0)
            return false;
        const auto size = static_cast<std::uint64_t>(fileSize);
        unsigned char eh[64];
        // Bytes 4 and 5 of the identification must be 2 and 1 (64-bit, little-endian); other ELF
        // files are not searched.
        if (!ReadAt(f, size, 0, eh, sizeof eh) || std::memcmp(eh, "\x7f" "ELF", 4) != 0 || eh[4] != 2 || eh[5] != 1)
            return false;
        const std::uint64_t shoff = kr::LoadLE64(eh + 0x28);
        const std::uint64_t shentsize = kr::LoadLE16(eh + 0x3A);
        std::uint64_t shnum = kr::LoadLE16(eh + 0x3C);
        std::uint64_t shstrndx = kr::LoadLE16(eh + 0x3E);
        if (shoff == 0 || shentsize < 64)
            return false;
        auto section = [&](std::uint64_t Index, TSectionHeader& Sh) {
            unsigned char b[64];
            // Index is bounded by size / shentsize first, so Index * shentsize cannot overflow
            // before ReadAt checks the range.
            if (Index > size / shentsize || !ReadAt(f, size, shoff + Index * shentsize, b, sizeof b))
                return false;
            Sh.Name = kr::LoadLE32(b);
            Sh.Type = kr::LoadLE32(b + 4);
            Sh.Offset = kr::LoadLE64(b + 0x18);
            Sh.Size = kr::LoadLE64(b + 0x20);
            Sh.Link = kr::LoadLE32(b + 0x28);
            return true;
        };
        TSectionHeader first;
        if (!section(0, first))
            return false;
        // When there are more sections than 16 bits can count, the header's count is 0 and the
        // real count is in section 0's Size; likewise, a string-table index of 0xFFFF means the
        // index is in section 0's Link.
        if (shnum == 0)
            shnum = first.Size;  // extended numbering
        if (shstrndx == 0xFFFF)
            shstrndx = first.Link;
        if (shstrndx >= shnum)
            return false;
        TSectionHeader names;
        // The name table is capped at 16 MiB before its buffer is allocated.
        if (!section(shstrndx, names) || names.Size > (1u << 24))
            return false;
        // One extra zero byte ends the table, so strcmp on the last name stays inside the buffer
        // even when the file's table lacks a final NUL.
        std::vector<char> strtab(static_cast<std::size_t>(names.Size) + 1, '\0');
        if (!ReadAt(f, size, names.Offset, strtab.data(), static_cast<std::size_t>(names.Size)))
            return false;
        constexpr std::uint32_t kNoBits = 8;
        for (std::uint64_t i = 1; i < shnum; ++i) {
            TSectionHeader sh;
            if (!section(i, sh))
                return false;
            if (sh.Name >= names.Size || std::strcmp(strtab.data() + sh.Name, KrVersionStamp::SectionName) != 0)
                continue;
            // The first section with the right name decides the result: a no-bits section (type 8,
            // nothing stored in the file) or one that is too small fails instead of searching
            // further.
            if (sh.Type == kNoBits || sh.Size < Block.size() || !ReadAt(f, size, sh.Offset, Block.data(), Block.size()))
                return false;
            return std::memcmp(Block.data(), KrVersionStamp::Marker, sizeof KrVersionStamp::Marker) == 0 &&
                   kr::LoadLE32(Block.data() + 8) == KrVersionStamp::RecordSize &&
                   kr::LoadLE32(Block.data() + 12) == KrVersionStamp::Signature;
        }
        return false;
    } catch (const EStreamError&) {
        return false;
    }
}

// The caller's block: the marker, then the record at the first 4-aligned
// place from offset 8.
constexpr std::size_t kHeldSize = sizeof KrVersionStamp::Marker + alignof(VS_FIXEDFILEINFO) + sizeof(VS_FIXEDFILEINFO);

// Pads from offset 8 to the record's alignment, measured on the actual address. A block at 0x1003
// puts the marker's end at 0x100B, remainder 3, so the offset is 8 + 1 = 9; a block at 0x1000
// gives 8. GetFileVersionInfoA and VerQueryValueA must therefore see the block at the same
// address.
std::size_t RecordOffset(const void* Block)
{
    const auto at = reinterpret_cast<std::uintptr_t>(Block) + sizeof KrVersionStamp::Marker;
    return sizeof KrVersionStamp::Marker + (alignof(VS_FIXEDFILEINFO) - at % alignof(VS_FIXEDFILEINFO)) % alignof(VS_FIXEDFILEINFO);
}
}  // namespace

DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle)
{
    if (lpdwHandle)
        *lpdwHandle = 0;
    TStampBlock block;
    // The size covers the marker, room for alignment padding and the record, so a buffer of this
    // size holds the record wherever it lies.
    return FindStamp(lptstrFilename, block) ? static_cast<DWORD>(kHeldSize) : 0;
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD, DWORD dwLen, void* lpData)
{
    TStampBlock block;
    if (!lpData || dwLen < kHeldSize || !FindStamp(lptstrFilename, block))
        return 0;
    DWORD f[KrVersionStamp::RecordFields];
    for (std::size_t i = 0; i < KrVersionStamp::RecordFields; ++i)
        f[i] = static_cast<DWORD>(kr::LoadLE32(block.data() + 12 + 4 * i));
    auto* out = static_cast<unsigned char*>(lpData);
    // The marker is written first because VerQueryValueA recognises the block by it.
    std::memcpy(out, KrVersionStamp::Marker, sizeof KrVersionStamp::Marker);
    new (out + RecordOffset(lpData)) VS_FIXEDFILEINFO {f[0], f[1], f[2], f[3], f[4], f[5], f[6],
                                                       f[7], f[8], f[9], f[10], f[11], f[12]};
    return 1;
}

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen)
{
    if (!pBlock || !lpSubBlock || !lplpBuffer || std::strcmp(lpSubBlock, "\\") != 0 ||
        std::memcmp(pBlock, KrVersionStamp::Marker, sizeof KrVersionStamp::Marker) != 0)
        return 0;
    // Only the root query "\" is answered; the returned pointer leads into the caller's own block,
    // which must stay alive.
    auto* at = static_cast<const unsigned char*>(pBlock) + RecordOffset(pBlock);
    *lplpBuffer = std::launder(reinterpret_cast<VS_FIXEDFILEINFO*>(const_cast<unsigned char*>(at)));
    if (puLen)
        *puLen = sizeof(VS_FIXEDFILEINFO);
    return 1;
}

// ---- Process memory ---------------------------------------------------------

HANDLE GetCurrentProcess() { return static_cast<HANDLE>(-1); }

BOOL GetProcessMemoryInfo(HANDLE Process, PROCESS_MEMORY_COUNTERS* ppsmemCounters, DWORD cb)
{
    if (Process != GetCurrentProcess() || !ppsmemCounters || cb < sizeof(PROCESS_MEMORY_COUNTERS))
        return 0;
    std::string status;
    if (!LoadFileContents("/proc/self/status", status))
        return 0;
    // "VmRSS:   1234 kB": the resident set, which is what Windows calls the working set.
    auto kbytes = [&](const char* Field, std::size_t& Out) {
        // Each field is searched for just after a line break, so a name that merely ends another
        // field's name is not matched.
        const auto at = status.find(std::string("\n") + Field);
        if (at == std::string::npos)
            return false;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(status.c_str() + at + 1 + std::strlen(Field), &end, 10);
        if (!end || std::strncmp(end, " kB", 3) != 0)
            return false;
        // The kernel prints kB, so 1234 kB becomes 1263616 bytes.
        Out = static_cast<std::size_t>(v) * 1024;
        return true;
    };
    PROCESS_MEMORY_COUNTERS c {};
    c.cb = sizeof c;
    if (!kbytes("VmRSS:", c.WorkingSetSize))
        return 0;
    if (!kbytes("VmHWM:", c.PeakWorkingSetSize))
        c.PeakWorkingSetSize = c.WorkingSetSize;
    *ppsmemCounters = c;
    return 1;
}

// ---- Libraries --------------------------------------------------------------

HMODULE LoadLibraryA(const char* lpLibFileName)
{
    if (!lpLibFileName || !*lpLibFileName)
        return 0;
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here rather than at its
    // first call.
    return reinterpret_cast<HMODULE>(::dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName)
{
    if (hModule == 0 || !lpProcName)
        return nullptr;
    return reinterpret_cast<FARPROC>(::dlsym(reinterpret_cast<void*>(hModule), lpProcName));
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    return hLibModule != 0 && ::dlclose(reinterpret_cast<void*>(hLibModule)) == 0 ? 1 : 0;
}

// ---- Shell ------------------------------------------------------------------

HINSTANCE ShellExecuteA(HWND, const char* lpOperation, const char* lpFile, const char*, const char*, int)
{
    const std::intptr_t r = Interaction().ShellOpen(lpOperation ? lpOperation : "", lpFile ? lpFile : "");
    return static_cast<HINSTANCE>(r < 0 ? 0 : r);
}

std::intptr_t ShellOpenDefault(const std::string& Verb, const std::string& Target)
{
    if (!Verb.empty() && !SameText(Verb, "open"))
        return SE_ERR_NOASSOC;
    if (Target.empty())
        return SE_ERR_FNF;
    // One argument, never through a shell; a name that would read as an
    // option is made a path.
    std::string arg = Target[0] == '-' ? "./" + Target : Target;
    // The handler starts in a process group of its own (a Ctrl-C meant for
    // this program does not reach it).
    int pid = 0;
    const int rc = StartProgram({"xdg-open", arg}, false, pid);
    // When xdg-open cannot be found, the result is the no-association error.
    if (rc != 0)
        return rc == ENOENT ? SE_ERR_NOASSOC : 8;
    // Collect the handler's exit so that it leaves no zombie behind; without
    // a thread for it the handler still runs.
    try {
        std::thread([pid] {
            int status = 0;
            // The thread retries waitpid only when a signal interrupts it; any other failure ends
            // the thread.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    return 42;
}

// ---- Arithmetic -------------------------------------------------------------

int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    // A zero denominator returns -1, as does a quotient outside 32 bits.
    if (nDenominator == 0)
        return -1;
    const std::int64_t p = static_cast<std::int64_t>(nNumber) * nNumerator;
    std::int64_t q = p / nDenominator;
    const std::int64_t r = p % nDenominator;
    // The product is formed in 64 bits and then rounded half away from zero. For 7 * 1 / 2 the
    // quotient is 3 with remainder 1; twice 1 reaches 2, so the result is 4. For -7 * 1 / 2 the
    // quotient is -3 with remainder -1, and the signs differ, so the result is -4.
    if (2 * (r < 0 ? -r : r) >= (nDenominator < 0 ? -static_cast<std::int64_t>(nDenominator) : nDenominator))
        q += ((p < 0) != (nDenominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}
