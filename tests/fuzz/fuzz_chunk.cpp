// Arbitrary bytes as one deciphered chunk: the first two bytes give the
// length the reader expects (0 to 32767), the rest is the zlib stream. A
// chunk that InflateChunk accepts must be one whole zlib stream of exactly
// that length, as zlib itself reads it.
#include "Container.h"
#include "FuzzCheck.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

using namespace kre;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 2 || Size > 0x10000)
        return 0;
    const std::int32_t expected = ((Data[0] << 8) | Data[1]) & 0x7FFF;
    TMemoryStream packed;
    packed.Write(Data + 2, static_cast<std::int32_t>(Size - 2));
    std::vector<std::uint8_t> out(ChunkSize + 1, 0xA5);
    const bool ok = InflateChunk(packed, out.data(), expected);
    KR_FUZZ_CHECK(out[ChunkSize] == 0xA5);  // never past the chunk buffer
    if (!ok)
        return 0;
    std::vector<std::uint8_t> again(ChunkSize + 1);
    uLongf got = static_cast<uLongf>(again.size());
    uLong used = static_cast<uLong>(Size - 2);
    KR_FUZZ_CHECK(uncompress2(again.data(), &got, Data + 2, &used) == Z_OK);
    KR_FUZZ_CHECK(got == static_cast<uLongf>(expected));
    KR_FUZZ_CHECK(std::equal(out.begin(), out.begin() + expected, again.begin()));
    return 0;
}
