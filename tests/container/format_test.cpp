// The fixed parts of the container format: header layout, stored name,
// chunk-table arithmetic and bytes, trailer, constants.
#include "Container.h"
#include "StoredNames.h"
#include "VecFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace kre;

namespace {

// Reads a hex image: lines of hex bytes or "zeros N", '#' comments.
std::vector<std::uint8_t> LoadHexImage(const std::string& Name)
{
    // KR_TEST_DATA names the test data folder.
    std::ifstream in(std::filesystem::path(KR_TEST_DATA) / "containers" / Name);
    EXPECT_TRUE(in) << Name;
    std::vector<std::uint8_t> out;
    std::string line;
    while (std::getline(in, line)) {
        // Everything from '#' to the line's end is dropped before parsing.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        // Blank and comment-only lines add nothing.
        if (!(words >> first))
            continue;
        if (first == "zeros") {
            std::size_t n = 0;
            // "zeros N" appends N zero bytes in place of writing them out.
            words >> n;
            out.insert(out.end(), n, 0);
            continue;
        }
        const auto bytes = vec::ParseHex(line);
        // A line ParseHex rejects is flagged and skipped, so the image then comes out short.
        EXPECT_TRUE(bytes) << Name << ": " << line;
        if (bytes)
            out.insert(out.end(), bytes->begin(), bytes->end());
    }
    return out;
}

// Each field gets its own recognisable value, so a field written at the wrong offset shows as a
// mismatch against the image.
TContainerHeader KnownHeader()
{
    TContainerHeader h;
    h.Crc32 = 0x11223344;
    h.SetSignature();
    h.SetOrigName("report.txt");
    h.CipherId = 9;
    h.Mode = 2;
    h.TableSize = 4;
    h.LastChunkSize = 1;
    h.CheckA = 0xA1B2C3D4;
    h.CheckB = 0x01020304;
    h.HasPasswordCheck = true;
    h.IsCompressed = false;
    h.HasCrc = true;
    return h;
}

void ExpectSameHeader(const TContainerHeader& a, const TContainerHeader& b)
{
    // Compares the 296 serialized bytes, and the name separately as a string.
    EXPECT_EQ(a.ToBytes(), b.ToBytes());
    EXPECT_EQ(a.OrigName, b.OrigName);
}

}  // namespace

TEST(ContainerHeader, WritesTheHandMadeImageByteForByte)
{
    const auto image = LoadHexImage("header_layout.hex");
    // 296 bytes is the whole header.
    ASSERT_EQ(image.size(), 296u);
    const THeaderBytes written = KnownHeader().ToBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), image);

    TMemoryStream s;
    // WriteHeader puts out the same bytes as ToBytes.
    WriteHeader(s, KnownHeader());
    EXPECT_EQ(s.Bytes(), image);
}

TEST(ContainerHeader, ParsesTheHandMadeImageFieldByField)
{
    const auto image = LoadHexImage("header_layout.hex");
    ASSERT_EQ(image.size(), 296u);
    TMemoryStream s;
    s.Write(image.data(), static_cast<std::int32_t>(image.size()));
    s.SetPosition(0);
    TContainerHeader h;
    ASSERT_TRUE(ReadHeader(s, h));
    // ReadHeader consumes exactly one header and no more.
    EXPECT_EQ(s.Position(), 296);
    const TContainerHeader k = KnownHeader();
    EXPECT_EQ(h.Crc32, k.Crc32);
    EXPECT_TRUE(h.SignatureValid());
    EXPECT_EQ(h.OrigName, "report.txt");
    EXPECT_EQ(h.CipherId, 9u);
    EXPECT_EQ(h.Mode, 2u);
    EXPECT_EQ(h.TableSize, 4);
    EXPECT_EQ(h.LastChunkSize, 1);
    EXPECT_EQ(h.CheckA, 0xA1B2C3D4u);
    EXPECT_EQ(h.CheckB, 0x01020304u);
    EXPECT_TRUE(h.HasPasswordCheck);
    EXPECT_FALSE(h.IsCompressed);
    EXPECT_TRUE(h.HasCrc);
}

TEST(ContainerHeader, ClearedHeaderIsAllZero)
{
    TContainerHeader h = KnownHeader();
    h.Clear();
    // Clear zeros every field, including the signature, which then no longer validates.
    EXPECT_EQ(h.ToBytes(), THeaderBytes{});
    EXPECT_FALSE(h.SignatureValid());
}

TEST(ContainerHeader, ReaderIgnoresAlignmentAndBytesBehindTheNameAndTakesAnyNonZeroFlag)
{
    THeaderBytes b = KnownHeader().ToBytes();
    // The name's length byte sits at 9 and its bytes at 10 to 264. 265 to 267 and 295 are padding,
    // and 293 holds IsCompressed.
    b[265] = b[266] = b[267] = b[295] = 0xEE;
    b[9 + 11] = 'X';  // behind "report.txt"
    b[293] = 0x80;    // IsCompressed, not 0
    const TContainerHeader h = TContainerHeader::FromBytes(b);
    EXPECT_EQ(h.OrigName, "report.txt");
    EXPECT_TRUE(h.IsCompressed);
    const THeaderBytes again = h.ToBytes();
    // Writing again zeros the padding and the byte after the name; 20 is the first byte after the
    // 10 bytes of "report.txt".
    EXPECT_EQ(again[265] | again[266] | again[267] | again[295] | again[20], 0);
    EXPECT_EQ(again[293], 1);  // a writer writes only 0 or 1
}

TEST(ContainerHeader, RoundTripsExtremeValues)
{
    TContainerHeader h = KnownHeader();
    // All-ones and sign-bit values, a negative TableSize and a full 255-byte name must survive the
    // byte round trip unchanged.
    h.Crc32 = 0xFFFFFFFF;
    h.CipherId = 0xFFFFFFFF;
    h.Mode = 0x80000000;
    h.TableSize = -1;
    h.LastChunkSize = 0x7FFFFFFF;
    h.SetOrigName(std::string(255, '\xFF'));
    ExpectSameHeader(TContainerHeader::FromBytes(h.ToBytes()), h);
}

TEST(ContainerHeader, ShortReadClearsTheHeader)
{
    const THeaderBytes full = KnownHeader().ToBytes();
    TMemoryStream s;
    // One byte short of a header.
    s.Write(full.data(), 295);
    s.SetPosition(0);
    TContainerHeader h = KnownHeader();
    EXPECT_FALSE(ReadHeader(s, h));
    // A failed read leaves the header cleared, not holding its old fields.
    EXPECT_EQ(h.ToBytes(), THeaderBytes{});
}

TEST(StoredName, TakesTheFileNameWithoutFolderCutTo255Bytes)
{
    // Only the final path component is kept, and it is cut to 255 bytes.
    EXPECT_EQ(StoredNameOf("/home/u/data/report.txt"), "report.txt");
    EXPECT_EQ(StoredNameOf("report.txt"), "report.txt");
    const std::string longName(300, 'n');
    EXPECT_EQ(StoredNameOf("/tmp/" + longName), std::string(255, 'n'));

    TContainerHeader h;
    h.SetOrigName(longName);
    EXPECT_EQ(h.OrigName.size(), 255u);
    const THeaderBytes b = h.ToBytes();
    // Byte 9 holds the length 255 and the name runs through 264, leaving 265 as padding.
    EXPECT_EQ(b[9], 255);
    EXPECT_EQ(b[9 + 255], 'n');
    EXPECT_EQ(b[265], 0);
    // A name set directly, past the capacity, is still cut where written.
    h.OrigName = longName;
    EXPECT_EQ(TContainerHeader::FromBytes(h.ToBytes()).OrigName, std::string(255, 'n'));
    // A short name leaves the rest of the 256 bytes 0.
    h.SetOrigName("a");
    const THeaderBytes s = h.ToBytes();
    // "a" occupies byte 10, so bytes 11 through 264 must stay zero.
    for (int i = 11; i < 265; ++i)
        ASSERT_EQ(s[i], 0) << i;
}

TEST(StoredName, RestoresOnlyTheFinalComponentInsideTheFolder)
{
    for (const auto& c : testutil::StoredNameCases)
        EXPECT_EQ(RestoredPathOf(c.Folder, c.Stored), c.Path) << c.Folder << " + " << c.Stored;
}

TEST(ChunkLayout, FollowsTheInputLength)
{
    // N = S / 32767 + 1, Last = S mod 32767 and TableSize = 2N. For example, 32767 gives 2 chunks,
    // one full and one empty, and a 4-byte table. 536821761 is 16383 x 32767, so it needs 16384
    // entries and no longer fits; one byte less does.
    struct Case {
        std::int64_t S, N, TableSize;
        std::int32_t Last;
    } cases[] = {
        {0, 1, 2, 0},        {1, 1, 2, 1},         {32766, 1, 2, 32766}, {32767, 2, 4, 0},
        {32768, 2, 4, 1},    {65534, 3, 6, 0},     {65535, 3, 6, 1},
        {536821760, 16383, 32766, 32766},          {536821761, 16384, 32768, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChunkCountFor(c.S), c.N) << c.S;
        EXPECT_EQ(TableSizeFor(c.S), c.TableSize) << c.S;
        EXPECT_EQ(LastChunkSizeFor(c.S), c.Last) << c.S;
    }
    EXPECT_EQ(MaxCompressedInput, 536821760);
    EXPECT_TRUE(FitsCompressed(0));
    EXPECT_TRUE(FitsCompressed(536821760));
    EXPECT_FALSE(FitsCompressed(536821761));
    EXPECT_FALSE(FitsCompressed(-1));
}

TEST(ChunkTable, EntriesAreBigEndian16Bit)
{
    TChunkTable t;
    // Each entry is a 16-bit big-endian packed length, and PackedSize sums them.
    t.Append(1);
    t.Append(0x1234);
    t.Append(0xFFFF);
    EXPECT_EQ(t.ToBytes(), (std::vector<std::uint8_t>{0x00, 0x01, 0x12, 0x34, 0xFF, 0xFF}));
    EXPECT_EQ(t.TableSize(), 6);
    EXPECT_EQ(t.PackedSize(), 1 + 0x1234 + 0xFFFF);
    // Values outside 0 to 0xFFFF cannot be stored in 16 bits and are refused with Exception.
    EXPECT_THROW(t.Append(0x10000), Exception);
    EXPECT_THROW(t.Append(-1), Exception);

    TMemoryStream s;
    WriteChunkTable(s, t);
    s.SetPosition(0);
    TChunkTable back;
    ASSERT_TRUE(ReadChunkTable(s, 6, back));
    EXPECT_EQ(back.Entries, t.Entries);
    s.SetPosition(2);
    EXPECT_FALSE(ReadChunkTable(s, 6, back));  // only 4 bytes left
    // A table size past MaxTableSize is refused.
    EXPECT_FALSE(ReadChunkTable(s, MaxTableSize + 2, back));
}

TEST(SfxTrailer, TwoLittleEndian64BitValues)
{
    TMemoryStream s;
    // Little-endian payload size, then the signature as a little-endian 64-bit value.
    WriteTrailer(s, 0x0102030405);
    EXPECT_EQ(s.Bytes(), (std::vector<std::uint8_t>{0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0x34, 0xD4, 0xBA, 0x27, 0, 0, 0, 0}));
    std::array<std::uint8_t, 16> b{};
    std::copy(s.Bytes().begin(), s.Bytes().end(), b.begin());
    const TSfxTrailer t = TSfxTrailer::FromBytes(b);
    EXPECT_EQ(t.PayloadSize, 0x0102030405);
    EXPECT_TRUE(t.IsSfx());
    // Read from the end of a file, whatever lies in front.
    TMemoryStream file;
    file.Write("image", 5);
    WriteTrailer(file, 77);
    TSfxTrailer read;
    ASSERT_TRUE(ReadTrailer(file, read));
    EXPECT_EQ(read.PayloadSize, 77);
    EXPECT_TRUE(read.IsSfx());
    // Fewer than 16 bytes: ReadTrailer fails and leaves a trailer that is not SFX.
    file.SetSize(15);
    EXPECT_FALSE(ReadTrailer(file, read));
    EXPECT_FALSE(read.IsSfx());
    // 666555444 in the low half and anything in the high half is no trailer.
    b[12] = 1;
    EXPECT_FALSE(TSfxTrailer::FromBytes(b).IsSfx());
    b[12] = 0;
    b[15] = 0x80;
    EXPECT_FALSE(TSfxTrailer::FromBytes(b).IsSfx());
}

TEST(ContainerConstants, MatchTheFormat)
{
    // Index-to-id table, checked entry by entry.
    const std::uint8_t ids[] = {6, 9, 1, 8, 7, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CipherIds[i], ids[i]) << i;
    EXPECT_EQ(SfxSignature, 0x27BAD434);
    EXPECT_EQ(ChunkSize, 32767);
    TSfxTrailer t;
    const auto b = t.ToBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 8, b.end()), (std::vector<std::uint8_t>{0x34, 0xD4, 0xBA, 0x27, 0, 0, 0, 0}));
    TKR_ciphermode m = cmOFB;
    // Mode numbers 0 to 3 map onto the mode enum with the same value; 4 and -1 are refused.
    for (std::int64_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(CipherModeOf(k, m));
        EXPECT_EQ(static_cast<int>(m), k);
    }
    EXPECT_FALSE(CipherModeOf(4, m));
    EXPECT_FALSE(CipherModeOf(-1, m));
}

TEST(CheckValue, TwoDrawsBelow65535InTheLowAndHighHalf)
{
    std::set<std::uint32_t> lows, highs;
    // 4000 draws, each half below 65535.
    for (int i = 0; i < 4000; ++i) {
        const std::uint32_t r = DrawCheckValue();
        ASSERT_LT(r & 0xFFFF, 65535u);
        ASSERT_LT(r >> 16, 65535u);
        lows.insert(r & 0xFFFF);
        highs.insert(r >> 16);
    }
    // Both halves are drawn, and independently.
    EXPECT_GT(lows.size(), 3000u);
    EXPECT_GT(highs.size(), 3000u);
}

namespace {
// Records each range asked for. ScriptedDraw returns 65534 on the first call and 1 after it.
std::vector<std::int32_t> Ranges;
std::int32_t ScriptedDraw(std::int32_t Range)
{
    Ranges.push_back(Range);
    return Ranges.size() == 1 ? 65534 : 1;  // D1, then D2
}
}  // namespace

TEST(CheckValue, FirstDrawIsTheLowHalf)
{
    Ranges.clear();
    // 65534 + 65536 x 1 = 131070, which shows the first draw becomes the low half.
    EXPECT_EQ(DrawCheckValue(ScriptedDraw), 65534u + 65536u * 1u);
    // Both draws ask for range 65535, so each half is at most 65534.
    EXPECT_EQ(Ranges, (std::vector<std::int32_t>{65535, 65535}));
}
