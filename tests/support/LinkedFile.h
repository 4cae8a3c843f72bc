#pragma once
// A file reached by a second way, as a wipe must refuse it: a symbolic link
// to it, or a second name of it (a hard link).
#include <filesystem>
#include <string>

namespace testutil {

enum class TLinkKind { Symbolic, Hard };

struct TLinkCase {
    TLinkKind Kind;
    const char* Name;  // for the trace
    const char* Why;   // what the refusal says
};

inline const TLinkCase LinkCases[] = {
    {TLinkKind::Symbolic, "symbolic link", "symbolic link"},
    {TLinkKind::Hard, "hard link", "other names (hard links)"},
};

// Makes Link a way to the existing file Target.
inline void MakeLink(TLinkKind Kind, const std::string& Target, const std::string& Link)
{
    if (Kind == TLinkKind::Symbolic)
        std::filesystem::create_symlink(Target, Link);
    else
        std::filesystem::create_hard_link(Target, Link);
}

// Link is still the same way to Target.
inline bool StillLinked(TLinkKind Kind, const std::string& Target, const std::string& Link)
{
    std::error_code ec;
    if (Kind == TLinkKind::Symbolic)
        return std::filesystem::is_symlink(Link, ec) && std::filesystem::read_symlink(Link, ec) == Target;
    return std::filesystem::equivalent(Target, Link, ec) && std::filesystem::hard_link_count(Target, ec) == 2;
}

}  // namespace testutil
