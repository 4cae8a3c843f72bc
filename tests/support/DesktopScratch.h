#pragma once
// A desktop of the test's own: the per-user data folder (the key store, the
// desktop entries, the MIME database) and the configuration folder (the
// default openers) in scratch folders, and no desktop session named, so that
// the desktop's tools take their plain per-user files.
#include "TempDir.h"

#include <cstdio>
#include <string>

namespace testutil {

class DesktopScratch {
public:
    std::string DataHome() const { return Data.Path(); }
    std::string ConfigHome() const { return Config.Path(); }

private:
    TempDir Data;
    TempDir Config;
    ScopedEnv FData{"XDG_DATA_HOME", Data.Path().c_str()};
    ScopedEnv FConfig{"XDG_CONFIG_HOME", Config.Path().c_str()};
    ScopedEnv FDesktop{"XDG_CURRENT_DESKTOP", nullptr};
    ScopedEnv FSession{"DESKTOP_SESSION", nullptr};
    ScopedEnv FKde{"KDE_FULL_SESSION", nullptr};
    ScopedEnv FGnome{"GNOME_DESKTOP_SESSION_ID", nullptr};
    ScopedEnv FMate{"MATE_DESKTOP_SESSION_ID", nullptr};
    ScopedEnv FLxqt{"LXQT_SESSION_CONFIG", nullptr};
};

// What a command line prints on its standard output, without the final line
// break; the command is the test's own fixed text.
inline std::string CommandOutput(const std::string& Command)
{
    std::string out;
    if (FILE* p = ::popen(Command.c_str(), "r")) {
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

inline bool HaveCommand(const std::string& Name)
{
    return !CommandOutput("command -v " + Name + " 2>/dev/null").empty();
}

}  // namespace testutil
