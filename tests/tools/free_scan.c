/* A free() that looks before it lets go, for the real-process tests: loaded
 * into a built program with LD_PRELOAD, it scans every heap block that the
 * program hands back (free, and realloc and reallocarray when they move or
 * shrink the block) for the needles the test gave, and writes a line for
 * each block that still holds one. A block freed with a needle in it is
 * cleared once it is told, so that its next user, which gets the bytes
 * past its own as they were, does not bring the same copy up again.
 *
 *   FREE_SCAN_NEEDLES  a file of needles, read once when the object loads;
 *                      a record is four little-endian 32-bit numbers
 *                      (piece, stride, label length, data length), the
 *                      label and the data. Piece 0: the data is one needle;
 *                      else each whole piece of that many bytes that starts
 *                      a multiple of stride bytes in is a needle (stride 0:
 *                      the piece's own length, so that pieces do not
 *                      overlap). A needle has at least 16 bytes.
 *   FREE_SCAN_REPORT   the file that gets the lines (appended to):
 *                      "<call> size <usable bytes> label <label> hits <n>
 *                      offset <first> callers <address>...", the callers
 *                      as offsets into the program where they lie in it
 *                      (addr2line -e program), innermost first; a caller
 *                      in the X library (libX11.so) as "libX11+<offset>".
 *
 * The programs link the C++ run-time statically; its operator delete calls
 * the C library's free through the dynamic linker, so the hook sees it too.
 * Inside the hook nothing allocates: the needles live in mappings made at
 * load time, and the report goes out with write(2) alone, which POSIX lists
 * among the async-signal-safe functions. */
#define _GNU_SOURCE
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* The C library's own entry points (glibc exports them beside the
 * interposable names), so the hook needs no dlsym, which may allocate. */
extern void __libc_free(void* Block);
extern void* __libc_realloc(void* Block, size_t Size);

enum { KeyBytes = 16, MaxLabels = 32, FilterBits = 1 << 18, Frames = 10 };

struct needle {
    const unsigned char* Bytes;
    uint32_t Length;
    uint32_t Label;
    uint64_t A, B; /* the first 16 bytes */
};

static struct needle* Needles;
static uint32_t NeedleCount;
static uint32_t* Slots; /* open addressing: needle index + 1, 0 empty */
static uint64_t SlotMask;
static uint64_t* Filter; /* one bit per hash, a quick "surely not" */
static const char* Labels[MaxLabels];
static uint32_t LabelLengths[MaxLabels];
static uint32_t LabelCount;
static int Report = -1;

static __thread int InHook __attribute__((tls_model("initial-exec")));

static uint64_t Load64(const unsigned char* P)
{
    uint64_t v;
    memcpy(&v, P, sizeof v);
    return v;
}

static uint64_t Hash(uint64_t A, uint64_t B)
{
    uint64_t h = A * 0x9E3779B97F4A7C15ull ^ (B + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

static uint32_t Get32(const unsigned char* P)
{
    return (uint32_t)P[0] | (uint32_t)P[1] << 8 | (uint32_t)P[2] << 16 | (uint32_t)P[3] << 24;
}

static void* Map(size_t Bytes)
{
    void* p = mmap(NULL, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? NULL : p;
}

/* Walks the records; with Store set, files each needle. The count. */
static uint32_t Walk(const unsigned char* File, size_t Size, int Store)
{
    uint32_t count = 0;
    size_t at = 0;
    while (at + 16 <= Size) {
        const uint32_t piece = Get32(File + at), stride = Get32(File + at + 4);
        const uint32_t labelLength = Get32(File + at + 8), length = Get32(File + at + 12);
        at += 16;
        if (labelLength > Size - at || length > Size - at - labelLength || LabelCount >= MaxLabels)
            break;
        const uint32_t label = Store ? LabelCount++ : 0;
        if (Store) {
            Labels[label] = (const char*)File + at;
            LabelLengths[label] = labelLength;
        }
        at += labelLength;
        const uint32_t step = piece ? piece : length, advance = piece && stride ? stride : step;
        for (uint32_t from = 0; step >= KeyBytes && length - from >= step; from += advance) {
            if (Store) {
                struct needle* n = &Needles[count];
                n->Bytes = File + at + from;
                n->Length = step;
                n->Label = label;
                n->A = Load64(n->Bytes);
                n->B = Load64(n->Bytes + 8);
            }
            ++count;
            if (!piece)
                break;
        }
        at += length;
    }
    return count;
}

static void Load(const char* Path)
{
    const int fd = open(Path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    const unsigned char* file = NULL;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void* m = mmap(NULL, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        file = m == MAP_FAILED ? NULL : m;
    }
    close(fd);
    if (!file)
        return;
    const uint32_t count = Walk(file, (size_t)st.st_size, 0);
    uint64_t slots = 16;
    while (slots < 2ull * count)
        slots *= 2;
    Needles = Map(count * sizeof *Needles + 1);
    Slots = Map(slots * sizeof *Slots);
    Filter = Map(FilterBits / 8);
    if (!Needles || !Slots || !Filter)
        return;
    NeedleCount = Walk(file, (size_t)st.st_size, 1);
    SlotMask = slots - 1;
    for (uint32_t i = 0; i < NeedleCount; ++i) {
        const uint64_t h = Hash(Needles[i].A, Needles[i].B);
        Filter[(h >> 40) % FilterBits / 64] |= 1ull << ((h >> 40) % 64);
        uint64_t s = h & SlotMask;
        while (Slots[s])
            s = (s + 1) & SlotMask;
        Slots[s] = i + 1;
    }
}

/* Where the program and the X library lie, so that a caller reads as an
 * offset into the program (addr2line -e program) or is marked as the X
 * library's: the first mapping of the executable that /proc/self/maps
 * lists, and the span of every mapping of libX11.so. */
static uintptr_t ProgramBase;
static uintptr_t XStart, XEnd;

/* The X library's shared object, by the file name of its path. */
static int IsXLibrary(const char* Path)
{
    const char* name = strrchr(Path, '/');
    return name && strncmp(name + 1, "libX11.so", 9) == 0;
}

static void MapLine(const char* Line, const char* Self, size_t SelfLength)
{
    const size_t length = strlen(Line);
    const char* path = strchr(Line, '/');
    char* end;
    const uintptr_t from = (uintptr_t)strtoull(Line, &end, 16);
    const uintptr_t to = *end == '-' ? (uintptr_t)strtoull(end + 1, NULL, 16) : 0;
    if (!ProgramBase && length > SelfLength && strcmp(Line + length - SelfLength, Self) == 0)
        ProgramBase = from;
    if (path && IsXLibrary(path)) {
        if (!XStart || from < XStart)
            XStart = from;
        if (to > XEnd)
            XEnd = to;
    }
}

static void FindMappings(void)
{
    char self[4096], line[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    self[n] = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t used = 0;
    for (;;) {
        const ssize_t got = read(fd, line + used, sizeof line - 1 - used);
        if (got <= 0)
            break;
        used += (size_t)got;
        line[used] = 0;
        char* end;
        while ((end = strchr(line, '\n')) != NULL) {
            *end = 0;
            MapLine(line, self, (size_t)n);
            used -= (size_t)(end + 1 - line);
            memmove(line, end + 1, used + 1);
        }
        if (used == sizeof line - 1)
            used = 0;
    }
    close(fd);
}

__attribute__((constructor)) static void Start(void)
{
    const char* needles = getenv("FREE_SCAN_NEEDLES");
    const char* report = getenv("FREE_SCAN_REPORT");
    if (!needles || !report)
        return;
    Report = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    FindMappings();
    // backtrace(3) loads the unwinder on its first call, which allocates:
    // done here, the calls in the hook allocate nothing.
    void* frames[Frames];
    (void)backtrace(frames, Frames);
    Load(needles);
}

/* ---- the report, without the heap ---- */

struct line {
    char Text[512];
    size_t Used;
};

static void Put(struct line* L, const char* S, size_t N)
{
    if (N > sizeof L->Text - L->Used)
        N = sizeof L->Text - L->Used;
    memcpy(L->Text + L->Used, S, N);
    L->Used += N;
}

static void PutText(struct line* L, const char* S) { Put(L, S, strlen(S)); }

static void PutNumber(struct line* L, uint64_t V, unsigned Base)
{
    char digits[24];
    size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = "0123456789abcdef"[V % Base];
        V /= Base;
    } while (V);
    Put(L, digits + sizeof digits - n, n);
}

struct hits {
    uint64_t Count[MaxLabels];
    uint64_t First[MaxLabels];
};

/* Needles in the bytes of Block from From on: counted per label. */
static int Scan(const unsigned char* Block, size_t Size, size_t From, struct hits* H)
{
    int any = 0;
    memset(H, 0, sizeof *H);
    if (!NeedleCount || Size < KeyBytes)
        return 0;
    for (size_t at = 0; at + KeyBytes <= Size; ++at) {
        const uint64_t a = Load64(Block + at), b = Load64(Block + at + 8);
        const uint64_t h = Hash(a, b);
        if (!(Filter[(h >> 40) % FilterBits / 64] & 1ull << ((h >> 40) % 64)))
            continue;
        for (uint64_t s = h & SlotMask; Slots[s]; s = (s + 1) & SlotMask) {
            const struct needle* n = &Needles[Slots[s] - 1];
            if (n->A != a || n->B != b || n->Length > Size - at || at + n->Length <= From)
                continue;
            if (memcmp(Block + at, n->Bytes, n->Length) != 0)
                continue;
            if (!H->Count[n->Label]++)
                H->First[n->Label] = at;
            any = 1;
        }
    }
    return any;
}

__attribute__((noinline)) static void Tell(const char* Call, size_t Size, const struct hits* H)
{
    if (Report < 0)
        return;
    void* frames[Frames];
    const int depth = backtrace(frames, Frames);
    for (uint32_t i = 0; i < LabelCount; ++i) {
        if (!H->Count[i])
            continue;
        struct line l = {.Used = 0};
        PutText(&l, Call);
        PutText(&l, " size ");
        PutNumber(&l, Size, 10);
        PutText(&l, " label ");
        Put(&l, Labels[i], LabelLengths[i]);
        PutText(&l, " hits ");
        PutNumber(&l, H->Count[i], 10);
        PutText(&l, " offset ");
        PutNumber(&l, H->First[i], 10);
        PutText(&l, " callers");
        for (int f = 2; f < depth; ++f) {  // past Tell and the hook
            const uintptr_t c = (uintptr_t)frames[f];
            if (c >= XStart && c < XEnd) {
                PutText(&l, " libX11+0x");
                PutNumber(&l, c - XStart, 16);
                continue;
            }
            PutText(&l, " 0x");
            PutNumber(&l, ProgramBase && c >= ProgramBase ? c - ProgramBase : c, 16);
        }
        Put(&l, "\n", 1);
        const int saved = errno;
        (void)!write(Report, l.Text, l.Used);
        errno = saved;
    }
}

void free(void* Block)
{
    if (Block && !InHook && NeedleCount) {
        InHook = 1;
        struct hits h;
        const size_t size = malloc_usable_size(Block);
        if (Scan(Block, size, 0, &h)) {
            Tell("free", size, &h);
            /* Told once, at the free that let it go: the block's next user
             * would carry what it leaves past its own bytes (the X library's
             * reply that ends in a pasted password, say) into a later line,
             * a copy of no one's at that free. */
            memset(Block, 0, size);
        }
        InHook = 0;
    }
    __libc_free(Block);
}

/* A moving realloc frees the old block with its bytes in it; one that
 * shrinks in place frees the tail. The block is looked at before, and the
 * hits told once the outcome shows which bytes went back. */
void* realloc(void* Block, size_t Size)
{
    if (!Block || InHook || !NeedleCount)
        return __libc_realloc(Block, Size);
    InHook = 1;
    struct hits before, tail;
    const size_t old = malloc_usable_size(Block);
    const int any = Scan(Block, old, 0, &before);
    const int anyTail = any && Size < old && Scan(Block, old, Size, &tail);
    void* moved = __libc_realloc(Block, Size);
    if (any && (moved ? moved != Block : Size == 0))
        Tell("realloc", old, &before);
    else if (anyTail && moved == Block && malloc_usable_size(moved) < old)
        Tell("realloc-shrink", old, &tail);
    InHook = 0;
    return moved;
}

void* reallocarray(void* Block, size_t Count, size_t Size)
{
    size_t bytes;
    if (__builtin_mul_overflow(Count, Size, &bytes)) {
        errno = ENOMEM;
        return NULL;
    }
    return realloc(Block, bytes);
}
