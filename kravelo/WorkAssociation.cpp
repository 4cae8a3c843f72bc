#include "WorkAssociation.h"

#include "FileCtrl.h"
#include "Pictures.h"
#include "Processes.h"
#include "Registry.h"
#include "SysUtils.h"

#include <string_view>
#include <vector>

namespace {

// ---- the key store ------------------------------------------------------------
// Every path is taken from the root: a relative one would be taken from the
// key opened before it.

void WriteKeys(const std::string& ProgramPath)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    auto put = [&reg](const char* Key, const std::string& Value) {
        // A key that cannot be opened leaves none open, so its value fails
        // instead of landing in the key before it.
        reg.CloseKey();
        reg.OpenKey(Key, true);
        reg.WriteString("", Value);
    };
    put("\\Kravelo", "Kravelo File");
    put("\\Kravelo\\DefaultIcon", ProgramPath + ",0");
    put("\\Kravelo\\Shell\\Open\\Command", "\"" + ProgramPath + "\" \"%1\"");
    put("\\.kre", "Kravelo");
}

void RemoveKeys()
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    for (const char* key : {"\\Kravelo\\DefaultIcon", "\\Kravelo\\Shell\\Open\\Command", "\\Kravelo\\Shell\\Open",
                            "\\Kravelo\\Shell", "\\Kravelo", "\\.kre"})
        reg.DeleteKey(key);
}

// ---- the desktop ----------------------------------------------------------------
// A desktop entry that opens a container (freedesktop.org Desktop Entry standard 1.5), a
// shared-mime-info package that names the type of "*.kre" files (freedesktop.org
// shared MIME-info standard 0.21), the icons of both in the user's part of the
// "hicolor" theme that every desktop falls back to (freedesktop.org Icon Theme
// standard 0.13), and the desktop's default opener of that type (mimeapps.list,
// as xdg-mime writes it).

std::string ApplicationsFolder() { return XdgDataHome().empty() ? "" : XdgDataHome() + "applications/"; }
std::string MimeFolder() { return XdgDataHome().empty() ? "" : XdgDataHome() + "mime/"; }
std::string DesktopEntryPath() { return ApplicationsFolder().empty() ? "" : ApplicationsFolder() + KreDesktopEntry; }
std::string MimePackagePath() { return MimeFolder().empty() ? "" : MimeFolder() + "packages/kravelo.xml"; }
std::string IconThemeFolder() { return XdgDataHome().empty() ? "" : XdgDataHome() + "icons/hicolor/"; }

// The program's own picture, the closed padlock, stands for it and for its
// containers, as the first icon of the program file does in the key store.
constexpr TKrPicture IconPicture = TKrPicture::Encrypt;

// <theme>/<size>x<size>/<context>/<name>.png, for the program and for the type.
std::vector<std::string> IconPaths()
{
    if (IconThemeFolder().empty())
        return {};
    const TPicture picture = KrPicture(IconPicture);
    const std::string size = IconThemeFolder() + std::to_string(picture.Width()) + "x" +
                             std::to_string(picture.Height()) + "/";
    return {size + "apps/" + KreProgramIcon + ".png", size + "mimetypes/" + KreMimeIcon + ".png"};
}

// The program path as the first argument of an Exec key (freedesktop.org
// Desktop Entry standard, "The Exec key"): quoted only when it holds one of
// the reserved characters, as openers that split the key at blanks and take
// its first word as the program (xdg-open without a desktop session) cannot
// read a quoted one. Inside the quotes '"', '`', '$' and '\' take a
// backslash; '%' is doubled either way; the key's string escape then doubles
// every backslash. Empty for a path that a desktop entry cannot carry
// (control characters, or not absolute).
std::string ExecArgument(const std::string& ProgramPath)
{
    if (ProgramPath.empty() || ProgramPath[0] != PathDelim)
        return {};
    constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = false;
    for (const char c : ProgramPath) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return {};
        quote = quote || Reserved.find(c) != std::string_view::npos;
    }
    std::string arg = quote ? "\"" : "";
    for (const char c : ProgramPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            arg += '\\';
        arg += c == '%' ? std::string("%%") : std::string(1, c);
    }
    if (quote)
        arg += '"';
    std::string escaped;
    for (const char c : arg)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

std::string DesktopEntryText(const std::string& Exec)
{
    // NoDisplay: the association adds an opener, not a menu entry.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kravelo\n"
           "Exec=" + Exec + " %f\n"
           "Icon=" + std::string(KreProgramIcon) + "\n"
           "MimeType=" + std::string(KreMimeType) + ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string MimePackageText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + std::string(KreMimeType) + "\">\n"
           "    <comment>Kravelo File</comment>\n"
           "    <icon name=\"" + std::string(KreMimeIcon) + "\"/>\n"
           "    <generic-icon name=\"package-x-generic\"/>\n"
           "    <glob pattern=\"*.kre\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// The desktop's tools, each run directly; one that is not installed is passed over.
void RefreshDatabases()
{
    ExecuteProgram({"update-desktop-database", "-q", ApplicationsFolder()});
    ExecuteProgram({"update-mime-database", MimeFolder()});
}

// Icon caches compare the theme folder's time with their own: a file made
// and removed there marks the theme changed (as xdg-icon-resource does). A
// cache that the user keeps there is rebuilt; none is made.
void RefreshIconTheme()
{
    const std::string theme = IconThemeFolder();
    const std::string mark = theme + ".kravelo-icons-changed";
    if (SaveFileContents(mark, ""))
        DeleteFile(mark);
    if (FileExists(theme + "icon-theme.cache"))
        ExecuteProgram({"gtk-update-icon-cache", "-q", "-f", "-t", theme});
}

void WriteIcons()
{
    const std::string png = KrPictureFile(IconPicture);
    bool written = false;
    for (const std::string& file : IconPaths())
        if (ForceDirectories(ExtractFilePath(file)) && SaveFileContents(file, png))
            written = true;
    if (written)
        RefreshIconTheme();
}

void WriteDesktop(const std::string& ProgramPath)
{
    const std::string exec = ExecArgument(ProgramPath);
    if (exec.empty() || XdgDataHome().empty())
        return;
    WriteIcons();
    if (!ForceDirectories(ApplicationsFolder()) || !SaveFileContents(DesktopEntryPath(), DesktopEntryText(exec)))
        return;
    if (ForceDirectories(MimeFolder() + "packages/"))
        SaveFileContents(MimePackagePath(), MimePackageText());
    ExecuteProgram({"xdg-mime", "default", KreDesktopEntry, KreMimeType});
    RefreshDatabases();
}

std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        auto end = Text.find('\n', start);
        if (end == std::string::npos)
            end = Text.size();
        lines.push_back(Text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Takes our entry out of the lists of the type in mimeapps.list (the default
// and the added associations), leaving every other line as it was; a file
// left with nothing but an empty "[Default Applications]" goes.
bool RemoveDefaultOpener()
{
    if (XdgConfigHome().empty())
        return false;
    const std::string file = XdgConfigHome() + "mimeapps.list";
    std::string text;
    if (!LoadFileContents(file, text))
        return false;
    const std::string prefix = std::string(KreMimeType) + "=";
    bool inLists = false, changed = false, onlyEmptyDefault = true;
    std::string out;
    for (std::string line : SplitLines(text)) {
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr)
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inLists = line == "[Default Applications]" || line == "[Added Associations]";
            onlyEmptyDefault = onlyEmptyDefault && line == "[Default Applications]";
        } else if (inLists && line.compare(0, prefix.size(), prefix) == 0) {
            std::string kept;
            bool ours = false;
            std::size_t start = prefix.size();
            while (start < line.size()) {
                auto end = line.find(';', start);
                if (end == std::string::npos)
                    end = line.size();
                const std::string entry = line.substr(start, end - start);
                if (entry == KreDesktopEntry)
                    ours = true;
                else if (!entry.empty())
                    kept += entry + ";";
                start = end + 1;
            }
            if (ours) {
                changed = true;
                if (kept.empty())
                    continue;
                line = prefix + kept;
            }
        }
        if (!line.empty() && line[0] != '[')
            onlyEmptyDefault = false;
        out += line + (cr ? "\r\n" : "\n");
    }
    if (!changed)
        return false;
    if (onlyEmptyDefault)
        return DeleteFile(file);
    return SaveFileContents(file, out);
}

// True when one of the files was there and went.
bool DeleteFiles(const std::vector<std::string>& Files)
{
    bool removed = false;
    for (const std::string& file : Files)
        if (!file.empty() && FileExists(file) && DeleteFile(file))
            removed = true;
    return removed;
}

void RemoveDesktop()
{
    bool removed = DeleteFiles({DesktopEntryPath(), MimePackagePath()});
    if (RemoveDefaultOpener())
        removed = true;
    // The databases and the theme are refreshed only when something of ours
    // went, so that an unticking with nothing registered changes nothing.
    if (removed)
        RefreshDatabases();
    if (DeleteFiles(IconPaths()))
        RefreshIconTheme();
}

}  // namespace

void WriteAssociation(const std::string& ProgramPath)
{
    WriteKeys(ProgramPath);
    WriteDesktop(ProgramPath);
}

void RemoveAssociation()
{
    RemoveKeys();
    RemoveDesktop();
}
