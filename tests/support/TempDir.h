/*
 * Creates a uniquely named scratch folder with mkdtemp and deletes it with everything inside when
 * the object is destroyed. Before deleting, it gives the owner full permissions on the folder
 * itself, so a test that locked the folder does not block removal. The helpers read and write
 * whole files in binary mode. ScopedEnv saves a variable's earlier value when it is built and
 * restores or unsets it when it goes.
 */
#pragma once
// A fresh folder under the temporary folder, removed with all it holds when
// the object goes; and an environment variable set for one scope.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kr-test-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place inside tmpl's buffer, so tmpl then holds the name
        // it created.
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        // The trailing '/' lets operator/ append a name without adding a separator.
        FPath = tmpl + "/";
    }
    ~TempDir()
    {
        std::error_code ec;
        // Both calls report through ec instead of throwing, so a failed cleanup never throws from
        // the destructor.
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, with a trailing '/'.
    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + Name; }

private:
    std::string FPath;
};

inline void WriteText(const std::string& File, const std::string& Text)
{
    std::ofstream(File, std::ios::binary) << Text;
}

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    // The extra parentheses keep the first argument from being parsed as a function declaration.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& File, const Bytes& B)
{
    std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
}

inline std::string ReadText(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScopedEnv {
public:
    ScopedEnv(const char* Name, const char* Value) : FName(Name)
    {
        // The old value is copied here because a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(Name))
            FOld = old;
        // A null Value removes the variable for the scope instead of setting it.
        if (Value)
            ::setenv(Name, Value, 1);
        else
            ::unsetenv(Name);
    }
    ~ScopedEnv()
    {
        if (FOld)
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

}  // namespace testutil
