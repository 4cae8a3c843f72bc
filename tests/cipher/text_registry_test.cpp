// Base64 codec, the text operations of the cipher classes, and the algorithm
// class registry after start-up.
#include "Base64.h"
#include "CipherCases.h"
#include "Gost.h"
#include "KRcrypt.h"
#include "RC2.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- Base64 -------------------------------------------------------------------

struct Pair {
    // Plain is the decoded text and Encoded its Base64 form.
    std::string Plain, Encoded;
};

// RFC 4648 section 10.
const Pair kRfc4648[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                         {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};

TEST(Base64, Rfc4648TestVectors)
{
    for (const auto& p : kRfc4648) {
        EXPECT_EQ(Base64EncodeText(p.Plain), p.Encoded) << p.Plain;
        EXPECT_EQ(Base64DecodeText(p.Encoded), p.Plain) << p.Encoded;
        // The output buffer is four bytes longer and prefilled with '#', so any write past the
        // returned count shows up in the comparison below.
        std::string out(p.Encoded.size() + 4, '#');
        const std::int32_t size = static_cast<std::int32_t>(p.Plain.size());
        // The encoded length is four characters per started group of three bytes: 5 bytes give
        // ((5+2)/3)*4 = 8.
        EXPECT_EQ(Base64EncodeBytes(p.Plain.data(), out.data(), size), ((size + 2) / 3) * 4);
        EXPECT_EQ(out, p.Encoded + "####") << "wrote beyond its count";
        std::string back(p.Plain.size() + 4, '#');
        // Only the returned plain byte count is checked here; the decoded text itself is compared
        // through Base64DecodeText above.
        EXPECT_EQ(Base64DecodeBytes(p.Encoded.data(), back.data(), static_cast<std::int32_t>(p.Encoded.size())), size);
    }
}

// What the decoder makes of texts that are not an encoder's output.
TEST(Base64, DecodingEdges)
{
    // Each pair gives the decoder's expected output first, then the input text.
    const Pair cases[] = {
        {"foo", "Zm9vYmE"},     // 7 characters: only the first group of 4
        {"", "Zm9"},            // fewer than 4: nothing
        {"f", "Zg=x"},          // third "=": 1 byte whatever the fourth is
        {"f", "Zg=="},          //
        {"fo", "Zm8="},         // fourth "=" alone: 2 bytes
        {"ff", "Zg==Zg=="},     // decoding goes on after a padded group
        {std::string("\xFF\xF0\x00", 3), "==AA"},  // "=" in the first two places counts 255
        {std::string("\x6F\xF0\x00", 3), "Z=AA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64DecodeText(c.Encoded), c.Plain) << c.Encoded;
}

TEST(Base64, RoundTripsOfEveryLengthAndByte)
{
    std::mt19937 rng(4648);
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // One string of all 256 byte values checks that every byte value survives encoding and
    // decoding.
    EXPECT_EQ(Base64DecodeText(Base64EncodeText(all)), all);
    for (std::size_t n = 0; n < 70; ++n) {
        std::string s(n, '\0');
        for (auto& ch : s)
            ch = static_cast<char>(rng());
        const std::string e = Base64EncodeText(s);
        // Lengths 0 to 69 cover every remainder mod 3 many times; the output must use only the
        // standard alphabet and '='.
        EXPECT_EQ(e.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(e.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        // Padding count: n = 4 leaves n % 3 = 1, so 3 - 1 = 2 '=' characters; a multiple of three
        // gets none.
        EXPECT_EQ(e.size() - e.find_last_not_of('=') - 1, n % 3 == 0 ? 0 : 3 - n % 3) << n;
        EXPECT_EQ(Base64DecodeText(e), s) << n;
    }
}

// ---- text operations ----------------------------------------------------------

std::unique_ptr<TKR_blockcipher> Keyed(TKR_ciphermode m)
{
    // Each call builds a fresh GOST object keyed from the same password, so two objects of one
    // mode start from the same chain.
    auto c = std::make_unique<TKR_gost>(nullptr);
    c->CipherMode = m;
    c->SetupKeyFromPassword("text password");
    return c;
}

// Copies the current chain register, BlockBytes long, so it can be compared before and after a
// call.
std::vector<std::uint8_t> Chain(const TKR_blockcipher& c) { return {c.ChainVector, c.ChainVector + c.BlockBytes}; }

// The length is off a block boundary, so the handling of a final partial block is exercised.
const std::string kText = "Seventeen bytes..and a few more, not a whole number of blocks";

TEST(TextOperations, EmptyTextLeavesTheChain)
{
    auto c = Keyed(cmCBC);
    c->EncryptBuffer("12345", std::string(5, '\0').data(), 5);  // move the chain off the start
    const auto before = Chain(*c);
    EXPECT_EQ(c->EncryptText(""), "");
    EXPECT_EQ(c->DecryptText(""), "");
    // Empty text must not touch the chain register in either direction.
    EXPECT_EQ(Chain(*c), before);
}

TEST(TextOperations, EveryModeGivesEightBitCfb)
{
    auto ref = Keyed(cmCFB8bit);
    std::string expected(kText.size(), '\0');
    ref->EncryptBuffer(kText.data(), expected.data(), static_cast<std::int32_t>(kText.size()));
    expected = Base64EncodeText(expected);
    // EncryptText must give the Base64 of raw 8-bit CFB whatever CipherMode is set, so text from
    // one mode decrypts under any other.
    for (TKR_ciphermode m : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB}) {
        auto c = Keyed(m);
        EXPECT_EQ(c->EncryptText(kText), expected) << "mode " << int(m);
        // A fresh object decrypts, so it starts from the same chain the encryption started from.
        EXPECT_EQ(Keyed(m)->DecryptText(expected), kText) << "mode " << int(m);
    }
}

TEST(TextOperations, NoChainRestart)
{
    auto c = Keyed(cmOFB);
    // Text operations do not restart the chain, so the same text twice gives different ciphertexts
    // until RestartChain brings back the first.
    const std::string first = c->EncryptText(kText), second = c->EncryptText(kText);
    EXPECT_NE(first, second);
    c->RestartChain();
    EXPECT_EQ(c->EncryptText(kText), first);
    // Decryption also runs on from where the last call left the chain, so d must see first before
    // second.
    auto d = Keyed(cmOFB);
    EXPECT_EQ(d->DecryptText(first), kText);
    EXPECT_EQ(d->DecryptText(second), kText);
}

// The plain cipher's form uses the current mode.
TEST(TextOperations, CipherBaseUsesTheCurrentMode)
{
    auto c = Keyed(cmCBC);
    std::string expected(kText.size(), '\0');
    Keyed(cmCBC)->EncryptBuffer(kText.data(), expected.data(), static_cast<std::int32_t>(kText.size()));
    // The explicitly qualified base-class version follows CipherMode, here CBC, unlike the
    // override's fixed 8-bit CFB.
    const std::string text = c->TKR_cipher::EncryptText(kText);
    EXPECT_EQ(text, Base64EncodeText(expected));
    EXPECT_EQ(Keyed(cmCBC)->TKR_cipher::DecryptText(text), kText);
}

TEST(TextOperations, UnkeyedObjectRaises)
{
    TKR_rc2 c(nullptr);
    // An RC2 object with no key set raises EKR_blockcipher on both operations, even for one byte.
    EXPECT_THROW(c.EncryptText("x"), EKR_blockcipher);
    EXPECT_THROW(c.DecryptText("eA=="), EKR_blockcipher);
}

// ---- class registry -----------------------------------------------------------

struct Entry {
    // Expected lower-case name and algorithm identifier of one registered cipher.
    const char* Name;
    std::int32_t Id;
};
// The cipher list from the front after start-up.
const Entry kCiphers[] = {{"twofish", 6}, {"rijndael", 9}, {"blowfish", 5}, {"rc2", 1}, {"gost", 8}, {"cast128", 7}};

std::vector<const TKR_cipherinfo*> CipherEntries()
{
    // Called on every use; later calls must not add entries again, which the size check after
    // re-registration relies on.
    InitializeClassRegistry();
    std::vector<const TKR_cipherinfo*> v;
    // Walks the singly linked list from its head through NextEntry until null, keeping list order.
    for (const TKR_cipherinfo* e = CipherClassList; e; e = e->NextEntry)
        v.push_back(e);
    return v;
}

// Checks one entry against its expected name and identifier three ways: the entry, its class
// record, and an object the class creates, which the unique_ptr then deletes.
void ExpectEntry(const TKR_cipherinfo& e, const Entry& want)
{
    EXPECT_EQ(e.LowerName, want.Name);
    EXPECT_EQ(e.AlgorithmId, want.Id) << want.Name;
    EXPECT_TRUE(e.RegFlag) << want.Name;
    ASSERT_NE(e.ClassRef, nullptr) << want.Name;
    EXPECT_EQ(e.ClassRef->Id, want.Id) << want.Name;
    std::unique_ptr<TKR_cipher> obj(e.ClassRef->Create(nullptr));
    EXPECT_EQ(obj->Id(), want.Id) << want.Name;
}

TEST(ClassRegistry, SixCiphersAndSha1AfterStartUp)
{
    const auto entries = CipherEntries();
    // ASSERT stops on a wrong count so the indexing below stays inside both arrays.
    ASSERT_EQ(entries.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        ExpectEntry(*entries[i], kCiphers[i]);
    // The hash list holds the SHA-1 class with identifier 2 and nothing after it.
    ASSERT_NE(HashClassList, nullptr);
    EXPECT_EQ(HashClassList->LowerName, "sha1");
    EXPECT_EQ(HashClassList->AlgorithmId, 2);
    EXPECT_EQ(HashClassList->ClassRef->Id, 2);
    EXPECT_EQ(HashClassList->NextEntry, nullptr);
}

// Holds already with only some of the cipher modules present: those there
// stand in the start-up order, each with its identifier and the flag.
TEST(ClassRegistry, RegisteredCiphersFollowTheStartUpOrder)
{
    std::size_t next = 0;
    for (const TKR_cipherinfo* e : CipherEntries()) {
        // Skips expected names that are not registered; next never moves back, so an entry out of
        // order runs next up to 6 and fails.
        while (next < 6 && e->LowerName != kCiphers[next].Name)
            ++next;
        ASSERT_LT(next, 6u) << e->LowerName << " out of order or unknown";
        ExpectEntry(*e, kCiphers[next++]);
    }
    // Lookup ignores case: "RC2" finds the class registered as "rc2".
    EXPECT_EQ(FindCipherClass("RC2"), &CipherClassOf<TKR_rc2>());
    EXPECT_EQ(FindCipherClass("gost"), &CipherClassOf<TKR_gost>());
}

// The cipher suites run over the one cipher table: each registered cipher
// has its row there, and each row is registered.
TEST(ClassRegistry, EveryRegisteredCipherHasARowInTheCipherTable)
{
    const auto entries = CipherEntries();
    for (const TKR_cipherinfo* e : entries)
        EXPECT_NE(cases::Find(*e->ClassRef), nullptr) << e->LowerName << " is registered but has no row";
    for (const cases::CipherCase& row : cases::All())
        EXPECT_EQ(FindCipherClass(row.Name), &row.Class()) << row.Name << " has a row but is not registered";
    EXPECT_EQ(entries.size(), cases::All().size());
}

TEST(ClassRegistry, ReleaseEmptiesBothListsAndRegistrationLinksInFront)
{
    std::vector<const TKR_cipherclass*> ciphers;
    for (const TKR_cipherinfo* e : CipherEntries())
        ciphers.push_back(e->ClassRef);
    // The class pointers are saved first because release empties the lists they were read from.
    const TKR_hashclass* sha1 = HashClassList->ClassRef;
    ReleaseClassRegistry();
    EXPECT_EQ(CipherClassList, nullptr);
    EXPECT_EQ(HashClassList, nullptr);
    // Put the registry back as it was, oldest entry first.
    RegisterHashClass(*sha1);
    // Registering in reverse restores the original order, because each registration puts its entry
    // at the head of the list, as the check on CipherClassList confirms.
    for (auto it = ciphers.rbegin(); it != ciphers.rend(); ++it) {
        RegisterCipherClass(**it, true);
        EXPECT_EQ(CipherClassList->ClassRef, *it);
    }
    // The restored list holds the same number of entries, so the earlier suites' view of the
    // registry is unchanged.
    EXPECT_EQ(CipherEntries().size(), ciphers.size());
}

}  // namespace
