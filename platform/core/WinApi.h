#pragma once
// The few system calls the programs make, with the calling conventions they
// expect (counts, handles, results above 32 for success), over POSIX.
#include <cstdint>
#include <string>

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using WORD = std::uint16_t;
using BOOL = int;
using HANDLE = std::uintptr_t;
using HMODULE = std::uintptr_t;  // 0 for a library that did not load
using HINSTANCE = std::uintptr_t;
using HWND = std::uintptr_t;
using HKEY = std::uintptr_t;
using FARPROC = void (*)();

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

// ---- Temporary folder -------------------------------------------------------

// $TMPDIR (when set and not empty), else /tmp/, always with a trailing '/'.
// When the folder and its terminating zero fit in nBufferLength characters it
// is written to lpBuffer and its length returned; otherwise nothing is
// written and the size that would be needed (terminating zero included) is
// returned.
DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer);

// ---- Files ------------------------------------------------------------------
// Makes every write to the open file (a file descriptor, such as
// TFileStream::Handle) reach the device, as fsync does; FALSE when it fails.
BOOL FlushFileBuffers(HANDLE hFile);

// ---- Module file ------------------------------------------------------------

// The full path of the program's own file (hModule 0). The path is cut to
// fit nSize (zero included); the result is the count written without the zero.
DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize);

// ---- Version information ----------------------------------------------------

// The root block ("\") of the version information.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;  // major << 16 | minor
    DWORD dwFileVersionLS;  // release << 16 | build
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The version block is the one the build stamps into a program file (the
// section ".kr_version", see kr_version_stamp in platform/CMakeLists.txt).
// A file without it answers 0.
DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle);
// Copies the version information into lpData (dwLen bytes, at least the
// size answered above); 0 when the file has none or it does not fit.
BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData);
// Only the root block "\" is known: *lplpBuffer then points at the
// VS_FIXEDFILEINFO inside pBlock.
BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen);

// ---- Process memory ---------------------------------------------------------

struct PROCESS_MEMORY_COUNTERS {
    DWORD cb;  // set to sizeof(PROCESS_MEMORY_COUNTERS) by the caller
    DWORD PageFaultCount;
    std::size_t PeakWorkingSetSize;
    std::size_t WorkingSetSize;
    std::size_t QuotaPeakPagedPoolUsage;
    std::size_t QuotaPagedPoolUsage;
    std::size_t QuotaPeakNonPagedPoolUsage;
    std::size_t QuotaNonPagedPoolUsage;
    std::size_t PagefileUsage;
    std::size_t PeakPagefileUsage;
};

// The pseudo handle of the running process.
HANDLE GetCurrentProcess();
// The working set is the resident set; FALSE for another process, a record
// smaller than the structure, or when the system does not tell.
BOOL GetProcessMemoryInfo(HANDLE Process, PROCESS_MEMORY_COUNTERS* ppsmemCounters, DWORD cb);

// ---- Libraries --------------------------------------------------------------

HMODULE LoadLibraryA(const char* lpLibFileName);  // 0 when it does not load
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);  // nullptr when missing
BOOL FreeLibrary(HMODULE hLibModule);

// ---- Shell ------------------------------------------------------------------

constexpr int SW_SHOWNORMAL = 1;
constexpr std::intptr_t SE_ERR_FNF = 2;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;

// Opens a file or an address with the desktop's handler, through the
// interaction seam (Interaction().ShellOpen). A result above 32 is success.
// The programs pass neither parameters nor a working folder; both, the
// parent window and the show mode are accepted and not used.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile, const char* lpParameters,
                        const char* lpDirectory, int nShowCmd);

// ---- Arithmetic -------------------------------------------------------------

// Number * Numerator / Denominator in 64 bits, rounded half away from zero;
// -1 when Denominator is 0 or the result does not fit 32 bits.
int MulDiv(int nNumber, int nNumerator, int nDenominator);
