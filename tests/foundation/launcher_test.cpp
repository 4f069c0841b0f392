// The system launcher, driven against stand-in helper programs placed on a private PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bvWXUtils.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"

namespace {

class SystemLauncher : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        const char* p = std::getenv("PATH");
        oldPath_ = p ? p : "";
        bin_ = tempHome.path() + "/bin";
        mkdir(bin_.c_str(), 0755);
        log_ = tempHome.path() + "/calls.txt";
        setenv("OVT_FAKE_LOG", log_.c_str(), 1);
        setenv("PATH", ("relative/bin:" + bin_).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("OVT_FAKE_LOG");
    }

    // A helper that records its name and arguments, one per line, and exits with code.
    void fakeHelper(const std::string& name, int code)
    {
        ASSERT_TRUE(ovttest::WriteScript(
            bin_ + "/" + name,
            "for a in \"${0##*/}\" \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$OVT_FAKE_LOG\"\n"
            "exit " +
                std::to_string(code) + "\n"));
    }

    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static bvLaunchRequest request(bvLaunchRequest::Kind kind, const std::string& target)
    {
        bvLaunchRequest r;
        r.kind = kind;
        r.target = target;
        return r;
    }

    std::string bin_, log_, oldPath_;
};

}  // namespace

TEST_F(SystemLauncher, RevealsThroughTheFileManagerService)
{
    fakeHelper("gdbus", 0);
    fakeHelper("xdg-open", 0);
    EXPECT_TRUE(bvSystemLaunch(request(bvLaunchRequest::RevealFile, "/out/My Clip's.mov")));
    const std::vector<std::string> expected = {"gdbus",
                                               "call",
                                               "--session",
                                               "--timeout",
                                               "5",
                                               "--dest",
                                               "org.freedesktop.FileManager1",
                                               "--object-path",
                                               "/org/freedesktop/FileManager1",
                                               "--method",
                                               "org.freedesktop.FileManager1.ShowItems",
                                               "['file:///out/My%20Clip%27s.mov']",
                                               ""};
    EXPECT_EQ(calls(), expected);
}

TEST_F(SystemLauncher, FallsBackToOpeningTheFolder)
{
    fakeHelper("gdbus", 1);
    fakeHelper("xdg-open", 0);
    EXPECT_TRUE(bvSystemLaunch(request(bvLaunchRequest::RevealFile, "/out/dir/clip.mov")));
    const std::vector<std::string> got = calls();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), "gdbus");
    EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()),
              (std::vector<std::string>{"xdg-open", "file:///out/dir"}));
}

TEST_F(SystemLauncher, OpensFoldersAndWebAddressesWithXdgOpen)
{
    fakeHelper("xdg-open", 0);
    EXPECT_TRUE(bvSystemLaunch(request(bvLaunchRequest::OpenFolder, "/out/a b/")));
    EXPECT_TRUE(bvSystemLaunch(request(bvLaunchRequest::OpenURL, "https://example.invalid/x?y=1")));
    EXPECT_FALSE(bvSystemLaunch(request(bvLaunchRequest::OpenURL, "file:///etc/passwd")));
    EXPECT_FALSE(bvSystemLaunch(request(bvLaunchRequest::OpenFolder, "relative/dir")));
    EXPECT_EQ(calls(), (std::vector<std::string>{"xdg-open", "file:///out/a%20b/", "xdg-open",
                                                 "https://example.invalid/x?y=1"}));
}

TEST_F(SystemLauncher, IgnoresRelativePathEntries)
{
    // Only the relative entry holds a helper: nothing may run.
    const std::string rel = tempHome.path() + "/relative/bin";
    ASSERT_EQ(mkdir((tempHome.path() + "/relative").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(rel.c_str(), 0755), 0);
    ASSERT_TRUE(ovttest::WriteScript(rel + "/xdg-open", "echo ran >> \"$OVT_FAKE_LOG\"\n"));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(tempHome.path().c_str()), 0);
    const bool launched = bvSystemLaunch(request(bvLaunchRequest::OpenFolder, "/out"));
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_FALSE(launched);
    EXPECT_TRUE(calls().empty());
}

// A helper still running after the launcher's short wait is collected by a thread of its own. With
// no thread to spare, the launcher still answers (the helper was handed the request) instead of
// ending the program on an exception. Tried under a real limit on processes and threads, as a user
// of its own: room for this process and the helper, none for a thread.
TEST_F(SystemLauncher, HelperThatStaysWithNoThreadToSpare)
{
    const long uid = ovttest::UnusedUserId();
    if (uid < 0)
        GTEST_SKIP() << "a limit that counts only this test's processes needs a user of its own "
                        "(run as root)";
    const std::string pidFile = tempHome.path() + "/helper.pid";
    ASSERT_TRUE(ovttest::WriteScript(bin_ + "/xdg-open",
                                     "echo $$ > '" + pidFile + "'\nexec /bin/sleep 600\n"));
    ASSERT_TRUE(ovttest::HandOver(tempHome.path(), uid));
    const pid_t tried = fork();
    ASSERT_GE(tried, 0);
    if (tried == 0) {
        // As in a host: an exception that escaped would end the process.
        auto launch = [uid]() noexcept {
            const struct rlimit two = {2, 2};
            return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(uid)) == 0 &&
                   setuid(static_cast<uid_t>(uid)) == 0 && setrlimit(RLIMIT_NPROC, &two) == 0 &&
                   bvSystemLaunch(request(bvLaunchRequest::OpenFolder, "/out"));
        };
        std::_Exit(launch() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(tried, &status, 0), tried);
    const pid_t helper = static_cast<pid_t>(std::atol(ovttest::ReadFile(pidFile).c_str()));
    if (helper > 0)
        kill(helper, SIGKILL);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_GT(helper, 0) << "the helper never ran";
}
