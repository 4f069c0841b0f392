// Host object: identity, host table, folders, site addresses and the global settings file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/debug.h>

#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProtect.h"

// Starting the GUI toolkit (or failing to, without a display) leaves allocations inside the
// toolkit's own libraries that the leak checker would otherwise report against this program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:wxInitializeStockLists\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libfontconfig.so\nleak:libatk-bridge-2.0.so\n";
}

namespace {

using ovttest::Exists;
using ovttest::ReadFile;
using ovttest::WriteFile;

// Sorted names of a folder's entries, one a line.
std::string Listing(const std::string& folder)
{
    std::string out;
    for (const std::string& n : ovttest::Listing(folder))
        out += n + "\n";
    return out;
}

std::string Narrow(const std::wstring& w) { return wxString(w).utf8_string(); }

class HostSettings : public ovttest::TempHomeTest {
protected:
    void SetUp() override { unsetenv("OVELTA_SITE_BASE"); }

    std::string MakerFolder() const { return tempHome.configHome() + "/Brenvik/"; }
    std::string LocalFolder() const { return MakerFolder() + "Ovelta/"; }
    std::string ConfigPath() const { return LocalFolder() + "Config.ini"; }

    // Places a settings file as an earlier run would have left it.
    void PlaceConfig(const std::string& bytes)
    {
        mkdir(tempHome.configHome().c_str(), 0755);
        mkdir(MakerFolder().c_str(), 0755);
        mkdir(LocalFolder().c_str(), 0755);
        WriteFile(ConfigPath(), bytes);
    }

    static std::unique_ptr<ovtHost> NewHost(bool load = true)
    {
        return std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, load, true);
    }
};

TEST_F(HostSettings, IdentityAndHostTable)
{
    struct Case {
        OVT_HOST host;
        const wchar_t* name;
        unsigned char ae, ppro, ame, premiere, other;
    };
    const Case cases[] = {
        {OVT_HOST_NONE, L"[[None]]", 0, 0, 0, 0, 1},
        {OVT_HOST_AE, L"After Effects", 1, 0, 0, 0, 0},
        {OVT_HOST_PPRO, L"Premiere Pro", 0, 1, 0, 1, 0},
        {OVT_HOST_AME, L"Media Encoder", 0, 0, 1, 1, 0},
        {OVT_HOST_DESKTOP, L"Desktop", 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        ovtHost host(BV_PLUGIN_PPRO, c.host, true, false, true);
        EXPECT_EQ(host.hostName, c.name);
        EXPECT_EQ(host.isAE, c.ae);
        EXPECT_EQ(host.isPPro, c.ppro);
        EXPECT_EQ(host.isAME, c.ame);
        EXPECT_EQ(host.isPremiereFamily, c.premiere);
        EXPECT_EQ(host.isOtherHost, c.other);
        EXPECT_EQ(host.hostTitle, std::wstring(L"Ovelta for ") + c.name);
        host.UpdatePopupTitle();
        EXPECT_EQ(host.popupTitle, std::wstring(L"Ovelta 1.11.2 for ") + c.name);
    }

    ovtHost host(BV_PLUGIN_PPRO, OVT_HOST_PPRO, true, false, true);
    EXPECT_EQ(host.buildNumber, 506);
    EXPECT_EQ(host.latestKnownBuild, 506);
    EXPECT_EQ(host.fullName, L"Ovelta 1.11.2");
    EXPECT_EQ(host.product, BV_PRODUCT_OVELTA);
    EXPECT_EQ(host.extraDialogHeight, 48);
    EXPECT_EQ(host.changelogFileName, "Changelog_Ovelta.zip");
    EXPECT_EQ(host.changelogEntryName, "Ovelta.txt");
    EXPECT_EQ(host.skipOnInit, 1);
    EXPECT_EQ(host.layoutFlag, 0);
    ASSERT_EQ(host.credits.size(), 1u);
    EXPECT_EQ(host.credits[0].name, "wxWidgets");
    EXPECT_TRUE(host.dark);
    EXPECT_EQ(host.colors[4][0], 47);
    EXPECT_EQ(host.colors[4][2], 211);
    EXPECT_EQ(host.colors[13][0], 56);
    EXPECT_EQ(host.colors[11][1], 255);
    EXPECT_EQ(host.colors[9][0], 0);  // not part of the dark palette
    EXPECT_EQ(host.configFileName, L"Config.ini");
    EXPECT_EQ(host.logFileName, L"Log.txt");
    EXPECT_EQ(host.encoderFolderName, L"ffmpeg");
    ASSERT_NE(host.errorHandler, nullptr);
    EXPECT_EQ(host.errorHandler->name, "Ovelta Error");
    EXPECT_EQ(host.ffmpegDir, L"fftorlin should be local to the plugin");
    EXPECT_TRUE(host.metadataTimecode);
    EXPECT_EQ(host.version, -1);

    ovtHost bare(BV_PLUGIN_AE, OVT_HOST_AE, false, false, false);
    EXPECT_EQ(bare.errorHandler, nullptr);
    EXPECT_TRUE(bare.errorCaption.empty());
}

TEST_F(HostSettings, FoldersFollowTheConfigHome)
{
    mkdir(tempHome.configHome().c_str(), 0755);
    auto host = NewHost(false);
    host->SetKestrowFolder();
    EXPECT_EQ(Narrow(host->makerFolder), MakerFolder());
    EXPECT_TRUE(Exists(MakerFolder()));
    EXPECT_EQ(Narrow(host->GetLocalFolder()), LocalFolder());
    EXPECT_EQ(Narrow(host->GetFileConfigURL()), ConfigPath());
    EXPECT_EQ(Narrow(host->GetLogURL()), LocalFolder() + "Log.txt");
    EXPECT_EQ(Narrow(host->GetTimecodesURL()), LocalFolder() + "Timecodes.ini");

    // A relative or missing XDG_CONFIG_HOME falls back to ~/.config.
    for (const char* xdg : {"relative/config", static_cast<const char*>(nullptr)}) {
        if (xdg)
            setenv("XDG_CONFIG_HOME", xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(Narrow(bksMakerFolderPath()), tempHome.path() + "/.config/Brenvik/");
    }
    setenv("XDG_CONFIG_HOME", (tempHome.path() + "/other").c_str(), 1);
    EXPECT_EQ(Narrow(bksMakerFolderPath()), tempHome.path() + "/other/Brenvik/");
}

// A fresh account has no config home yet: the maker folder is still made, with its parents, so
// the update check has somewhere to put its download.
TEST_F(HostSettings, MakerFolderIsMadeWhenTheConfigHomeIsMissing)
{
    ASSERT_FALSE(Exists(tempHome.configHome()));
    auto host = NewHost(false);
    host->SetKestrowFolder();
    EXPECT_TRUE(Exists(MakerFolder()));
}

TEST_F(HostSettings, EncoderFolderIsTheFolderOfTheRunningFile)
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string folder(exe);
    folder.erase(folder.rfind('/') + 1);
    auto host = NewHost(false);
    EXPECT_EQ(Narrow(host->pluginFolder), folder);
    EXPECT_EQ(Narrow(host->GetFFmpegFolder()), folder);
}

TEST_F(HostSettings, SiteAddressesFollowTheBase)
{
    {
        auto host = NewHost(false);
        EXPECT_EQ(host->changelogUrl.rfind("https://", 0), 0u);
    }
    setenv("OVELTA_SITE_BASE", "http://127.0.0.1:8123/", 1);
    auto host = NewHost(false);
    unsetenv("OVELTA_SITE_BASE");
    EXPECT_EQ(host->changelogUrl, "http://127.0.0.1:8123/downloads/Changelog_Ovelta.zip");
    EXPECT_EQ(host->contactUrl, "http://127.0.0.1:8123/contact");
    EXPECT_EQ(host->userGuideUrl.rfind("http://127.0.0.1:8123/", 0), 0u);
    EXPECT_NE(host->userGuideUrl.find('#'), std::string::npos);
    EXPECT_EQ(host->productUrl, L"http://127.0.0.1:8123/ovelta");
}

TEST_F(HostSettings, FirstRunWritesTheDefaults)
{
    auto host = NewHost();
    const std::string golden =
        ReadFile(ovttest::SourceDir() + "/tests/options/first_run_Config.ini");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadFile(ConfigPath()), golden);
    EXPECT_EQ(host->firstRun, 1);
    EXPECT_EQ(host->configCreated, 1);
    EXPECT_EQ(host->version, 11102);
    EXPECT_EQ(Narrow(host->configPath), ConfigPath());
    EXPECT_EQ(Narrow(host->localFolder), LocalFolder());
    EXPECT_EQ(host->errorHandler->errorOccurred, 0);
    EXPECT_EQ(Narrow(host->errorHandler->logFilePath.ToStdWstring()), LocalFolder() + "Log.txt");

    // No temporary file is left beside it.
    EXPECT_EQ(Listing(LocalFolder()), "Config.ini\n");
}

TEST_F(HostSettings, LaterLoadsReadTheFileInsteadOfRecreatingIt)
{
    auto host = NewHost();
    ASSERT_EQ(host->configCreated, 1);
    std::string text = ReadFile(ConfigPath());
    text.replace(text.find("writeLog=0"), 10, "writeLog=1");
    WriteFile(ConfigPath(), text);

    host->LoadSettingsINI();
    EXPECT_EQ(host->configCreated, 0);
    EXPECT_TRUE(host->writeLog);
    EXPECT_EQ(ReadFile(ConfigPath()), text);  // not overwritten
    EXPECT_EQ(host->firstRun, 1);             // the file still says -1

    host->SaveConfig();
    host->LoadSettingsINI();
    EXPECT_EQ(host->firstRun, 0);
    EXPECT_NE(ReadFile(ConfigPath()).find("version=11102\n"), std::string::npos);
}

// Saving puts a complete new file in place: a second link to the old file keeps the old text,
// which a rewrite in place (the road to a cut file on a crash) would have changed too.
TEST_F(HostSettings, SaveReplacesTheFileInsteadOfRewritingIt)
{
    auto host = NewHost();
    const std::string before = ReadFile(ConfigPath());
    const std::string other = LocalFolder() + "previous.ini";
    ASSERT_EQ(link(ConfigPath().c_str(), other.c_str()), 0);

    host->writeLog = true;
    host->SaveConfig();
    EXPECT_EQ(host->errorHandler->errorOccurred, 0);
    EXPECT_NE(ReadFile(ConfigPath()).find("writeLog=1\n"), std::string::npos);
    EXPECT_EQ(ReadFile(other), before);
    EXPECT_EQ(Listing(LocalFolder()), "Config.ini\nprevious.ini\n");
}

TEST_F(HostSettings, EarlierVersionAndPartialFiles)
{
    PlaceConfig("version=11000\nwriteLog=1\nwindowWidth=800\nffmpegCustomDir=1\n");
    auto host = NewHost();
    EXPECT_EQ(host->firstRun, 1);
    EXPECT_EQ(host->configCreated, 0);
    EXPECT_TRUE(host->writeLog);
    EXPECT_TRUE(host->ffmpegCustomDir);
    EXPECT_EQ(host->windowWidth, 800);
    EXPECT_EQ(host->windowHeight, -1);  // missing keys keep their defaults
    EXPECT_TRUE(host->metadataTimecode);
    EXPECT_EQ(host->ffmpegDir, L"fftorlin should be local to the plugin");
    EXPECT_EQ(host->version, 11102);
    EXPECT_NE(ReadFile(ConfigPath()).find("version=11000"), std::string::npos);

    PlaceConfig("version=11102\nonlineUpdateCheckLastTime=\n");
    auto current = NewHost();
    EXPECT_EQ(current->firstRun, 0);
    EXPECT_EQ(current->onlineUpdateCheckLastTime, 0);
    current->SaveConfig();
    EXPECT_NE(ReadFile(ConfigPath()).find("onlineUpdateCheckLastTime=0\n"), std::string::npos);
}

// Keys under a "[General]" header, as many tools write settings files, are read like keys without
// one; a key given both ways keeps the value without the header.
TEST_F(HostSettings, GeneralHeaderKeysAreRead)
{
    struct Case {
        const char* file;
        bool writeLog;
        long long windowWidth;
        const wchar_t* ffmpegDir;
    } cases[] = {
        {"[General]\nwriteLog=1\nwindowWidth=800\nffmpegDir=/opt/a b\n", true, 800, L"/opt/a b"},
        {"version=11102\n[General]\nwriteLog=1\n", true, -1,
         L"fftorlin should be local to the plugin"},
        {"writeLog=0\nffmpegDir=/x\n[General]\nwriteLog=1\nffmpegDir=/y\nwindowWidth=640\n", false,
         640, L"/x"},
    };
    for (const Case& c : cases) {
        PlaceConfig(c.file);
        auto host = NewHost();
        EXPECT_EQ(host->configCreated, 0) << c.file;
        EXPECT_EQ(host->writeLog, c.writeLog) << c.file;
        EXPECT_EQ(host->windowWidth, c.windowWidth) << c.file;
        EXPECT_EQ(host->ffmpegDir, c.ffmpegDir) << c.file;
        EXPECT_EQ(ReadFile(ConfigPath()), c.file) << "a load leaves the file as it is";
    }
}

TEST_F(HostSettings, OddValuesRoundTrip)
{
    const std::wstring dirs[] = {
        L"  blanks around  ",
        L"a=b=c",
        L"/opt/fftorlin \u00e9\u00e8/\u65e5\u672c",
        L"$HOME/not/expanded",
        L"back\\slash\\",
        L"quote\"d 'x'",
        L"#;not a comment",
        L"",
    };
    for (const std::wstring& dir : dirs) {
        {
            auto host = NewHost();
            host->ffmpegDir = dir;
            host->windowWidth = -12345;
            host->windowHeight = 4000000000LL;
            host->onlineUpdateCheckLastTime = 1799999999999LL;
            host->disableAVX512 = true;
            host->metadataTimecode = false;
            host->SaveConfig();
            EXPECT_EQ(host->errorHandler->errorOccurred, 0);
        }
        auto again = NewHost();
        EXPECT_EQ(again->ffmpegDir, dir) << Narrow(dir);
        EXPECT_EQ(again->windowWidth, -12345);
        EXPECT_EQ(again->windowHeight, 4000000000LL);
        EXPECT_EQ(again->onlineUpdateCheckLastTime, 1799999999999LL);
        EXPECT_EQ(again->onlineUpdateCheckLastTimeText, L"1799999999999");
        EXPECT_TRUE(again->disableAVX512);
        EXPECT_FALSE(again->metadataTimecode);
        EXPECT_EQ(again->firstRun, 0);
    }
}

// Each key is read into its own setting and written from it: every value differs from its default
// and from the others, so a key bound to the wrong setting shows.
TEST_F(HostSettings, EveryKeyReachesItsSettingAndBack)
{
    const std::string text = "ffmpegCustomDir=1\n"
                             "ffmpegDir=/opt/enc\n"
                             "writeLog=1\n"
                             "openDirEnd=1\n"
                             "windowWidth=801\n"
                             "windowHeight=602\n"
                             "version=11000\n"
                             "enableXmp=1\n"
                             "metadataTimecode=0\n"
                             "disableAVX512=1\n"
                             "appendEncodingOptions=1\n"
                             "onlineUpdateCheckLastTime=1700000003\n";
    PlaceConfig(text);
    auto host = NewHost();
    EXPECT_TRUE(host->ffmpegCustomDir);
    EXPECT_EQ(host->ffmpegDir, L"/opt/enc");
    EXPECT_TRUE(host->writeLog);
    EXPECT_TRUE(host->openDirEnd);
    EXPECT_EQ(host->windowWidth, 801);
    EXPECT_EQ(host->windowHeight, 602);
    EXPECT_EQ(host->firstRun, 1) << "version 11000 was read";
    EXPECT_TRUE(host->enableXmp);
    EXPECT_FALSE(host->metadataTimecode);
    EXPECT_TRUE(host->disableAVX512);
    EXPECT_TRUE(host->appendEncodingOptions);
    EXPECT_EQ(host->onlineUpdateCheckLastTime, 1700000003);
    EXPECT_EQ(host->onlineUpdateCheckLastTimeText, L"1700000003");

    // Written back in the same order; only the version has moved on.
    host->version = 11000;
    host->SaveConfig();
    EXPECT_EQ(ReadFile(ConfigPath()), text);
}

TEST_F(HostSettings, ReadsUtf16FileWithByteOrderMark)
{
    const std::wstring text = L"ffmpegDir=/opt/\u00c5ngstr\u00f6m\nwriteLog=1\nversion=11102\n";
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    PlaceConfig(bytes);
    auto host = NewHost();
    EXPECT_EQ(host->ffmpegDir, L"/opt/\u00c5ngstr\u00f6m");
    EXPECT_TRUE(host->writeLog);
    EXPECT_EQ(host->firstRun, 0);
}

TEST_F(HostSettings, EveryLoadStartsAFreshLogAndHandler)
{
    PlaceConfig("version=11102\n");
    WriteFile(LocalFolder() + "Log.txt", "old session\n");
    auto host = NewHost();
    EXPECT_FALSE(Exists(LocalFolder() + "Log.txt"));
    host->errorHandler->Error("something");
    host->LoadSettingsINI();
    EXPECT_EQ(host->errorHandler->errorOccurred, 0);
}

// The settings cannot be written: the maker folder's name is taken by a file.
TEST_F(HostSettings, UnwritableSettingsAreReportedNotFatal)
{
    mkdir(tempHome.configHome().c_str(), 0755);
    WriteFile(tempHome.configHome() + "/Brenvik", "not a folder");
    auto host = NewHost();
    EXPECT_EQ(host->configCreated, 1);
    EXPECT_EQ(host->version, 11102);
    EXPECT_EQ(host->ffmpegDir, L"fftorlin should be local to the plugin");
    ASSERT_NE(host->errorHandler, nullptr);
    // Noted, not raised: settings that cannot be saved must not stop an export.
    EXPECT_EQ(host->errorHandler->errorOccurred, 0);
    const std::wstring last = host->errorHandler->lastNote.ToStdWstring();
    EXPECT_NE(last.find(L"Couldn't write the settings file : "), std::wstring::npos);
    EXPECT_NE(last.find(L"Config.ini"), std::wstring::npos);
    EXPECT_EQ(ReadFile(tempHome.configHome() + "/Brenvik"), "not a folder");
}

TEST_F(HostSettings, SaveFailureAfterLoadIsNotedWithoutStoppingAnything)
{
    auto host = NewHost();
    ASSERT_EQ(host->errorHandler->errorOccurred, 0);
    ovttest::RemoveTree(LocalFolder());
    host->SaveConfig();
    EXPECT_EQ(host->errorHandler->errorOccurred, 0);
    EXPECT_NE(host->errorHandler->lastNote.ToStdWstring().find(L"Couldn't write the settings file"),
              std::wstring::npos);
    EXPECT_FALSE(Exists(ConfigPath()));
}

// A settings file the user made read-only is still read, reported, and never replaced.
TEST_F(HostSettings, ReadOnlySettingsFileIsReadButKept)
{
    const std::string text = "version=11102\nwriteLog=1\n";
    PlaceConfig(text);
    ovttest::WriteProtected readOnly(ConfigPath());
    if (!readOnly.active())
        GTEST_SKIP() << "no way to protect a file on this file system";
    auto host = NewHost();
    EXPECT_EQ(host->configCreated, 0);
    EXPECT_TRUE(host->writeLog);
    EXPECT_EQ(host->errorHandler->errorOccurred, 0);
    EXPECT_NE(host->errorHandler->lastNote.ToStdWstring().find(L"No write access to : "),
              std::wstring::npos);

    host->writeLog = false;
    host->SaveConfig();
    EXPECT_EQ(ReadFile(ConfigPath()), text);
    EXPECT_EQ(Listing(LocalFolder()), "Config.ini\n");
}

// A name that holds no settings file (a folder, a named pipe, a link that leads nowhere) is never
// waited on, read or replaced: the defaults are used, the load says why, and a save leaves it.
TEST_F(HostSettings, SettingsNameHoldingNoFileGivesTheDefaultsAndStays)
{
    struct Case {
        const char* kind;
        std::function<bool(const std::string&)> make;
    } cases[] = {
        {"a folder",
         [](const std::string& p) {
             return mkdir(p.c_str(), 0755) == 0 && WriteFile(p + "/in", "mine");
         }},
        {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }},
        {"a link that leads nowhere",
         [](const std::string& p) { return symlink((p + "-gone").c_str(), p.c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ovttest::RemoveTree(MakerFolder());
        ASSERT_TRUE(ovttest::MakeFolders(LocalFolder()));
        ASSERT_TRUE(c.make(ConfigPath()));
        struct stat before {};
        ASSERT_EQ(lstat(ConfigPath().c_str(), &before), 0);

        auto host = NewHost();
        EXPECT_EQ(host->configCreated, 0);
        EXPECT_FALSE(host->writeLog);
        EXPECT_EQ(host->ffmpegDir, L"fftorlin should be local to the plugin");
        EXPECT_EQ(host->version, 11102);
        EXPECT_EQ(host->errorHandler->errorOccurred, 0);
        const std::string why = "The settings file " + ConfigPath() + " is " + c.kind +
                                ", not a file: the default settings are used.";
        EXPECT_EQ(Narrow(host->settingsProblem), why);
        EXPECT_EQ(Narrow(host->errorHandler->lastNote.ToStdWstring()), why);

        host->writeLog = true;
        host->SaveConfig();
        EXPECT_NE(
            host->errorHandler->lastNote.ToStdWstring().find(L"Couldn't write the settings file"),
            std::wstring::npos);
        struct stat after {};
        ASSERT_EQ(lstat(ConfigPath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Listing(LocalFolder()), "Config.ini\n");
    }
}

// A save that cannot keep the settings says so, naming the file (and where its link leads) and the
// cause, and leaves what is there; once the obstacle is gone the next save works and says nothing.
// Protection that even the super-user meets (the immutable attribute) stands in for permissions
// where the tests run as root.
TEST_F(HostSettings, SaveThatCannotHappenNamesTheFileAndTheCause)
{
    const std::string refused = std::strerror(geteuid() == 0 ? EPERM : EACCES);
    const std::string plain = tempHome.path() + "/plain-file";
    const std::string elsewhere = tempHome.path() + "/dotfiles";
    const struct {
        const char* what;
        std::string linkTo;   // Config.ini is a link to this path; empty: a file of its own
        std::string protect;  // made unwritable for the save; empty: nothing
        std::string where;    // how the message names the file
        std::string cause;
    } cases[] = {
        {"read-only settings file", "", ConfigPath(), ConfigPath(), refused},
        {"read-only settings folder", "", LocalFolder(), ConfigPath(), refused},
        {"link under a regular file", plain + "/Config.ini", "", ConfigPath(),
         "it is a link that leads nowhere"},
        {"link into a read-only folder", elsewhere + "/Config.ini", elsewhere,
         ConfigPath() + " (a link to " + elsewhere + "/Config.ini)", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ovttest::RemoveTree(MakerFolder());
        ovttest::RemoveTree(elsewhere);
        const std::string text = "version=11102\nwriteLog=1\n";
        PlaceConfig(text);
        ASSERT_TRUE(WriteFile(plain, "a file, not a folder"));
        std::string kept = ConfigPath();
        if (!c.linkTo.empty()) {
            ASSERT_TRUE(ovttest::MakeFolders(elsewhere));
            ASSERT_TRUE(WriteFile(elsewhere + "/Config.ini", text));
            ASSERT_EQ(unlink(ConfigPath().c_str()), 0);
            ASSERT_EQ(symlink(c.linkTo.c_str(), ConfigPath().c_str()), 0);
            kept = c.linkTo.rfind(elsewhere, 0) == 0 ? c.linkTo : ConfigPath();
        }
        auto host = NewHost();
        {
            std::unique_ptr<ovttest::WriteProtected> guard;
            if (!c.protect.empty()) {
                guard = std::make_unique<ovttest::WriteProtected>(c.protect);
                if (!guard->active()) {
                    std::printf("skipped: no way to protect %s here\n", c.protect.c_str());
                    continue;
                }
            }
            host->writeLog = false;
            EXPECT_FALSE(host->SaveConfig());
            EXPECT_EQ(Narrow(host->saveProblem),
                      "The settings could not be saved to " + c.where + ": " + c.cause + ".");
            EXPECT_EQ(host->errorHandler->errorOccurred, 0);
            if (kept != ConfigPath() || c.linkTo.empty()) {
                EXPECT_EQ(ReadFile(kept), text);
            }
        }
        if (!c.linkTo.empty() && kept == ConfigPath())
            continue;  // nothing to lift: the link itself is the obstacle
        EXPECT_TRUE(host->SaveConfig());
        EXPECT_TRUE(host->saveProblem.empty()) << Narrow(host->saveProblem);
        EXPECT_NE(ReadFile(kept).find("writeLog=0\n"), std::string::npos) << ReadFile(kept);
    }
}

// A settings file reached through a link is read, and saved where the link leads: the link stays.
TEST_F(HostSettings, LinkedSettingsFileIsReadAndTheLinkKept)
{
    PlaceConfig("");
    const std::string real = tempHome.path() + "/dotfiles-Config.ini";
    WriteFile(real, "version=11102\nwriteLog=1\n");
    ASSERT_EQ(unlink(ConfigPath().c_str()), 0);
    ASSERT_EQ(symlink(real.c_str(), ConfigPath().c_str()), 0);
    auto host = NewHost();
    EXPECT_TRUE(host->writeLog);
    EXPECT_TRUE(host->settingsProblem.empty());
    host->writeLog = false;
    host->SaveConfig();
    char target[4096] = {};
    EXPECT_GT(readlink(ConfigPath().c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), real);
    EXPECT_NE(ReadFile(real).find("writeLog=0"), std::string::npos) << ReadFile(real);
}

// Saving writes a fresh file of a name nobody could plant anything at: whatever waits beside the
// settings file (here at the name a save once took, "<file>.tmp<pid>") is neither written
// through nor left in the settings file's place, also where a link leads the save.
TEST_F(HostSettings, SaveNeverWritesThroughANamePlantedBesideTheFile)
{
    const std::string victim = tempHome.path() + "/victim";
    const std::string elsewhere = tempHome.path() + "/dotfiles/";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "settings file reached through a link" : "settings file itself");
        ovttest::RemoveTree(MakerFolder());
        ovttest::RemoveTree(elsewhere);
        PlaceConfig("version=11102\n");
        std::string real = ConfigPath();
        if (linked) {
            ASSERT_TRUE(ovttest::MakeFolders(elsewhere));
            real = elsewhere + "Config.ini";
            ASSERT_TRUE(WriteFile(real, "version=11102\n"));
            ASSERT_EQ(unlink(ConfigPath().c_str()), 0);
            ASSERT_EQ(symlink(real.c_str(), ConfigPath().c_str()), 0);
        }
        ASSERT_TRUE(WriteFile(victim, "the user's own file"));
        const std::string planted = real + ".tmp" + std::to_string(getpid());
        ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

        auto host = NewHost();
        host->writeLog = true;
        host->SaveConfig();
        EXPECT_EQ(ReadFile(victim), "the user's own file");
        struct stat st {};
        ASSERT_EQ(lstat(real.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_NE(ReadFile(real).find("writeLog=1\n"), std::string::npos) << ReadFile(real);
        EXPECT_TRUE(lstat(planted.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            << "the planted link is not the save's to remove";
        if (linked) {
            ASSERT_EQ(lstat(ConfigPath().c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        const size_t slash = real.rfind('/');
        EXPECT_EQ(Listing(real.substr(0, slash)),
                  "Config.ini\n" + planted.substr(slash + 1) + "\n");
    }
}

// A save keeps the permissions the user gave the settings file, also one reached through a link.
TEST_F(HostSettings, SaveKeepsTheFilesPermissions)
{
    const mode_t oldMask = umask(022);
    const struct {
        mode_t mode;
        bool linked;
    } cases[] = {{0600, false}, {0660, false}, {0600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.linked ? " through a link" : ""));
        ovttest::RemoveTree(MakerFolder());
        PlaceConfig("version=11102\n");
        std::string real = ConfigPath();
        if (c.linked) {
            real = tempHome.path() + "/kept-Config.ini";
            ASSERT_TRUE(WriteFile(real, "version=11102\n"));
            ASSERT_EQ(unlink(ConfigPath().c_str()), 0);
            ASSERT_EQ(symlink(real.c_str(), ConfigPath().c_str()), 0);
        }
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);

        auto host = NewHost();
        host->openDirEnd = true;
        host->SaveConfig();
        struct stat st {};
        ASSERT_EQ(lstat(real.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_NE(ReadFile(real).find("openDirEnd=1\n"), std::string::npos);
    }
    umask(oldMask);
}

// Files saved by other editors: a UTF-8 byte-order mark says nothing but "UTF-8" (the text after
// it is read as in any file), and a line without a name is ignored, never an assertion of the
// toolkit (on a display it would wait in a window).
TEST_F(HostSettings, ByteOrderMarkAndNamelessLinesAreTakenInStride)
{
    static std::vector<std::string> assertions;
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString& file, int line, const wxString&, const wxString& cond, const wxString&) {
            assertions.push_back(file.utf8_string() + ":" + std::to_string(line) + " " +
                                 cond.utf8_string());
        });
    const struct {
        const char* what;
        std::string file;
        const wchar_t* ffmpegDir;
        long long windowWidth;
    } cases[] = {
        {"mark, then a byte that is not UTF-8",
         "\xEF\xBB\xBFwindowWidth=640\nffmpegDir=/opt/caf\xE9\nwriteLog=1\n", L"/opt/caf\u00e9",
         640},
        {"line without a name", "=value\nwriteLog=1\nwindowWidth=640\nffmpegDir=/x\n", L"/x", 640},
        {"blank name, an equals sign alone, old Mac line ends",
         "writeLog=1\r  = x\r=\rwindowWidth=640\rffmpegDir=/x\r", L"/x", 640},
        {"nameless line under a header", "[General]\n\t=y\nwriteLog=1\nwindowWidth=640\n",
         L"fftorlin should be local to the plugin", 640},
        {"mark and a nameless line first",
         "\xEF\xBB\xBF=1\nwriteLog=1\nwindowWidth=640\nffmpegDir=/x\n", L"/x", 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        assertions.clear();
        PlaceConfig(c.file);
        auto host = NewHost();
        EXPECT_TRUE(host->settingsProblem.empty()) << Narrow(host->settingsProblem);
        EXPECT_TRUE(host->writeLog);
        EXPECT_EQ(host->windowWidth, c.windowWidth);
        EXPECT_EQ(host->ffmpegDir, c.ffmpegDir);
        EXPECT_TRUE(assertions.empty()) << (assertions.empty() ? "" : assertions.front());
    }
    wxSetAssertHandler(previous);
}

}  // namespace
