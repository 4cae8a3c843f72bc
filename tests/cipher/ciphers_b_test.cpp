// RC2 and GOST as TKR_blockcipher classes: identity, key-size rules, wiping,
// unkeyed use, in-place blocks and re-keying. The cipher outputs themselves
// are in tests/data/vectors and the cross-check.
#include "Gost.h"
#include "RC2.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks RC2 and GOST through the block-cipher interface from a shared table. Each case holds a
// function returning the class object, the expected id and maximum key size, the refused key
// sizes, and a function that copies the key schedule out as bytes. A wiped or new object must hold
// an all-zero schedule and refuse block calls, which ExpectNotInitialized checks. Every test keys
// objects from the same 128-byte key, kKey, at various bit lengths; a last test covers GOST's
// 4-bit key.
struct Case {
    const char* Name;
    // A function rather than a reference, so the class object is fetched on each call.
    const TKR_cipherclass& (*Class)();
    std::int32_t Id, MaxKeySize;
    std::vector<std::int32_t> Refused;  // key sizes in bits
    // The key schedule, as bytes.
    Bytes (*Schedule)(const TKR_blockcipher&);
};

// Copies the array's raw bytes, N * sizeof(T) of them, so the schedule can be compared with ==.
template <class T, std::size_t N>
Bytes AsBytes(const T (&a)[N])
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(a);
    return Bytes(p, p + sizeof a);
}

// RC2 refuses 4 bits, while GOST accepts them, as the last test shows. Both refuse zero, a
// negative size, 130 and a size just past the maximum.
const Case kCases[] = {
    {"RC2", &CipherClassOf<TKR_rc2>, 1, 1024, {0, -8, 130, 1028, 4},
     [](const TKR_blockcipher& c) { return AsBytes(static_cast<const TKR_rc2&>(c).ExpandedKey); }},
    {"Gost", &CipherClassOf<TKR_gost>, 8, 256, {0, -8, 130, 260},
     [](const TKR_blockcipher& c) { return AsBytes(static_cast<const TKR_gost&>(c).KeyWords); }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// The cast is unchecked; both classes in the table are block ciphers.
std::unique_ptr<TKR_blockcipher> Make(const Case& c)
{
    return std::unique_ptr<TKR_blockcipher>(static_cast<TKR_blockcipher*>(c.Class().Create(nullptr)));
}

// 128 bytes covers RC2's largest key, 1024 bits.
const Bytes kKey = [] {
    Bytes k(128);
    for (std::size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return k;
}();

// Output is pre-filled with 0x5A and checked after each operation, so a write made before a throw
// is still caught. Buffer encryption must fail as well.
void ExpectNotInitialized(TKR_blockcipher& c, const char* where)
{
    Bytes in(8, 0x11), out(8, 0x5A);
    for (auto op : {&TKR_blockcipher::EncryptBlock, &TKR_blockcipher::DecryptBlock}) {
        try {
            (c.*op)(in.data(), out.data());
            ADD_FAILURE() << where << ": a block operation ran unkeyed";
        } catch (const EKR_blockcipher& e) {
            EXPECT_STREQ(e.what(), "Cipher not initialized") << where;
        }
        EXPECT_EQ(out, Bytes(8, 0x5A)) << where << ": the output was touched";
    }
    EXPECT_THROW(c.EncryptBuffer(in.data(), out.data(), 8), EKR_blockcipher) << where;
}

class CipherB : public ::testing::TestWithParam<Case> {};

TEST_P(CipherB, IdentityAndSelfTest)
{
    const Case& c = GetParam();
    EXPECT_EQ(c.Class().Id, c.Id);
    EXPECT_STREQ(c.Class().Algorithm, c.Name);
    EXPECT_EQ(c.Class().MaxKeySize, c.MaxKeySize);
    // Both classes use 64-bit blocks, so BlockBytes must be 8.
    EXPECT_EQ(c.Class().BlockSize, 64);
    auto obj = Make(c);
    EXPECT_EQ(obj->Id(), c.Id);
    EXPECT_EQ(obj->Algorithm(), c.Name);
    EXPECT_EQ(obj->MaxKeySize(), c.MaxKeySize);
    EXPECT_EQ(obj->BlockSize(), 64);
    EXPECT_EQ(obj->BlockBytes, 8);
    EXPECT_TRUE(c.Class().RunKnownAnswerTest());
}

TEST_P(CipherB, NewAndWipedObjectsHoldAZeroScheduleAndRefuseBlocks)
{
    const Case& c = GetParam();
    auto obj = Make(c);
    // Here a wipe leaves zeros in the schedule, not a per-class fill byte.
    const Bytes zero(c.Schedule(*obj).size(), 0);
    EXPECT_EQ(c.Schedule(*obj), zero);
    EXPECT_FALSE(obj->KeyReady);
    ExpectNotInitialized(*obj, "new object");

    obj->SetupKey(kKey.data(), 160, nullptr);
    EXPECT_NE(c.Schedule(*obj), zero);
    obj->WipeKey();
    EXPECT_EQ(c.Schedule(*obj), zero);
    EXPECT_EQ(Bytes(obj->StartVector, obj->StartVector + 8), Bytes(8, 0xFF));
    EXPECT_EQ(Bytes(obj->ChainVector, obj->ChainVector + 8), Bytes(8, 0xFF));
    EXPECT_EQ(Bytes(obj->ScratchBlock, obj->ScratchBlock + 8), Bytes(8, 0xFF));
    ExpectNotInitialized(*obj, "after WipeKey");
}

TEST_P(CipherB, RefusedKeySizesLeaveTheObjectUnkeyed)
{
    const Case& c = GetParam();
    for (std::int32_t bits : c.Refused) {
        auto obj = Make(c);
        obj->SetupKey(kKey.data(), 128, nullptr);
        try {
            obj->SetupKey(kKey.data(), bits, nullptr);
            ADD_FAILURE() << bits << " bits accepted";
        } catch (const EKR_cipher&) {
            ADD_FAILURE() << bits << " bits: raised as a cipher exception, not a plain one";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid key size") << bits << " bits";
        }
        // Zero even though the object held a 128-bit key before the refused call.
        EXPECT_EQ(c.Schedule(*obj), Bytes(c.Schedule(*obj).size(), 0)) << bits << " bits";
        ExpectNotInitialized(*obj, "after a refused size");
    }
}

TEST_P(CipherB, WholeBytesOfTheKeyCountAndRekeyingMatchesANewObject)
{
    const Case& c = GetParam();
    const Bytes plain{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    auto encrypt = [&](TKR_blockcipher& obj, std::int32_t bits) {
        obj.SetupKey(kKey.data(), bits, nullptr);
        Bytes out(8);
        obj.EncryptBlock(plain.data(), out.data());
        return out;
    };
    auto a = Make(c), b = Make(c);
    const Bytes at128 = encrypt(*a, 128);
    // 132 bits is still 16 whole bytes, so the result equals the 128-bit one; 136 bits adds a 17th
    // byte and changes it.
    EXPECT_EQ(encrypt(*a, 132), at128);
    EXPECT_NE(encrypt(*a, 136), at128);
    // a is keyed again on top of its earlier keys, while b is wiped between rounds. Equal outputs
    // mean nothing from an earlier key shapes the new schedule.
    for (std::int32_t bits : {8, 160, c.MaxKeySize}) {
        const Bytes again = encrypt(*a, bits);  // a keyed object, keyed anew
        EXPECT_EQ(again, encrypt(*b, bits)) << bits;
        b->WipeKey();
    }
}

TEST_P(CipherB, BlocksInPlaceAndTheInitialVector)
{
    const Case& c = GetParam();
    auto obj = Make(c);
    obj->SetupKey(kKey.data(), 160, nullptr);
    const Bytes zero(8, 0);
    Bytes iv(8);
    // With no IV given, both the start and chain vectors must equal the encryption of an all-zero
    // block.
    obj->EncryptBlock(zero.data(), iv.data());
    EXPECT_EQ(Bytes(obj->StartVector, obj->StartVector + 8), iv) << "no IV: E(zero block)";
    EXPECT_EQ(Bytes(obj->ChainVector, obj->ChainVector + 8), iv);

    const Bytes plain{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes apart(8), inPlace = plain;
    obj->EncryptBlock(plain.data(), apart.data());
    // Input and output share a buffer; the result must match separate buffers, and in-place
    // decryption must give back the plaintext.
    obj->EncryptBlock(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, apart);
    obj->DecryptBlock(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, plain);

    const Bytes given{9, 8, 7, 6, 5, 4, 3, 2};
    // A given IV is copied as-is into both vectors.
    obj->SetupKey(kKey.data(), 160, given.data());
    EXPECT_EQ(Bytes(obj->StartVector, obj->StartVector + 8), given);
    EXPECT_EQ(Bytes(obj->ChainVector, obj->ChainVector + 8), given);
}

INSTANTIATE_TEST_SUITE_P(Classes, CipherB, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.Name); });

TEST(Gost, AFourBitKeyIsTheAllZeroKey)
{
    TKR_gost four(nullptr), zero(nullptr);
    const Bytes nothing(32, 0);
    // 4 bits is 0 whole bytes and must key like a 256-bit key of zeros. The two objects are
    // compared through their no-IV start vectors, which depend on the schedule.
    four.SetupKey(kKey.data(), 4, nullptr);
    zero.SetupKey(nothing.data(), 256, nullptr);
    EXPECT_TRUE(four.KeyReady);
    EXPECT_EQ(Bytes(four.StartVector, four.StartVector + 8), Bytes(zero.StartVector, zero.StartVector + 8));
}

}  // namespace
