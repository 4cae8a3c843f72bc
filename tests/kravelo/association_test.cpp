// The association of container files with the program: the keys of the key
// store that stands for HKEY_CLASSES_ROOT and the desktop's entry, file type
// and default opener, written by ticking chkAssociate and taken back by
// unticking it.
#include "DesktopScratch.h"
#include "MainFormFixture.h"
#include "Registry.h"
#include "WorkAssociation.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>

namespace {

using testutil::CommandOutput;
using testutil::HaveCommand;
using testutil::ReadText;
using testutil::WriteText;

// The arguments a command line falls into under the quoting rules that the
// desktop's Exec key shares with the shell (the freedesktop.org Desktop Entry
// standard, "The Exec key"), read by the shell itself.
std::vector<std::string> Arguments(const std::string& CommandLine)
{
    testutil::TempDir dir;
    // Each argument ends with the ASCII record separator, which no test path holds.
    WriteText(dir / "split.sh", "for a in " + CommandLine + "; do printf '%s\\036' \"$a\"; done\n");
    const std::string out = CommandOutput("sh '" + dir / "split.sh" + "' 2>&1");
    std::vector<std::string> args;
    std::size_t start = 0;
    for (auto end = out.find('\036'); end != std::string::npos; end = out.find('\036', start = end + 1))
        args.push_back(out.substr(start, end - start));
    return args;
}

std::string ExecLine(const std::string& Entry)
{
    const auto at = Entry.find("\nExec=");
    return at == std::string::npos ? "" : Entry.substr(at + 6, Entry.find('\n', at + 1) - at - 6);
}

// What an opener starts for the Exec value and the file: the string escapes
// undone, "%%" read as one percent sign, the quoted file in place of %f, and
// the command line split into its arguments.
std::vector<std::string> Started(const std::string& Exec, const std::string& File)
{
    std::string unescaped;
    for (std::size_t i = 0; i < Exec.size(); ++i)
        unescaped += Exec[i] == '\\' && i + 1 < Exec.size() ? Exec[++i] : Exec[i];
    std::string command;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] == '%' && i + 1 < unescaped.size()) {
            const char code = unescaped[++i];
            command += code == 'f' ? "\"" + File + "\"" : std::string(1, code);
        } else {
            command += unescaped[i];
        }
    }
    return Arguments(command);
}

struct TPngSize {
    std::uint32_t Width = 0, Height = 0;
    bool operator==(const TPngSize&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const TPngSize& S)
    {
        return Out << S.Width << " x " << S.Height;
    }
};

// The size in a PNG file's header (ISO/IEC 15948: the signature, then the
// IHDR chunk with its CRC-32); 0 x 0 when the file does not begin so.
TPngSize PngSize(const std::string& File)
{
    const std::string png = ReadText(File);
    auto big32 = [&png](std::size_t At) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(png[At + i]);
        return v;
    };
    if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || big32(8) != 13 ||
        png.compare(12, 4, "IHDR") != 0)
        return {};
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    if (crc != big32(29))
        return {};
    return {big32(16), big32(20)};
}

class Association : public testutil::MainFormFixture {
protected:
    std::string Data() const { return Desktop.DataHome(); }
    std::string DesktopEntry() const { return Data() + "applications/kravelo.desktop"; }
    std::string MimePackage() const { return Data() + "mime/packages/kravelo.xml"; }
    std::string MimeApps() const { return Desktop.ConfigHome() + "mimeapps.list"; }
    // The icons of the program and of the type in the user's "hicolor" theme, 32 x 32 pixels.
    std::vector<std::string> Icons() const
    {
        return {Data() + "icons/hicolor/32x32/apps/kravelo.png",
                Data() + "icons/hicolor/32x32/mimetypes/application-x-kravelo.png"};
    }

    // The default value of a key of HKEY_CLASSES_ROOT; "<missing>" when there is no such key.
    static std::string Value(const std::string& Key)
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        if (!reg.OpenKey("\\" + Key, false))
            return "<missing>";
        return reg.ReadString("");
    }
    static void Put(const std::string& Key, const std::string& Text)
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey("\\" + Key, true));
        reg.WriteString("", Text);
    }

    // Every file below both scratch folders with its content.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& root : {Desktop.DataHome(), Desktop.ConfigHome()})
            for (const auto& e : std::filesystem::recursive_directory_iterator(root))
                files[e.path().string()] = e.is_regular_file() ? ReadText(e.path().string()) : "<folder>";
        return files;
    }

    void ExpectRegistered(const std::string& Program)
    {
        EXPECT_EQ(Value("Kravelo"), "Kravelo File");
        EXPECT_EQ(Value("Kravelo\\DefaultIcon"), Program + ",0");
        EXPECT_EQ(Value("Kravelo\\Shell"), "");
        EXPECT_EQ(Value("Kravelo\\Shell\\Open"), "");
        EXPECT_EQ(Value("Kravelo\\Shell\\Open\\Command"), "\"" + Program + "\" \"%1\"");
        EXPECT_EQ(Value(".kre"), "Kravelo");
        const std::string entry = ReadText(DesktopEntry());
        const std::string exec = ExecLine(entry);
        EXPECT_EQ(Started(exec, "/tmp/x.kre"), (std::vector<std::string>{Program, "/tmp/x.kre"}));
        EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=Kravelo\nExec=" + exec +
                             "\nIcon=kravelo\nMimeType=application/x-kravelo;\nNoDisplay=true\nTerminal=false\n");
        const std::string package = ReadText(MimePackage());
        EXPECT_NE(package.find("<mime-type type=\"application/x-kravelo\">"), std::string::npos);
        EXPECT_NE(package.find("<comment>Kravelo File</comment>"), std::string::npos);
        EXPECT_NE(package.find("<icon name=\"application-x-kravelo\"/>"), std::string::npos);
        EXPECT_NE(package.find("<generic-icon name=\"package-x-generic\"/>"), std::string::npos);
        EXPECT_NE(package.find("<glob pattern=\"*.kre\"/>"), std::string::npos);
        for (const std::string& icon : Icons()) {
            EXPECT_EQ(PngSize(icon), (TPngSize{32, 32})) << icon;
        }
        if (HaveCommand("update-mime-database")) {
            // The database built from the package names the icons of the type.
            EXPECT_NE(ReadText(Data() + "mime/icons").find("application/x-kravelo:application-x-kravelo"),
                      std::string::npos);
            EXPECT_NE(ReadText(Data() + "mime/generic-icons").find("application/x-kravelo:package-x-generic"),
                      std::string::npos);
            // ... and the file managers' library shows a container with them.
            if (HaveCommand("gio")) {
                EXPECT_NE(CommandOutput("gio info -a standard::icon '" + Container + "'")
                              .find("standard::icon: application-x-kravelo, package-x-generic"),
                          std::string::npos);
            }
        }
        if (HaveCommand("xdg-mime")) {
            EXPECT_EQ(CommandOutput("xdg-mime query default application/x-kravelo"), "kravelo.desktop");
            if (HaveCommand("update-mime-database") && HaveCommand("mimetype")) {
                EXPECT_EQ(CommandOutput("xdg-mime query filetype '" + Container + "'"), "application/x-kravelo");
            }
        }
    }

    void ExpectUnregistered()
    {
        for (const char* key : {"Kravelo", "Kravelo\\DefaultIcon", "Kravelo\\Shell\\Open\\Command", ".kre"})
            EXPECT_EQ(Value(key), "<missing>") << key;
        EXPECT_FALSE(std::filesystem::exists(DesktopEntry()));
        EXPECT_FALSE(std::filesystem::exists(MimePackage()));
        for (const std::string& icon : Icons())
            EXPECT_FALSE(std::filesystem::exists(icon)) << icon;
        if (HaveCommand("xdg-mime")) {
            EXPECT_EQ(CommandOutput("xdg-mime query default application/x-kravelo"), "");
            if (HaveCommand("update-mime-database") && HaveCommand("mimetype")) {
                EXPECT_NE(CommandOutput("xdg-mime query filetype '" + Container + "'"), "application/x-kravelo");
            }
        }
    }

    void SetUp() override
    {
        MainFormFixture::SetUp();
        WriteText(Container, "KR**");
    }

    testutil::DesktopScratch Desktop;
    std::string Container = Folder / "secret.kre";
};

TEST_F(Association, TickUntickAndTickAgain)
{
    Main().chkAssociate->SetChecked(true);
    ExpectRegistered(ParamStr(0));
    Main().chkAssociate->SetChecked(false);
    ExpectUnregistered();
    Main().chkAssociate->SetChecked(true);
    ExpectRegistered(ParamStr(0));
    EXPECT_TRUE(BoxTexts().empty());
}

// Icon caches are the desktop's own: one the user keeps in the theme is
// rebuilt with the icons in it, and none is made where there was none.
TEST_F(Association, AnIconCacheIsRebuiltWhereTheUserKeepsOneAndMadeNowhereElse)
{
    if (!HaveCommand("gtk-update-icon-cache"))
        GTEST_SKIP() << "no icon cache tool";
    const std::string theme = Data() + "icons/hicolor/";
    Main().chkAssociate->SetChecked(true);
    EXPECT_FALSE(std::filesystem::exists(theme + "icon-theme.cache"));
    Main().chkAssociate->SetChecked(false);
    WriteText(theme + "icon-theme.cache", "a cache from before");
    Main().chkAssociate->SetChecked(true);
    const std::string cache = ReadText(theme + "icon-theme.cache");
    EXPECT_NE(cache.find("application-x-kravelo"), std::string::npos);
    EXPECT_NE(cache.find(std::string("kravelo") + '\0'), std::string::npos);
    // Unticked: the cache names them no more (the tool drops a cache of no
    // icons), and nothing else is left in the theme's folder.
    Main().chkAssociate->SetChecked(false);
    EXPECT_EQ(ReadText(theme + "icon-theme.cache").find("kravelo"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(theme))
        EXPECT_TRUE(e.is_directory() || e.path().filename() == "icon-theme.cache") << e.path();
}

TEST_F(Association, AnUntickingTouchesNothingOutsideItsOwn)
{
    // Keys, entries and openers of other programs, and a key below the
    // class key that the program never writes.
    Put("Other", "Other File");
    Put("Other\\Shell\\Open\\Command", "\"/usr/bin/other\" \"%1\"");
    Put(".txt", "Other");
    std::filesystem::create_directories(Data() + "applications");
    WriteText(Data() + "applications/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    WriteText(MimeApps(), "[Default Applications]\ntext/plain=other.desktop\n\n[Added Associations]\n"
                          "application/x-kravelo=other.desktop;\n");
    const std::string mimeApps = ReadText(MimeApps());
    Main().chkAssociate->SetChecked(true);
    Put("Kravelo\\Shell\\Print\\Command", "print");
    EXPECT_NE(ReadText(MimeApps()), mimeApps);
    Main().chkAssociate->SetChecked(false);
    ExpectUnregistered();
    EXPECT_EQ(Value("Kravelo\\Shell\\Print\\Command"), "<missing>");
    EXPECT_EQ(Value("Other"), "Other File");
    EXPECT_EQ(Value("Other\\Shell\\Open\\Command"), "\"/usr/bin/other\" \"%1\"");
    EXPECT_EQ(Value(".txt"), "Other");
    EXPECT_TRUE(std::filesystem::exists(Data() + "applications/other.desktop"));
    EXPECT_EQ(ReadText(MimeApps()), mimeApps);
}

TEST_F(Association, AnUntickingWithNothingRegisteredChangesNothing)
{
    Put(".txt", "Other");
    WriteText(MimeApps(), "[Default Applications]\ntext/plain=other.desktop\n");
    const auto before = Snapshot();
    ASSERT_FALSE(Main().chkAssociate->Checked());
    Main().chkAssociateClick(Main().chkAssociate);  // the handler on an unticked box
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Association, AProgramPathWithBlanksStaysOneArgumentAndSoDoesTheContainer)
{
    const std::string program = "/opt/my tools/kravelo";
    WriteAssociation(program);
    const std::string command = Value("Kravelo\\Shell\\Open\\Command");
    EXPECT_EQ(command, "\"/opt/my tools/kravelo\" \"%1\"");
    EXPECT_EQ(Value("Kravelo\\DefaultIcon"), "/opt/my tools/kravelo,0");
    std::string opened = command;
    opened.replace(opened.find("%1"), 2, "/home/me/my files/report.kre");
    EXPECT_EQ(Arguments(opened), (std::vector<std::string>{program, "/home/me/my files/report.kre"}));

    const std::string exec = ExecLine(ReadText(DesktopEntry()));
    EXPECT_EQ(exec, "\"/opt/my tools/kravelo\" %f");
    EXPECT_EQ(Started(exec, "/home/me/my files/report.kre"),
              (std::vector<std::string>{program, "/home/me/my files/report.kre"}));
}

// The program path is quoted only when it holds a character that the Exec
// key reserves, escaped inside the quotes where the key says so, and reaches
// the program unchanged either way.
TEST_F(Association, TheExecKeyQuotesAndEscapesTheProgramPathOnlyWhereItMust)
{
    struct TCase {
        std::string Program, Exec;
    };
    std::vector<TCase> cases{
        {"/opt/kravelo/kravelo", "/opt/kravelo/kravelo %f"},
        {"/opt/k-1.0_beta+x,y=z@w:v/kravelo", "/opt/k-1.0_beta+x,y=z@w:v/kravelo %f"},
        {"/opt/100%/kravelo", "/opt/100%%/kravelo %f"},
        {"/opt/a \"b\" $HOME `x` 100%\\c/kravelo", "\"/opt/a \\\\\"b\\\\\" \\\\$HOME \\\\`x\\\\` 100%%\\\\\\\\c/kravelo\" %f"},
    };
    for (const char reserved : std::string(" '><~|&;*?#()"))
        cases.push_back(
            {std::string("/opt/a") + reserved + "b/kravelo", std::string("\"/opt/a") + reserved + "b/kravelo\" %f"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program);
        WriteAssociation(c.Program);
        const std::string exec = ExecLine(ReadText(DesktopEntry()));
        EXPECT_EQ(exec, c.Exec);
        EXPECT_EQ(Started(exec, "/tmp/x.kre"), (std::vector<std::string>{c.Program, "/tmp/x.kre"}));
        if (HaveCommand("desktop-file-validate")) {
            EXPECT_EQ(CommandOutput("desktop-file-validate '" + DesktopEntry() + "' 2>&1"), "");
        }
    }
}

TEST_F(Association, APathADesktopEntryCannotCarryLeavesTheDesktopAlone)
{
    WriteAssociation("/opt/two\nlines/kravelo");
    EXPECT_EQ(Value("Kravelo\\DefaultIcon"), "/opt/two\nlines/kravelo,0");
    EXPECT_FALSE(std::filesystem::exists(DesktopEntry()));
    RemoveAssociation();
    EXPECT_EQ(Value("Kravelo"), "<missing>");
}

}  // namespace

namespace {

// The desktop opens a container the way its file managers do (GIO's
// launcher, which reads the Exec key by the desktop standard): the program
// named by the association starts with the container as its one argument.
TEST_F(Association, TheDesktopOpensAContainerWithTheAssociatedProgram)
{
    if (!HaveCommand("gio") || !HaveCommand("update-mime-database"))
        GTEST_SKIP() << "no GIO launcher or MIME database tool";
    // A stand-in for the program that notes its arguments, in a folder with a blank.
    std::filesystem::create_directories(Folder / "my programs");
    const std::string program = Folder / "my programs/record";
    const std::string record = Folder / "arguments";
    WriteText(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + record + ".part'\nmv '" +
                           record + ".part' '" + record + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms(0755));
    const std::string container = Folder / "my files/report.kre";
    std::filesystem::create_directories(Folder / "my files");
    WriteText(container, "KR**");
    WriteAssociation(program);
    CommandOutput("gio open '" + container + "' 2>&1");
    for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i)
        CommandOutput("sleep 0.01");  // the launcher does not wait for the program
    EXPECT_EQ(ReadText(record), container + "|");
}

}  // namespace
