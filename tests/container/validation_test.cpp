// The checks a reader makes from header, trailer and table alone, at their
// boundaries. Whole damaged files are in the sample index (samples_test).
#include "Container.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kre;

namespace {

// Builds a header that passes as a compressed container with cipher id 6 and the password check.
// The table size and last chunk size are given, so each case can change one field from a known
// good start.
TContainerHeader Compressed(std::int32_t TableSize, std::int32_t Last)
{
    TContainerHeader h;
    h.SetSignature();
    h.CipherId = 6;
    h.IsCompressed = true;
    h.HasPasswordCheck = true;
    h.TableSize = TableSize;
    h.LastChunkSize = Last;
    return h;
}

// The span of a plain container file of Size bytes. The EXPECT fails the test when LocateContainer
// refuses the size, for example anything under 296.
TContainerSpan FileOf(std::int64_t Size)
{
    TContainerSpan s;
    EXPECT_EQ(LocateContainer(Size, s), TContainerFault::None);
    return s;
}

}  // namespace

TEST(ContainerValidation, HeaderRulesAtTheirBoundaries)
{
    using F = TContainerFault;
    // 296 header bytes plus 100000 data bytes leave room for any table a case sets, so only the
    // changed field decides the outcome.
    const TContainerSpan big = FileOf(296 + 100000);
    // The boundaries these cases pin down are as follows. The table size must be positive, even
    // and at most 32766. The last chunk size runs from 0 to 32766. Mode 3 passes and mode 4 fails.
    // A header that is not compressed has its table fields left unchecked.
    struct Case {
        const char* What;
        std::function<void(TContainerHeader&)> Change;
        F Expected;
    } cases[] = {
        {"valid compressed", [](TContainerHeader&) {}, F::None},
        {"length byte 5", [](TContainerHeader& h) { h.Signature[0] = 5; }, F::BadSignature},
        {"lower-case magic", [](TContainerHeader& h) { h.Signature[1] = 'k'; }, F::BadSignature},
        {"cipher id 2 (SHA-1)", [](TContainerHeader& h) { h.CipherId = 2; }, F::UnknownCipher},
        {"cipher id 0", [](TContainerHeader& h) { h.CipherId = 0; }, F::UnknownCipher},
        {"cipher id 0x100 + 6", [](TContainerHeader& h) { h.CipherId = 0x106; }, F::UnknownCipher},
        {"mode 3", [](TContainerHeader& h) { h.Mode = 3; }, F::None},
        {"mode 4", [](TContainerHeader& h) { h.Mode = 4; }, F::UnknownMode},
        {"mode 0xFFFFFFFF", [](TContainerHeader& h) { h.Mode = 0xFFFFFFFF; }, F::UnknownMode},
        {"table 32766", [](TContainerHeader& h) { h.TableSize = 32766; }, F::None},
        {"table 32768", [](TContainerHeader& h) { h.TableSize = 32768; }, F::BadTableSize},
        {"table 0", [](TContainerHeader& h) { h.TableSize = 0; }, F::BadTableSize},
        {"table odd", [](TContainerHeader& h) { h.TableSize = 3; }, F::BadTableSize},
        {"table negative", [](TContainerHeader& h) { h.TableSize = -2; }, F::BadTableSize},
        {"last 32766", [](TContainerHeader& h) { h.LastChunkSize = 32766; }, F::None},
        {"last 32767", [](TContainerHeader& h) { h.LastChunkSize = 32767; }, F::BadLastChunkSize},
        {"last negative", [](TContainerHeader& h) { h.LastChunkSize = -1; }, F::BadLastChunkSize},
        {"plain ignores table fields", [](TContainerHeader& h) { h.IsCompressed = false; h.TableSize = -7; h.LastChunkSize = -7; }, F::None},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh valid header with a 4-byte table (two 2-byte entries) and
        // a last chunk of 1.
        TContainerHeader h = Compressed(4, 1);
        c.Change(h);
        // ValidateHeader is called a second time only to name the fault that was actually
        // returned.
        EXPECT_EQ(ValidateHeader(h, big), c.Expected) << c.What << ": " << FaultName(ValidateHeader(h, big));
    }
    // The table must fit behind the header: 296 + 4 bytes is the least.
    EXPECT_EQ(ValidateHeader(Compressed(4, 0), FileOf(300)), F::None);
    // 299 bytes is one byte short of 296 + 4.
    EXPECT_EQ(ValidateHeader(Compressed(4, 0), FileOf(299)), F::TablePastRegion);
}

TEST(ContainerValidation, ChunkTableRules)
{
    using F = TContainerFault;
    // A TableSize of 4 matches the two entries appended below.
    const TContainerHeader h = Compressed(4, 1);
    TChunkTable t;
    t.Append(10);
    t.Append(20);
    // Data region of a file of 296 + 30 + 4 bytes is exactly 30 bytes.
    EXPECT_EQ(ValidateChunkTable(h, t, FileOf(330)), F::None);
    EXPECT_EQ(ValidateChunkTable(h, t, FileOf(340)), F::None);  // trailing bytes are not read
    // One byte short of the 30 bytes that the entries 10 + 20 need.
    EXPECT_EQ(ValidateChunkTable(h, t, FileOf(329)), F::ChunksPastRegion);
    t.Entries[0] = 0;
    // A zero entry is refused even though the sum still fits.
    EXPECT_EQ(ValidateChunkTable(h, t, FileOf(330)), F::ZeroEntry);
    // The largest entries never overflow the sum.
    TChunkTable full;
    // Every entry is as large as it can be, so the sum is far beyond the 100 data bytes. The
    // expected fault is ChunksPastRegion, not a sum that wrapped around and seemed to fit.
    for (int i = 0; i < MaxChunkCount; ++i)
        full.Append(0xFFFF);
    EXPECT_EQ(ValidateChunkTable(Compressed(MaxTableSize, 0), full, FileOf(296 + MaxTableSize + 100)),
              F::ChunksPastRegion);
}

TEST(ContainerValidation, LocatesAFileAndATrailer)
{
    using F = TContainerFault;
    TContainerSpan s;
    // 295 bytes is one byte short of a header; an empty file is refused the same way.
    EXPECT_EQ(LocateContainer(295, s), F::ShortFile);
    EXPECT_EQ(LocateContainer(0, s), F::ShortFile);
    // A file of exactly 296 bytes is a header alone. Its data region starts and ends at 296, so it
    // is empty.
    EXPECT_EQ(LocateContainer(296, s), F::None);
    EXPECT_EQ(s.DataPos(), 296);
    EXPECT_EQ(s.End, 296);

    TSfxTrailer t;
    // Image of 1000 bytes, a plain container of 296 + 50 bytes, the trailer.
    const std::int64_t F1 = 1000 + 296 + 50 + 16;
    t.PayloadSize = 50;
    ASSERT_EQ(LocateSfxContainer(F1, t, s), F::None);
    // 1362 - 50 - 312 = 1000, which is where the image ends.
    EXPECT_EQ(s.HeaderPos, 1000);  // F - P - 312
    EXPECT_EQ(s.DataPos(), F1 - 16 - 50);
    EXPECT_EQ(s.End, F1 - 16);
    TContainerHeader h = Compressed(6, 0);
    // The table takes the last TableSize bytes of the data region, just before the trailer.
    EXPECT_EQ(s.TablePos(h), F1 - 16 - 6);

    // A payload this large makes F - P - 312 equal 0, so the header starts at the first byte.
    t.PayloadSize = F1 - 312;  // no image at all: still fits
    EXPECT_EQ(LocateSfxContainer(F1, t, s), F::None);
    EXPECT_EQ(s.HeaderPos, 0);
    // F1 - 311 would put the header at -1. The extreme values check that the subtraction still
    // ends in BadPayloadSize with them.
    for (std::int64_t bad : {F1 - 311, std::int64_t{-1}, INT64_MAX, INT64_MIN}) {
        t.PayloadSize = bad;
        EXPECT_EQ(LocateSfxContainer(F1, t, s), F::BadPayloadSize) << bad;
    }
    t.PayloadSize = 0;
    // A bit set above the low 32 bits makes the value differ, so all 64 bits of the signature are
    // compared.
    t.TrailerSignature = SfxSignature | (std::int64_t{1} << 32);
    EXPECT_EQ(LocateSfxContainer(F1, t, s), F::NotSfx);
    t.TrailerSignature = SfxSignature;
    // A 15-byte file cannot even hold the 16-byte trailer.
    EXPECT_EQ(LocateSfxContainer(15, t, s), F::NotSfx);
}

TEST(ContainerValidation, EveryFaultHasANameAndAText)
{
    // The loop covers each value from 0 through CrcMismatch, so a fault placed after CrcMismatch
    // would not be checked here.
    for (int f = 0; f <= static_cast<int>(TContainerFault::CrcMismatch); ++f) {
        const auto fault = static_cast<TContainerFault>(f);
        EXPECT_GT(std::string(FaultName(fault)).size(), 0u);
        EXPECT_GT(std::string(FaultText(fault)).size(), 0u);
    }
    // The names are the enumerator spellings, which the sample index also uses.
    EXPECT_STREQ(FaultName(TContainerFault::BadSignature), "BadSignature");
    EXPECT_STREQ(FaultName(TContainerFault::None), "None");
}
