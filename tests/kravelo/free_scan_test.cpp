// The free() scan itself: what the real-program tests look for is what a
// leaked copy holds, however it was cut. A child of this test program,
// with the scan loaded, frees blocks that hold parts of a password and of
// its key, as a careless holder would.
#include "FreeScan.h"
#include "SecretNeedles.h"
#include "SelfChild.h"
#include "TempDir.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* ScanChild = "KR_FREE_SCAN_CHILD";

// A password of 24 characters: its first 16-character piece and the rest.
const std::string Password = testutil::TypeablePassword(24);

// Through a pointer the compiler cannot see through, so that no
// allocation below is elided: each block reaches the scan's free().
void* (*volatile Allocate)(std::size_t) = std::malloc;
void (*volatile Release)(void*) = std::free;

void FreeACopyOf(const void* Data, std::size_t Size)
{
    void* block = Allocate(Size + 16);
    std::memset(block, '.', Size + 16);
    std::memcpy(static_cast<char*>(block) + 5, Data, Size);
    Release(block);
}

TEST(FreeScan, SeesAPasswordThatLostItsStartAndTheShortestKey)
{
    if (const char* why = testutil::FreeScanUnavailable())
        GTEST_SKIP() << why;
    if (std::getenv(ScanChild)) {
        // The password without its first three characters, and the key of
        // a cipher with a 128-bit key: the digest's first 16 bytes alone.
        FreeACopyOf(Password.data() + 3, Password.size() - 3);
        FreeACopyOf(tb::Sha1Of(Password).data(), 16);
        return;
    }
    testutil::TempDir folder;
    testutil::TFreeScan scan(KR_FREE_SCAN, folder.Path());
    testutil::SecretNeedles(scan, Password);
    auto env = scan.Environment();
    env.emplace_back(ScanChild, "1");
    ASSERT_EQ(testutil::RunTestInChild("FreeScan.SeesAPasswordThatLostItsStartAndTheShortestKey", env), 0);
    // The copies lie 5 bytes into their blocks; the child's own holders
    // (the digest's vector, the password's string) free theirs too.
    for (const char* label : {"password", "key"}) {
        const std::vector<std::string> hits = scan.NewHits(label);
        EXPECT_TRUE(std::any_of(hits.begin(), hits.end(),
                                [](const std::string& H) { return H.find(" offset 5 ") != std::string::npos; }))
            << "the copy of the " << label << " was not seen; the scan saw:\n" << testutil::Lines(hits);
    }
}

}  // namespace
