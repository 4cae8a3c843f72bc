// Rijndael, Blowfish and CAST-128: what the vector files cannot show (round
// counts, refused sizes, the state after a wipe and after destruction) and
// the class constants.
#include "Blowfish.h"
#include "Cast128.h"
#include "Rijndael.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks Rijndael, Blowfish and CAST-128 through their shared block-cipher interface, using one
// table of cases. Each case gives the class constants, the byte a wipe leaves behind, the key
// sizes that must be refused, and lambdas that locate the key schedule and round count inside a
// live object. Schedule regions are stored as byte offsets from the object's start, so the same
// checks can read them on a heap object or, after destruction, on raw storage. Rijndael's and
// CAST-128's round rules, re-keying and the password path have separate tests.
Bytes Counting(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return b;
}

// True when every one of the n bytes equals v, and also when n is 0.
bool All(const void* p, std::size_t n, std::uint8_t v)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != v)
            return false;
    return true;
}

// Where a class keeps its key material, and the byte it is wiped with.
struct Region {
    // Offset counts bytes from the start of the object; Size is the member's full size in bytes.
    std::size_t Offset, Size;
};
// One cipher class and what the tests expect of it; Fill is 0x00 for Rijndael and 0xFF for the
// other two.
struct Case {
    const char* Name;
    const TKR_cipherclass& Class;
    std::int32_t Id, MaxKeySize, BlockSize;
    std::uint8_t Fill;
    // The schedule's regions and its round count (nullptr where it has none).
    std::function<std::vector<Region>(TKR_blockcipher&)> Schedule;
    // Left empty for Blowfish, so ExpectWiped skips the round-count check for it.
    std::function<std::int32_t*(TKR_blockcipher&)> Rounds;
    std::vector<std::int32_t> Refused;  // key sizes in bits
};

// The offset is the member's address, reached through a downcast to T, minus the object's address.
// The static_cast is unchecked, so c must really be a T.
template <class T, class M>
Region RegionOf(TKR_blockcipher& c, M T::*member)
{
    auto& t = static_cast<T&>(c);
    return {static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(&(t.*member)) - reinterpret_cast<std::uint8_t*>(&c)),
            sizeof(t.*member)};
}

// Each refused list holds zero, a negative size, 130 (not a multiple of 4) and a size just past
// the maximum. Blowfish also refuses 4 bits, and CAST-128's limit is 128, so 132 is listed for it.
const Case Cases[] = {
    {"Rijndael", CipherClassOf<TKR_rijndael>(), 9, 256, 128, 0x00,
     [](TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf(c, &TKR_rijndael::EncRoundKeys), RegionOf(c, &TKR_rijndael::DecRoundKeys)};
     },
     [](TKR_blockcipher& c) { return &static_cast<TKR_rijndael&>(c).RoundCount; }, {0, -8, 130, 260}},
    {"Blowfish", CipherClassOf<TKR_blowfish>(), 5, 448, 64, 0xFF,
     [](TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf(c, &TKR_blowfish::SBoxes), RegionOf(c, &TKR_blowfish::PArray)};
     },
     nullptr, {0, -8, 4, 130, 452}},
    {"Cast128", CipherClassOf<TKR_cast128>(), 7, 128, 64, 0xFF,
     [](TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf(c, &TKR_cast128::MaskKeys), RegionOf(c, &TKR_cast128::RotateKeys)};
     },
     [](TKR_blockcipher& c) { return &static_cast<TKR_cast128&>(c).RoundCount; }, {0, -8, 130, 132}},
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class CipherA : public ::testing::TestWithParam<Case> {
protected:
    // Goes through the class object's Create, as the program does, then casts to the block-cipher
    // interface.
    std::unique_ptr<TKR_blockcipher> Make() const
    {
        return std::unique_ptr<TKR_blockcipher>(dynamic_cast<TKR_blockcipher*>(GetParam().Class.Create(nullptr)));
    }
    // Every schedule byte holds the fill byte and the round count is 0.
    void ExpectWiped(TKR_blockcipher& c, const char* when) const
    {
        // Regions are recomputed on this object, and each is read at its offset from the object's
        // address.
        for (const Region& r : GetParam().Schedule(c))
            EXPECT_TRUE(All(reinterpret_cast<std::uint8_t*>(&c) + r.Offset, r.Size, GetParam().Fill)) << when;
        if (GetParam().Rounds) {
            EXPECT_EQ(*GetParam().Rounds(c), 0) << when;
        }
        EXPECT_FALSE(c.KeyReady) << when;
    }
    void ExpectUnkeyed(TKR_blockcipher& c) const
    {
        // Output is 16 bytes, enough for both 8- and 16-byte blocks, and is pre-filled with 0x5A
        // so that any write, even one followed by a throw, shows up.
        Bytes out(16, 0x5A);
        const Bytes in = Counting(16);
        for (auto op : {&TKR_blockcipher::EncryptBlock, &TKR_blockcipher::DecryptBlock}) {
            try {
                (c.*op)(in.data(), out.data());
                ADD_FAILURE() << "a block operation ran on an unkeyed object";
            } catch (const EKR_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized");
            }
        }
        EXPECT_EQ(out, Bytes(16, 0x5A)) << "an unkeyed block operation wrote output";
    }
};

TEST_P(CipherA, ClassConstantsAndKnownAnswerTest)
{
    const Case& c = GetParam();
    // Compares the class object's constants with the table. FindCipherClass must return this same
    // object, not an equal copy. BlockBytes is BlockSize / 8, for example 128 / 8 = 16.
    EXPECT_EQ(c.Class.Id, c.Id);
    EXPECT_STREQ(c.Class.Algorithm, c.Name);
    EXPECT_EQ(c.Class.MaxKeySize, c.MaxKeySize);
    EXPECT_EQ(c.Class.BlockSize, c.BlockSize);
    EXPECT_EQ(FindCipherClass(c.Name), &c.Class);
    EXPECT_EQ(Make()->BlockBytes, c.BlockSize / 8);
    EXPECT_TRUE(c.Class.RunKnownAnswerTest());
}

TEST_P(CipherA, StartsWipedAndWipeKeyRestoresTheFill)
{
    // A new object must already be in the wiped state. After a 128-bit key and WipeKey, the
    // schedule goes back to the fill byte and the three vectors to 0xFF.
    auto c = Make();
    ExpectWiped(*c, "after construction");
    ExpectUnkeyed(*c);
    const Bytes key = Counting(64);
    c->SetupKey(key.data(), 128, nullptr);
    c->WipeKey();
    ExpectWiped(*c, "after WipeKey");
    const auto bs = static_cast<std::size_t>(c->BlockBytes);
    EXPECT_TRUE(All(c->StartVector, bs, 0xFF) && All(c->ChainVector, bs, 0xFF) && All(c->ScratchBlock, bs, 0xFF));
    ExpectUnkeyed(*c);
}

TEST_P(CipherA, RefusedSizesRaiseAndLeaveTheObjectUnkeyed)
{
    const Bytes key = Counting(64);
    for (std::int32_t bits : GetParam().Refused) {
        auto c = Make();
        c->SetupKey(key.data(), 64, nullptr);  // keyed first: a refusal wipes it
        try {
            c->SetupKey(key.data(), bits, nullptr);
            ADD_FAILURE() << bits << " bits were accepted";
        } catch (const EKR_cipher&) {
            ADD_FAILURE() << bits << " bits: a cipher exception, not the base one";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid key size") << bits;
        }
        ExpectWiped(*c, "after a refused size");
        ExpectUnkeyed(*c);
    }
}

// The destructor's own wipe: the base parts cannot reach a derived schedule.
TEST_P(CipherA, DestructorWipesTheSchedule)
{
    // Static, aligned storage prefilled with 0x5A stays readable after the destructor runs, which
    // a heap object freed by delete would not.
    const std::size_t size = 8192;
    alignas(std::max_align_t) static std::uint8_t storage[size];
    ASSERT_LE(sizeof(TKR_blowfish), size);
    std::memset(storage, 0x5A, size);
    TKR_cipher* made = nullptr;
    // Create() allocates on the heap; build in place instead to inspect the bytes afterwards.
    if (GetParam().Class.Id == TKR_rijndael::ClassId)
        made = new (storage) TKR_rijndael(nullptr);
    else if (GetParam().Class.Id == TKR_blowfish::ClassId)
        made = new (storage) TKR_blowfish(nullptr);
    else
        made = new (storage) TKR_cast128(nullptr);
    auto& c = dynamic_cast<TKR_blockcipher&>(*made);
    const Bytes key = Counting(16);
    c.SetupKey(key.data(), 128, nullptr);
    // Regions are taken while the object is alive, because the lambdas cast the object and take
    // member addresses.
    const std::vector<Region> regions = GetParam().Schedule(c);
    // Only the destructor runs; the storage is never released, so the schedule bytes can be read
    // afterwards.
    made->~TKR_cipher();
    for (const Region& r : regions)
        EXPECT_TRUE(All(storage + r.Offset, r.Size, GetParam().Fill));
}

// Test names come from the case name, for example CipherA.DestructorWipesTheSchedule/Blowfish.
INSTANTIATE_TEST_SUITE_P(Ciphers, CipherA, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

// The length follows the whole-byte count (FIPS-197 key lengths).
TEST(RijndaelKeyRule, RoundsFollowTheByteCount)
{
    const Bytes key = Counting(32);
    // Only whole bytes count: 132 bits is 16 bytes and gives 10 rounds, 136 bits is 17 bytes and
    // gives 12, 196 is 24 bytes and gives 12, 200 is 25 bytes and gives 14. At 4 bits there are 0
    // bytes, which still gives 10.
    const std::pair<std::int32_t, std::int32_t> rows[] = {{4, 10}, {128, 10}, {132, 10}, {136, 12}, {160, 12},
                                                          {192, 12}, {196, 12}, {200, 14}, {256, 14}};
    // One object is re-keyed row after row, so each row also checks that re-keying replaces the
    // round count.
    TKR_rijndael c(nullptr);
    for (auto [bits, rounds] : rows) {
        c.SetupKey(key.data(), bits, nullptr);
        EXPECT_EQ(c.RoundCount, rounds) << bits;
    }
}

// Re-keying a keyed object gives what keying a new one gives: nothing of a
// longer earlier key stays in the rows above the new round count.
TEST(RijndaelKeyRule, RekeyingAfterALongerKeyEqualsAFreshObject)
{
    const Bytes key = Counting(32);
    TKR_rijndael used(nullptr), fresh(nullptr);
    used.SetupKey(key.data(), 256, nullptr);
    used.SetupKey(key.data(), 128, nullptr);
    fresh.SetupKey(key.data(), 128, nullptr);
    // The whole arrays are compared, including the rows that only a 14-round schedule fills.
    EXPECT_EQ(std::memcmp(used.EncRoundKeys, fresh.EncRoundKeys, sizeof used.EncRoundKeys), 0);
    EXPECT_EQ(std::memcmp(used.DecRoundKeys, fresh.DecRoundKeys, sizeof used.DecRoundKeys), 0);
}

// RFC 2144 2.5: 12 rounds up to 80 bits; here up to 10 whole bytes.
TEST(Cast128KeyRule, RoundsFollowTheWholeByteCount)
{
    const Bytes key = Counting(16);
    // 84 bits is 10 whole bytes and still gives 12 rounds; 88 bits is 11 bytes and gives 16.
    const std::pair<std::int32_t, std::int32_t> rows[] = {{4, 12}, {40, 12}, {80, 12}, {84, 12}, {88, 16}, {128, 16}};
    TKR_cast128 c(nullptr);
    for (auto [bits, rounds] : rows) {
        c.SetupKey(key.data(), bits, nullptr);
        EXPECT_EQ(c.RoundCount, rounds) << bits;
    }
}

// The program's path: the first 16 digest bytes, 128 bits.
TEST(Cast128KeyRule, PasswordKeyIsTheFirst16DigestBytes)
{
    TKR_cast128 byPassword(nullptr), byKey(nullptr);
    byPassword.SetupKeyFromPassword("abc");
    const std::uint8_t digest[16] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A,
                                     0xBA, 0x3E, 0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C};  // SHA-1("abc")
    byKey.SetupKey(digest, 128, nullptr);
    // Only the mask keys and the 8-byte start vector are compared.
    EXPECT_EQ(std::memcmp(byPassword.MaskKeys, byKey.MaskKeys, sizeof byKey.MaskKeys), 0);
    EXPECT_EQ(std::memcmp(byPassword.StartVector, byKey.StartVector, 8), 0);
}

}  // namespace
