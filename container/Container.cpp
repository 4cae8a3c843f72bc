/*
 * Reads and writes the container layout. A fixed-size header holds the signature, stored name,
 * cipher identifier, chaining mode, check pair, chunk-table size, last chunk size, flags and CRC,
 * all little-endian. Compressed containers also carry a table of 16-bit big-endian packed chunk
 * lengths. The self-decrypting form adds a trailer at the file's end that gives the payload size,
 * so the container can be found backwards from there. ReadContainer and ReadSfxContainer locate
 * the span, read and validate the header, then read and validate the table, returning the first
 * fault found and leaving the stream at the first data byte.
 */
#include "Container.h"

#include "ByteOrder.h"
#include "SecretMemory.h"
#include "ZLib.h"

#include "Blowfish.h"
#include "Cast128.h"
#include "Gost.h"
#include "RC2.h"
#include "Rijndael.h"
#include "Twofish.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace kre {

namespace {

using kr::LoadLE32;
using kr::LoadLE64;
using kr::StoreLE32;
using kr::StoreLE64;

constexpr std::uint8_t SignatureBytes[5] = {4, 'K', 'R', '*', '*'};

// The algorithm list, in its order. Each entry's identifier is checked
// against the class's own at compile time.
using TClassRef = const TKR_cipherclass& (*)();
// An algorithm's position here is its index for CipherClassByIndex and must match the same
// position in CipherIds, which the static_assert below enforces.
constexpr TClassRef CipherClasses[CipherCount] = {
    &CipherClassOf<TKR_twofish>, &CipherClassOf<TKR_rijndael>, &CipherClassOf<TKR_rc2>,
    &CipherClassOf<TKR_gost>,    &CipherClassOf<TKR_cast128>,  &CipherClassOf<TKR_blowfish>,
};
static_assert(TKR_twofish::ClassId == CipherIds[0] && TKR_rijndael::ClassId == CipherIds[1] &&
              TKR_rc2::ClassId == CipherIds[2] && TKR_gost::ClassId == CipherIds[3] &&
              TKR_cast128::ClassId == CipherIds[4] && TKR_blowfish::ClassId == CipherIds[5]);

// Returns null for a null class or for a class whose instance is not a block cipher; in that case
// the unique_ptr deletes the object. Only on success is ownership released to the caller.
TKR_blockcipher* Instantiate(const TKR_cipherclass* Class, TComponent* Owner)
{
    if (!Class)
        return nullptr;
    std::unique_ptr<TKR_cipher> made(Class->Create(Owner));
    auto* block = dynamic_cast<TKR_blockcipher*>(made.get());
    if (block)
        made.release();
    return block;
}

}  // namespace

// ---- header -----------------------------------------------------------------

void TContainerHeader::SetSignature() { std::copy(std::begin(SignatureBytes), std::end(SignatureBytes), Signature.begin()); }

bool TContainerHeader::SignatureValid() const { return std::equal(Signature.begin(), Signature.end(), SignatureBytes); }

void TContainerHeader::SetOrigName(const std::string& Name) { OrigName = Name.substr(0, OrigNameCapacity); }

// The check piece passes through the cipher as the header's bytes 284..291.
void TContainerHeader::PassCheck(TKR_cipher& Cipher, bool Encrypt)
{
    // Packs the two check words little-endian into 8 bytes, runs them through the cipher in place
    // and unpacks them again.
    std::uint8_t piece[CheckPieceSize];
    StoreLE32(piece, CheckA);
    StoreLE32(piece + 4, CheckB);
    if (Encrypt)
        Cipher.EncryptBuffer(piece, piece, CheckPieceSize);
    else
        Cipher.DecryptBuffer(piece, piece, CheckPieceSize);
    CheckA = LoadLE32(piece);
    CheckB = LoadLE32(piece + 4);
}

void TContainerHeader::EncipherCheck(TKR_cipher& Cipher) { PassCheck(Cipher, true); }

// Equal halves after decryption count as the right password. CheckA and CheckB are overwritten
// with the decrypted values even when the test fails.
bool TContainerHeader::DecipherCheck(TKR_cipher& Cipher)
{
    PassCheck(Cipher, false);
    return CheckA == CheckB;
}

THeaderBytes TContainerHeader::ToBytes() const
{
    // Value-initialised, so bytes that no field writes, including the unused tail of the name, are
    // zero.
    THeaderBytes b{};
    namespace O = HeaderOffset;
    StoreLE32(&b[O::Crc32], Crc32);
    std::copy(Signature.begin(), Signature.end(), &b[O::Signature]);
    const std::size_t nameLen = std::min<std::size_t>(OrigName.size(), OrigNameCapacity);
    // The name is stored as a length byte followed by up to OrigNameCapacity bytes.
    b[O::OrigName] = static_cast<std::uint8_t>(nameLen);
    std::memcpy(&b[O::OrigName + 1], OrigName.data(), nameLen);
    StoreLE32(&b[O::CipherId], CipherId);
    StoreLE32(&b[O::Mode], Mode);
    StoreLE32(&b[O::TableSize], static_cast<std::uint32_t>(TableSize));
    StoreLE32(&b[O::LastChunkSize], static_cast<std::uint32_t>(LastChunkSize));
    StoreLE32(&b[O::CheckA], CheckA);
    StoreLE32(&b[O::CheckB], CheckB);
    b[O::HasPasswordCheck] = HasPasswordCheck ? 1 : 0;
    b[O::IsCompressed] = IsCompressed ? 1 : 0;
    b[O::HasCrc] = HasCrc ? 1 : 0;
    return b;
}

// Any nonzero flag byte reads as true. TableSize and LastChunkSize are reinterpreted as signed, so
// very large stored values become negative and are rejected later by ValidateHeader.
TContainerHeader TContainerHeader::FromBytes(const THeaderBytes& b)
{
    namespace O = HeaderOffset;
    TContainerHeader h;
    h.Crc32 = LoadLE32(&b[O::Crc32]);
    std::copy(&b[O::Signature], &b[O::Signature] + h.Signature.size(), h.Signature.begin());
    // Any length byte fits the 255-byte capacity.
    h.OrigName.assign(reinterpret_cast<const char*>(&b[O::OrigName + 1]), b[O::OrigName]);
    h.CipherId = LoadLE32(&b[O::CipherId]);
    h.Mode = LoadLE32(&b[O::Mode]);
    h.TableSize = static_cast<std::int32_t>(LoadLE32(&b[O::TableSize]));
    h.LastChunkSize = static_cast<std::int32_t>(LoadLE32(&b[O::LastChunkSize]));
    h.CheckA = LoadLE32(&b[O::CheckA]);
    h.CheckB = LoadLE32(&b[O::CheckB]);
    h.HasPasswordCheck = b[O::HasPasswordCheck] != 0;
    h.IsCompressed = b[O::IsCompressed] != 0;
    h.HasCrc = b[O::HasCrc] != 0;
    return h;
}

void WriteHeader(TStream& Dest, const TContainerHeader& Header)
{
    const THeaderBytes b = Header.ToBytes();
    Dest.WriteBuffer(b.data(), HeaderSize);
}

bool ReadHeader(TStream& Source, TContainerHeader& Header)
{
    THeaderBytes b{};
    const std::int32_t n = Source.Read(b.data(), HeaderSize);
    // A short read clears the header and fails, rather than leaving half-read fields behind.
    if (n != HeaderSize) {
        Header.Clear();
        return false;
    }
    Header = TContainerHeader::FromBytes(b);
    return true;
}

// ---- stored name ------------------------------------------------------------

std::string StoredNameOf(const std::string& InputPath) { return ExtractFileName(InputPath).substr(0, OrigNameCapacity); }

std::string RestoredPathOf(const std::string& OutputFolder, const std::string& StoredName)
{
    return IncludeTrailingPathDelimiter(OutputFolder) + ExtractStoredFileName(StoredName);
}

// ---- ciphers and modes ------------------------------------------------------

const TKR_cipherclass* CipherClassByIndex(std::int64_t Index)
{
    // The index is checked before the function pointer is called.
    if (Index < 0 || Index >= CipherCount)
        return nullptr;
    return &CipherClasses[Index]();
}

// Linear search of CipherIds; the matching position is then used as the index.
const TKR_cipherclass* CipherClassById(std::int64_t Id)
{
    for (std::int32_t i = 0; i < CipherCount; ++i)
        if (CipherIds[i] == Id)
            return CipherClassByIndex(i);
    return nullptr;
}

bool KnownCipherId(std::int64_t Id) { return std::find(std::begin(CipherIds), std::end(CipherIds), Id) != std::end(CipherIds); }

TKR_blockcipher* CreateCipherByIndex(std::int64_t Index, TComponent* Owner)
{
    return Instantiate(CipherClassByIndex(Index), Owner);
}

TKR_blockcipher* CreateCipherById(std::int64_t Id, TComponent* Owner) { return Instantiate(CipherClassById(Id), Owner); }

bool CipherModeOf(std::int64_t Ordinal, TKR_ciphermode& Mode)
{
    if (Ordinal < 0 || Ordinal >= static_cast<std::int64_t>(std::size(CipherModes)))
        return false;
    Mode = CipherModes[Ordinal];
    return true;
}

void PrepareCipher(TKR_blockcipher& Cipher, TKR_ciphermode Mode, std::string_view Password)
{
    Cipher.CipherMode = Mode;
    Cipher.WipeKey();
    Cipher.SetupKeyFromPassword(Password);
}

// ---- check value ------------------------------------------------------------

std::uint32_t DrawCheckValue(std::int32_t (*Draw)(std::int32_t))
{
    // Two draws combined as low and high 16-bit halves; for example d1 = 3 and d2 = 2 give 3 +
    // 131072 = 131075.
    const auto d1 = static_cast<std::uint32_t>(Draw(65535));
    const auto d2 = static_cast<std::uint32_t>(Draw(65535));
    return d1 + 65536 * d2;
}

// ---- chunk table ------------------------------------------------------------

std::int64_t ChunkCountFor(std::int64_t S) { return S / ChunkSize + 1; }
// ChunkCountFor always counts one chunk more than the number of full chunks, so with S an exact
// multiple of ChunkSize the last chunk has size 0; each chunk takes 2 bytes in the table.
std::int64_t TableSizeFor(std::int64_t S) { return 2 * ChunkCountFor(S); }
std::int32_t LastChunkSizeFor(std::int64_t S) { return static_cast<std::int32_t>(S % ChunkSize); }
bool FitsCompressed(std::int64_t S) { return S >= 0 && S <= MaxCompressedInput; }

void TChunkTable::Append(std::int64_t Length)
{
    // Entries are 16-bit, so a packed length above 0xFFFF throws instead of being truncated.
    if (Length < 0 || Length > 0xFFFF)
        throw Exception("Chunk too large for the chunk table");
    Entries.push_back(static_cast<std::uint16_t>(Length));
}

std::int64_t TChunkTable::PackedSize() const
{
    std::int64_t sum = 0;
    for (auto e : Entries)
        sum += e;
    return sum;
}

std::vector<std::uint8_t> TChunkTable::ToBytes() const
{
    std::vector<std::uint8_t> b;
    b.reserve(2 * Entries.size());
    // Big-endian 16-bit entries, unlike the little-endian header fields.
    for (auto e : Entries) {
        b.resize(b.size() + 2);
        kr::StoreBE16(&b[b.size() - 2], e);
    }
    return b;
}

TChunkTable TChunkTable::FromBytes(const std::uint8_t* Bytes, std::int32_t Size)
{
    TChunkTable t;
    // An odd trailing byte is ignored because the loop needs i + 1 < Size.
    for (std::int32_t i = 0; i + 1 < Size; i += 2)
        t.Entries.push_back(kr::LoadBE16(Bytes + i));
    return t;
}

// Clears Packed, reads up to Count bytes (fewer at the end of the source) and compresses them at
// the highest level. A Count of zero or less reads nothing and yields an empty compressed stream.
// Returns the number of bytes actually read.
std::int32_t CompressChunk(TStream& Source, std::int32_t Count, TMemoryStream& Packed)
{
    Packed.Clear();
    kr::TSecretBytes in(static_cast<std::size_t>(std::max(Count, 0)));
    const std::int32_t taken = Count > 0 ? Source.Read(in.data(), Count) : 0;
    TCompressionStream z(TCompressionLevel::clMax, &Packed);
    z.WriteBuffer(in.data(), taken);
    z.Finish();
    return taken;
}

bool InflateChunk(TMemoryStream& Packed, std::uint8_t* Out, std::int32_t Expected)
{
    if (Expected < 0 || Expected > ChunkSize)
        return false;
    // Packed is rewound first, because a chunk just written into it is left positioned at its end.
    Packed.SetPosition(0);
    TDecompressionStream z(&Packed);
    try {
        // Exactly Expected bytes, or it raises: damaged, cut, or fewer; then
        // the stream must end there, its Adler-32 intact, not one byte more.
        z.Read(Out, Expected);
        return z.AtEnd();
    } catch (const EZlibError&) {
        return false;
    }
}

void WriteChunkTable(TStream& Dest, const TChunkTable& Table)
{
    const auto b = Table.ToBytes();
    Dest.WriteBuffer(b.data(), static_cast<std::int32_t>(b.size()));
}

bool ReadChunkTable(TStream& Source, std::int32_t Size, TChunkTable& Table)
{
    // Cleared first, so every failure leaves an empty table.
    Table.Entries.clear();
    if (Size < 0 || Size > MaxTableSize)
        return false;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(Size));
    if (Source.Read(b.data(), Size) != Size)
        return false;
    Table = TChunkTable::FromBytes(b.data(), Size);
    return true;
}

// ---- trailer ----------------------------------------------------------------

std::array<std::uint8_t, TrailerSize> TSfxTrailer::ToBytes() const
{
    std::array<std::uint8_t, TrailerSize> b{};
    // PayloadSize sits at offset 0 and the signature at offset 8, each as little-endian 64 bits.
    StoreLE64(&b[0], static_cast<std::uint64_t>(PayloadSize));
    StoreLE64(&b[8], static_cast<std::uint64_t>(TrailerSignature));
    return b;
}

TSfxTrailer TSfxTrailer::FromBytes(const std::array<std::uint8_t, TrailerSize>& b)
{
    TSfxTrailer t;
    t.PayloadSize = static_cast<std::int64_t>(LoadLE64(&b[0]));
    t.TrailerSignature = static_cast<std::int64_t>(LoadLE64(&b[8]));
    return t;
}

void WriteTrailer(TStream& Dest, std::int64_t PayloadSize)
{
    // Only PayloadSize is set, so the signature written is the struct's default.
    TSfxTrailer t;
    t.PayloadSize = PayloadSize;
    const auto b = t.ToBytes();
    Dest.WriteBuffer(&b[0], 8);
    Dest.WriteBuffer(&b[8], 8);
}

bool ReadTrailer(TStream& File, TSfxTrailer& Trailer)
{
    // The signature is forced to 0 after the reset, so a file too short or a failed read leaves a
    // trailer carrying no default signature.
    Trailer = TSfxTrailer{};
    Trailer.TrailerSignature = 0;
    const std::int64_t size = File.Size();
    std::array<std::uint8_t, TrailerSize> b{};
    if (size < TrailerSize)
        return false;
    File.SetPosition(size - TrailerSize);
    if (File.Read(b.data(), TrailerSize) != TrailerSize)
        return false;
    Trailer = TSfxTrailer::FromBytes(b);
    return true;
}

// ---- validation -------------------------------------------------------------

namespace {
struct TFaultInfo {
    const char* Name;
    const char* Text;
};
// In the order of TContainerFault.
constexpr TFaultInfo FaultInfos[] = {
    {"None", "valid container"},
    {"ShortFile", "file too short for a container"},
    {"NotSfx", "no self-decrypting trailer"},
    {"BadPayloadSize", "payload size does not fit the file"},
    {"BadSignature", "wrong signature"},
    {"UnknownCipher", "unknown cipher identifier"},
    {"UnknownMode", "unknown chaining mode"},
    {"BadTableSize", "chunk table size out of range or odd"},
    {"BadLastChunkSize", "last chunk size out of range"},
    {"TablePastRegion", "chunk table runs past the container"},
    {"ZeroEntry", "chunk table entry of 0"},
    {"ChunksPastRegion", "chunks run past the data region"},
    {"WrongPassword", "check bytes differ"},
    {"BadChunk", "chunk does not inflate to its length"},
    {"CrcMismatch", "CRC-32 of the restored file differs"},
};
static_assert(std::size(FaultInfos) == static_cast<std::size_t>(TContainerFault::CrcMismatch) + 1);

// A value outside the table yields the first entry instead of reading past the array.
const TFaultInfo& InfoOf(TContainerFault F)
{
    const auto i = static_cast<std::size_t>(F);
    return i < std::size(FaultInfos) ? FaultInfos[i] : FaultInfos[0];
}
}  // namespace

const char* FaultName(TContainerFault Fault) { return InfoOf(Fault).Name; }
const char* FaultText(TContainerFault Fault) { return InfoOf(Fault).Text; }

// A plain container covers the whole file; the only test here is that the file can hold a header.
TContainerFault LocateContainer(std::int64_t FileSize, TContainerSpan& Span)
{
    Span = TContainerSpan{0, FileSize};
    return FileSize < HeaderSize ? TContainerFault::ShortFile : TContainerFault::None;
}

// The region ends just before the trailer, and the header starts PayloadSize + HeaderSize bytes
// before that end; for example, a PayloadSize of 500 puts the header 500 + HeaderSize bytes before
// end.
TContainerFault LocateSfxContainer(std::int64_t FileSize, const TSfxTrailer& Trailer, TContainerSpan& Span)
{
    Span = TContainerSpan{};
    if (FileSize < TrailerSize || !Trailer.IsSfx())
        return TContainerFault::NotSfx;
    const std::int64_t end = FileSize - TrailerSize;
    // Compared before any arithmetic, so no value of PayloadSize overflows.
    if (Trailer.PayloadSize < 0 || Trailer.PayloadSize > end - HeaderSize)
        return TContainerFault::BadPayloadSize;
    Span = TContainerSpan{end - Trailer.PayloadSize - HeaderSize, end};
    return TContainerFault::None;
}

// Checks run in a fixed order and the first failure is returned. Uncompressed containers have no
// table, so the table and last-chunk tests apply only to compressed ones. A valid table size is
// positive, even and at most MaxTableSize, and must fit between DataPos and the region's end.
TContainerFault ValidateHeader(const TContainerHeader& H, const TContainerSpan& Span)
{
    if (!H.SignatureValid())
        return TContainerFault::BadSignature;
    if (!KnownCipherId(H.CipherId))
        return TContainerFault::UnknownCipher;
    TKR_ciphermode mode;
    if (!CipherModeOf(H.Mode, mode))
        return TContainerFault::UnknownMode;
    if (!H.IsCompressed)
        return TContainerFault::None;
    if (H.TableSize <= 0 || H.TableSize % 2 != 0 || H.TableSize > MaxTableSize)
        return TContainerFault::BadTableSize;
    // Must lie in 0..ChunkSize−1, the range LastChunkSizeFor produces.
    if (H.LastChunkSize < 0 || H.LastChunkSize >= ChunkSize)
        return TContainerFault::BadLastChunkSize;
    if (H.TableSize > Span.End - Span.DataPos())
        return TContainerFault::TablePastRegion;
    return TContainerFault::None;
}

// Zero-length entries are rejected, and the packed lengths must sum to no more than the room
// between DataPos and the table position.
TContainerFault ValidateChunkTable(const TContainerHeader& H, const TChunkTable& Table, const TContainerSpan& Span)
{
    if (Table.TableSize() != H.TableSize)
        return TContainerFault::TablePastRegion;
    for (auto e : Table.Entries)
        if (e == 0)
            return TContainerFault::ZeroEntry;
    if (Table.PackedSize() > Span.TablePos(H) - Span.DataPos())
        return TContainerFault::ChunksPastRegion;
    return TContainerFault::None;
}

namespace {
// Header at Span.HeaderPos, then for compressed data the table; leaves the
// stream at the first data byte.
TContainerFault ReadInSpan(TStream& File, TContainerInfo& Info)
{
    // The header is read from the start of the span whichever way the span was located.
    File.SetPosition(Info.Span.HeaderPos);
    if (!ReadHeader(File, Info.Header))
        return TContainerFault::ShortFile;
    if (const auto f = ValidateHeader(Info.Header, Info.Span); f != TContainerFault::None)
        return f;
    if (Info.Header.IsCompressed) {
        File.SetPosition(Info.Span.TablePos(Info.Header));
        if (!ReadChunkTable(File, Info.Header.TableSize, Info.Table))
            return TContainerFault::TablePastRegion;
        if (const auto f = ValidateChunkTable(Info.Header, Info.Table, Info.Span); f != TContainerFault::None)
            return f;
    }
    File.SetPosition(Info.Span.DataPos());
    return TContainerFault::None;
}
}  // namespace

TContainerFault ReadContainer(TStream& File, TContainerInfo& Info)
{
    // Reset first, so a failed read never leaves fields from an earlier container in Info.
    Info = TContainerInfo{};
    if (const auto f = LocateContainer(File.Size(), Info.Span); f != TContainerFault::None)
        return f;
    return ReadInSpan(File, Info);
}

TContainerFault ReadSfxContainer(TStream& File, TContainerInfo& Info)
{
    Info = TContainerInfo{};
    // A missing or unreadable trailer means the file is not treated as self-decrypting.
    if (!ReadTrailer(File, Info.Trailer))
        return TContainerFault::NotSfx;
    if (const auto f = LocateSfxContainer(File.Size(), Info.Trailer, Info.Span); f != TContainerFault::None)
        return f;
    return ReadInSpan(File, Info);
}

}  // namespace kre
