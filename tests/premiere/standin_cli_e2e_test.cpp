// The command the README shows, run as a program: a real export from a shell.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bvProcess.h"
#include "ovtTestLimits.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "ovtTestSignals.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestWait.h"

namespace {

using StandinCliExport = ovttest::TempHomeTest;

TEST_F(StandinCliExport, ExportsFromTheShell)
{
    const char* dir = std::getenv("OVT_TEST_BIN_DIR");
    const std::string bin = dir ? dir : ".";
    const std::string movie = tempHome.path() + "/out.mov";
    int status = 0;
    const std::string out =
        ovttest::RunCapture({bin + "/standin-premiere", "--plugin", bin + "/ovelta-exporter.so",
                             "--sequence", "320x180@25", "--seconds", "1", "--export", movie},
                            &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("export " + movie + ": 0 (25 frames rendered)"), std::string::npos) << out;
    auto p = ovttest::Probe(movie);
    EXPECT_EQ(ovttest::StreamField(p, "video", "nb_read_frames"), "25");
    EXPECT_EQ(ovttest::StreamField(p, "audio", "channels"), "2");
}

TEST_F(StandinCliExport, ExportsWithoutSound)
{
    const std::string bin = ovttest::BinDir();
    const std::string movie = tempHome.path() + "/quiet.mov";
    int status = 0;
    const std::string out = ovttest::RunCapture(
        {bin + "/standin-premiere", "--plugin", bin + "/ovelta-exporter.so", "--sequence",
         "64x48@25", "--frames", "3", "--no-audio", "--export", movie},
        &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    auto p = ovttest::Probe(movie);
    EXPECT_EQ(ovttest::StreamField(p, "video", "nb_read_frames"), "3");
    EXPECT_EQ(ovttest::StreamField(p, "audio", "channels"), "");
}

// The exporter's road to the engine: a name keeps every character a file name may hold, a path
// naming a folder is refused before anything is made (never a movie beside it or a hidden one in
// it), and a frame rate above the file's limit is refused before any encoder starts.
TEST_F(StandinCliExport, OutputPathsAndRatesTakeTheEnginesRules)
{
    const std::string bin = ovttest::BinDir();
    auto run = [&](const std::string& sequence, const std::string& path, int* code) {
        int status = 0;
        const std::string out =
            ovttest::RunCapture({bin + "/standin-premiere", "--plugin", bin + "/ovelta-exporter.so",
                                 "--sequence", sequence, "--frames", "3", "--export", path},
                                &status);
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    };
    const std::string dir = tempHome.path();
    ovttest::WriteFile(dir + "/ab.mov", "precious");
    int code = -1;
    std::string out = run("64x48@25", dir + "/a:b.mov", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(ovttest::StreamField(ovttest::Probe(dir + "/a:b.mov"), "video", "nb_read_frames"),
              "3");
    EXPECT_EQ(ovttest::ReadFile(dir + "/ab.mov"), "precious");

    const std::string folder = dir + "/adir";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    const std::vector<std::string> before = ovttest::Listing(dir);
    for (const std::string& given : {folder, folder + "/.", folder + "/..", folder + "/"}) {
        SCOPED_TRACE(given);
        out = run("64x48@25", given, &code);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find("The output path names a folder, not a movie file: " + given),
                  std::string::npos)
            << out;
        EXPECT_TRUE(ovttest::Listing(folder).empty());
        EXPECT_EQ(ovttest::Listing(dir), before);
    }

    out = run("64x48@256", dir + "/fast.mov", &code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("A MOV file holds at most 255 frames a second"), std::string::npos) << out;
    EXPECT_NE(out.find("(0 frames rendered)"), std::string::npos) << out;
    EXPECT_FALSE(ovttest::Exists(dir + "/fast.mov"));
}

// Ctrl-C, SIGTERM, a hang-up or a quit to the host while it exports is the user's cancel: the
// export stops, nothing of it stays (its private folder included, an older file at the path
// untouched), no encoder runs on, and the host ends as a program stopped by that signal.
TEST_F(StandinCliExport, ASignalCancelsTheExport)
{
    const std::string bin = ovttest::BinDir();
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const std::string folder = tempHome.path() + "/out" + std::to_string(signalNumber);
        ASSERT_TRUE(ovttest::MakeFolders(folder));
        const std::string movie = folder + "/long.mov";
        const std::string pids = folder + ".pids";
        std::ofstream(movie) << "OLD MOVIE";
        const pid_t host = fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            ovttest::TakeStopSignalsByDefault();
            setenv("FFTORLIN_FFMPEG", ovttest::FakeStockProgram().c_str(), 1);
            setenv("FAKE_PIDS", pids.c_str(), 1);
            setenv("FAKE_ROLE", "none", 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl((bin + "/standin-premiere").c_str(), "standin-premiere", "--plugin",
                  (bin + "/ovelta-exporter.so").c_str(), "--sequence", "64x48@25", "--seconds",
                  "600", "--export", movie.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Once the export writes into its private folder, the user stops it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        bool started = false;
        while (!started && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : ovttest::Listing(folder))
                started = started || name.rfind(".ovelta", 0) == 0;
            if (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(started);
        kill(host, signalNumber);
        int status = 0;
        ASSERT_EQ(waitpid(host, &status, 0), host);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
        EXPECT_EQ(ovttest::ReadFile(movie), "OLD MOVIE");
        for (const std::string& name : ovttest::Listing(folder))
            EXPECT_TRUE(name == "long.mov" || name == "long.mov.log") << name;
        for (pid_t pid : ovttest::PidsIn(pids))
            EXPECT_FALSE(ovttest::Alive(pid)) << "encoder " << pid << " is still running";
    }
}

// A stop signal the host was started with ignored (`nohup`) stays ignored: sent mid-export, it
// cancels nothing and the movie is finished.
TEST_F(StandinCliExport, AStopSignalStartedIgnoredLetsTheExportFinish)
{
    const std::string bin = ovttest::BinDir();
    const std::string gate = tempHome.path() + "/gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const std::string pids = tempHome.path() + "/pids";
    const std::vector<std::string> env = ovttest::EnvironmentWith(
        {"FFTORLIN_FFMPEG=" + ovttest::FakeStockProgram(), "FAKE_PIDS=" + pids, "FAKE_ROLE=video",
         "FAKE_MODE=gate", "FAKE_STALLED=" + tempHome.path() + "/stalled", "FAKE_GATE=" + gate});
    bvSpawnOptions options;
    options.in.kind = options.out.kind = options.err.kind = bvStdio::Null;
    options.environment = &env;
    const std::string movie = tempHome.path() + "/held.mov";
    // Far more picture than the held encoder's pipe takes: the host is still handing over frames
    // when the signal comes.
    const bvChild host =
        bvSpawn(ovttest::StartedIgnoring(
                    SIGHUP, {bin + "/standin-premiere", "--plugin", bin + "/ovelta-exporter.so",
                             "--sequence", "320x180@25", "--frames", "50", "--export", movie}),
                options);
    ASSERT_TRUE(host.started()) << host.error;
    std::string why;
    const bool signalled = ovttest::SignalWhileHeldAtGate(host.pid, SIGHUP, gate, &why);
    int status = 0;
    const bool ended = bvWaitChild(host.pid, &status, 120000) == bvChildState::Ended;
    if (!ended) {
        kill(host.pid, SIGKILL);
        (void)bvWaitChild(host.pid, &status);
    }
    ASSERT_TRUE(signalled) << why;
    ASSERT_TRUE(ended) << "the host did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ovttest::StreamField(ovttest::Probe(movie), "video", "nb_read_frames"), "50");
    for (pid_t pid : ovttest::PidsIn(pids))
        EXPECT_FALSE(ovttest::Alive(pid)) << "encoder " << pid << " is still running";
}

// A signal that comes once the export has put its movie at the path stops nothing: the host ends
// with the export's own result, 0, and the movie is whole. The settings ask to reveal the finished
// movie; a stand-in for the file manager's helper holds the export there until the signal is sent.
TEST_F(StandinCliExport, ASignalAfterTheMovieIsAtItsPathLeavesTheExportsResult)
{
    const std::string bin = ovttest::BinDir();
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(ovttest::MakeFolders(config));
    ASSERT_TRUE(ovttest::WriteFile(config + "/Config.ini", "version=11102\nopenDirEnd=1\n"));
    const std::string helpers = tempHome.path() + "/helpers";
    const std::string revealing = tempHome.path() + "/revealing";
    const std::string release = tempHome.path() + "/release";
    ASSERT_TRUE(ovttest::MakeFolders(helpers));
    // Notes that the movie is being revealed, then waits for the test's word.
    const std::string holdOn =
        ": > '" + revealing + "'\nuntil [ -e '" + release + "' ]; do sleep 0.01; done\n";
    ASSERT_TRUE(ovttest::WriteScript(helpers + "/gdbus", holdOn));
    const std::string movie = tempHome.path() + "/done.mov";
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        ovttest::TakeStopSignalsByDefault();
        setenv("PATH", (helpers + ":/usr/bin:/bin").c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl((bin + "/standin-premiere").c_str(), "standin-premiere", "--plugin",
              (bin + "/ovelta-exporter.so").c_str(), "--sequence", "64x48@25", "--frames", "5",
              "--export", movie.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool revealed = ovttest::WaitUntil([&] { return ovttest::Exists(revealing); });
    kill(host, revealed ? SIGINT : SIGKILL);
    // The helper ends once the signal is sent, and the export with it.
    ASSERT_TRUE(ovttest::WriteFile(release, ""));
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    ASSERT_TRUE(revealed) << "the finished movie was never revealed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ovttest::StreamField(ovttest::Probe(movie), "video", "nb_read_frames"), "5");
}

}  // namespace

namespace {

// Under a real limit on processes and threads, each limit refuses another start an export needs
// (the thread encoders are started from, the encoder search's process or reader thread, an
// encoder or its reader, the encoders' own threads). Whichever it is, the host's export ends with a
// complete movie or with an error event saying what could not be started and why, never a crash
// or a missing encoder, and nothing of it runs on or stays. The host runs as a user of its own, so
// that the limit counts only the host and what it starts.
TEST(ProcessLimit, EveryStartTheExporterNeedsEndsInATrueVerdict)
{
    const long uid = ovttest::UnusedUserId();
    if (uid < 0)
        GTEST_SKIP() << "a limit that counts only the host needs a user of its own (run as root)";
    ovttest::ScopedTempHome home;
    ASSERT_TRUE(ovttest::HandOver(home.path(), uid));
    const std::string bin = ovttest::BinDir();
    const std::vector<std::string> load = {bin + "/standin-premiere", "--plugin",
                                           bin + "/ovelta-exporter.so"};
    int refusals = 0;
    const std::vector<ovttest::LimitedExport> runs = ovttest::RunHostUnderLimits(
        load, {"--sequence", "64x48@25", "--frames", "2"}, "--export", home.path(), uid, &refusals);
    ASSERT_FALSE(runs.empty());
    // Just enough to load the plug-in leaves nothing for the encoder search.
    EXPECT_NE(runs[0].result.out.find("[error] Ovelta Error: The encoder " + bin +
                                      "/fftorlin could not be checked: "),
              std::string::npos)
        << runs[0].result.out;
    EXPECT_GE(refusals, 2) << "the limits refused too few of the export's own starts";
}

}  // namespace
