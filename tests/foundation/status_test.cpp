#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "BvStatus.h"
#include "bvConfig.h"
#include "bvFileSystem.h"
#include "ovtTestEnv.h"

namespace {

bool isAllZero(const BvStatus& s)
{
    if (s.isError || s.hasNote)
        return false;
    for (wchar_t c : s.message)
        if (c != 0)
            return false;
    return true;
}

class Folders : public ovttest::TempHomeTest {
protected:
    const std::string& dir() const { return tempHome.path(); }
    std::wstring wdir() const { return std::wstring(dir().begin(), dir().end()); }
};

}  // namespace

TEST_F(Folders, CreateDirectoryResults)
{
    const std::string fresh = dir() + "/fresh";
    EXPECT_TRUE(isAllZero(bvFileSystem::createDirectory(fresh)));
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // An existing folder or file of that name counts as success.
    EXPECT_TRUE(isAllZero(bvFileSystem::createDirectory(fresh)));
    std::ofstream(dir() + "/afile") << "x";
    EXPECT_TRUE(isAllZero(bvFileSystem::createDirectory(wdir() + L"/afile")));

    // Missing parents are not created.
    const std::wstring deep = wdir() + L"/missing/child";
    const BvStatus failed = bvFileSystem::createDirectory(deep);
    EXPECT_EQ(failed.isError, 1);
    EXPECT_EQ(failed.hasNote, 0);
    EXPECT_EQ(std::wstring(failed.message), L"Impossible to create Directory at : " + deep);
    EXPECT_EQ(bvFileSystem::createDirectory(dir() + "/missing/child").isError, 1);

    const std::wstring unicode = wdir() + L"/caf\u00E9";
    EXPECT_TRUE(isAllZero(bvFileSystem::createDirectory(unicode)));
    EXPECT_TRUE(bvFileSystem::doesFilepathExist(dir() + "/caf\xC3\xA9"));
}

TEST_F(Folders, UnconvertiblePathIsAnErrorResultNotAnException)
{
    const std::wstring bad = wdir() + L"/" + static_cast<wchar_t>(0xD800);
    BvStatus s;
    EXPECT_NO_THROW(s = bvFileSystem::createDirectory(bad));
    EXPECT_EQ(s.isError, 1);
    EXPECT_NE(std::wcsstr(s.message, L"Impossible to create Directory at : "), nullptr);
    EXPECT_FALSE(bvFileSystem::doesFilepathExist(bad));
}

TEST_F(Folders, DoesFilepathExist)
{
    std::ofstream(dir() + "/f") << "x";
    EXPECT_TRUE(bvFileSystem::doesFilepathExist(dir()));
    EXPECT_TRUE(bvFileSystem::doesFilepathExist(wdir() + L"/f"));
    EXPECT_FALSE(bvFileSystem::doesFilepathExist(dir() + "/nothing"));
    EXPECT_FALSE(bvFileSystem::doesFilepathExist(std::string()));
}

TEST(Status, LongMessagesAreCutTo255Characters)
{
    const BvStatus wide = BvStatusError(std::wstring(300, L'w'));
    EXPECT_EQ(std::wcslen(wide.message), 255u);
    EXPECT_EQ(wide.message[255], L'\0');
    const BvStatus narrow = BvStatusError(std::string(300, 'n'));
    EXPECT_EQ(std::wcslen(narrow.message), 255u);
    EXPECT_EQ(narrow.message[254], L'n');
    EXPECT_EQ(narrow.isError, 1);
}

TEST(Config, VersionTextAndLoadTimeValues)
{
    EXPECT_EQ(VersionToStr({2, 1, 0, 0}), "2.1.0");
    EXPECT_EQ(VersionToStr({2, 1, 0, 3}), "2.1.0.beta3");
    EXPECT_EQ(VersionToStr({255, 4, 7, 0}), "Unknown Version. Infos : 4.7");
    EXPECT_EQ(VersionToStr({255, 4, 7, 2}), "Unknown Version. Infos : 4.7.beta2");
    EXPECT_EQ(VersionToWStr({10, 200, 3, 0}), L"10.200.3");

    EXPECT_TRUE(g_config.productFolderName.empty());
    EXPECT_TRUE(g_config.iniFileName.empty());
    EXPECT_TRUE(g_config.logFolderName.empty());
    EXPECT_EQ(g_config.buildNumber, -1);
    EXPECT_EQ(VersionToStr(g_config.productVersion), "0.0.0");
}
