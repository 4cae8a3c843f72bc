// Arbitrary bytes as a container file and as a self-decrypting program, then
// read through as a decrypt task does: the cipher and mode from the header,
// a key from a fixed password, the check piece, and the data region in the
// task's cutting (plain: calls of 32767 bytes; compressed: one call per
// chunk-table entry, each chunk inflated to its length). The samples of
// tests/data/containers/ (password "secret") make a good seed corpus.
#include "Container.h"
#include "DataPath.h"
#include "FuzzCheck.h"

#include <zlib.h>

#include <memory>

using namespace kre;

namespace {

const std::string Password = "secret";

// Counts what the data path hands on and checks its figures after each chunk.
class TCrcSink final : public TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void* Buffer, std::int32_t Count) override
    {
        Crc = crc32(Crc, static_cast<const Bytef*>(Buffer), static_cast<uInt>(Count));
        Bytes += Count;
        return Count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return Bytes; }
    uLong Crc = crc32(0, nullptr, 0);
    std::int64_t Bytes = 0;
};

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
    if (h.IsCompressed)
        KR_FUZZ_CHECK(Info.Table.TableSize() == h.TableSize);
    TCrcSink out;
    std::int64_t before = 0;
    const TDataOutcome r = DecryptData(*cipher, File, out, Info, [&](const TChunkStep& Step) {
        // Every call reads whole within the data region (the table was
        // checked to fit it), and the figures only grow.
        KR_FUZZ_CHECK(File.Position() <= dataEnd);
        KR_FUZZ_CHECK(Step.Done > before || (Step.Last && Step.Done == before));
        before = Step.Done;
        return false;
    });
    // A checked container never runs short: only a damaged chunk ends it early.
    KR_FUZZ_CHECK(r.Result == TDataResult::Done || (h.IsCompressed && r.Result == TDataResult::BadChunk));
    if (r.Ok() && !h.IsCompressed)
        KR_FUZZ_CHECK(File.Position() == dataEnd && out.Bytes == dataEnd - Info.Span.DataPos());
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
