#pragma once
// The container format that both programs share: the 296-byte header, the
// chunk table of compressed data, the trailer of a self-decrypting program,
// where each lies in a file, the cipher and mode tables, and the checks a
// reader makes before it creates any output.
//
// A container file:           header | data | [chunk table]
// A self-decrypting program:  extractor image | header | data | [chunk table] | trailer
//
// All integers are little-endian except the chunk-table entries (big-endian).
#include "KRconst.h"
#include "KRcrypt.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kre {

// ---- constants --------------------------------------------------------------

// Input bytes per plain encryption call and per compressed chunk (not 32768).
constexpr std::int32_t ChunkSize = 32767;
// The trailer's last field, written sign-extended to 64 bits.
constexpr std::int32_t SfxSignature = 666555444;
// The identifier a header stores for each index of the algorithm list:
// Twofish, Rijndael, RC2, GOST, CAST-128, Blowfish.
inline constexpr std::uint8_t CipherIds[6] = {KRconst::IdTwofish, KRconst::IdRijndael, KRconst::IdRC2,
                                              KRconst::IdGost,    KRconst::IdCast128,  KRconst::IdBlowfish};
constexpr std::int32_t CipherCount = 6;

constexpr std::int32_t HeaderSize = 296;
constexpr std::int32_t TrailerSize = 16;
constexpr std::int32_t OrigNameCapacity = 255;
// 16383 entries of 2 bytes; the table buffer of the readers holds 32767 bytes.
constexpr std::int32_t MaxTableSize = 32766;
constexpr std::int32_t MaxChunkCount = MaxTableSize / 2;
// 16382 full chunks and a last one of 32766 bytes.
constexpr std::int64_t MaxCompressedInput = std::int64_t{MaxChunkCount - 1} * ChunkSize + (ChunkSize - 1);
// Size of the check piece: CheckA and CheckB, enciphered as one 8-byte call.
constexpr std::int32_t CheckPieceSize = 8;

// Field offsets of the header.
namespace HeaderOffset {
constexpr int Crc32 = 0;
constexpr int Signature = 4;
constexpr int OrigName = 9;
constexpr int CipherId = 268;
constexpr int Mode = 272;
constexpr int TableSize = 276;
constexpr int LastChunkSize = 280;
constexpr int CheckA = 284;
constexpr int CheckB = 288;
constexpr int HasPasswordCheck = 292;
constexpr int IsCompressed = 293;
constexpr int HasCrc = 294;
}  // namespace HeaderOffset

// ---- header -----------------------------------------------------------------

using THeaderBytes = std::array<std::uint8_t, HeaderSize>;

// The header's fields. Moved to and from a file as one 296-byte block, built
// and parsed field by field; alignment bytes and the bytes behind the stored
// name are written as 0 and ignored when read.
struct TContainerHeader {
    std::uint32_t Crc32 = 0;
    // Length byte and four characters: 4, "KR**" in a valid header.
    std::array<std::uint8_t, 5> Signature{};
    // Single-byte text; at most OrigNameCapacity bytes are written.
    std::string OrigName;
    std::uint32_t CipherId = 0;
    std::uint32_t Mode = 0;
    std::int32_t TableSize = 0;
    std::int32_t LastChunkSize = 0;
    std::uint32_t CheckA = 0;
    std::uint32_t CheckB = 0;
    // Boolean bytes: a reader takes any byte but 0 as true; a writer writes 0 or 1.
    bool HasPasswordCheck = false;
    bool IsCompressed = false;
    bool HasCrc = false;

    // All 296 bytes 0.
    void Clear() { *this = TContainerHeader{}; }
    void SetSignature();
    bool SignatureValid() const;
    // Stores Name cut to its first 255 bytes.
    void SetOrigName(const std::string& Name);
    void SetCheckValue(std::uint32_t R) { CheckA = CheckB = R; }
    // The check piece: header bytes 284..291 through the cipher in place, in
    // one call of 8 bytes (the first piece of the container's cipher stream).
    void EncipherCheck(TKR_cipher& Cipher);
    // Deciphers the check piece; true when CheckA then equals CheckB.
    bool DecipherCheck(TKR_cipher& Cipher);

    THeaderBytes ToBytes() const;
    static TContainerHeader FromBytes(const THeaderBytes& Bytes);

private:
    void PassCheck(TKR_cipher& Cipher, bool Encrypt);
};

// Writes the header as one block; a short write raises EWriteError.
void WriteHeader(TStream& Dest, const TContainerHeader& Header);
// Reads one 296-byte block at the current position. False (Header cleared)
// when fewer bytes are there, so nothing from an earlier header survives.
bool ReadHeader(TStream& Source, TContainerHeader& Header);

// ---- stored name ------------------------------------------------------------

// The input's file name without its folder, cut to its first 255 bytes.
std::string StoredNameOf(const std::string& InputPath);
// Folder, a separator unless the folder ends in one, and the final component
// of the stored name (ExtractStoredFileName: after its last backslash, slash
// or colon): the path a reader writes the restored file to. A name from a
// foreign or damaged header never climbs out of the chosen folder.
std::string RestoredPathOf(const std::string& OutputFolder, const std::string& StoredName);

// ---- ciphers and modes ------------------------------------------------------

// The class of an algorithm-list index (0..5) or of a stored identifier;
// nullptr when there is none.
const TKR_cipherclass* CipherClassByIndex(std::int64_t Index);
const TKR_cipherclass* CipherClassById(std::int64_t Id);
// A new cipher object of that class with the given owner; nullptr when there
// is no such class.
TKR_blockcipher* CreateCipherByIndex(std::int64_t Index, TComponent* Owner);
TKR_blockcipher* CreateCipherById(std::int64_t Id, TComponent* Owner);
bool KnownCipherId(std::int64_t Id);

inline constexpr TKR_ciphermode CipherModes[4] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB};
// The mode of a stored ordinal; false for anything outside 0..3.
bool CipherModeOf(std::int64_t Ordinal, TKR_ciphermode& Mode);

// The key set-up every task does once per container: mode, wipe, key from
// the password's bytes. The chain then runs on, never restarted.
void PrepareCipher(TKR_blockcipher& Cipher, TKR_ciphermode Mode, std::string_view Password);

// ---- check value ------------------------------------------------------------

// R = D1 + 65536 * D2, two successive draws in 0..65534 of the platform's
// generator (Draw stands in for it in tests).
std::uint32_t DrawCheckValue(std::int32_t (*Draw)(std::int32_t Range) = Random);

// ---- chunk table ------------------------------------------------------------

// The layout of an input of S bytes when compressed: N = S div 32767 + 1
// chunks, the last of S mod 32767 bytes (0 when S is a multiple of 32767).
std::int64_t ChunkCountFor(std::int64_t S);
std::int64_t TableSizeFor(std::int64_t S);
std::int32_t LastChunkSizeFor(std::int64_t S);
// True when a table for S fits the readers' limit (S at most 536821760).
bool FitsCompressed(std::int64_t S);

// Compressed chunk lengths in chunk order, stored as big-endian 16-bit
// entries without count or terminator.
class TChunkTable {
public:
    std::vector<std::uint16_t> Entries;

    // Appends a chunk's length; a length above 65535 raises.
    void Append(std::int64_t Length);
    std::int32_t Count() const { return static_cast<std::int32_t>(Entries.size()); }
    std::int32_t TableSize() const { return 2 * Count(); }
    // Sum of all entries.
    std::int64_t PackedSize() const;
    std::vector<std::uint8_t> ToBytes() const;
    // Size bytes, Size even; an odd last byte is not an entry.
    static TChunkTable FromBytes(const std::uint8_t* Bytes, std::int32_t Size);
};

// One chunk's zlib stream (RFC 1950, level 9, 15 window bits, memory level 8,
// default strategy) of Count bytes taken from Source at its position; Packed
// is emptied first and holds the stream afterwards. Returns the bytes taken.
std::int32_t CompressChunk(TStream& Source, std::int32_t Count, TMemoryStream& Packed);
// Inflates the whole of Packed into Out; true only when it is one intact
// zlib stream of exactly Expected bytes (0 to 32767).
bool InflateChunk(TMemoryStream& Packed, std::uint8_t* Out, std::int32_t Expected);

void WriteChunkTable(TStream& Dest, const TChunkTable& Table);
// Reads Size bytes at the current position; false when fewer are there.
bool ReadChunkTable(TStream& Source, std::int32_t Size, TChunkTable& Table);

// ---- trailer ----------------------------------------------------------------

struct TSfxTrailer {
    std::int64_t PayloadSize = 0;
    std::int64_t TrailerSignature = SfxSignature;

    std::array<std::uint8_t, TrailerSize> ToBytes() const;
    static TSfxTrailer FromBytes(const std::array<std::uint8_t, TrailerSize>& Bytes);
    // Only 666555444 with a high half of 0 marks a self-decrypting program.
    bool IsSfx() const { return TrailerSignature == SfxSignature; }
};

// Writes PayloadSize, then TrailerSignature, as two 8-byte values.
void WriteTrailer(TStream& Dest, std::int64_t PayloadSize);
// Reads the last 16 bytes of File; false when it is shorter.
bool ReadTrailer(TStream& File, TSfxTrailer& Trailer);

// ---- where a container lies -------------------------------------------------

// The container inside a file: the header at HeaderPos, the data from
// HeaderPos + 296, the end of the container (of the data, or of the chunk
// table behind it) at End. A container file: 0 and its length; a
// self-decrypting program of length F: F - 16 - P - 296 and F - 16.
struct TContainerSpan {
    std::int64_t HeaderPos = 0;
    std::int64_t End = 0;

    std::int64_t DataPos() const { return HeaderPos + HeaderSize; }
    // Where the chunk table begins (compressed) or the data ends (plain).
    std::int64_t TablePos(const TContainerHeader& Header) const { return Header.IsCompressed ? End - Header.TableSize : End; }
};

// ---- validation -------------------------------------------------------------

// The rule a container breaks, in the order a reader meets them. The first
// group is found from the header, trailer and table alone, before any output
// exists; the last three only while deciphering.
enum class TContainerFault : std::uint8_t {
    None,
    ShortFile,          // fewer bytes than a header (or a trailer) needs
    NotSfx,             // last 8 bytes are not 666555444 with a high half of 0
    BadPayloadSize,     // PayloadSize negative or larger than the file holds
    BadSignature,       // not the length byte 4 and "KR**"
    UnknownCipher,      // CipherId not 1, 5, 6, 7, 8 or 9
    UnknownMode,        // Mode not 0..3
    BadTableSize,       // compressed: TableSize 0, odd, negative or above 32766
    BadLastChunkSize,   // compressed: LastChunkSize outside 0..32766
    TablePastRegion,    // compressed: the table does not fit behind the header
    ZeroEntry,          // compressed: a chunk length of 0
    ChunksPastRegion,   // compressed: the chunks run past the data region
    WrongPassword,      // check bytes differ after deciphering
    BadChunk,           // a chunk does not inflate to exactly its length
    CrcMismatch,        // restored file's CRC-32 differs from Crc32
};

// "BadSignature" etc.: the enumerator's name.
const char* FaultName(TContainerFault Fault);
// A short English text for the rule.
const char* FaultText(TContainerFault Fault);

// The span of a container file of FileSize bytes.
TContainerFault LocateContainer(std::int64_t FileSize, TContainerSpan& Span);
// The span of a self-decrypting program of FileSize bytes with this trailer.
TContainerFault LocateSfxContainer(std::int64_t FileSize, const TSfxTrailer& Trailer, TContainerSpan& Span);
// The header's own fields, and for compressed data that the table fits.
TContainerFault ValidateHeader(const TContainerHeader& Header, const TContainerSpan& Span);
// Compressed data: TableSize / 2 entries, each at least 1, together within
// the data region.
TContainerFault ValidateChunkTable(const TContainerHeader& Header, const TChunkTable& Table, const TContainerSpan& Span);

// Everything a reader learns before it creates output.
struct TContainerInfo {
    TContainerSpan Span;
    TContainerHeader Header;
    TChunkTable Table;  // compressed data only
    TSfxTrailer Trailer;  // self-decrypting programs only
};

// Reads and checks a container file from offset 0, or a self-decrypting
// program through its trailer. On None the stream stands at the first data
// byte; on any fault Info holds what was read so far.
TContainerFault ReadContainer(TStream& File, TContainerInfo& Info);
TContainerFault ReadSfxContainer(TStream& File, TContainerInfo& Info);

}  // namespace kre
