// The six ciphers as TKR_blockcipher classes, from the one cipher table
// (CipherCases.h): what the vector files and the cross-check cannot show
// (class constants, the key schedule's fill after construction, wipe,
// refusal and destruction, round counts, whole key bytes, re-keying, in-place
// blocks, the initial vector, unkeyed objects, owners), then the key rules
// particular to one cipher and Twofish's shared tables.
#include "CipherCases.h"

#include "Raises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

namespace {

using cases::Bytes;
using cases::CipherCase;
using cases::Region;
using tb::Counting;

bool All(const void* p, std::size_t n, std::uint8_t v)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::all_of(b, b + n, [v](std::uint8_t x) { return x == v; });
}

class CipherClass : public ::testing::TestWithParam<CipherCase> {
protected:
    const TKR_cipherclass& Class() const { return GetParam().Class(); }
    std::unique_ptr<TKR_blockcipher> Make(TComponent* Owner = nullptr) const { return cases::Make(GetParam(), Owner); }
    static Bytes StartOf(const TKR_blockcipher& c) { return cases::StartOf(c); }
    static Bytes ChainOf(const TKR_blockcipher& c) { return cases::ChainOf(c); }
    static Bytes Chain(const TKR_blockcipher& c) { return cases::ChainOf(c); }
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
    const CipherCase& c = GetParam();
    EXPECT_EQ(c.Class().Id, c.Id);
    EXPECT_STREQ(c.Class().Algorithm, c.Name);
    EXPECT_EQ(c.Class().MaxKeySize, c.MaxKeySize);
    EXPECT_EQ(c.Class().BlockSize, c.BlockSize);
    EXPECT_EQ(FindCipherClass(c.Name), &c.Class());
    auto obj = Make();
    EXPECT_EQ(obj->Id(), c.Id);
    EXPECT_EQ(obj->Algorithm(), c.Name);
    EXPECT_EQ(obj->MaxKeySize(), c.MaxKeySize);
    EXPECT_EQ(obj->BlockSize(), c.BlockSize);
    EXPECT_EQ(obj->BlockBytes, c.BlockSize / 8);
    EXPECT_FALSE(obj->KeyReady);
    EXPECT_EQ(obj->CipherMode, cmCBC);
    EXPECT_TRUE(c.Class().RunKnownAnswerTest());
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
    c->CipherMode = cmCFB8bit;
    Bytes b = Counting(20);
    c->EncryptBuffer(b.data(), b.data(), 20);  // ScratchBlock holds keystream
    c->WipeKey();
    ExpectWiped(*c, "after WipeKey");
    const auto bs = static_cast<std::size_t>(c->BlockBytes);
    EXPECT_TRUE(All(c->StartVector, bs, 0xFF) && All(c->ChainVector, bs, 0xFF) && All(c->ScratchBlock, bs, 0xFF));
    ExpectUnkeyed(*c, "after WipeKey");
}

// The row's refused sizes and those every cipher refuses (none, negative,
// not a multiple of 4, above the maximum); a keyed object is wiped before
// the check. Sizes of whole or half bytes up to the maximum are taken, but
// for a cipher that needs one whole key byte.
TEST_P(CipherClass, KeySizeCheck)
{
    const CipherCase& row = GetParam();
    const Bytes key = Counting(static_cast<std::size_t>(row.MaxKeySize / 8 + 8));
    const std::int32_t max = row.MaxKeySize;
    std::vector<std::int32_t> refused = row.Refused;
    refused.insert(refused.end(), {0, -8, -4, 1, 2, 130, max + 4, max + 8});
    for (std::int32_t bits : refused) {
        SCOPED_TRACE(bits);
        auto c = Make();
        c->SetupKey(key.data(), 64, nullptr);  // keyed first: a refusal wipes it
        ExpectThrowsExactly([&] { c->SetupKey(key.data(), bits, nullptr); }, typeid(Exception), "Invalid key size");
        ExpectWiped(*c, "after a refused size");
        ExpectUnkeyed(*c, "after a refused size");
        Bytes b(16);
        ExpectThrowsExactly([&] { c->EncryptBuffer(b.data(), b.data(), 16); }, typeid(EKR_blockcipher),
                            "Cipher not initialized");
    }
    for (std::int32_t bits : {4, 132, 160, max}) {
        if (bits > max || cases::Refuses(row, bits))
            continue;
        auto c = Make();
        EXPECT_NO_THROW(c->SetupKey(key.data(), bits, nullptr)) << bits;
        EXPECT_TRUE(c->KeyReady) << bits;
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
    const CipherCase& c = GetParam();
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

TEST_P(CipherClass, UnkeyedObjectRaisesAndTouchesNothing)
{
    using Op = std::function<void(TKR_blockcipher&, std::uint8_t*, std::uint8_t*)>;
    const std::vector<std::pair<const char*, Op>> ops{
        {"CbcEncrypt", [](auto& c, auto* i, auto* o) { c.CbcEncrypt(i, o, 24); }},
        {"CbcDecrypt", [](auto& c, auto* i, auto* o) { c.CbcDecrypt(i, o, 24); }},
        {"Cfb8Encrypt", [](auto& c, auto* i, auto* o) { c.Cfb8Encrypt(i, o, 24); }},
        {"Cfb8Decrypt", [](auto& c, auto* i, auto* o) { c.Cfb8Decrypt(i, o, 24); }},
        {"CfbBlockEncrypt", [](auto& c, auto* i, auto* o) { c.CfbBlockEncrypt(i, o, 24); }},
        {"CfbBlockDecrypt", [](auto& c, auto* i, auto* o) { c.CfbBlockDecrypt(i, o, 24); }},
        {"OfbEncrypt", [](auto& c, auto* i, auto* o) { c.OfbEncrypt(i, o, 24); }},
        {"OfbDecrypt", [](auto& c, auto* i, auto* o) { c.OfbDecrypt(i, o, 24); }},
        {"EncryptBuffer, size 0", [](auto& c, auto* i, auto* o) { c.EncryptBuffer(i, o, 0); }},
        {"DecryptBuffer", [](auto& c, auto* i, auto* o) { c.DecryptBuffer(i, o, 24); }},
        {"EncryptBlock", [](auto& c, auto* i, auto* o) { c.EncryptBlock(i, o); }},
        {"DecryptBlock", [](auto& c, auto* i, auto* o) { c.DecryptBlock(i, o); }},
        {"EncryptBlock in place", [](auto& c, auto*, auto* o) { c.EncryptBlock(o, o); }},
        {"RestartChain", [](auto& c, auto*, auto*) { c.RestartChain(); }},
        {"EncryptText", [](auto& c, auto*, auto*) { c.EncryptText("abc"); }},
        {"EncryptFromStream", [](auto& c, auto*, auto*) {
             TMemoryStream src, dst;
             src.Write("abcdefgh", 8);
             src.SetPosition(0);
             c.EncryptFromStream(&src, &dst, 8);
         }},
    };
    for (bool wiped : {false, true}) {
        auto c = Make();
        if (wiped) {
            c->SetupKeyFromPassword("base class");
            c->WipeKey();
        }
        else
            std::memset(c->ChainVector, 0x5A, static_cast<std::size_t>(c->BlockBytes));
        const Bytes chain = Chain(*c);
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(std::string(name) + (wiped ? " after WipeKey" : " when new"));
            Bytes in = Counting(24, 0), out(24, 0xA5);
            ExpectThrowsExactly([&] { op(*c, in.data(), out.data()); }, typeid(EKR_blockcipher), "Cipher not initialized");
            EXPECT_EQ(out, Bytes(24, 0xA5));
            EXPECT_EQ(Chain(*c), chain);
        }
    }
}

TEST_P(CipherClass, OwnerListsCipherUntilFreed)
{
    TComponent owner(nullptr);
    auto c = Make(&owner);
    c->SetupKeyFromPassword("owned");
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), c.get());
    c.reset();  // freed first: leaves the owner's list
    EXPECT_EQ(owner.ComponentCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CipherClass, ::testing::ValuesIn(cases::All()), cases::NameOf);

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

// ---- Twofish ----------------------------------------------------------------

TEST(Twofish, OwnerDestroysWhatItStillOwns)
{
    struct Probe : TKR_twofish {
        Probe(TComponent* Owner, int* Deaths) : TKR_twofish(Owner), deaths(Deaths) {}
        ~Probe() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    auto* owner = new TComponent(nullptr);
    (new Probe(owner, &deaths))->SetupKeyFromPassword("owned");
    new Probe(owner, &deaths);
    delete owner;
    EXPECT_EQ(deaths, 2);
}

TEST(Twofish, MdsTablesAreBuiltOncePerProcess)
{
    { TKR_twofish first(nullptr); }
    ASSERT_TRUE(TKR_twofish::MdsTablesBuilt);
    const std::uint32_t saved = TKR_twofish::MdsTables[2][77];
    TKR_twofish::MdsTables[2][77] = 0xDEADBEEF;  // a rebuild would overwrite it
    { TKR_twofish second(nullptr); }
    EXPECT_EQ(TKR_twofish::MdsTables[2][77], 0xDEADBEEFu);
    TKR_twofish::MdsTables[2][77] = saved;
    TKR_twofish third(nullptr);
    EXPECT_TRUE(TKR_twofish::RunKnownAnswerTest());
}

TEST(Twofish, RegisteredLastSoListedFirst)
{
    InitializeClassRegistry();
    ASSERT_NE(CipherClassList, nullptr);
    EXPECT_EQ(CipherClassList->ClassRef, &CipherClassOf<TKR_twofish>());
    EXPECT_EQ(CipherClassList->LowerName, "twofish");
    EXPECT_EQ(CipherClassList->AlgorithmId, 6);
    EXPECT_TRUE(CipherClassList->RegFlag);
    EXPECT_EQ(FindCipherClass("TwoFish"), &CipherClassOf<TKR_twofish>());
}

}  // namespace
