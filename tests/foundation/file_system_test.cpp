// Per-user folders, folder creation, path texts and name sanitising.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTreeSupport.h"
#include "bvConfig.h"
#include "bvFileSystem.h"
#include "bvStrings.h"
#include "ovtTestEnv.h"

namespace fs = bvFileSystem;

namespace {

// The functions under test come in narrow and wide forms, so expected paths are built once in
// UTF-8 and widened here.
std::wstring W(const std::string& s) { return bvString::from_utf8String_to_wstring(s); }

// Resolves links, dots and repeated separators. A path that does not exist gives an empty string,
// so two missing paths would compare equal; callers should first make sure that the folder was
// created.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

// Runs each test in a temporary home and puts the process-wide g_config back afterwards, so a
// product name set by one test cannot change the folders the next one expects.
class UserFolders : public ovttest::TempHomeTest {
protected:
    void SetUp() override { saved_ = g_config; }
    void TearDown() override { g_config = saved_; }
    std::string maker() const { return tempHome.configHome() + "/Brenvik"; }

private:
    BvConfig saved_;
};

}  // namespace

TEST_F(UserFolders, ChainOfProductFolders)
{
    g_config.productFolderName = "Ovelta";
    g_config.iniFileName = "Settings.ini";
    const std::string product = maker() + "/Ovelta";

    std::string narrow;
    std::wstring wide;
    EXPECT_EQ(fs::getOrCreateBVAppDataFolder(narrow).isError, 0);
    EXPECT_EQ(narrow, maker());
    EXPECT_EQ(fs::getOrCreateProductAppDataFolder(wide).isError, 0);
    EXPECT_EQ(wide, W(product));
    // An empty name selects the default "Logs"; the next call shows that a given name replaces it
    // and may hold non-ASCII characters.
    EXPECT_EQ(fs::getOrCreateProductLogFolder(narrow, "").isError, 0);
    EXPECT_EQ(narrow, product + "/Logs");
    EXPECT_EQ(fs::getOrCreateProductLogFolder(wide, L"Diagnostics \u00e9").isError, 0);
    EXPECT_EQ(wide, W(product + "/Diagnostics \u00e9"));
    EXPECT_EQ(fs::getOrCreateProductCacheFolder(wide).isError, 0);
    EXPECT_EQ(wide, W(product + "/Cache"));
    EXPECT_EQ(fs::getOrCreateProductManualCacheFolder(wide).isError, 0);
    EXPECT_EQ(wide, W(product + "/ManualCache"));
    EXPECT_EQ(fs::getIniFilepath(wide).isError, 0);
    EXPECT_EQ(wide, W(product + "/Settings.ini"));

    for (const char* sub : {"/Logs", "/Diagnostics \u00e9", "/Cache", "/ManualCache"})
        EXPECT_TRUE(fs::isFolderPath(W(product + sub))) << sub;
    EXPECT_FALSE(ovttest::Exists(product + "/Settings.ini"));  // only the path is given

    // A second round finds everything in place.
    EXPECT_EQ(fs::getOrCreateProductCacheFolder(narrow).isError, 0);
    EXPECT_EQ(narrow, product + "/Cache");
}

TEST_F(UserFolders, EmptyProductNameIsTheMakerFolderItself)
{
    std::wstring product, ini;
    ASSERT_EQ(fs::getOrCreateProductAppDataFolder(product).isError, 0);
    // The separator is still added before the empty name, so the returned text ends in a slash.
    EXPECT_EQ(product, W(maker() + "/"));
    ASSERT_EQ(fs::getIniFilepath(ini).isError, 0);
    // The two texts may differ in their separators, so the resolved folders are compared instead.
    EXPECT_EQ(realPath(bvString::from_wstring_to_utf8String(ini)), realPath(maker()));
}

TEST_F(UserFolders, ConfigurationHomeChoices)
{
    const std::string home = tempHome.path();
    // An unset, relative or empty XDG_CONFIG_HOME is ignored in favour of .config in the home
    // folder, so a relative value never makes the result depend on the working directory.
    const struct {
        const char* xdg;  // null: unset
        std::string expected;
    } cases[] = {
        {nullptr, home + "/.config/Brenvik"},
        {"relative/config", home + "/.config/Brenvik"},
        {"", home + "/.config/Brenvik"},
    };
    for (const auto& c : cases) {
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::string folder;
        EXPECT_EQ(fs::getOrCreateBVAppDataFolder(folder).isError, 0);
        EXPECT_EQ(folder, c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // The trailing slash must not be doubled when the maker's folder is added. The test does not
    // create "elsewhere" itself, so the missing level has to be made as well.
    const std::string other = home + "/elsewhere/";
    setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    std::string folder;
    EXPECT_EQ(fs::getOrCreateBVAppDataFolder(folder).isError, 0);
    EXPECT_EQ(folder, home + "/elsewhere/Brenvik");
    EXPECT_TRUE(fs::isFolderPath(W(folder)));
}

TEST_F(UserFolders, HomeFromEnvironmentThenPasswordDatabase)
{
    std::string home = "keep";
    ASSERT_EQ(fs::getUserHomeFolder(home).isError, 0);
    EXPECT_EQ(home, tempHome.path());

    const struct passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Only an absolute HOME counts. A relative or empty value gives the same result as none: the
    // folder from the user's password entry.
    for (const char* value : {"relative/home", ""}) {
        setenv("HOME", value, 1);
        std::wstring wide;
        EXPECT_EQ(fs::getUserHomeFolder(wide).isError, 0);
        EXPECT_EQ(wide, W(entry->pw_dir)) << value;
    }
    unsetenv("HOME");
    std::string fromDatabase;
    EXPECT_EQ(fs::getUserHomeFolder(fromDatabase).isError, 0);
    EXPECT_EQ(fromDatabase, entry->pw_dir);
}

TEST_F(UserFolders, UnusableConfigurationFolderFailsEveryLevel)
{
    // A plain file where a folder is needed makes creation fail for root too, which removing write
    // permission would not.
    const std::string blocker = tempHome.path() + "/plain-file";
    ovttest::WriteFile(blocker, "x");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    const std::wstring expected = W("Impossible to create Directory at : " + blocker + "/Brenvik");

    std::string narrow = "unchanged";
    std::wstring wide = L"emptied";
    std::wstring ini = L"unchanged";
    // The braces evaluate the calls from left to right. Three calls share narrow and two share
    // ini, so the checks after the loop show that none of those calls touched its output.
    const BvStatus results[] = {
        fs::getOrCreateBVAppDataFolder(narrow),
        fs::getOrCreateProductAppDataFolder(narrow),
        fs::getOrCreateProductLogFolder(narrow, "Logs"),
        fs::getOrCreateProductCacheFolder(wide),
        fs::getOrCreateProductManualCacheFolder(ini),
        fs::getIniFilepath(ini),
    };
    for (const BvStatus& status : results) {
        EXPECT_EQ(status.isError, 1);
        // The message names the maker's folder for every call, because the failure at that lowest
        // level is passed up unchanged instead of being replaced by one about the product or log
        // folder.
        EXPECT_EQ(std::wstring(status.message), expected);
    }
    EXPECT_EQ(narrow, "unchanged");
    // The cache call clears its output on failure while the others leave theirs alone, so callers
    // must look at isError and not at the returned text.
    EXPECT_EQ(wide, L"");
    EXPECT_EQ(ini, L"unchanged");
}

class Creation : public ovttest::TempHomeTest {};

TEST_F(Creation, RecursiveCreationTable)
{
    const std::string root = tempHome.path();
    ovttest::WriteFile(root + "/file", "x");
    // The rows run in order on one tree: the second relies on the levels made by the first. A row
    // with both lists empty checks only the returned status.
    const struct {
        std::string path;
        bool fails;
        std::vector<std::string> created;
        std::vector<std::string> absent;
    } cases[] = {
        {root + "/a/b/c/", false, {root + "/a", root + "/a/b", root + "/a/b/c"}, {}},
        {root + "/a/b/d", false, {root + "/a/b/d"}, {}},  // existing levels are passed over
        {root + "/w\\x\\y", false, {root + "/w", root + "/w/x", root + "/w/x/y"}, {}},
        {root + "/C:/x", true, {}, {root + "/C:"}},  // a drive prefix is never created
        {root + "/file/sub/deeper", true, {}, {root + "/file/sub"}},
        {root + "/" + std::string(1025 - root.size() - 1, 'n'), true, {}, {}},
    };
    for (const auto& c : cases) {
        const BvStatus narrow = fs::createDirectoryRecursively(c.path);
        EXPECT_EQ(narrow.isError, c.fails ? 1 : 0) << c.path;
        for (const std::string& folder : c.created)
            EXPECT_TRUE(fs::isFolderPath(W(folder))) << folder;
        for (const std::string& folder : c.absent)
            EXPECT_FALSE(ovttest::Exists(folder)) << folder;
        // The wide form runs on the tree the narrow one left behind, so for the successful rows it
        // also shows that creating an existing folder is no error.
        EXPECT_EQ(fs::createDirectoryRecursively(W(c.path)).isError, narrow.isError) << c.path;
    }
    // The count fills the path up to exactly 1025 characters: a root of 20 gives 20 + 1 + 1004.
    const std::string tooLong = root + "/" + std::string(1025 - root.size() - 1, 'n');
    ASSERT_EQ(tooLong.size(), 1025u);
    // A single name this long would be refused by the file system anyway, so only the message
    // proves that the length check came first.
    EXPECT_EQ(std::wstring(fs::createDirectoryRecursively(tooLong).message),
              L"createDirectoryRecursively - path seems to be too long !");
    EXPECT_EQ(std::wstring(fs::createDirectoryRecursively(root + "/file/sub").message),
              W("Impossible to create Directory at : " + root + "/file/sub"));
}

TEST_F(Creation, PredicatesAndSizes)
{
    const std::string root = tempHome.path();
    ovttest::WriteFile(root + "/data", std::string(1234, 'd'));
    // The link exists but its target does not. The checks below follow the link, so it counts as
    // missing.
    ovttest::makeLink(root + "/missing", root + "/dangling");

    EXPECT_TRUE(fs::isFolderPath(W(root)));
    EXPECT_FALSE(fs::isFolderPath(W(root + "/data")));
    EXPECT_FALSE(fs::isFolderPath(W(root + "/nothing")));
    EXPECT_TRUE(fs::isFileReadable(W(root + "/data")));
    EXPECT_FALSE(fs::isFileReadable(W(root + "/nothing")));
    EXPECT_EQ(fs::getFileSize(W(root + "/data")), 1234);
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(fs::getFileSize(W(root + "/nothing")), -1);
    EXPECT_EQ(fs::getFileSize(W(root + "/dangling")), -1);
    EXPECT_FALSE(fs::doesFilepathExist(W(root + "/dangling")));

    std::FILE* f = fs::openFile(W(root + "/data"), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(fs::openFile(W(root + "/nothing"), "rb"), nullptr);
}

TEST(PathTexts, ParentNameAndExtensionTable)
{
    // Both slash and backslash separate levels. A trailing separator is passed over for the
    // parent, so "/a/b/" gives "/a", but leaves the file name empty. A dot with nothing after it
    // stays in the name, and a leading dot starts an extension, so ".hidden" has no bare name.
    const struct {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* nameWithExtension;
        const wchar_t* nameWithout;
        const wchar_t* extension;
    } cases[] = {
        {L"/x/clip.mov", L"/x", L"clip.mov", L"clip", L"mov"},
        {L"/a/b/", L"/a", L"", L"", L""},
        {L"/a/b", L"/a", L"b", L"b", L""},
        {L"/a", L"", L"a", L"a", L""},
        {L"/", L"", L"", L"", L""},
        {L"a", L"", L"a", L"a", L""},
        {L"a/b", L"a", L"b", L"b", L""},
        {L"", L"", L"", L"", L""},
        {L"/x/a.", L"/x", L"a.", L"a.", L""},
        {L"/x/.hidden", L"/x", L".hidden", L"", L"hidden"},
        {L"a.b/c", L"a.b", L"c", L"c", L"b/c"},
        {L"C:\\dir\\clip.tar.gz", L"C:\\dir", L"clip.tar.gz", L"clip.tar", L"gz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs::getParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(fs::getFilenameFromPath(c.path, true), c.nameWithExtension) << c.path;
        EXPECT_EQ(fs::getFilenameFromPath(c.path, false), c.nameWithout) << c.path;
        EXPECT_EQ(fs::getFilepathExtension(std::wstring(c.path)), c.extension) << c.path;
    }
    EXPECT_EQ(fs::getFilepathExtension(std::string("name.")), "");
    EXPECT_EQ(fs::getFilepathExtension(std::string("/v/clip.MOV")), "MOV");
    EXPECT_EQ(fs::getSep(), L"/");
    EXPECT_EQ(fs::getSepStr(), "/");

    // The dot is required and case matters: "braw" alone and ".BRAW" are both refused.
    for (const auto& c : {std::make_pair(L"/m/a.braw", true), std::make_pair(L".braw", true),
                          std::make_pair(L"braw", false), std::make_pair(L"/m/a.BRAW", false)}) {
        std::wstring path = c.first;
        EXPECT_EQ(fs::extensionIsBraw(path), c.second) << c.first;
    }
}

TEST(PathTexts, NamesWindowsAccepts)
{
    // Forbidden and control characters are dropped first, then a reserved name gets an underscore,
    // then trailing dots and spaces go, and an empty result becomes "noName". For "name. . " the
    // trimming repeats until "name" is left. Reserved names match only as a whole and in capitals.
    // The explicit lengths in two rows matter for "a\0b", which would otherwise end at the zero
    // byte.
    const struct {
        std::string name;
        const char* expected;
    } cases[] = {
        {"a|b?c", "abc"},
        {"COM9", "_COM9"},
        {"LPT1", "_LPT1"},
        {"CON", "_CON"},
        {"con", "con"},
        {"CON.txt", "CON.txt"},
        {"CON.", "CON"},  // reserved names are tested before trimming
        {"", "noName"},
        {"...", "noName"},
        {" ", "noName"},
        {"name. . ", "name"},
        {"<>:\"/\\|?*", "noName"},
        {std::string("tab\there\x01\x1f", 10), "tabhere"},
        {std::string("a\0b", 3), "ab"},
        {"Clip \xc3\xa9t\xc3\xa9.mov", "Clip \xc3\xa9t\xc3\xa9.mov"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::sanitizeFileOrFolderNameForWindows(c.name), c.expected) << c.name;
}
