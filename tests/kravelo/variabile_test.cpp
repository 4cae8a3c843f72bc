// Start values of the main program's shared state, and its release.
#include "Variabile.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Every option flag starts off and every index, count, pointer and time starts at zero. The cipher
// mode starts as cmCBC, and all paths, texts and plugin slots start empty.
TEST(Variabile, StartValues)
{
    EXPECT_FALSE(StopRequested);
    EXPECT_FALSE(OptEncWipeInput);
    EXPECT_FALSE(OptDecWipeInput);
    EXPECT_FALSE(OptIncludePass);
    EXPECT_FALSE(OptIncludeCRC);
    EXPECT_FALSE(OptCompress);
    EXPECT_FALSE(OptSelfExtract);
    EXPECT_FALSE(OptSecureWipe);
    EXPECT_EQ(OptLanguage, 0);
    EXPECT_EQ(OptAlgorithm, 0);
    EXPECT_EQ(OptCipherMode, cmCBC);
    // OptAlgorithm starts at 0, so the default cipher is the first entry of CipherIds, which must
    // hold 6.
    EXPECT_EQ(CipherIds[OptAlgorithm], 6);  // Twofish
    EXPECT_EQ(PluginCount, 0);
    EXPECT_EQ(TaskCipher, nullptr);
    // The header is compared in its byte form against a value-initialized THeaderBytes.
    EXPECT_EQ(TaskHeader.ToBytes(), THeaderBytes{});
    EXPECT_EQ(StartSecs, 0);
    EXPECT_EQ(NowSecs, 0);
    EXPECT_EQ(TimeParts.Hour + TimeParts.Minute + TimeParts.Second + TimeParts.Millisecond, 0);
    EXPECT_TRUE(EncInputPath.empty() && EncOutputPath.empty() && DecInputPath.empty());
    for (const auto& t : UiTexts)
        EXPECT_TRUE(t.empty());
    EXPECT_EQ(OpenDlg, nullptr);
    EXPECT_EQ(SaveDlg, nullptr);
    for (const auto& p : PluginTable)
        EXPECT_TRUE(p.LibPath.empty() && p.PluginName.empty() && p.DescEng.empty() && p.DescRom.empty());
}

TEST(Variabile, DecOutputPathStartsAsTheHomeFolderWithTrailingSlash)
{
    // The expected path is HOME with one '/' appended unless it already ends in one: HOME=/home/u
    // gives "/home/u/", HOME=/ stays "/", and an empty HOME gives "/".
    const char* home = std::getenv("HOME");
    // Without HOME no expected path can be formed, so the test stops here.
    ASSERT_NE(home, nullptr);
    std::string expected = home;
    if (expected.empty() || expected.back() != '/')
        expected += '/';
    EXPECT_EQ(DecOutputPath, expected);
    // The start value must also match what DefaultDecOutputPath builds at this point.
    EXPECT_EQ(DecOutputPath, DefaultDecOutputPath());
}

TEST(Variabile, PluginStringsKeepTheirCapacities)
{
    TPlugin p;
    // The setters cut to fixed capacities: 70 characters keep 64 in PluginName, 300 keep 254 in
    // DescEng, and exactly 254 are kept whole.
    p.SetPluginName(std::string(70, 'n'));
    p.SetDescEng(std::string(300, 'e'));
    p.SetDescRom(std::string(254, 'r'));
    EXPECT_EQ(p.PluginName, std::string(64, 'n'));
    EXPECT_EQ(p.DescEng, std::string(254, 'e'));
    EXPECT_EQ(p.DescRom, std::string(254, 'r'));
    p.SetPluginName("");
    EXPECT_TRUE(p.PluginName.empty());
    // The tables have fixed sizes of 16 plugin slots and 40 texts.
    EXPECT_EQ(PluginTable.size(), 16u);
    EXPECT_EQ(UiTexts.size(), 40u);
}

TEST(Variabile, ReleaseEmptiesPathsAndTexts)
{
    // DecOutputPath is saved because ReleaseVariabile empties it, and the globals outlive this
    // test.
    const std::string savedOut = DecOutputPath;
    for (auto& p : PluginTable) {
        p.LibPath = "/opt/kravelo/Plugins/x.so";
        p.SetPluginName("x");
    }
    for (auto& t : UiTexts)
        t = "text";
    EncInputPath = "/a";
    EncOutputPath = "/b";
    DecInputPath = "/c";

    ReleaseVariabile();

    for (const auto& p : PluginTable)
        EXPECT_TRUE(p.LibPath.empty());
    for (const auto& t : UiTexts)
        EXPECT_TRUE(t.empty());
    EXPECT_TRUE(DecOutputPath.empty() && DecInputPath.empty() && EncOutputPath.empty() && EncInputPath.empty());
    // Plugin slots and the output path are put back so later tests see the start state again.
    for (auto& p : PluginTable)
        p = TPlugin{};
    DecOutputPath = savedOut;
}

TEST(Variabile, EDLLLoadErrorIsAnException)
{
    try {
        throw EDLLLoadError("DLL Load Error!");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "DLL Load Error!");
    }
}
