#include "Crc32.h"

#include "ByteOrder.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <wmmintrin.h>
#define KR_CRC32_CLMUL 1
#endif

namespace kr {

namespace {

// The generator x^32 + x^26 + ... + 1 with its x^32 term, bits in the normal
// order (bit k = coefficient of x^k); 0xEDB88320 is its low 32 bits reflected.
constexpr std::uint64_t Generator = 0x104C11DB7;
constexpr std::uint32_t Reflected = 0xEDB88320;

// ---- portable: slicing by eight ---------------------------------------------
// Table[0] is the classic byte table; Table[k][b] is the register after byte b
// followed by k zero bytes, so eight bytes are looked up at once (Kounavis and
// Berry, "A Systematic Approach to Building High Performance Software-based
// CRC Generators", 2005).
using TSliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr TSliceTables MakeTables()
{
    TSliceTables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t r = b;
        for (int i = 0; i < 8; ++i)
            r = (r >> 1) ^ ((r & 1) ? Reflected : 0);
        t[0][b] = r;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr TSliceTables Tables = MakeTables();

// State is the register itself (not complemented).
std::uint32_t SliceBy8(std::uint32_t State, const std::uint8_t* P, std::size_t N)
{
    const auto& t = Tables;
    for (; N >= 8; P += 8, N -= 8) {
        const std::uint32_t lo = State ^ LoadLE32(P), hi = LoadLE32(P + 4);
        State = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
                t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; N > 0; ++P, --N)
        State = (State >> 8) ^ t[0][(State ^ *P) & 0xFF];
    return State;
}

#ifdef KR_CRC32_CLMUL
// ---- carry-less multiplication folding --------------------------------------
// Intel, "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ
// Instruction" (2009). In the reflected domain a 128-bit lane holding the
// bits still to be reduced is moved D bits on by multiplying its two halves
// by x^(D+32) and x^(D-32) mod P, bit-reflected and shifted left by one; the
// last 64 bits are reduced by Barrett's method. The constants follow from the
// generator here rather than standing as bare numbers.

// x^N mod P, normal bit order, 32 bits.
constexpr std::uint64_t PowerModGenerator(unsigned N)
{
    std::uint64_t r = 1;
    for (unsigned i = 0; i < N; ++i) {
        r <<= 1;
        if (r & (std::uint64_t{1} << 32))
            r ^= Generator;
    }
    return r;
}

constexpr std::uint64_t ReflectBits(std::uint64_t V, unsigned Bits)
{
    std::uint64_t r = 0;
    for (unsigned i = 0; i < Bits; ++i)
        if (V & (std::uint64_t{1} << i))
            r |= std::uint64_t{1} << (Bits - 1 - i);
    return r;
}

// The multiplier that moves a lane's half N - 32 bits on, as PCLMULQDQ takes
// it in the reflected domain.
constexpr std::uint64_t FoldConstant(unsigned N) { return ReflectBits(PowerModGenerator(N), 32) << 1; }

// floor(x^64 / P): Barrett's quotient, by long division. The first step
// takes x^32 * P off x^64, which leaves P's low terms raised by 32 and keeps
// the remainder within 64 bits.
constexpr std::uint64_t BarrettQuotient()
{
    std::uint64_t q = std::uint64_t{1} << 32;
    std::uint64_t rem = (Generator & 0xFFFFFFFF) << 32;
    for (int s = 31; s >= 0; --s)
        if (rem & (std::uint64_t{1} << (s + 32))) {
            q |= std::uint64_t{1} << s;
            rem ^= Generator << s;
        }
    return q;
}
static_assert(BarrettQuotient() >> 32 == 1, "the quotient of x^64 by a degree-32 divisor has degree 32");

constexpr std::uint64_t Fold4Low = FoldConstant(4 * 128 + 32), Fold4High = FoldConstant(4 * 128 - 32);
constexpr std::uint64_t Fold1Low = FoldConstant(128 + 32), Fold1High = FoldConstant(128 - 32);
constexpr std::uint64_t Fold64 = FoldConstant(64);
constexpr std::uint64_t BarrettMu = ReflectBits(BarrettQuotient(), 33);
constexpr std::uint64_t BarrettP = ReflectBits(Generator, 33);

#define KR_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

KR_CLMUL_TARGET inline __m128i Load128(const std::uint8_t* P)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
}

// Lane moved on by the distance that K encodes, with Next added in.
KR_CLMUL_TARGET inline __m128i FoldLane(__m128i Lane, __m128i K, __m128i Next)
{
    const __m128i lo = _mm_clmulepi64_si128(Lane, K, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(Lane, K, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), Next);
}

// N >= 64 and a multiple of 16; State as in SliceBy8.
KR_CLMUL_TARGET std::uint32_t FoldClmul(std::uint32_t State, const std::uint8_t* P, std::size_t N)
{
    const __m128i k4 = _mm_set_epi64x(static_cast<long long>(Fold4High), static_cast<long long>(Fold4Low));
    const __m128i k1 = _mm_set_epi64x(static_cast<long long>(Fold1High), static_cast<long long>(Fold1Low));
    // Four lanes side by side keep the multiplier busy; the register enters
    // as the first 32 bits of the message.
    __m128i a = _mm_xor_si128(Load128(P), _mm_cvtsi32_si128(static_cast<int>(State)));
    __m128i b = Load128(P + 16), c = Load128(P + 32), d = Load128(P + 48);
    for (P += 64, N -= 64; N >= 64; P += 64, N -= 64) {
        a = FoldLane(a, k4, Load128(P));
        b = FoldLane(b, k4, Load128(P + 16));
        c = FoldLane(c, k4, Load128(P + 32));
        d = FoldLane(d, k4, Load128(P + 48));
    }
    a = FoldLane(a, k1, b);
    a = FoldLane(a, k1, c);
    a = FoldLane(a, k1, d);
    for (; N >= 16; P += 16, N -= 16)
        a = FoldLane(a, k1, Load128(P));

    // 128 bits to 96: the low half moved on by 64 bits onto the high half.
    a = _mm_xor_si128(_mm_srli_si128(a, 8), _mm_clmulepi64_si128(a, k1, 0x10));
    // 96 bits to 64: the low 32 moved on by 32 bits.
    const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
    const __m128i k64 = _mm_set_epi64x(0, static_cast<long long>(Fold64));
    a = _mm_xor_si128(_mm_srli_si128(a, 4), _mm_clmulepi64_si128(_mm_and_si128(a, low32), k64, 0x00));
    // Barrett: q = floor(R / x^32 * mu / x^32), R - q * P.
    const __m128i barrett = _mm_set_epi64x(static_cast<long long>(BarrettMu), static_cast<long long>(BarrettP));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    a = _mm_xor_si128(a, t);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(a, 4)));
}

bool HasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return has;
}
#endif

}  // namespace

std::uint32_t Crc32UpdatePortable(std::uint32_t Crc, const void* Data, std::size_t Size)
{
    return ~SliceBy8(~Crc, static_cast<const std::uint8_t*>(Data), Size);
}

std::uint32_t Crc32Update(std::uint32_t Crc, const void* Data, std::size_t Size)
{
    auto p = static_cast<const std::uint8_t*>(Data);
    std::uint32_t state = ~Crc;
#ifdef KR_CRC32_CLMUL
    if (Size >= 64 && HasClmul()) {
        const std::size_t whole = Size & ~std::size_t{15};
        state = FoldClmul(state, p, whole);
        p += whole;
        Size -= whole;
    }
#endif
    return ~SliceBy8(state, p, Size);
}

bool Crc32UsesFolding()
{
#ifdef KR_CRC32_CLMUL
    return HasClmul();
#else
    return false;
#endif
}

}  // namespace kr
