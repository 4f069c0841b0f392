// The levelled logger, activated in a temporary home: header, level filtering, line prefixes,
// the previous session's file, the folder it writes in and the failures it records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/utsname.h>
#include <unistd.h>

#include "FileTreeSupport.h"
#include "bvConfig.h"
#include "bvFileSystem.h"
#include "bvLogging.h"
#include "bvStrings.h"
#include "ovtTestEnv.h"

namespace {

std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    const std::string text = ovttest::ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines after the header block (which opens and closes with a rule of dashes).
std::vector<std::string> messageLines(const std::string& path)
{
    const std::vector<std::string> lines = linesOf(path);
    const std::string rule(68, '-');
    const auto first = std::find(lines.begin(), lines.end(), rule);
    if (first == lines.end())
        return {};
    const auto second = std::find(first + 1, lines.end(), rule);
    if (second == lines.end())
        return {};
    return std::vector<std::string>(second + 1, lines.end());
}

std::string paddedThreadId()
{
    std::string id = std::to_string(gettid());
    if (id.size() < 5)
        id.append(5 - id.size(), ' ');
    return id;
}

class Logger : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        saved_ = g_config;
        g_config.productFolderName = "Ovelta";
        logs = tempHome.configHome() + "/Brenvik/Ovelta/Logs";
    }
    void TearDown() override
    {
        g_config = saved_;
        g_logger.desactivateFileLogging();
        g_logger.logFolder.clear();
        g_logger.logFilePath.clear();
    }
    std::string logs;

private:
    BvConfig saved_;
};

}  // namespace

TEST_F(Logger, DeactivatedUntilAskedAndWritesNothing)
{
    BvLogging logger;
    EXPECT_FALSE(g_logger.isLoggingActivated(BV_LOG_ERR));
    for (BV_LOG_LVL level : {BV_LOG_TRACE, BV_LOG_INFO, BV_LOG_ERR, BV_LOG_DESACTIVATED}) {
        EXPECT_FALSE(logger.isLoggingActivated(level));
        logger.log(L"dropped", level, __FILE__, "test");
    }
    EXPECT_FALSE(ovttest::Exists(tempHome.configHome() + "/Brenvik"));
}

TEST_F(Logger, HeaderCarriesDateHostLibraryAndSystemReport)
{
    g_config.productVersion = BvVersion{4, 5, 6, 0};
    g_config.buildNumber = 789;
    BvLogging logger;
    logger.activateFileLogging(BV_LOG_INFO, "session.log", BV_APP_DESKTOP, "1.2.3");
    EXPECT_EQ(logger.logFilePath, bvString::from_utf8String_to_wstring(logs + "/session.log"));

    const std::vector<std::string> lines = linesOf(logs + "/session.log");
    ASSERT_GE(lines.size(), 8u);
    const std::string rule(68, '-');
    EXPECT_EQ(lines[0], rule);
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(R"(Log creation DateTime : \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << lines[1];
    EXPECT_EQ(lines[2], "Host and version : Desktop 1.2.3");
    EXPECT_EQ(lines[3], "Fennory version 4.5.6 - BUILD 789");
    utsname name{};
    uname(&name);
    EXPECT_EQ(lines[4], std::string("Architecture : ") + name.machine);
    EXPECT_EQ(lines[5], "Hardware informations : ");
    for (const char* heading :
         {"     - System : ", "         - Core number : ", "         - CPU vendor : ",
          "     - OS Version : ", "     - Memory : ", "        - Total RAM : ", "    - Drive : "}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind(heading, 0) == 0;
        })) << heading;
    }
    EXPECT_EQ(lines.back(), rule);

    BvLogging other;
    other.activateFileLogging(BV_LOG_INFO, "versioned.log", BV_APP_PREMIERE_PRO,
                              BvVersion{1, 2, 3, 4});
    EXPECT_EQ(linesOf(logs + "/versioned.log").at(2),
              "Host and version : Premiere Pro 1.2.3.beta4");
}

TEST_F(Logger, LevelFiltering)
{
    const BV_LOG_LVL levels[] = {BV_LOG_TRACE, BV_LOG_DEBUG, BV_LOG_INFO, BV_LOG_WARN, BV_LOG_ERR};
    const char* names[] = {"TRACE", "DEBUG", "INFO ", "WARN ", "ERR  "};
    for (BV_LOG_LVL threshold : {BV_LOG_TRACE, BV_LOG_INFO, BV_LOG_ERR, BV_LOG_DESACTIVATED}) {
        const std::string file = "level" + std::to_string(threshold) + ".log";
        BvLogging logger;
        logger.activateFileLogging(threshold, file, BV_APP_DESKTOP, "1");
        for (BV_LOG_LVL level : levels)
            logger.log(L"message", level, "src.cpp", "fn");
        logger.log(L"never", BV_LOG_DESACTIVATED, "src.cpp", "fn");
        EXPECT_FALSE(logger.isLoggingActivated(BV_LOG_DESACTIVATED));

        std::vector<std::string> expected;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(logger.isLoggingActivated(levels[i]), levels[i] >= threshold);
            if (levels[i] >= threshold)
                expected.push_back(names[i]);
        }
        std::vector<std::string> written;
        for (const std::string& line : messageLines(logs + "/" + file))
            written.push_back(line.substr(line.find('|') + 1, 5));
        EXPECT_EQ(written, expected) << "threshold " << threshold;
    }
}

TEST_F(Logger, LinePrefixes)
{
    BvLogging logger;
    logger.activateFileLogging(BV_LOG_TRACE, "lines.log", BV_APP_DESKTOP, "1");
    logger.log(L"Log folder exists now", BV_LOG_INFO, "/x/y/bvFileSystem.cpp", "getLogFolder");
    std::string otherId;
    std::thread([&] {
        otherId = paddedThreadId();
        logger.log(L"from a worker", BV_LOG_WARN, "averyveryverylongsourcename.cpp", "work");
    }).join();

    const std::vector<std::string> lines = messageLines(logs + "/lines.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\d+\|INFO \|)" + paddedThreadId() +
                             R"(\|bvFileSystem   \| getLogFolder\|Log folder exists now)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1],
        std::regex(R"(\d+\|WARN \|)" + otherId + R"(\|averyveryverylo\| work\|from a worker)")))
        << lines[1];
    EXPECT_NE(otherId, paddedThreadId());

    const struct {
        const char* path;
        const wchar_t* stem;
    } stems[] = {
        {"/x/y/bvFileSystem.cpp", L"bvFileSystem   "},
        {"noext", L"noext          "},
        {"a.b.c", L"a.b            "},
        {"dir.d/file", L"file           "},
        {"exactlyfifteen1.h", L"exactlyfifteen1"},
        {"", L"               "},
    };
    for (const auto& s : stems)
        EXPECT_EQ(GetPathFilename(s.path), s.stem) << s.path;
}

TEST_F(Logger, PreviousSessionKeptUnderItsSecondName)
{
    BvLogging logger;
    logger.activateFileLogging(BV_LOG_INFO, "plugin.log", BV_APP_DESKTOP, "1");
    logger.log(L"first session", BV_LOG_INFO, "a.cpp", "f");
    logger.activateFileLogging(BV_LOG_INFO, "plugin.log", BV_APP_DESKTOP, "1");
    logger.log(L"second session", BV_LOG_INFO, "a.cpp", "f");

    auto holds = [](const std::string& path, const char* text) {
        return ovttest::ReadFile(path).find(text) != std::string::npos;
    };
    EXPECT_TRUE(holds(logs + "/plugin_lastSession.log", "first session"));
    EXPECT_FALSE(holds(logs + "/plugin.log", "first session"));
    EXPECT_TRUE(holds(logs + "/plugin.log", "second session"));

    logger.activateFileLogging(BV_LOG_INFO, "plugin.log", BV_APP_DESKTOP, "1");
    EXPECT_TRUE(holds(logs + "/plugin_lastSession.log", "second session"));
    EXPECT_FALSE(holds(logs + "/plugin_lastSession.log", "first session"));
    std::vector<std::wstring> files;
    bvFileSystem::readDirectory(bvString::from_utf8String_to_wstring(logs), files);
    EXPECT_EQ(files.size(), 2u);

    EXPECT_EQ(logger.getOldSessionFilepathFromCurrentOne(L"log"), L"log_lastSession.log");
    EXPECT_EQ(logger.getOldSessionFilepathFromCurrentOne(L"/a/plugin.log"),
              L"/a/plugin_lastSession.log");
}

TEST_F(Logger, NoFolderMeansNoFileAnywhere)
{
    const std::string name = "ovt-logger-test-" + std::to_string(getpid()) + ".log";
    const std::string blocker = tempHome.path() + "/plain-file";
    ovttest::WriteFile(blocker, "x");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);

    BvLogging logger;
    logger.activateFileLogging(BV_LOG_TRACE, name, BV_APP_DESKTOP, "1");
    logger.log(L"nowhere to go", BV_LOG_ERR, "a.cpp", "f");
    EXPECT_FALSE(logger.fileLoggingActive);
    EXPECT_TRUE(logger.logFilePath.empty());
    EXPECT_FALSE(ovttest::Exists("/" + name));
    EXPECT_EQ(ovttest::ReadFile(blocker), "x");
}

TEST_F(Logger, FileNameCannotLeaveTheLogFolder)
{
    for (const char* name : {"../escape.log", "sub/inner.log", "..", ""}) {
        BvLogging logger;
        logger.activateFileLogging(BV_LOG_TRACE, name, BV_APP_DESKTOP, "1");
        logger.log(L"kept in", BV_LOG_ERR, "a.cpp", "f");
        EXPECT_FALSE(logger.fileLoggingActive) << name;
    }
    EXPECT_FALSE(ovttest::Exists(logs + "/../escape.log"));
    std::vector<std::wstring> files;
    bvFileSystem::readDirectory(bvString::from_utf8String_to_wstring(logs), files);
    EXPECT_TRUE(files.empty());
}

// A link planted at the log's own name, before the session or between two lines, leads nowhere:
// the log never creates or writes a file through it.
TEST_F(Logger, LinkAtTheLogsNameIsNeverFollowed)
{
    ASSERT_EQ(bvFileSystem::createDirectoryRecursively(logs).isError, 0);
    const std::string log = logs + "/session.log";
    const struct {
        const char* what;
        bool beforeSession;
        bool targetExists;
    } cases[] = {
        {"dangling link before the session", true, false},
        {"link to a file between two lines", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = tempHome.path() + "/elsewhere.txt";
        unlink(target.c_str());
        if (c.targetExists)
            ovttest::WriteFile(target, "keep");
        unlink(log.c_str());
        BvLogging logger;
        if (c.beforeSession)
            ovttest::makeLink(target, log);
        logger.activateFileLogging(BV_LOG_INFO, "session.log", BV_APP_DESKTOP, "1");
        if (!c.beforeSession) {
            ASSERT_EQ(unlink(log.c_str()), 0);
            ovttest::makeLink(target, log);
        }
        logger.log(L"a line", BV_LOG_INFO, "a.cpp", "f");
        if (c.targetExists)
            EXPECT_EQ(ovttest::ReadFile(target), "keep");
        else
            EXPECT_FALSE(ovttest::Exists(target));
    }
}

TEST_F(Logger, Utf8LinesFromSeveralThreadsStayWhole)
{
    BvLogging logger;
    logger.activateFileLogging(BV_LOG_DEBUG, "threads.log", BV_APP_DESKTOP, "1");
    logger.log(L"\u00e9t\u00e9 \u6f22\u5b57 clip", BV_LOG_INFO, "a.cpp", "f");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 100; ++i)
                logger.log(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i),
                           BV_LOG_DEBUG, "worker.cpp", "run");
        });
    }
    for (auto& t : threads)
        t.join();

    const std::vector<std::string> lines = messageLines(logs + "/threads.log");
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_NE(lines[0].find("|\xc3\xa9t\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 clip"), std::string::npos);
    const std::regex pattern(R"(\d+\|DEBUG\|\d+ *\|worker         \| run\|thread [0-3] line \d+)");
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], pattern)) << lines[i];
}

TEST_F(Logger, FolderOperations)
{
    BvLogging logger;
    std::wstring folder;
    ASSERT_EQ(logger.getFinalLogFolder(folder).isError, 0);
    EXPECT_EQ(folder, bvString::from_utf8String_to_wstring(tempHome.configHome() +
                                                           "/Brenvik/Ovelta/Final_Zip_To_Send"));
    EXPECT_TRUE(bvFileSystem::isFolderPath(folder));

    std::vector<std::wstring> folders = {L"earlier"};
    EXPECT_EQ(logger.getAppLogFolder(folders).isError, 0);
    EXPECT_EQ(folders,
              (std::vector<std::wstring>{L"earlier", L"/var/lib/systemd/coredump",
                                         bvString::from_utf8String_to_wstring(
                                             tempHome.configHome() + "/Adobe/Premiere Pro")}));

    ASSERT_EQ(logger.getLogFolder(folder).isError, 0);
    EXPECT_EQ(folder, bvString::from_utf8String_to_wstring(logs));
    setenv("XDG_CONFIG_HOME", "/proc/none", 1);  // the folder found first is kept
    ASSERT_EQ(logger.getLogFolder(folder).isError, 0);
    EXPECT_EQ(folder, bvString::from_utf8String_to_wstring(logs));
}

TEST_F(Logger, FailuresOfFolderOperationsAreLogged)
{
    g_logger.activateFileLogging(BV_LOG_ERR, "global.log", BV_APP_DESKTOP, "1");
    const std::string blocker = tempHome.path() + "/plain-file";
    ovttest::WriteFile(blocker, "x");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    const std::string cause = "Impossible to create Directory at : " + blocker + "/Brenvik";

    BvLogging logger;
    std::wstring folder = L"emptied";
    EXPECT_EQ(logger.getFinalLogFolder(folder).isError, 1);
    EXPECT_EQ(folder, L"");
    EXPECT_EQ(logger.getLogFolder(folder).isError, 1);

    setenv("XDG_CONFIG_HOME", tempHome.configHome().c_str(), 1);
    ASSERT_EQ(bvFileSystem::getOrCreateProductCacheFolder(folder).isError, 0);
    ovttest::WriteFile(tempHome.configHome() + "/Brenvik/Ovelta/Cache/odd-\xff", "12345");
    bvFileSystem::getCacheSpaceTaken();

    const std::vector<std::string> lines = messageLines(logs + "/global.log");
    ASSERT_EQ(lines.size(), 3u);
    const std::string prefix = R"(\d+\|ERR  \|\d+ *\|)";
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex(prefix +
                                              R"(bvLogging      \| getFinalLogFolder\|)"
                                              R"(Impossible to get or Create QV Cache Folder : )" +
                                              cause)))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex(prefix + R"(bvLogging      \| getLogFolder\|)" + cause)))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2],
        std::regex(
            prefix +
            R"(bvFileSystem   \| getCacheSpaceTaken\|Error raised during getCacheSpaceTaken call : wstring_convert: from_bytes error)")))
        << lines[2];
}

TEST(AppNames, NamesAndUnknownValues)
{
    const struct {
        int value;
        const char* name;
    } cases[] = {{0, "Unknown"},
                 {1, "Premiere Pro"},
                 {2, "Premiere Elements"},
                 {3, "After Effects"},
                 {4, "Adobe Media Encoder"},
                 {9, "Character Animator"},
                 {10, "Desktop"},
                 {11, "11"},
                 {42, "42"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AppEnumToStr(static_cast<BV_APP_ENUM>(c.value)), c.name);
        EXPECT_EQ(AppEnumToWStr(static_cast<BV_APP_ENUM>(c.value)),
                  bvString::from_utf8String_to_wstring(c.name));
    }
    EXPECT_STREQ(BvLogging::loggingLevelStr[5], "DESACTIVATED");
    for (const wchar_t* aligned : BvLogging::loggingLevelWStrAligned)
        EXPECT_EQ(std::wcslen(aligned), 5u);
}
