/*
 * Tests the registry store kept as folders under the data folder: each key is a folder below
 * kravelo/registry/HKEY_CLASSES_ROOT/, and a key's unnamed value is the file "=" inside it. Keys
 * and value names match without regard to case but keep the case they were first written in. The
 * fixture points XDG_DATA_HOME at a fresh temporary folder, so every test starts from an empty
 * store. The tests cover reading and writing, whole-tree deletes, the exception raised when
 * writing fails, names that would lead out of the store, and symbolic links above and inside it.
 */
#include "Registry.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using testutil::ScopedEnv;
using testutil::TempDir;

namespace {
// Data is declared before Xdg, and members are built in declaration order, so the temporary folder
// exists before its path is put into XDG_DATA_HOME.
class RegistryStore : public ::testing::Test {
protected:
    TempDir Data;
    ScopedEnv Xdg {"XDG_DATA_HOME", Data.Path().c_str()};
    // The trailing slash lets a test append a key's folder path straight on, as in Root() +
    // ".kre/=".
    std::string Root() const { return Data / "kravelo/registry/HKEY_CLASSES_ROOT/"; }

    // The association, written the way the settings code writes it.
    static void WriteAssociation(TRegistry& Reg)
    {
        // A leading backslash opens the key from the root, whatever key is open. An ASSERT inside
        // this void helper returns only from the helper, so the calling test goes on after a
        // failure here.
        ASSERT_TRUE(Reg.OpenKey("\\Kravelo", true));
        Reg.WriteString("", "Kravelo File");
        ASSERT_TRUE(Reg.OpenKey("\\Kravelo\\DefaultIcon", true));
        Reg.WriteString("", "/opt/kravelo/Kravelo,0");
        ASSERT_TRUE(Reg.OpenKey("\\Kravelo\\Shell\\Open\\Command", true));
        Reg.WriteString("", "\"/opt/kravelo/Kravelo\" \"%1\"");
        ASSERT_TRUE(Reg.OpenKey("\\.kre", true));
        Reg.WriteString("", "Kravelo");
        // Closing the key makes later paths without a leading backslash resolve from the root
        // again.
        Reg.CloseKey();
    }
};
}  // namespace

TEST_F(RegistryStore, WritesAndReadsKeysUnderTheDataFolder)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    WriteAssociation(reg);
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "Kravelo/Shell/Open/Command"));
    EXPECT_EQ(testutil::ReadText(Root() + ".kre/="), "Kravelo");

    TRegistry again;
    again.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_TRUE(again.KeyExists("kravelo\\SHELL\\open"));  // names without regard to case
    EXPECT_FALSE(again.KeyExists("Kravelo\\Print"));
    ASSERT_TRUE(again.OpenKey("KRAVELO\\defaulticon", false));
    // The stored case comes back, not the case used in the request.
    EXPECT_EQ(again.CurrentPath(), "Kravelo\\DefaultIcon");  // as first written
    EXPECT_EQ(again.ReadString(""), "/opt/kravelo/Kravelo,0");
    EXPECT_EQ(again.ReadString("Missing"), "");
    // Named values, case-insensitive, rewritten in place.
    again.WriteString("Name", "one");
    // A second write whose name differs only in case overwrites the first value rather than adding
    // another.
    again.WriteString("NAME", "two");
    EXPECT_EQ(again.ReadString("name"), "two");
    EXPECT_EQ(again.ReadString(""), "/opt/kravelo/Kravelo,0");

    // A path without a leading '\' is taken from the open key.
    ASSERT_TRUE(again.OpenKey("\\Kravelo", false));
    ASSERT_TRUE(again.OpenKey("Shell", false));
    EXPECT_EQ(again.CurrentPath(), "Kravelo\\Shell");
    // A failed open leaves the previous key open, as the next line checks.
    EXPECT_FALSE(again.OpenKey("Missing", false));
    EXPECT_EQ(again.CurrentPath(), "Kravelo\\Shell");  // the open key stays open
    again.CloseKey();
    // After CloseKey, "Shell" is looked up at the root, where there is no such key.
    EXPECT_FALSE(again.OpenKey("Shell", false));  // from the root again
}

TEST_F(RegistryStore, DeletesWholeTreesAndNothingElse)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    WriteAssociation(reg);
    ASSERT_TRUE(reg.OpenKey("\\.txt", true));
    reg.WriteString("", "txtfile");
    reg.CloseKey();

    EXPECT_TRUE(reg.DeleteKey("Kravelo\\DefaultIcon"));
    // The key is deleted along with Shell\Open\Command still below it, and its name matches in any
    // case.
    EXPECT_TRUE(reg.DeleteKey("KRAVELO"));  // with everything still below it
    EXPECT_TRUE(reg.DeleteKey(".kre"));
    EXPECT_FALSE(reg.KeyExists("Kravelo"));
    EXPECT_FALSE(reg.KeyExists(".kre"));
    EXPECT_FALSE(reg.DeleteKey("Kravelo"));  // missing: passed over
    // An empty name would be the root itself. The delete refuses it, so nothing outside the
    // association is removed.
    EXPECT_FALSE(reg.DeleteKey(""));         // never the root
    ASSERT_TRUE(reg.OpenKey(".txt", false));
    EXPECT_EQ(reg.ReadString(""), "txtfile");

    // Written again afresh after removal.
    WriteAssociation(reg);
    EXPECT_TRUE(reg.KeyExists("Kravelo\\Shell\\Open\\Command"));
}

TEST_F(RegistryStore, UnwritableStoreRaisesTheRegistryError)
{
    // A plain file where the store's folder must be: nothing can be created.
    testutil::WriteText(Data / "kravelo", "");
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // A plain file sits where the kravelo folder must go, so the key cannot be created and no key
    // is left open.
    EXPECT_FALSE(reg.OpenKey("Kravelo", true));
    try {
        reg.WriteString("", "Kravelo File");
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        // The message names the value; the unnamed value appears as ''.
        EXPECT_STREQ(e.what(), "Failed to set data for ''");
    }
    try {
        reg.WriteString("Icon", "x");
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'Icon'");
    }
}

TEST_F(RegistryStore, ValueThatCannotBeWrittenRaises)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey("\\Kravelo", true));
    // The key is deleted while it is open, so the write that follows raises instead of quietly
    // creating the key again.
    ASSERT_TRUE(reg.DeleteKey("\\Kravelo"));  // the open key vanishes under it
    EXPECT_THROW(reg.WriteString("", "Kravelo File"), ERegistryException);
}

TEST_F(RegistryStore, NamesCannotLeaveTheStore)
{
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // ".." and "." as whole names, ".." segments inside a path, and a forward slash are all
    // refused even with create set.
    for (const char* key : {"..", "..\\..\\escape", "Kravelo\\..\\..", "a/b", "."})
        EXPECT_FALSE(reg.OpenKey(key, true)) << key;
    ASSERT_TRUE(reg.OpenKey("Kravelo", true));
    // A value name that contains slashes raises, while ".." alone is accepted as a plain value
    // name kept inside the open key.
    EXPECT_THROW(reg.WriteString("../../escape", "x"), ERegistryException);
    reg.WriteString("..", "stays inside");
    EXPECT_EQ(reg.ReadString(".."), "stays inside");
    // Nothing made outside the store.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Data.Path()))
        EXPECT_NE(e.path().filename(), "escape") << e.path();
    EXPECT_FALSE(std::filesystem::exists(Data / "../escape"));
}

TEST(Registry, StoreDefaultsToTheHomeDataFolder)
{
    TempDir home;
    ScopedEnv h("HOME", home.Path().c_str());
    // With XDG_DATA_HOME unset, the store falls back to HOME/.local/share.
    ScopedEnv x("XDG_DATA_HOME", nullptr);
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(reg.OpenKey(".kre", true));
    reg.WriteString("", "Kravelo");
    EXPECT_EQ(testutil::ReadText(home / ".local/share/kravelo/registry/HKEY_CLASSES_ROOT/.kre/="), "Kravelo");
}

TEST(Registry, FoldersAboveTheStoreMayBeLinksButNotItsOwn)
{
    // XDG_DATA_HOME through a link, as a home under a linked /home.
    TempDir real;
    TempDir links;
    const std::string data = links / "data";
    ASSERT_EQ(::symlink(real.Path().c_str(), data.c_str()), 0);
    {
        // "share" does not exist yet below the real folder. It is created by following the link at
        // data, and the value lands under real.
        ScopedEnv x("XDG_DATA_HOME", (data + "/share").c_str());
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey("\\.kre", true));
        reg.WriteString("", "Kravelo");
        EXPECT_EQ(testutil::ReadText(real / "share/kravelo/registry/HKEY_CLASSES_ROOT/.kre/="), "Kravelo");
        EXPECT_TRUE(reg.KeyExists("\\.kre"));
    }
    // A link inside the store is refused, whether it stands for the store's
    // own folder or for a key.
    TempDir elsewhere;
    // The first case turns the store's own top folder into a link; the second turns a key's folder
    // into one.
    for (const char* inside : {"kravelo", "kravelo/registry/HKEY_CLASSES_ROOT/Kravelo"}) {
        TempDir base;
        ScopedEnv x("XDG_DATA_HOME", base.Path().c_str());
        std::filesystem::create_directories(std::filesystem::path(base / inside).parent_path());
        ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (base / inside).c_str()), 0) << inside;
        TRegistry reg;
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        EXPECT_FALSE(reg.OpenKey("\\Kravelo", true)) << inside;
        EXPECT_FALSE(reg.KeyExists("\\Kravelo")) << inside;
        // Nothing was created through either link, so the folder they point to stays empty.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path())) << inside;
    }
}
