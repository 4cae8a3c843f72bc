// Behaviour of the cipher base classes, run for every registered block cipher
// (the registry is the table: a cipher that registers is tested here), then
// what is particular to Twofish and to SHA-1.
#include "KRcrypt.h"
#include "Sha1.h"
#include "Twofish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <random>
#include <typeinfo>
#include <vector>

// gtest names a cipher class by its algorithm.
inline void PrintTo(const TKR_cipherclass* Class, std::ostream* Os) { *Os << Class->Algorithm; }

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the cipher base class against every class found on the registry list, then what is
// particular to Twofish and to SHA-1. Each parameterized test gets one class pointer, makes
// objects through Make or Keyed (mode set, key wiped, then keyed from a password), and compares
// chaining registers and outputs copied into byte vectors. Run replays a list of call sizes on a
// fresh object, so different cuts of the same data start from the same start vector.
// ExpectThrowsExactly checks both the exact exception type and its message. The Twofish table test
// changes one shared static table entry and puts it back before it ends.
std::vector<const TKR_cipherclass*> RegisteredCiphers()
{
    InitializeClassRegistry();
    std::vector<const TKR_cipherclass*> all;
    for (const TKR_cipherinfo* e = CipherClassList; e; e = e->NextEntry)
        all.push_back(e->ClassRef);
    return all;
}

// Byte i is i*37+Seed modulo 256. With Seed 0 the first eight bytes are 0, 37, 74, 111, 148, 185,
// 222, 3, because 7*37=259 wraps to 3.
Bytes Pattern(std::size_t N, std::uint8_t Seed = 0)
{
    Bytes b(N);
    for (std::size_t i = 0; i < N; ++i)
        b[i] = static_cast<std::uint8_t>(i * 37 + Seed);
    return b;
}

// Calls StartDigest, FeedText, then FinishDigest, the order that Sha1.NeedsStartDigest requires.
// The result is the full 20-byte digest.
Bytes Sha1Of(const std::string& S)
{
    TKR_sha1 h(nullptr);
    Bytes d(20);
    h.StartDigest();
    h.FeedText(S);
    h.FinishDigest(d.data());
    return d;
}

// Only Exception and its subclasses are caught. The typeid comparison needs the exact dynamic
// type, so an EKR_blockcipher fails where plain Exception is expected. A call that returns
// normally is recorded as a failure.
template <class Fn>
void ExpectThrowsExactly(Fn&& F, const std::type_info& Type, const std::string& Message)
{
    try {
        F();
        ADD_FAILURE() << "nothing raised, expected \"" << Message << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), Type) << "raised " << typeid(e).name();
        EXPECT_EQ(e.Message, Message);
    }
}

class BlockCipher : public ::testing::TestWithParam<const TKR_cipherclass*> {
protected:
    const TKR_cipherclass& Class() const { return *GetParam(); }
    std::unique_ptr<TKR_blockcipher> Make(TComponent* Owner = nullptr) const
    {
        // Create returns a base-class object. The dynamic_cast reaches the TKR_blockcipher
        // members, and the unique_ptr frees the object when the test ends.
        return std::unique_ptr<TKR_blockcipher>(dynamic_cast<TKR_blockcipher*>(Class().Create(Owner)));
    }
    std::unique_ptr<TKR_blockcipher> Keyed(TKR_ciphermode Mode, const std::string& Password = "base class") const
    {
        auto c = Make();
        c->CipherMode = Mode;
        c->WipeKey();
        c->SetupKeyFromPassword(Password);
        return c;
    }
    // Copies BlockBytes bytes, so a saved value stays fixed while later calls change the register.
    static Bytes Chain(const TKR_blockcipher& C) { return Bytes(C.ChainVector, C.ChainVector + C.BlockBytes); }
    static Bytes Start(const TKR_blockcipher& C) { return Bytes(C.StartVector, C.StartVector + C.BlockBytes); }
    static Bytes E(TKR_blockcipher& C, Bytes Block)
    {
        C.EncryptBlock(Block.data(), Block.data());
        return Block;
    }
    // Data enciphered (or deciphered) in calls of the given sizes by a fresh
    // object of the password.
    Bytes Run(TKR_ciphermode Mode, Bytes Data, const std::vector<std::int32_t>& Cuts, bool Encrypt = true) const
    {
        // Each call to Run keys a new object. The pointer advances by each size in turn, so {7, 9}
        // enciphers bytes 0 to 6 and then bytes 7 to 15.
        auto c = Keyed(Mode);
        std::uint8_t* p = Data.data();
        for (auto n : Cuts) {
            Encrypt ? c->EncryptBuffer(p, p, n) : c->DecryptBuffer(p, p, n);
            p += n;
        }
        return Data;
    }
};

const TKR_ciphermode kAllModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB};
// CFB8 is left out because it advances one byte at a time and never has a partial block.
const TKR_ciphermode kBlockModes[] = {cmCBC, cmCFBblock, cmOFB};

// The class answers without an instance, and a new object matches those answers. It starts unkeyed
// in CBC mode.
TEST_P(BlockCipher, ClassAnswersWithoutInstanceAndKnownAnswerTestHolds)
{
    auto c = Make();
    EXPECT_EQ(c->Id(), Class().Id);
    EXPECT_EQ(c->Algorithm(), Class().Algorithm);
    EXPECT_EQ(c->MaxKeySize(), Class().MaxKeySize);
    EXPECT_EQ(c->BlockSize(), Class().BlockSize);
    EXPECT_EQ(c->BlockBytes, Class().BlockSize / 8);
    EXPECT_FALSE(c->KeyReady);
    EXPECT_EQ(c->CipherMode, cmCBC);
    EXPECT_TRUE(Class().RunKnownAnswerTest());
}

TEST_P(BlockCipher, KeySizeCheck)
{
    // The key is 8 bytes longer than the maximum, so even a max+8 request has bytes behind it.
    const Bytes key = Pattern(Class().MaxKeySize / 8 + 8);
    const std::int32_t max = Class().MaxKeySize;
    // Each of these is refused: zero, negative sizes, sizes that are not a multiple of 4 (1, 2,
    // 130), and sizes above the maximum.
    for (std::int32_t bits : {0, -8, -4, 1, 2, 130, max + 4, max + 8}) {
        SCOPED_TRACE(bits);
        auto c = Keyed(cmCBC);  // a keyed object is wiped before the check
        ExpectThrowsExactly([&] { c->SetupKey(key.data(), bits, nullptr); }, typeid(Exception), "Invalid key size");
        EXPECT_FALSE(c->KeyReady);
        Bytes b(16);
        ExpectThrowsExactly([&] { c->EncryptBuffer(b.data(), b.data(), 16); }, typeid(EKR_blockcipher),
                            "Cipher not initialized");
    }
    // Sizes above the cipher's maximum are skipped. A cipher with a 128-bit maximum tries only 4
    // and 128.
    for (std::int32_t bits : {4, 132, 160, max}) {
        if (bits > max)
            continue;
        auto c = Make();
        // Blowfish and RC2 need at least one whole key byte: a 4-bit key
        // would leave their schedules nothing to read.
        const std::string alg = c->Algorithm();
        if (bits == 4 && (alg == "Blowfish" || alg == "RC2")) {
            ExpectThrowsExactly([&] { c->SetupKey(key.data(), bits, nullptr); }, typeid(Exception), "Invalid key size");
            EXPECT_FALSE(c->KeyReady);
            continue;
        }
        EXPECT_NO_THROW(c->SetupKey(key.data(), bits, nullptr)) << bits;
        EXPECT_TRUE(c->KeyReady);
    }
}

TEST_P(BlockCipher, UnkeyedObjectRaisesAndTouchesNothing)
{
    using Op = std::function<void(TKR_blockcipher&, std::uint8_t*, std::uint8_t*)>;
    // 24 bytes covers three 64-bit blocks. The size-0 EncryptBuffer must still raise even though
    // it has nothing to process.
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
    // Two states are tested. A new object gets its chain filled with 0x5A, so any write to it
    // shows. The other object is keyed and then wiped.
    for (bool wiped : {false, true}) {
        auto c = wiped ? Keyed(cmCBC) : Make();
        if (wiped)
            c->WipeKey();
        else
            std::memset(c->ChainVector, 0x5A, static_cast<std::size_t>(c->BlockBytes));
        const Bytes chain = Chain(*c);
        for (const auto& [name, op] : ops) {
            SCOPED_TRACE(std::string(name) + (wiped ? " after WipeKey" : " when new"));
            Bytes in = Pattern(24), out(24, 0xA5);
            ExpectThrowsExactly([&] { op(*c, in.data(), out.data()); }, typeid(EKR_blockcipher), "Cipher not initialized");
            // The 0xA5 fill proves that no output byte was written before the raise.
            EXPECT_EQ(out, Bytes(24, 0xA5));
            EXPECT_EQ(Chain(*c), chain);
        }
    }
}

TEST_P(BlockCipher, SizeZeroChangesNothing)
{
    for (auto m : kAllModes) {
        for (bool midStream : {false, true}) {
            auto c = Keyed(m);
            Bytes in = Pattern(8), out(8, 0x33);
            // Five bytes leave the object inside a block, so the zero-length calls are also tested
            // mid-stream.
            if (midStream)
                c->EncryptBuffer(in.data(), in.data(), 5);
            const Bytes chain = Chain(*c);
            c->EncryptBuffer(in.data(), out.data(), 0);
            c->DecryptBuffer(in.data(), out.data(), 0);
            EXPECT_EQ(out, Bytes(8, 0x33)) << int(m);
            EXPECT_EQ(Chain(*c), chain) << int(m);
        }
    }
}

// Right after key set-up a call shorter than a block is a tail: the bytes
// xor the first bytes of E(StartVector), and StartVector is E(zero block).
TEST_P(BlockCipher, CbcShortCallIsTailOfInitialVector)
{
    auto c = Keyed(cmCBC);
    const Bytes iv = E(*c, Bytes(c->BlockBytes, 0));
    EXPECT_EQ(Start(*c), iv);
    // ks is the keystream block that the 5-byte tail xors with.
    const Bytes ks = E(*c, iv);
    const Bytes plain = Pattern(5);
    Bytes ct = plain;
    c->EncryptBuffer(ct.data(), ct.data(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ct[i], plain[i] ^ ks[i]);
    // After a tail, the chain holds the keystream block, not ciphertext.
    EXPECT_EQ(Chain(*c), ks);
    // A second object keyed with the same password deciphers the tail in one matching call.
    auto d = Keyed(cmCBC);
    d->DecryptBuffer(ct.data(), ct.data(), 5);
    EXPECT_EQ(ct, plain);
}

// The block modes depend on the cut: calls that end on block boundaries give
// the one-call result, others do not, and must be deciphered in the same cut.
TEST_P(BlockCipher, BlockModesDependOnTheCut)
{
    const Bytes plain = Pattern(16);
    for (auto m : kBlockModes) {
        SCOPED_TRACE(int(m));
        const Bytes whole = Run(m, plain, {16});
        for (const std::vector<std::int32_t>& cuts : {std::vector<std::int32_t>{8, 8}, {7, 9}, {0, 16, 0}, {1, 15}}) {
            const Bytes cut = Run(m, plain, cuts);
            // Only the first cut is checked. {8,8} counts as on a boundary for an 8-byte block but
            // not for a 16-byte block. {0,16,0} is always on a boundary, and {1,15} never is.
            const bool onBoundaries = cuts[0] % (Class().BlockSize / 8) == 0;
            EXPECT_EQ(cut == whole, onBoundaries) << cuts[0] << "+" << cuts[1];
            EXPECT_EQ(Run(m, cut, cuts, false), plain);
            if (!onBoundaries) {
                // A ciphertext made in off-boundary pieces does not decipher correctly in one
                // call.
                EXPECT_NE(Run(m, cut, {16}, false), plain);
            }
        }
    }
}

TEST_P(BlockCipher, Cfb8DoesNotDependOnTheCut)
{
    const Bytes plain = Pattern(16);
    const Bytes whole = Run(cmCFB8bit, plain, {16});
    // CFB8 feeds back one byte at a time, so a 5 plus 11 split matches the single call.
    EXPECT_EQ(Run(cmCFB8bit, plain, {5, 11}), whole);
    EXPECT_EQ(Run(cmCFB8bit, plain, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), whole);
    EXPECT_EQ(Run(cmCFB8bit, whole, {9, 7}, false), plain);
}

// The container's 8 check bytes, enciphered first: a tail for a 128-bit
// cipher (the chain then holds E(StartVector)); one full block for a 64-bit
// cipher, which in CBC leaves its own ciphertext in the chain.
TEST_P(BlockCipher, CheckBytesAfterKeySetup)
{
    for (auto m : kBlockModes) {
        auto c = Keyed(m);
        // next is worked out from the start vector before the check bytes are enciphered.
        const Bytes next = E(*c, Start(*c));
        Bytes check = Pattern(8);
        c->EncryptBuffer(check.data(), check.data(), 8);
        // With blocks wider than 8 bytes, the 8 check bytes form a tail.
        if (c->BlockBytes > 8) {
            EXPECT_EQ(Chain(*c), next) << int(m);
        } else if (m == cmCBC) {
            EXPECT_EQ(Chain(*c), check);
        }
    }
}

TEST_P(BlockCipher, OfbRestartRoundTrip)
{
    // OFB xors a keystream that depends only on the key and the register. After RestartChain the
    // same keystream comes again and cancels the first pass.
    auto c = Keyed(cmOFB);
    const Bytes plain = Pattern(100);
    Bytes b = plain;
    c->EncryptBuffer(b.data(), b.data(), 100);
    EXPECT_NE(b, plain);
    c->RestartChain();
    EXPECT_EQ(Chain(*c), Start(*c));
    c->EncryptBuffer(b.data(), b.data(), 100);
    EXPECT_EQ(b, plain);
}

// A mode set mid-stream continues from the current chaining register: the
// same as a new object whose initial vector is that register.
TEST_P(BlockCipher, ModeChangeContinuesFromChain)
{
    const Bytes key = Sha1Of("mode change");
    // The bit count is capped at 160, so SetupKey never reads past the 20-byte digest.
    const std::int32_t bits = std::min(160, Class().MaxKeySize);
    auto c = Make();
    c->SetupKey(key.data(), bits, nullptr);
    Bytes first = Pattern(40), second = Pattern(40, 9);
    c->EncryptBuffer(first.data(), first.data(), 40);
    const Bytes reg = Chain(*c);
    // Changing the mode does not rekey, so the register stays as CBC left it.
    c->CipherMode = cmOFB;
    EXPECT_EQ(Chain(*c), reg);
    Bytes got = second;
    c->EncryptBuffer(got.data(), got.data(), 40);
    auto d = Make();
    d->CipherMode = cmOFB;
    // reg is passed as the initial vector, which the test expects to equal continuing object c.
    d->SetupKey(key.data(), bits, reg.data());
    d->EncryptBuffer(second.data(), second.data(), 40);
    EXPECT_EQ(got, second);
}

TEST_P(BlockCipher, PasswordKeyIsSha1Digest)
{
    for (const std::string pw : {"", "p", "a longer password with spaces"}) {
        auto c = Keyed(cmCBC, pw);
        auto d = Make();
        // Password keying must equal keying with the SHA-1 digest, cut to at most 160 bits.
        d->SetupKey(Sha1Of(pw).data(), std::min(160, Class().MaxKeySize), nullptr);
        EXPECT_EQ(Start(*c), Start(*d));
        EXPECT_EQ(Chain(*c), Start(*c));
        EXPECT_EQ(E(*c, Pattern(c->BlockBytes)), E(*d, Pattern(d->BlockBytes)));
        EXPECT_EQ(c->ComponentCount(), 0) << "the hash lives only inside the call";
    }
}

TEST_P(BlockCipher, StreamReadsWhatTheSourceHolds)
{
    const Bytes plain = Pattern(100);
    TMemoryStream src, dst;
    src.Write(plain.data(), 100);
    src.SetPosition(0);
    auto c = Keyed(cmCBC);
    // A limit of 32767 is above the 100 bytes available, so the whole source is read and the call
    // returns 100.
    EXPECT_EQ(c->EncryptFromStream(&src, &dst, 32767), 100);
    ASSERT_EQ(dst.Size(), 100);
    EXPECT_EQ(dst.Bytes(), Run(cmCBC, plain, {100}));  // one piece, with its tail
    // The source is already at its end, so the call returns 0 and dst does not grow.
    EXPECT_EQ(c->EncryptFromStream(&src, &dst, 0), 0);
    EXPECT_EQ(dst.Size(), 100);

    TMemoryStream back;
    // dst is rewound before the ciphertext is read back.
    dst.SetPosition(0);
    auto d = Keyed(cmCBC);
    EXPECT_EQ(d->DecryptFromStream(&dst, &back, 32767), 100);
    EXPECT_EQ(back.Bytes(), plain);
}

TEST_P(BlockCipher, WipeKeyFillsChainingBuffers)
{
    auto c = Keyed(cmCFB8bit);
    Bytes b = Pattern(20);
    c->EncryptBuffer(b.data(), b.data(), 20);  // ScratchBlock holds keystream
    c->WipeKey();
    EXPECT_FALSE(c->KeyReady);
    // WipeKey fills the start vector, the chain and the scratch block with 0xFF.
    const Bytes ff(c->BlockBytes, 0xFF);
    EXPECT_EQ(Start(*c), ff);
    EXPECT_EQ(Chain(*c), ff);
    EXPECT_EQ(Bytes(c->ScratchBlock, c->ScratchBlock + c->BlockBytes), ff);
}

TEST_P(BlockCipher, OwnerListsCipherUntilFreed)
{
    // The owner lives on the stack. The cipher is freed first, so the owner's list must drop it.
    TComponent owner(nullptr);
    auto c = Make(&owner);
    c->SetupKeyFromPassword("owned");
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), c.get());
    c.reset();  // freed first: leaves the owner's list
    EXPECT_EQ(owner.ComponentCount(), 0);
}

// Each test is named by its algorithm string.
INSTANTIATE_TEST_SUITE_P(Registered, BlockCipher, ::testing::ValuesIn(RegisteredCiphers()),
                         [](const auto& info) { return std::string(info.param->Algorithm); });

// ---- Twofish ----------------------------------------------------------------

TEST(Twofish, OwnerDestroysWhatItStillOwns)
{
    // Probe counts destructor runs. Two deaths prove that deleting the owner destroyed both
    // objects, keyed or not.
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
    // The entry is saved and restored so that later tests and the known-answer test see the real
    // table.
    const std::uint32_t saved = TKR_twofish::MdsTables[2][77];
    TKR_twofish::MdsTables[2][77] = 0xDEADBEEF;  // a rebuild would overwrite it
    { TKR_twofish second(nullptr); }
    EXPECT_EQ(TKR_twofish::MdsTables[2][77], 0xDEADBEEFu);
    TKR_twofish::MdsTables[2][77] = saved;
    // Constructing again after the restore, the known-answer test checks that the table still
    // gives correct results.
    TKR_twofish third(nullptr);
    EXPECT_TRUE(TKR_twofish::RunKnownAnswerTest());
}

TEST(Twofish, RegisteredLastSoListedFirst)
{
    InitializeClassRegistry();
    ASSERT_NE(CipherClassList, nullptr);
    // The list head is the last class registered, Twofish with id 6.
    EXPECT_EQ(CipherClassList->ClassRef, &CipherClassOf<TKR_twofish>());
    EXPECT_EQ(CipherClassList->LowerName, "twofish");
    EXPECT_EQ(CipherClassList->AlgorithmId, 6);
    EXPECT_TRUE(CipherClassList->RegFlag);
    // The lookup ignores case: "TwoFish" finds the entry whose lower name is "twofish".
    EXPECT_EQ(FindCipherClass("TwoFish"), &CipherClassOf<TKR_twofish>());
}

// ---- SHA-1 ------------------------------------------------------------------

TEST(Sha1, NeedsStartDigest)
{
    TKR_sha1 h(nullptr);
    std::uint8_t d[20];
    // Every use outside a started digest must raise EKR_hash with this message.
    const auto notStarted = [&](auto&& F) { ExpectThrowsExactly(F, typeid(EKR_hash), "Hash not initialized"); };
    notStarted([&] { h.FeedBytes("a", 1); });
    notStarted([&] { h.FinishDigest(d); });
    h.StartDigest();
    h.FeedText("abc");
    h.FinishDigest(d);
    // FinishDigest ends the digest, so the next feed needs a new StartDigest.
    EXPECT_FALSE(h.DigestStarted);
    // A zero-length feed still raises.
    notStarted([&] { h.FeedBytes("a", 0); });
    notStarted([&] { h.FeedText("abc"); });
    notStarted([&] { h.FinishDigest(d); });
    h.StartDigest();  // and a new digest works again
    h.FeedText("abc");
    h.FinishDigest(d);
    EXPECT_EQ(Bytes(d, d + 20), Sha1Of("abc"));
}

TEST(Sha1, PiecesOfAnySizeGiveTheSameDigest)
{
    // A fixed seed makes the piece sizes repeat on every run. Sizes range from 0 to 129, so empty
    // feeds also occur.
    std::mt19937 gen(7);
    const Bytes msg = Pattern(3000);
    TKR_sha1 h(nullptr);
    Bytes whole(20), pieces(20);
    h.StartDigest();
    h.FeedBytes(msg.data(), static_cast<std::int32_t>(msg.size()));
    h.FinishDigest(whole.data());
    for (int round = 0; round < 20; ++round) {
        h.StartDigest();
        // The second StartDigest must throw away the text fed just before it.
        h.FeedText("discarded by the restart");
        h.StartDigest();
        for (std::size_t at = 0; at < msg.size();) {
            const std::size_t n = std::min<std::size_t>(msg.size() - at, gen() % 130);
            h.FeedBytes(msg.data() + at, static_cast<std::int32_t>(n));
            at += n;
        }
        h.FinishDigest(pieces.data());
        ASSERT_EQ(pieces, whole) << round;
    }
}

// FIPS 180-1, appendix C.
TEST(Sha1, MillionA)
{
    TKR_sha1 h(nullptr);
    const std::string a(1000, 'a');
    h.StartDigest();
    for (int i = 0; i < 1000; ++i)
        h.FeedText(a);
    // BitCount is 1000 feeds times 1000 bytes times 8 bits, which is 8,000,000. FinishDigest
    // resets it to 0.
    EXPECT_EQ(h.BitCount(), 8000000u);
    Bytes d(20);
    h.FinishDigest(d.data());
    const Bytes want{0x34, 0xaa, 0x97, 0x3c, 0xd4, 0xc4, 0xda, 0xa4, 0xf6, 0x1e,
                     0xeb, 0x2b, 0xdb, 0xad, 0x27, 0x31, 0x65, 0x34, 0x01, 0x6f};
    EXPECT_EQ(d, want);
    EXPECT_EQ(h.BitCount(), 0u);
    EXPECT_TRUE(TKR_sha1::RunKnownAnswerTest());
}

}  // namespace
