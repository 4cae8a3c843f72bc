// The six ciphers as TKR_blockcipher classes: what
// the vector files and the cross-check cannot show (class constants, the key
// schedule's fill after construction, wipe, refusal and destruction, round
// counts, whole key bytes, re-keying, in-place blocks, the initial vector),
// then the key rules particular to one cipher.
#include "Blowfish.h"
#include "Cast128.h"
#include "Gost.h"
#include "RC2.h"
#include "Rijndael.h"
#include "Twofish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Counting(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return b;
}

bool All(const void* p, std::size_t n, std::uint8_t v)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::all_of(b, b + n, [v](std::uint8_t x) { return x == v; });
}

// Where a class keeps its key material, and the byte it is wiped with.
struct Region {
    std::size_t Offset, Size;
};

template <class T, class M, class Holder>
Region RegionOf(const TKR_blockcipher& c, M Holder::*member)
{
    const auto& t = static_cast<const T&>(c);
    return {static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&(t.*member)) - reinterpret_cast<const std::uint8_t*>(&c)),
            sizeof(t.*member)};
}

template <class T>
TKR_blockcipher* BuildAt(void* Storage)
{
    static_assert(sizeof(T) <= 8192 && alignof(T) <= 64);
    return new (Storage) T(nullptr);
}

struct Case {
    const char* Name;
    const TKR_cipherclass& Class;
    std::int32_t Id, MaxKeySize, BlockSize;
    std::uint8_t Fill;
    // The schedule's regions and its round count (nullptr where it has none).
    std::function<std::vector<Region>(const TKR_blockcipher&)> Schedule;
    std::function<const std::int32_t*(const TKR_blockcipher&)> Rounds;
    std::vector<std::int32_t> Refused;  // key sizes in bits
    TKR_blockcipher* (*ConstructAt)(void* Storage);
};

const Case kCases[] = {
    {"Twofish", CipherClassOf<TKR_twofish>(), 6, 256, 128, 0xFF,
     [](const TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf<TKR_twofish>(c, &TKR_twofish::SubKeys), RegionOf<TKR_twofish>(c, &TKR_twofish::KeySBoxes)};
     },
     nullptr, {0, -8, 130, 260}, &BuildAt<TKR_twofish>},
    {"Rijndael", CipherClassOf<TKR_rijndael>(), 9, 256, 128, 0x00,
     [](const TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf<TKR_rijndael>(c, &TKR_rijndael::EncRoundKeys), RegionOf<TKR_rijndael>(c, &TKR_rijndael::DecRoundKeys)};
     },
     [](const TKR_blockcipher& c) { return &static_cast<const TKR_rijndael&>(c).RoundCount; }, {0, -8, 130, 260},
     &BuildAt<TKR_rijndael>},
    {"Blowfish", CipherClassOf<TKR_blowfish>(), 5, 448, 64, 0xFF,
     [](const TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf<TKR_blowfish>(c, &TKR_blowfish::SBoxes), RegionOf<TKR_blowfish>(c, &TKR_blowfish::PArray)};
     },
     nullptr, {0, -8, 4, 130, 452}, &BuildAt<TKR_blowfish>},
    {"Cast128", CipherClassOf<TKR_cast128>(), 7, 128, 64, 0xFF,
     [](const TKR_blockcipher& c) {
         return std::vector<Region>{RegionOf<TKR_cast128>(c, &TKR_cast128::MaskKeys), RegionOf<TKR_cast128>(c, &TKR_cast128::RotateKeys)};
     },
     [](const TKR_blockcipher& c) { return &static_cast<const TKR_cast128&>(c).RoundCount; }, {0, -8, 130, 132},
     &BuildAt<TKR_cast128>},
    {"RC2", CipherClassOf<TKR_rc2>(), 1, 1024, 64, 0x00,
     [](const TKR_blockcipher& c) { return std::vector<Region>{RegionOf<TKR_rc2>(c, &TKR_rc2::ExpandedKey)}; }, nullptr,
     {0, -8, 130, 1028, 4}, &BuildAt<TKR_rc2>},
    {"Gost", CipherClassOf<TKR_gost>(), 8, 256, 64, 0x00,
     [](const TKR_blockcipher& c) { return std::vector<Region>{RegionOf<TKR_gost>(c, &TKR_gost::KeyWords)}; }, nullptr,
     {0, -8, 130, 260}, &BuildAt<TKR_gost>},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class CipherClass : public ::testing::TestWithParam<Case> {
protected:
    std::unique_ptr<TKR_blockcipher> Make() const
    {
        return std::unique_ptr<TKR_blockcipher>(dynamic_cast<TKR_blockcipher*>(GetParam().Class.Create(nullptr)));
    }
    static Bytes StartOf(const TKR_blockcipher& c) { return Bytes(c.StartVector, c.StartVector + c.BlockBytes); }
    static Bytes ChainOf(const TKR_blockcipher& c) { return Bytes(c.ChainVector, c.ChainVector + c.BlockBytes); }
    // Every schedule byte as one byte string.
    Bytes ScheduleOf(const TKR_blockcipher& c) const
    {
        Bytes all;
        for (const Region& r : GetParam().Schedule(c)) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&c) + r.Offset;
            all.insert(all.end(), p, p + r.Size);
        }
        return all;
    }
    // Every schedule byte holds the fill byte and the round count is 0.
    void ExpectWiped(const TKR_blockcipher& c, const char* when) const
    {
        EXPECT_TRUE(All(ScheduleOf(c).data(), ScheduleOf(c).size(), GetParam().Fill)) << when;
        if (GetParam().Rounds) {
            EXPECT_EQ(*GetParam().Rounds(c), 0) << when;
        }
        EXPECT_FALSE(c.KeyReady) << when;
    }
    // Block and buffer operations raise, and no output byte is written.
    void ExpectUnkeyed(TKR_blockcipher& c, const char* when) const
    {
        Bytes out(16, 0x5A);
        const Bytes in = Counting(16);
        for (auto op : {&TKR_blockcipher::EncryptBlock, &TKR_blockcipher::DecryptBlock}) {
            try {
                (c.*op)(in.data(), out.data());
                ADD_FAILURE() << when << ": a block operation ran on an unkeyed object";
            } catch (const EKR_blockcipher& e) {
                EXPECT_STREQ(e.what(), "Cipher not initialized") << when;
            }
        }
        EXPECT_THROW(c.EncryptBuffer(in.data(), out.data(), 8), EKR_blockcipher) << when;
        EXPECT_EQ(out, Bytes(16, 0x5A)) << when << ": an unkeyed operation wrote output";
    }
};

TEST_P(CipherClass, ClassConstantsAndKnownAnswerTest)
{
    const Case& c = GetParam();
    EXPECT_EQ(c.Class.Id, c.Id);
    EXPECT_STREQ(c.Class.Algorithm, c.Name);
    EXPECT_EQ(c.Class.MaxKeySize, c.MaxKeySize);
    EXPECT_EQ(c.Class.BlockSize, c.BlockSize);
    EXPECT_EQ(FindCipherClass(c.Name), &c.Class);
    auto obj = Make();
    EXPECT_EQ(obj->Id(), c.Id);
    EXPECT_EQ(obj->Algorithm(), c.Name);
    EXPECT_EQ(obj->MaxKeySize(), c.MaxKeySize);
    EXPECT_EQ(obj->BlockSize(), c.BlockSize);
    EXPECT_EQ(obj->BlockBytes, c.BlockSize / 8);
    EXPECT_TRUE(c.Class.RunKnownAnswerTest());
}

TEST_P(CipherClass, StartsWipedAndWipeKeyRestoresTheFill)
{
    auto c = Make();
    ExpectWiped(*c, "after construction");
    ExpectUnkeyed(*c, "new object");
    const Bytes key = Counting(64);
    c->SetupKey(key.data(), 128, nullptr);
    for (const Region& r : GetParam().Schedule(*c))
        EXPECT_FALSE(All(reinterpret_cast<const std::uint8_t*>(c.get()) + r.Offset, r.Size, GetParam().Fill))
            << "keying left a part of the schedule as wiped";
    c->WipeKey();
    ExpectWiped(*c, "after WipeKey");
    const auto bs = static_cast<std::size_t>(c->BlockBytes);
    EXPECT_TRUE(All(c->StartVector, bs, 0xFF) && All(c->ChainVector, bs, 0xFF) && All(c->ScratchBlock, bs, 0xFF));
    ExpectUnkeyed(*c, "after WipeKey");
}

TEST_P(CipherClass, RefusedSizesRaiseAndLeaveTheObjectUnkeyed)
{
    const Bytes key = Counting(128);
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
        ExpectUnkeyed(*c, "after a refused size");
    }
}

// The destructor's own wipe: the base parts cannot reach a derived schedule.
TEST_P(CipherClass, DestructorWipesTheSchedule)
{
    const std::size_t size = 8192;
    alignas(64) static std::uint8_t storage[size];  // Twofish's tables are 64-byte aligned
    std::memset(storage, 0x5A, size);
    // Create() allocates on the heap; build in place instead to inspect the bytes afterwards.
    TKR_blockcipher& c = *GetParam().ConstructAt(storage);
    const Bytes key = Counting(16);
    c.SetupKey(key.data(), 128, nullptr);
    const std::vector<Region> regions = GetParam().Schedule(c);
    c.~TKR_blockcipher();
    for (const Region& r : regions)
        EXPECT_TRUE(All(storage + r.Offset, r.Size, GetParam().Fill));
}

// Only whole key bytes count; a keyed object keyed anew gives what a new
// object gives.
TEST_P(CipherClass, WholeBytesOfTheKeyCountAndRekeyingMatchesANewObject)
{
    const Case& c = GetParam();
    const Bytes key = Counting(128), plain = Counting(16);
    auto encrypt = [&](TKR_blockcipher& obj, std::int32_t bits) {
        obj.SetupKey(key.data(), bits, nullptr);
        Bytes out(static_cast<std::size_t>(obj.BlockBytes));
        obj.EncryptBlock(plain.data(), out.data());
        return out;
    };
    auto a = Make(), b = Make();
    // 136 and 140 bits are 17 whole bytes and one length class for every
    // cipher that takes them (Twofish's class follows the bit count).
    const std::int32_t base = std::min(136, c.MaxKeySize - 8);
    const Bytes atBase = encrypt(*a, base);
    EXPECT_EQ(encrypt(*a, base + 4), atBase);
    EXPECT_NE(encrypt(*a, base + 8), atBase);
    for (std::int32_t bits : {8, std::min(160, c.MaxKeySize), c.MaxKeySize}) {
        const Bytes again = encrypt(*a, bits);
        EXPECT_EQ(again, encrypt(*b, bits)) << bits;
        b->WipeKey();
    }
}

TEST_P(CipherClass, BlocksInPlaceAndTheInitialVector)
{
    auto obj = Make();
    const Bytes key = Counting(128);
    const auto bs = static_cast<std::size_t>(obj->BlockBytes);
    obj->SetupKey(key.data(), 128, nullptr);
    const Bytes zero(bs, 0);
    Bytes iv(bs);
    obj->EncryptBlock(zero.data(), iv.data());
    EXPECT_EQ(StartOf(*obj), iv) << "no IV: E(zero block)";
    EXPECT_EQ(ChainOf(*obj), iv);

    const Bytes plain = Counting(bs);
    Bytes apart(bs), inPlace = plain;
    obj->EncryptBlock(plain.data(), apart.data());
    obj->EncryptBlock(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, apart);
    obj->DecryptBlock(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, plain);

    Bytes given(bs);
    for (std::size_t i = 0; i < bs; ++i)
        given[i] = static_cast<std::uint8_t>(9 - i);
    obj->SetupKey(key.data(), 128, given.data());
    EXPECT_EQ(StartOf(*obj), given);
    EXPECT_EQ(ChainOf(*obj), given);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CipherClass, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

// ---- key rules of one cipher ------------------------------------------------

// The length follows the whole-byte count (FIPS-197 key lengths).
TEST(RijndaelKeyRule, RoundsFollowTheByteCount)
{
    const Bytes key = Counting(32);
    const std::pair<std::int32_t, std::int32_t> rows[] = {{4, 10}, {128, 10}, {132, 10}, {136, 12}, {160, 12},
                                                          {192, 12}, {196, 12}, {200, 14}, {256, 14}};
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
    EXPECT_EQ(std::memcmp(used.EncRoundKeys, fresh.EncRoundKeys, sizeof used.EncRoundKeys), 0);
    EXPECT_EQ(std::memcmp(used.DecRoundKeys, fresh.DecRoundKeys, sizeof used.DecRoundKeys), 0);
}

// RFC 2144 2.5: 12 rounds up to 80 bits; here up to 10 whole bytes.
TEST(Cast128KeyRule, RoundsFollowTheWholeByteCount)
{
    const Bytes key = Counting(16);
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
    EXPECT_EQ(std::memcmp(byPassword.MaskKeys, byKey.MaskKeys, sizeof byKey.MaskKeys), 0);
    EXPECT_EQ(std::memcmp(byPassword.StartVector, byKey.StartVector, 8), 0);
}

TEST(GostKeyRule, AFourBitKeyIsTheAllZeroKey)
{
    TKR_gost four(nullptr), zero(nullptr);
    const Bytes key = Counting(32), nothing(32, 0);
    four.SetupKey(key.data(), 4, nullptr);
    zero.SetupKey(nothing.data(), 256, nullptr);
    EXPECT_TRUE(four.KeyReady);
    EXPECT_EQ(Bytes(four.StartVector, four.StartVector + 8), Bytes(zero.StartVector, zero.StartVector + 8));
}

}  // namespace
