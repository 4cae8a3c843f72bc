#include "IniFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testutil::ReadText;
using testutil::TempDir;
using testutil::WriteText;

TEST(IniFile, ReadsValuesAsNumbersAndFlags)
{
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    WriteText(f,
              "; settings\r\n"
              "Orphan=1\r\n"
              "[Encoding]\r\n"
              "Five=5\r\n"
              "Word=yes\r\n"
              "Empty=\r\n"
              "  Padded  =   7  \r\n"
              "Negative=-1\r\n"
              "Hex=0x1F\r\n"
              "Dollar=$10\r\n"
              "Huge=99999999999\r\n"
              "Zero=0\r\n"
              "Mixed=12ab\r\n"
              "NoEquals\r\n"
              "\r\n"
              "  [ options ]  \r\n"
              ";Algorithm=9\r\n"
              "ALGORITHM=3\r\n"
              "Algorithm=4\r\n"
              "[encoding]\r\n"
              "Five=6\r\n"
              "Late=9\r\n");
    struct Case {
        const char* Section;
        const char* Key;
        std::int32_t Expected;  // read with the default -99
    };
    const Case ints[] = {
        {"Encoding", "Five", 5},       {"Encoding", "Word", -99},     {"Encoding", "Empty", -99},
        {"Encoding", "Padded", 7},     {"Encoding", "Negative", -1},  {"Encoding", "Hex", 31},
        {"Encoding", "Dollar", 16},    {"Encoding", "Huge", -99},     {"Encoding", "Zero", 0},
        {"Encoding", "Mixed", -99},    {"Encoding", "NoEquals", -99}, {"Encoding", "Missing", -99},
        {"Options", "Algorithm", 3},   // names without regard to case; the first key counts
        {"ENCODING", "five", 5},       {"Decoding", "Five", -99},
        {"Encoding", "Late", 9},       // a section again goes on with it
        {"Encoding", "Orphan", -99},   {"", "Orphan", -99},           // before any section
    };
    // The reader of the file as it is and the extract read once keep the same rules.
    for (const bool extract : {false, true}) {
        SCOPED_TRACE(extract ? "extract" : "file");
        const auto Reader = [extract, &ints](const std::string& F) -> std::unique_ptr<const TCustomIniFile> {
            if (!extract)
                return std::make_unique<TIniFile>(F);
            std::vector<TIniExtract::TName> names{{"Options", "Language"}};
            for (const auto& c : ints)
                names.push_back({c.Section, c.Key});
            return std::make_unique<TIniExtract>(F, names);
        };
        const auto reader = Reader(f);
        const TCustomIniFile& ini = *reader;
        for (const auto& c : ints)
            EXPECT_EQ(ini.ReadInteger(c.Section, c.Key, -99), c.Expected) << c.Section << "/" << c.Key;

        // Flags through the integer: any value but 0 ticks; a word gives the default.
        EXPECT_TRUE(ini.ReadBool("Encoding", "Five", false));
        EXPECT_FALSE(ini.ReadBool("Encoding", "Word", false));
        EXPECT_TRUE(ini.ReadBool("Encoding", "Word", true));
        EXPECT_FALSE(ini.ReadBool("Encoding", "Zero", true));
        EXPECT_FALSE(ini.ReadBool("Encoding", "Missing", false));
        EXPECT_EQ(ini.ReadString("Encoding", "Padded", ""), "7");

        const auto none = Reader(dir / "missing.ini");
        EXPECT_EQ(none->ReadInteger("Options", "Language", 0), 0);
        EXPECT_TRUE(none->ReadBool("Options", "Language", true));
    }
}

TEST(IniFile, NewFileKeepsFirstWrittenOrder)
{
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    TIniFile ini(f);
    ini.WriteBool("Encoding", "Compress", true);
    // Each write reaches the file at once.
    EXPECT_EQ(ReadText(f), "[Encoding]\nCompress=1\n");
    ini.WriteBool("Encoding", "Wipe", false);
    ini.WriteBool("Decoding", "Wipe", true);
    ini.WriteInteger("Options", "Algorithm", 3);
    ini.WriteInteger("Options", "CipherMode", -1);
    EXPECT_EQ(ReadText(f),
              "[Encoding]\nCompress=1\nWipe=0\n"
              "[Decoding]\nWipe=1\n"
              "[Options]\nAlgorithm=3\nCipherMode=-1\n");
    EXPECT_EQ(ini.ReadInteger("options", "ciphermode", 0), -1);
}

TEST(IniFile, WritesIntoAnExistingFileWhereTheKeysStand)
{
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    WriteText(f, "; mine\n[Encoding]\ncompress = 0\n\n[Options]\nLanguage=1\n");
    TIniFile ini(f);
    ini.WriteBool("ENCODING", "Compress", true);  // replaced in place
    ini.WriteBool("Encoding", "Wipe", true);      // added at the end of its section
    ini.WriteInteger("Decoding", "Test", 0);      // a new section at the end
    EXPECT_EQ(ReadText(f),
              "; mine\n[Encoding]\nCompress=1\nWipe=1\n\n[Options]\nLanguage=1\n[Decoding]\nTest=0\n");
}

TEST(IniFile, FailedWriteRaisesAndKeepsEarlierKeys)
{
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    TIniFile ini(f);
    ini.WriteBool("Encoding", "Compress", true);
    ::chmod(f.c_str(), 0444);  // a read-only settings file
    EXPECT_THROW(ini.WriteBool("Encoding", "Wipe", true), EIniFileException);
    EXPECT_EQ(ReadText(f), "[Encoding]\nCompress=1\n");

    // A folder that cannot hold the file (a plain file stands in its place).
    WriteText(dir / "notafolder", "");
    TIniFile lost(dir / "notafolder/Kravelo.ini");
    EXPECT_THROW(lost.WriteInteger("Options", "Language", 0), EIniFileException);
    // Names that would break the file's lines.
    TIniFile other(dir / "other.ini");
    EXPECT_THROW(other.WriteString("Op]tions", "Key", "v"), EIniFileException);
    EXPECT_THROW(other.WriteString("Options", "Ke=y", "v"), EIniFileException);
    EXPECT_THROW(other.WriteString("Options", "Key", "a\nb"), EIniFileException);
    EXPECT_THROW(other.WriteString("Options", "[Key", "v"), EIniFileException);  // a section line
    EXPECT_THROW(other.WriteString("Options", " ;Key", "v"), EIniFileException);  // a comment
    EXPECT_FALSE(FileExists(dir / "other.ini"));
}

TEST(IniFile, AByteOrderMarkDoesNotHideTheFirstSection)
{
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    WriteText(f, "\xEF\xBB\xBF[Options]\r\nLanguage=1\r\n");
    TIniFile ini(f);
    EXPECT_EQ(ini.ReadInteger("Options", "Language", 0), 1);
    EXPECT_EQ(TIniExtract(f, {{"Options", "Language"}}).ReadInteger("Options", "Language", 0), 1);
    ini.WriteInteger("Options", "Language", 0);  // the key found, not added again
    EXPECT_EQ(ReadText(f), "[Options]\r\nLanguage=0\r\n");
}

TEST(IniFile, InPlaceRewriteOnAFullDiskKeepsTheOldFile)
{
    // The fallback of a save whose folder takes no new file. A file-size
    // limit stands in for a full disk: the longer content cannot fit, and the
    // old file must stay as it was, not torn.
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    const std::string old = "[Options]\nLanguage=1\n";
    WriteText(f, old);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(RewriteFileInPlace(f, std::string(500, 'x')) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(f), old);
    // With room it writes the whole of the new content, shorter or longer.
    ASSERT_TRUE(RewriteFileInPlace(f, "[A]\n"));
    EXPECT_EQ(ReadText(f), "[A]\n");
    ASSERT_TRUE(RewriteFileInPlace(f, std::string(5000, 'y')));
    EXPECT_EQ(ReadText(f), std::string(5000, 'y'));
}

TEST(IniExtract, ReadsTheFileOnceWhenMadeAndOnlyTheNamesGiven)
{
    TempDir dir;
    const std::string f = dir / "Kravelo.ini";
    WriteText(f, "[Options]\nLanguage=1\nShowHint=1\n");
    const TIniExtract extract(f, {{"Options", "Language"}});
    WriteText(f, "[Options]\nLanguage=0\nShowHint=1\n");
    EXPECT_EQ(extract.ReadInteger("Options", "Language", 0), 1);
    ::unlink(f.c_str());
    EXPECT_EQ(extract.ReadInteger("options", "LANGUAGE", 0), 1);
    EXPECT_EQ(extract.ReadInteger("Options", "ShowHint", 0), 0);  // not asked for

    // Blank section names are names too.
    WriteText(f, "[ ]\nA=1\n[B]\nA=2\n");
    const TIniExtract blank(f, {{"", "A"}, {"b", "a"}});
    EXPECT_EQ(blank.ReadInteger("", "A", 0), 1);
    EXPECT_EQ(blank.ReadInteger("B", "A", 0), 2);
}
