// Runs every record of tests/data/vectors/*.vec (format in VecFile.h).
#include "CipherCases.h"
#include "KRcrypt.h"
#include "Sha1.h"
#include "TestBytes.h"
#include "VecFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Loads every .vec file once, on first call, into a function-local static holding records and
// parse errors, shared by the test instantiation and the well-formedness test.
const vec::Loaded& All()
{
    static const vec::Loaded loaded = vec::LoadDirectory(std::filesystem::path(KR_TEST_DATA) / "vectors");
    return loaded;
}

using tb::Sha1Of;

// Compares with Out, either literal bytes or "sha1:" of them.
void ExpectOut(const vec::Record& r, const std::vector<std::uint8_t>& got, const char* what)
{
    const std::string& out = r.Get("Out");
    // rfind from position 0 matches only at the start: when Out begins with "sha1:", the rest is
    // the hex SHA-1 of the expected bytes.
    if (out.rfind("sha1:", 0) == 0)
        EXPECT_EQ(Sha1Of(got), *vec::ParseHex(out.substr(5))) << r.Where() << " " << what;
    else
        EXPECT_EQ(got, *vec::ParseBytes(out)) << r.Where() << " " << what;
}

// Any other mode name, "CBC" and "ECB" included, maps to CBC; ECB records never reach the buffer
// calls.
TKR_ciphermode ModeOf(const std::string& m)
{
    if (m == "CFB8") return cmCFB8bit;
    if (m == "CFB") return cmCFBblock;
    if (m == "OFB") return cmOFB;
    return cmCBC;
}

std::unique_ptr<TKR_blockcipher> Keyed(const vec::Record& r)
{
    const TKR_cipherclass* cls = FindCipherClass(r.Algorithm);
    if (!cls)
        return nullptr;
    std::unique_ptr<TKR_blockcipher> c(dynamic_cast<TKR_blockcipher*>(cls->Create(nullptr)));
    c->CipherMode = ModeOf(r.Get("Mode"));
    c->WipeKey();
    if (r.Has("Password")) {
        c->SetupKeyFromPassword(r.Get("Password"));
    } else {
        const auto key = *vec::ParseHex(r.Get("Key"));
        // KeyBits lets a record use fewer bits than its key bytes hold; without it a 16-byte key
        // gives 8 * 16 = 128 bits.
        const int bits = r.Has("KeyBits") ? std::stoi(r.Get("KeyBits")) : static_cast<int>(8 * key.size());
        c->SetupKey(key.data(), bits, nullptr);
    }
    return c;
}

using BufferOp = void (TKR_blockcipher::*)(const void*, void*, std::int32_t);

std::vector<std::uint8_t> Cipher(TKR_blockcipher& c, const vec::Record& r, const std::vector<std::uint8_t>& in, bool encrypt)
{
    std::vector<std::uint8_t> out(in.size());
    if (r.Get("Mode") == "ECB") {
        // ECB goes block by block straight through EncryptBlock or DecryptBlock; a tail shorter
        // than a block stays zero in the output.
        const auto bs = static_cast<std::size_t>(c.BlockBytes);
        for (std::size_t i = 0; i + bs <= in.size(); i += bs)
            encrypt ? c.EncryptBlock(&in[i], &out[i]) : c.DecryptBlock(&in[i], &out[i]);
        return out;
    }
    // Without Cuts the whole input goes in one buffer call; with Cuts each size is fed in order
    // and at advances by it.
    std::vector<std::int32_t> cuts{static_cast<std::int32_t>(in.size())};
    if (r.Has("Cuts"))
        cuts = *vec::ParseCuts(r.Get("Cuts"));
    std::size_t at = 0;
    for (auto n : cuts) {
        if (encrypt)
            c.EncryptBuffer(in.data() + at, out.data() + at, n);
        else
            c.DecryptBuffer(in.data() + at, out.data() + at, n);
        at += static_cast<std::size_t>(n);
    }
    return out;
}

class Vectors : public ::testing::TestWithParam<vec::Record> {};

TEST_P(Vectors, KnownAnswer)
{
    const vec::Record& r = GetParam();
    const auto in = *vec::ParseBytes(r.Get("In"));
    // SHA1 records are checked twice: the helper's one-shot digest, then a TKR_sha1 fed one byte
    // per call.
    if (r.Algorithm == "SHA1") {
        ExpectOut(r, Sha1Of(in), "fed at once");
        TKR_sha1 h(nullptr);
        std::vector<std::uint8_t> d(20);
        h.StartDigest();
        for (auto b : in)
            h.FeedBytes(&b, 1);
        h.FinishDigest(d.data());
        ExpectOut(r, d, "fed in 1-byte pieces");
        return;
    }
    const TKR_cipherclass* cls = FindCipherClass(r.Algorithm);
    ASSERT_TRUE(cls) << r.Where() << ": no cipher class answers \"" << r.Algorithm << "\"";
    const cases::CipherCase* row = cases::Find(*cls);
    ASSERT_TRUE(row) << r.Where() << ": " << r.Algorithm << " has no row in the cipher table";
    // Every kernel of the cipher meets the same record.
    cases::ForEachKernel(*row, [&] {
        // Fresh encrypting and decrypting objects for each kernel, so each starts from a newly
        // keyed chain.
        auto enc = Keyed(r);
        const auto ct = Cipher(*enc, r, in, true);
        ExpectOut(r, ct, "encryption");
        if (r.Get("Out").rfind("sha1:", 0) == 0)
            return;  // the expected bytes are known only by their digest
        auto dec = Keyed(r);
        // Decrypting the literal Out bytes with the same mode and cuts must give In back.
        EXPECT_EQ(Cipher(*dec, r, *vec::ParseBytes(r.Get("Out")), false), in) << r.Where() << " decryption";
    });
}

std::string NameOf(const ::testing::TestParamInfo<vec::Record>& info)
{
    // Test names come from file and line, with each character that is not a letter or digit turned
    // into '_'.
    std::string n = info.param.File + "_" + std::to_string(info.param.Line);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Files, Vectors, ::testing::ValuesIn(All().Records), NameOf);
// An empty record list then does not fail as an uninstantiated suite; the test below reports that
// case instead.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Vectors);

TEST(VectorFiles, WellFormedAndNotEmpty)
{
    // Each load error becomes its own failure without stopping the test.
    for (const auto& e : All().Errors)
        ADD_FAILURE() << e;
    EXPECT_FALSE(All().Records.empty()) << "no vector records found in " << KR_TEST_DATA << "/vectors";
}

}  // namespace
