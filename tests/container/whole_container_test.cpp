// Whole containers built in memory as the tasks build them, read back, and
// read wrongly: the cutting and the check piece are part of the format.
#include "ContainerKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kre;

namespace {

using kit::Bytes;
using tb::Noise;

// One way to pack a container. The table below lists five combinations of compression, password
// check and self-decrypting program.
struct Form {
    const char* Name;
    bool Compress, Check, Sfx;
};
constexpr Form Forms[] = {
    {"plain", false, false, false},       {"plain+check", false, true, false},
    {"compressed", true, false, false},   {"sfx plain", false, true, true},
    {"sfx compressed", true, false, true},
};

// CRC is always on. Each self-decrypting form gets a 100-byte image of 0xCC in front, so its
// header sits at offset 100. The password is the one that TWriteOptions starts with.
kit::TWriteOptions OptionsFor(const Form& f, int Algorithm, TKR_ciphermode Mode)
{
    kit::TWriteOptions o;
    o.Algorithm = Algorithm;
    o.Mode = Mode;
    o.Compress = f.Compress;
    o.PasswordCheck = f.Check;
    o.Crc = true;
    o.Sfx = f.Sfx;
    o.SfxImage = Bytes(100, 0xCC);
    return o;
}

// Where the data region of a plain container file begins and ends.
Bytes DataRegion(const Bytes& File) { return Bytes(File.begin() + HeaderSize, File.end()); }

}  // namespace

TEST(WholeContainer, RoundTripsEveryCipherModeAndForm)
{
    // Noise input gives compression nothing to gain, and its length covers several cipher pieces.
    const Bytes input = Noise(40000);
    for (int alg = 0; alg < CipherCount; ++alg)
        for (TKR_ciphermode mode : CipherModes)
            for (const Form& f : Forms) {
                SCOPED_TRACE(std::string(CipherClassByIndex(alg)->Algorithm) + " mode " + std::to_string(mode) + " " + f.Name);
                const kit::TWriteOptions o = OptionsFor(f, alg, mode);
                const Bytes file = kit::Write(o, input);
                kit::TReadOptions how;
                how.Sfx = f.Sfx;
                const kit::TReadResult r = kit::Read(file, o.Password, how);
                ASSERT_EQ(r.Fault, TContainerFault::None) << FaultName(r.Fault);
                EXPECT_EQ(r.Output, input);
                // CipherIds maps a cipher's index to the id written in the header.
                EXPECT_EQ(r.Info.Header.CipherId, CipherIds[alg]);
                // The header carries the file name "report.txt" for these write options.
                EXPECT_EQ(r.Info.Header.OrigName, "report.txt");
                if (!f.Compress && !f.Sfx) {
                    // A plain container is its header plus exactly the input's length: enciphering
                    // adds no padding, and the check bytes live inside the header.
                    EXPECT_EQ(file.size(), HeaderSize + input.size());
                }
            }
}

TEST(WholeContainer, EdgeLengthsRoundTripWithTheirLayout)
{
    struct Case {
        std::size_t S;
        std::int32_t TableSize, Last;
    } cases[] = {{0, 2, 0}, {1, 2, 1}, {32767, 4, 0}, {32768, 4, 1}, {65534, 6, 0}};
    for (const auto& c : cases)
        for (int alg : {0, 5})  // a 16-byte and an 8-byte block
            for (const Form& f : Forms) {
                SCOPED_TRACE(std::to_string(c.S) + " bytes, algorithm " + std::to_string(alg) + ", " + f.Name);
                const Bytes input = Noise(c.S);
                const kit::TWriteOptions o = OptionsFor(f, alg, cmCBC);
                const Bytes file = kit::Write(o, input);
                kit::TReadOptions how;
                how.Sfx = f.Sfx;
                const kit::TReadResult r = kit::Read(file, o.Password, how);
                ASSERT_EQ(r.Fault, TContainerFault::None) << FaultName(r.Fault);
                EXPECT_EQ(r.Output, input);
                const TContainerHeader& h = r.Info.Header;
                // The 100-byte image from OptionsFor.
                const std::int64_t image = f.Sfx ? 100 : 0;
                EXPECT_EQ(r.Info.Span.HeaderPos, image);
                if (f.Compress) {
                    EXPECT_EQ(h.TableSize, c.TableSize);
                    EXPECT_EQ(h.LastChunkSize, c.Last);
                    // A compressed header always marks the password check, even for a form that
                    // did not ask for it.
                    EXPECT_TRUE(h.HasPasswordCheck);
                    // Each table entry takes 2 bytes.
                    EXPECT_EQ(r.Info.Table.Count(), c.TableSize / 2);
                    // Header, every chunk, the table, [trailer]: nothing else.
                    EXPECT_EQ(static_cast<std::int64_t>(file.size()),
                              image + HeaderSize + r.Info.Table.PackedSize() + h.TableSize + (f.Sfx ? 16 : 0));
                } else {
                    // A container that is not compressed writes both table fields as 0.
                    EXPECT_EQ(h.TableSize, 0);
                    EXPECT_EQ(h.LastChunkSize, 0);
                    EXPECT_EQ(file.size(), image + HeaderSize + c.S + (f.Sfx ? 16 : 0));
                }
                if (f.Sfx) {
                    // PayloadSize counts the data region only, without the header and the trailer.
                    // This matches F - P - 312 in LocateSfxContainer.
                    EXPECT_EQ(r.Info.Trailer.PayloadSize, static_cast<std::int64_t>(file.size()) - image - HeaderSize - 16);
                }
            }
}

TEST(WholeContainer, EmptyInputGivesTheSmallestContainers)
{
    kit::TWriteOptions o;
    // Empty plain input writes only the header.
    EXPECT_EQ(kit::Write(o, {}).size(), 296u);  // the header alone
    o.Sfx = true;
    o.SfxImage = Bytes(10, 1);
    const Bytes sfx = kit::Write(o, {});
    // The 10-byte image, the 296-byte header and the 16-byte trailer add up to 322.
    EXPECT_EQ(sfx.size(), 10u + 312u);
    // PayloadSize is the trailer's first 8 bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(sfx.end() - 16, sfx.end() - 8), Bytes(8, 0));  // PayloadSize 0

    o.Sfx = false;
    o.Compress = true;
    const Bytes packed = kit::Write(o, {});
    // One enciphered empty zlib stream and a 2-byte table holding its length.
    const std::size_t L = packed[packed.size() - 2] * 256u + packed[packed.size() - 1];
    EXPECT_GE(L, 8u);  // two header bytes, an empty deflate block, Adler-32
    // The file is the header, the one chunk and the 2-byte table.
    EXPECT_EQ(packed.size(), 296u + L + 2u);
}

TEST(WholeContainer, CheckBytesAreTheFirstPieceOfTheCipherStream)
{
    kit::TWriteOptions o;
    o.PasswordCheck = true;
    const Bytes input = Noise(100);
    const Bytes file = kit::Write(o, input);
    // By hand: one cipher object, 8 check bytes, then the data, no restart.
    std::unique_ptr<TKR_blockcipher> c(CreateCipherByIndex(0, nullptr));
    PrepareCipher(*c, cmCBC, o.Password);
    std::uint8_t check[8];
    for (int i = 0; i < 8; ++i)
        check[i] = static_cast<std::uint8_t>(o.CheckValue >> (8 * (i % 4)));
    c->EncryptBuffer(check, check, 8);
    // The enciphered check bytes fill the 8 header bytes that start at CheckA.
    EXPECT_EQ(0, std::memcmp(check, &file[HeaderOffset::CheckA], 8));
    Bytes data = input;
    // The same cipher object goes on into the data. The data's ciphertext therefore depends on the
    // check bytes having gone through the cipher first.
    c->EncryptBuffer(data.data(), data.data(), static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(data, DataRegion(file));
    // Without the check, both copies of R stand in plain.
    o.PasswordCheck = false;
    const Bytes open = kit::Write(o, input);
    THeaderBytes head{};
    std::copy_n(open.begin(), HeaderSize, head.begin());
    // Decodes the header to read the two check copies back.
    const TContainerHeader h = TContainerHeader::FromBytes(head);
    EXPECT_EQ(h.CheckA, o.CheckValue);
    EXPECT_EQ(h.CheckB, o.CheckValue);
}

TEST(WholeContainer, AReaderThatCutsDifferentlyGetsWrongBytes)
{
    // Plain data of 40000 bytes is enciphered as 8192, 8192, 8192, 8191, 7233:
    // the 8191-byte piece ends in a partial block, at 32752 with 16-byte blocks.
    const Bytes input = Noise(40000);
    // Ciphers 0 and 1 both use 16-byte blocks.
    for (int alg : {0, 1}) {
        SCOPED_TRACE(CipherClassByIndex(alg)->Algorithm);
        kit::TWriteOptions o;
        o.Algorithm = alg;
        const Bytes file = kit::Write(o, input);
        std::unique_ptr<TKR_blockcipher> c(CreateCipherById(CipherIds[alg], nullptr));
        PrepareCipher(*c, cmCBC, o.Password);
        Bytes whole = DataRegion(file);
        // Deciphers the whole data region in one call, not in the writer's pieces.
        c->DecryptBuffer(whole.data(), whole.data(), static_cast<std::int32_t>(whole.size()));
        const auto firstWrong = std::mismatch(whole.begin(), whole.end(), input.begin()).first - whole.begin();
        // 8192 * 3 + 8191 = 32767. The last whole 16-byte block before that ends at 2047 * 16 =
        // 32752, and from there the one-call result differs from the input.
        EXPECT_EQ(firstWrong, 32752);

        kit::TReadOptions how;
        how.PlainCall = 40000;
        // A reader that cuts the data as one 40000-byte call gets wrong bytes, while the default
        // read cuts it as the writer did.
        EXPECT_NE(kit::Read(file, o.Password, how).Output, input);
        EXPECT_EQ(kit::Read(file, o.Password).Output, input);
    }
    // In 8-bit CFB the cut makes no difference.
    kit::TWriteOptions o;
    // CFB with 8-bit feedback works one byte at a time, so piece boundaries cannot shift any
    // block.
    o.Mode = cmCFB8bit;
    kit::TReadOptions how;
    how.PlainCall = 40000;
    EXPECT_EQ(kit::Read(kit::Write(o, input), o.Password, how).Output, input);
}

TEST(WholeContainer, AReaderThatSkipsTheCheckPieceFails)
{
    const Bytes input = Noise(5000);
    kit::TReadOptions skip;
    // A reader that skips the check piece does not pass the check bytes through the cipher before
    // the data.
    skip.SkipCheckPiece = true;
    for (TKR_ciphermode mode : CipherModes) {
        SCOPED_TRACE(mode);
        kit::TWriteOptions o;
        o.Mode = mode;
        o.PasswordCheck = true;
        const Bytes out = kit::Read(kit::Write(o, input), o.Password, skip).Output;
        ASSERT_EQ(out.size(), input.size());
        // The length still comes out right, but the cipher state differs, so the first 16 bytes
        // come out wrong.
        EXPECT_NE(Bytes(out.begin(), out.begin() + 16), Bytes(input.begin(), input.begin() + 16));
        o.Compress = true;
        // In a compressed container the wrong cipher state breaks the first chunk itself.
        EXPECT_EQ(kit::Read(kit::Write(o, input), o.Password, skip).Fault, TContainerFault::BadChunk);
    }
}

TEST(WholeContainer, WrongPasswordAndForeignFilesAreRefused)
{
    kit::TWriteOptions o;
    o.PasswordCheck = true;
    const Bytes input = Noise(3000);
    EXPECT_EQ(kit::Read(kit::Write(o, input), "secreT").Fault, TContainerFault::WrongPassword);
    o.Compress = true;
    // The empty password is refused in the same way.
    EXPECT_EQ(kit::Read(kit::Write(o, input), "").Fault, TContainerFault::WrongPassword);
    // A compressed container whose flag says 0 is still tested.
    Bytes file = kit::Write(o, input);
    // A compressed container always holds the check bytes, so the reader tests them even when the
    // flag byte says 0.
    file[HeaderOffset::HasPasswordCheck] = 0;
    EXPECT_EQ(kit::Read(file, "nope").Fault, TContainerFault::WrongPassword);
    EXPECT_EQ(kit::Read(file, o.Password).Output, input);

    // A self-decrypting program read as a container fails the signature test.
    o.Sfx = true;
    o.SfxImage = Bytes(4096, 0x4D);
    const Bytes sfx = kit::Write(o, input);
    // The image comes first, so a plain read finds image bytes where the signature should be.
    EXPECT_EQ(kit::Read(sfx, o.Password).Fault, TContainerFault::BadSignature);
    kit::TReadOptions how;
    how.Sfx = true;
    EXPECT_EQ(kit::Read(sfx, o.Password, how).Output, input);
    // And a container is no self-decrypting program.
    o.Sfx = false;
    // A plain container has no trailer, so reading it as a self-decrypting program fails.
    EXPECT_EQ(kit::Read(kit::Write(o, input), o.Password, how).Fault, TContainerFault::NotSfx);
}

TEST(WholeContainer, WithoutTheCheckAWrongPasswordShowsOnlyInTheCrc)
{
    kit::TWriteOptions o;
    o.Crc = true;
    const Bytes input = Noise(1000);
    // With no check bytes, the wrong password still deciphers to output of the right length. Only
    // the CRC shows that the bytes are wrong.
    const kit::TReadResult r = kit::Read(kit::Write(o, input), "other");
    EXPECT_EQ(r.Fault, TContainerFault::CrcMismatch);
    EXPECT_EQ(r.Output.size(), input.size());
    EXPECT_NE(r.Output, input);
}

TEST(WholeContainer, CipherTablesAgreeWithTheClasses)
{
    // The names are in index order, matching CipherClassByIndex.
    const char* names[] = {"Twofish", "Rijndael", "RC2", "Gost", "Cast128", "Blowfish"};
    // Every cipher created below is registered with this owner.
    TComponent owner(nullptr);
    for (int i = 0; i < CipherCount; ++i) {
        const TKR_cipherclass* byIndex = CipherClassByIndex(i);
        ASSERT_NE(byIndex, nullptr) << i;
        EXPECT_EQ(byIndex, CipherClassById(CipherIds[i]));
        EXPECT_EQ(byIndex->Id, CipherIds[i]);
        EXPECT_STREQ(byIndex->Algorithm, names[i]);
        TKR_blockcipher* c = CreateCipherById(CipherIds[i], &owner);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Owner(), &owner);  // freed with its owner
        EXPECT_EQ(c->Id(), CipherIds[i]);
    }
    // One component is counted per created cipher.
    EXPECT_EQ(owner.ComponentCount(), CipherCount);
    // Unknown ids, including 2 and 0x106, which the header checks also refuse, create no cipher.
    for (std::int64_t bad : {-1, 0, 2, 3, 4, 10, 0x106})
        EXPECT_EQ(CreateCipherById(bad, &owner), nullptr) << bad;
    // Index 6 is one past the six named classes.
    EXPECT_EQ(CreateCipherByIndex(6, &owner), nullptr);
    EXPECT_EQ(CreateCipherByIndex(-1, &owner), nullptr);
}
