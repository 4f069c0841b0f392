// Where the running host application lives: executable, installation folder, file system, the
// vendor's shared plug-in folder and the hosts' plug-in folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FileTreeSupport.h"
#include "bvFileSystem.h"
#include "bvStrings.h"
#include "ovtTestEnv.h"

namespace fs = bvFileSystem;

namespace {

std::wstring W(const std::string& s) { return bvString::from_utf8String_to_wstring(s); }
std::string N(const std::wstring& s) { return bvString::from_wstring_to_utf8String(s); }

std::string testBinFolder()
{
    const char* bin = std::getenv("OVT_TEST_BIN_DIR");
    return bin != nullptr ? bin : "";
}

bool sameDevice(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

class HostPlaces : public ovttest::TempHomeTest {};

}  // namespace

TEST(HostLocation, ExecutableAndInstallationFolders)
{
    const std::string bin = testBinFolder();
    if (bin.empty())
        GTEST_SKIP() << "run through CTest, which names the program's folder";
    std::wstring folder;
    ASSERT_EQ(fs::getHostExeFolderPath(folder).isError, 0);
    EXPECT_EQ(folder, W(bin));

    // The test programs live in <build>/bin: the installation folder is the build folder.
    std::wstring host;
    ASSERT_EQ(fs::getHostFolderPath(host).isError, 0);
    EXPECT_EQ(host, fs::getParentFolder(W(bin)));
}

TEST(HostLocation, InstallationFolderFromTheExecutableFolder)
{
    const struct {
        const wchar_t* exeFolder;
        const wchar_t* expected;  // null: not found
        const wchar_t* message;
    } cases[] = {
        {L"/opt/Vendor/Host/bin", L"/opt/Vendor/Host", nullptr},
        {L"/opt/Host/bin/x64", L"/opt/Host", nullptr},
        {L"/usr/bin", L"/usr", nullptr},
        {L"/bin", L"/", nullptr},
        {L"/opt/Host/programs", nullptr,
         L"Impossible to find Root Host Folder from Host Exe Path (Index : 3)/opt/Host/programs"},
        {L"/opt/binary", nullptr,
         L"Impossible to find Root Host Folder from Host Exe Path (Index : 2)/opt/binary"},
        {L"", nullptr, L"Impossible to find Root Host Folder from Host Exe Path (Index : 0)"},
    };
    for (const auto& c : cases) {
        std::wstring folder = L"unchanged";
        const BvStatus status = fs::hostFolderFromExeFolder(c.exeFolder, folder);
        if (c.expected) {
            EXPECT_EQ(status.isError, 0) << c.exeFolder;
            EXPECT_EQ(folder, c.expected) << c.exeFolder;
        } else {
            EXPECT_EQ(std::wstring(status.message), c.message) << c.exeFolder;
            EXPECT_EQ(folder, L"unchanged");
        }
    }
}

TEST(HostLocation, FileSystemOfTheExecutable)
{
    std::wstring disk;
    ASSERT_EQ(fs::getCurrentExeDiskPath(disk).isError, 0);
    ASSERT_FALSE(disk.empty());
    EXPECT_EQ(disk.back(), L'/');
    std::wstring exeFolder;
    ASSERT_EQ(fs::getHostExeFolderPath(exeFolder).isError, 0);
    EXPECT_TRUE(bvString::stringBeginsWith(exeFolder + L"/", disk));
    EXPECT_TRUE(sameDevice(N(disk), N(exeFolder)));
}

TEST_F(HostPlaces, MountPointFromAMountTable)
{
    const std::string root = tempHome.path();
    ovttest::makeFolder(root + "/vol");
    ovttest::makeFolder(root + "/vol2");
    ovttest::WriteFile(root + "/vol/clip.mov", "");
    ovttest::WriteFile(root + "/vol2/clip.mov", "");
    const std::string table = root + "/mounts";
    ovttest::WriteFile(table, "proc /proc proc rw 0 0\n"
                              "/dev/sdz " +
                                  root +
                                  " ext4 rw 0 0\n"
                                  "/dev/sdy " +
                                  root + "/vol ext4 rw 0 0\n");

    const struct {
        std::string path;
        std::string disk;  // empty: not found
    } cases[] = {
        {root + "/vol/clip.mov", root + "/vol/"},
        {root + "/vol2/clip.mov", root + "/"},  // "vol" is not a prefix of "vol2"
        {root + "/vol", root + "/vol/"},
        {root + "/missing", ""},
        {"/dev/null", ""},  // on a file system the table does not list
    };
    for (const auto& c : cases) {
        std::wstring disk = L"unchanged";
        const BvStatus status = fs::mountPointHolding(c.path, table, disk);
        if (c.disk.empty()) {
            EXPECT_EQ(std::wstring(status.message),
                      L"Impossible to get Disk Path from current Exe Path")
                << c.path;
            EXPECT_EQ(disk, L"unchanged");
        } else {
            EXPECT_EQ(status.isError, 0) << c.path;
            EXPECT_EQ(disk, W(c.disk)) << c.path;
        }
    }
}

TEST_F(HostPlaces, VendorSharedPlugInFolder)
{
    const std::string root = tempHome.path();
    const std::wstring fixed = W(root + "/fixed/MediaCore");
    const std::wstring relative = L"opt/Vendor/MediaCore";
    static std::wstring disk;
    disk = W(root + "/disk/");
    auto diskOf = [](std::wstring& d) {
        d = disk;
        return BvStatus();
    };
    auto noDisk = [](std::wstring&) {
        return BvStatusError("Impossible to get Disk Path from current Exe Path");
    };

    std::wstring folder = L"unchanged", report;
    EXPECT_EQ(fs::mediacoreFolderIn(fixed, relative, diskOf, folder, report).isError, 0);
    EXPECT_EQ(folder, L"unchanged");
    EXPECT_EQ(report, L"Mediacore in current Disk Path does not exist.\n");

    const BvStatus failed = fs::mediacoreFolderIn(fixed, relative, noDisk, folder, report);
    EXPECT_EQ(std::wstring(failed.message), L"Impossible to get Disk Path from current Exe Path");

    ASSERT_EQ(fs::createDirectoryRecursively(disk + relative).isError, 0);
    report.clear();
    EXPECT_EQ(fs::mediacoreFolderIn(fixed, relative, diskOf, folder, report).isError, 0);
    EXPECT_EQ(folder, disk + relative);
    EXPECT_EQ(report, L"");

    ASSERT_EQ(fs::createDirectoryRecursively(fixed).isError, 0);
    EXPECT_EQ(fs::mediacoreFolderIn(fixed, relative, noDisk, folder, report).isError, 0);
    EXPECT_EQ(folder, fixed);
    EXPECT_EQ(report, L"MediaCore in the normal location exists.\n");

    // On this machine the fixed folder is looked for under /opt.
    std::wstring live, liveReport;
    EXPECT_EQ(fs::getMediacoreFolderPath(live, liveReport).isError, 0);
    EXPECT_FALSE(liveReport.empty());
}

TEST_F(HostPlaces, HostPlugInFolders)
{
    const std::string apps = tempHome.path() + "/apps";
    ovttest::makeFolder(apps);
    ovttest::makeFolder(apps + "/Adobe Premiere Pro 2020");
    ovttest::makeFolder(apps + "/Adobe Premiere Pro 2020/Plug-Ins");
    ovttest::makeFolder(apps + "/Adobe After Effects 2021");
    ovttest::makeFolder(apps + "/Other Tool");
    ovttest::WriteFile(apps + "/readme.txt", "");

    std::vector<std::wstring> folders;
    std::wstring report;
    EXPECT_EQ(fs::hostPlugInsFoldersIn(W(apps), folders, report).isError, 0);
    EXPECT_EQ(folders, std::vector<std::wstring>{W(apps + "/Adobe Premiere Pro 2020/Plug-Ins")});
    for (const std::string& line : {"    - Found folder : " + apps + "/Adobe Premiere Pro 2020\n",
                                    "    - Found folder : " + apps + "/Adobe After Effects 2021\n",
                                    "    - Found folder : " + apps + "/Other Tool\n",
                                    "    - Found non folder location : " + apps + "/readme.txt\n",
                                    "Application does not have Plug-Ins path in : " + apps +
                                        "/Adobe After Effects 2021/Plug-Ins\n"})
        EXPECT_NE(report.find(W(line)), std::wstring::npos) << line;

    report.clear();
    EXPECT_EQ(fs::hostPlugInsFoldersIn(W(apps + "/missing"), folders, report).isError, 0);
    EXPECT_EQ(report, L"All Applications OSX Path does not exist.\n");
    EXPECT_EQ(folders.size(), 1u);
}

TEST(HostLocation, LoadedSharedObjectByName)
{
    std::wstring path;
    ASSERT_EQ(fs::getDynamicLibPath(path, "libstdc++.so").isError, 0);
    EXPECT_EQ(path.front(), L'/');
    EXPECT_TRUE(bvString::stringBeginsWith(fs::getFilenameFromPath(path, true), L"libstdc++.so."));
    EXPECT_TRUE(fs::doesFilepathExist(path));

    std::wstring untouched = L"unchanged";
    EXPECT_EQ(std::wstring(fs::getDynamicLibPath(untouched, "libnot-loaded-here.so").message),
              L"GetDynamicLibPath - Impossible to get MainBundle");
    EXPECT_EQ(std::wstring(fs::getDynamicLibPath(untouched, "libstdc").message),
              L"GetDynamicLibPath - Impossible to get MainBundle");  // names match whole
    EXPECT_EQ(untouched, L"unchanged");
}
