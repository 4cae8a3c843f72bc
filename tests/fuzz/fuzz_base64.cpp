// Arbitrary text through the Base64 decoder, and arbitrary bytes through the
// encoder and back.
#include "Base64.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > 0x100000)
        return 0;
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    const std::string decoded = Base64DecodeText(text);
    KR_FUZZ_CHECK(decoded.size() <= Size / 4 * 3);
    KR_FUZZ_CHECK(Base64DecodeText(Base64EncodeText(text)) == text);
    return 0;
}
