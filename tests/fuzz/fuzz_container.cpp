// Arbitrary bytes as a container file and as a self-decrypting program, then
// read through as a decrypt task does: the cipher and mode from the header,
// a key from a fixed password, the check piece, and the data region in the
// task's cutting (plain: calls of 32767 bytes; compressed: one call per
// chunk-table entry, each chunk inflated to its length). The samples of
// tests/data/containers/ (password "secret") make a good seed corpus.
#include "Container.h"
#include "FuzzCheck.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const std::string Password = "secret";

void DecryptAsATask(TStream& File, const TContainerInfo& Info)
{
    TContainerHeader h = Info.Header;
    // Once the reader has accepted the header, both tables know its values.
    std::unique_ptr<TKR_blockcipher> cipher(CreateCipherById(h.CipherId, nullptr));
    KR_FUZZ_CHECK(cipher);
    TKR_ciphermode mode;
    KR_FUZZ_CHECK(CipherModeOf(h.Mode, mode));
    PrepareCipher(*cipher, mode, Password);
    if ((h.HasPasswordCheck || h.IsCompressed) && !h.DecipherCheck(*cipher))
        return;  // wrong password: the task stops here

    const std::int64_t dataEnd = Info.Span.TablePos(h);
    KR_FUZZ_CHECK(File.Position() == Info.Span.DataPos());
    KR_FUZZ_CHECK(Info.Span.DataPos() <= dataEnd && dataEnd <= File.Size());
    TMemoryStream out;  // emptied after each call: the task writes to a file
    uLong crc = crc32(0, nullptr, 0);
    if (!h.IsCompressed) {
        std::int32_t n;
        do {
            const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(ChunkSize, dataEnd - File.Position()));
            out.Clear();
            n = cipher->DecryptFromStream(&File, &out, want);
            KR_FUZZ_CHECK(n == want && out.Size() == n);
            crc = crc32(crc, out.Memory(), static_cast<uInt>(n));
        } while (n == ChunkSize);
        KR_FUZZ_CHECK(File.Position() == dataEnd);
        return;
    }
    KR_FUZZ_CHECK(Info.Table.TableSize() == h.TableSize);
    std::vector<std::uint8_t> chunk(ChunkSize);
    TMemoryStream packed;
    for (std::int32_t k = 0; k < Info.Table.Count(); ++k) {
        const std::int32_t L = Info.Table.Entries[static_cast<std::size_t>(k)];
        packed.Clear();
        // The table was checked to fit the data region: every call is whole.
        KR_FUZZ_CHECK(cipher->DecryptFromStream(&File, &packed, L) == L);
        KR_FUZZ_CHECK(File.Position() <= dataEnd);
        const std::int32_t want = k + 1 == Info.Table.Count() ? h.LastChunkSize : ChunkSize;
        if (!InflateChunk(packed, chunk.data(), want))
            return;  // a damaged chunk ends the task
        crc = crc32(crc, chunk.data(), static_cast<uInt>(want));
    }
    (void)crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > 0x7FFFFFFF)
        return 0;
    for (const bool sfx : {false, true}) {
        TMemoryStream file;
        file.Write(Data, static_cast<std::int32_t>(Size));
        file.SetPosition(0);
        TContainerInfo info;
        const TContainerFault fault = sfx ? ReadSfxContainer(file, info) : ReadContainer(file, info);
        KR_FUZZ_CHECK(FaultName(fault) != nullptr);
        if (fault == TContainerFault::None)
            DecryptAsATask(file, info);
    }
    return 0;
}
