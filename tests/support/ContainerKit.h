#pragma once
// A writer and a reader of whole containers in memory: the header work of the
// tasks (header, cipher, check piece) around the container library's data
// paths. Used by the container and extractor tests and by the sample
// generator.
#include "Container.h"
#include "DataPath.h"
#include "FaultyStreams.h"
#include "TestBytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

using namespace kre;

using tb::Bytes;
using tb::Pattern;

inline std::uint32_t Crc32Of(const Bytes& B)
{
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), B.data(), static_cast<uInt>(B.size())));
}

inline TMemoryStream StreamOf(const Bytes& B)
{
    TMemoryStream s;
    s.Write(B.data(), static_cast<std::int32_t>(B.size()));
    s.SetPosition(0);
    return s;
}

using testutil::TFullSink;

struct TWriteOptions {
    int Algorithm = 0;  // index of the algorithm list
    TKR_ciphermode Mode = cmCBC;
    std::string Password = "secret";
    std::string InputPath = "/home/user/report.txt";
    bool Compress = false;
    bool PasswordCheck = false;  // plain data only; compressed data always has it
    bool Crc = false;
    bool Sfx = false;
    Bytes SfxImage;  // what precedes the header in a self-decrypting program
    std::uint32_t CheckValue = 0x2A2B2C2D;  // fixed here; the tasks draw it
};

// The header a task fills for this input.
inline TContainerHeader HeaderFor(const TWriteOptions& o, const Bytes& Input)
{
    TContainerHeader h;
    h.SetSignature();
    h.CipherId = CipherIds[o.Algorithm];
    h.SetOrigName(StoredNameOf(o.InputPath));
    h.SetCheckValue(o.CheckValue);
    h.Mode = static_cast<std::uint32_t>(o.Mode);
    h.IsCompressed = o.Compress;
    h.HasCrc = o.Crc;
    h.Crc32 = o.Crc ? Crc32Of(Input) : 0;
    h.HasPasswordCheck = o.Compress || o.PasswordCheck;
    if (o.Compress) {
        h.TableSize = static_cast<std::int32_t>(TableSizeFor(static_cast<std::int64_t>(Input.size())));
        h.LastChunkSize = LastChunkSizeFor(static_cast<std::int64_t>(Input.size()));
    }
    return h;
}

inline Bytes Write(const TWriteOptions& o, const Bytes& Input)
{
    TMemoryStream out;
    if (o.Sfx)
        out.Write(o.SfxImage.data(), static_cast<std::int32_t>(o.SfxImage.size()));
    TContainerHeader h = HeaderFor(o, Input);
    std::unique_ptr<TKR_blockcipher> cipher(CreateCipherByIndex(o.Algorithm, nullptr));
    PrepareCipher(*cipher, o.Mode, o.Password);
    if (h.HasPasswordCheck)
        h.EncipherCheck(*cipher);
    WriteHeader(out, h);
    TMemoryStream in = StreamOf(Input);
    const auto total = static_cast<std::int64_t>(Input.size());
    std::int64_t payload = 0;
    if (!o.Compress) {
        EncryptPlain(*cipher, in, out, total);
        payload = total;
    } else {
        TChunkTable table;
        EncryptCompressed(*cipher, in, out, total, table);
        WriteChunkTable(out, table);
        payload = table.PackedSize() + table.TableSize();
    }
    if (o.Sfx)
        WriteTrailer(out, payload);
    return out.Bytes();
}

struct TReadResult {
    TContainerFault Fault = TContainerFault::None;
    TContainerInfo Info;
    Bytes Output;
};

struct TReadOptions {
    bool Sfx = false;
    bool SkipCheckPiece = false;  // a faulty reader, for the tests
    std::int32_t PlainCall = ChunkSize;  // a faulty reader cuts otherwise
};

inline TReadResult Read(const Bytes& File, const std::string& Password, const TReadOptions& o = {})
{
    TReadResult r;
    TMemoryStream in = StreamOf(File);
    r.Fault = o.Sfx ? ReadSfxContainer(in, r.Info) : ReadContainer(in, r.Info);
    if (r.Fault != TContainerFault::None)
        return r;
    TContainerHeader& h = r.Info.Header;
    std::unique_ptr<TKR_blockcipher> cipher(CreateCipherById(h.CipherId, nullptr));
    TKR_ciphermode mode = cmCBC;
    CipherModeOf(h.Mode, mode);
    PrepareCipher(*cipher, mode, Password);
    // Readers of compressed data always test the check piece.
    if ((h.HasPasswordCheck || h.IsCompressed) && !o.SkipCheckPiece && !h.DecipherCheck(*cipher)) {
        r.Fault = TContainerFault::WrongPassword;
        return r;
    }
    TMemoryStream out;
    if (!h.IsCompressed && o.PlainCall != ChunkSize) {
        const std::int64_t end = r.Info.Span.TablePos(h);
        std::int32_t n;
        do {
            const std::int64_t left = end - in.Position();
            n = cipher->DecryptFromStream(&in, &out, static_cast<std::int32_t>(std::min<std::int64_t>(o.PlainCall, left)));
        } while (n == o.PlainCall);
    } else if (DecryptData(*cipher, in, out, r.Info).Result == TDataResult::BadChunk) {
        r.Fault = TContainerFault::BadChunk;
        r.Output = out.Bytes();
        return r;
    }
    r.Output = out.Bytes();
    if (h.HasCrc && Crc32Of(r.Output) != h.Crc32)
        r.Fault = TContainerFault::CrcMismatch;
    return r;
}

// A compressed container file (or self-decrypting program) with a byte of
// chunk K's ciphertext changed, in the middle of the chunk: the chunks before
// it restore, and K does not inflate.
inline Bytes WithDamagedChunk(Bytes File, std::size_t K, bool Sfx = false)
{
    TMemoryStream in = StreamOf(File);
    TContainerInfo info;
    if ((Sfx ? ReadSfxContainer(in, info) : ReadContainer(in, info)) != TContainerFault::None ||
        K >= info.Table.Entries.size())
        return {};
    std::int64_t at = info.Span.DataPos();
    for (std::size_t k = 0; k < K; ++k)
        at += info.Table.Entries[k];
    File[static_cast<std::size_t>(at + info.Table.Entries[K] / 2)] ^= 0x55;
    return File;
}

}  // namespace kit
