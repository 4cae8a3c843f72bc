// The open for an overwrite in place: only a file whose bytes are its own.
#include "InPlaceFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using testutil::ReadText;
using testutil::TempDir;
using testutil::WriteText;

TEST(OpenSoleFile, LetsThroughOnlyARegularFileWithOneNameReachedWithoutALink)
{
    TempDir dir;
    WriteText(dir / "own", "own");
    WriteText(dir / "target", "target");
    std::filesystem::create_symlink(dir / "target", dir / "symbolic");
    std::filesystem::create_hard_link(dir / "target", dir / "hard");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    ::mkfifo((dir / "fifo").c_str(), 0600);  // opened, it must not wait for a writer
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* Name;
        kr::TInPlaceRefusal Expected;
    } cases[] = {
        {"own", kr::TInPlaceRefusal::None},
        {"symbolic", kr::TInPlaceRefusal::SymbolicLink},
        {"dangling", kr::TInPlaceRefusal::SymbolicLink},
        {"hard", kr::TInPlaceRefusal::OtherNames},
        {"target", kr::TInPlaceRefusal::OtherNames},
        {"fifo", kr::TInPlaceRefusal::NotRegular},
        {"folder", kr::TInPlaceRefusal::OpenFailed},
        {"missing", kr::TInPlaceRefusal::OpenFailed},
    };
    for (const auto& c : cases) {
        kr::TInPlaceRefusal refusal = kr::TInPlaceRefusal::OpenFailed;
        const auto file = kr::OpenSoleFile(dir / c.Name, refusal);
        EXPECT_EQ(refusal, c.Expected) << c.Name;
        EXPECT_EQ(file != nullptr, c.Expected == kr::TInPlaceRefusal::None) << c.Name;
    }
    EXPECT_EQ(ReadText(dir / "target"), "target");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

    // The one let through is open for reading and writing.
    kr::TInPlaceRefusal refusal;
    const auto file = kr::OpenSoleFile(dir / "own", refusal);
    ASSERT_TRUE(file);
    char b[3] = {};
    EXPECT_EQ(file->Read(b, 3), 3);
    file->SetPosition(0);
    EXPECT_EQ(file->Write("OWN", 3), 3);
    EXPECT_EQ(ReadText(dir / "own"), "OWN");
}

TEST(FlushFileRange, WaitsForTheRangeOfAnOpenFileAndReportsAFailure)
{
    TempDir dir;
    WriteText(dir / "f", std::string(100000, 'x'));
    kr::TInPlaceRefusal refusal;
    const auto file = kr::OpenSoleFile(dir / "f", refusal);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Write("yyyy", 4), 4);
    EXPECT_TRUE(kr::FlushFileRange(file->Handle(), 0, 4));
    EXPECT_TRUE(kr::FlushFileRange(file->Handle(), 65536, 34464));
    EXPECT_FALSE(kr::FlushFileRange(-1, 0, 4));  // no file: neither call can stand in
}
