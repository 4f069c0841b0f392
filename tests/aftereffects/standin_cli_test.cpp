// standin-aftereffects from a shell: the README's command, a project saved with chosen options and
// rendered again after reopening, and the usage error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OutmodTestSupport.h"
#include "bvProcess.h"
#include "ovtTestFiles.h"
#include "ovtTestLimits.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "ovtTestSignals.h"
#include "ovtTestWait.h"

namespace {

using namespace outmod;
using ovttest::Probe;
using ovttest::RunCapture;
using ovttest::StreamField;

class StandinProgram : public ovttest::TempHomeTest {
public:
    std::string Run(std::vector<std::string> args, int* exitCode)
    {
        args.insert(args.begin(), {BinDir() + "standin-aftereffects", "--plugin", PluginPath()});
        int status = 0;
        const std::string out = RunCapture(args, &status);
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
    std::string Folder() const { return tempHome.path(); }
};

TEST_F(StandinProgram, ReadmeCommandRendersAMovieAndGivesEverythingBack)
{
    int code = -1;
    const std::string movie = Folder() + "/out.mov";
    const std::string out = Run(
        {"--comp", "192x108@23.976", "--seconds", "1", "--depth", "64", "--render", movie}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("output modules: \"Ovelta .mov\" \"Ovelta .mp4\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("0 live; locks held 0; misuse 0"), std::string::npos) << out;
    EXPECT_NE(out.find("all released"), std::string::npos) << out;
    auto probe = Probe(movie);
    EXPECT_EQ(StreamField(probe, "video", "codec_name"), "h264");
    EXPECT_EQ(StreamField(probe, "video", "r_frame_rate"), "24000/1001");
    EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "24");
    EXPECT_EQ(StreamField(probe, "audio", "codec_name"), "aac");
}

TEST_F(StandinProgram, ProjectKeepsTheOptionsGivenOnTheCommandLine)
{
    ovtOptionsSealed record =
        Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_4444; });
    std::string base64;
    ASSERT_TRUE(ovtOS_ToEPSTR(&record, &base64));
    const std::string project = Folder() + "/clip.sae";
    int code = -1;
    std::string out = Run({"--comp", "64x36@25", "--frames", "5", "--options", base64, "--describe",
                           "--save", project},
                          &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("item 1 comment: ProRes 4444"), std::string::npos) << out;

    const std::string movie = Folder() + "/again.mov";
    out = Run({"--open", project, "--render", movie}, &code);
    EXPECT_EQ(code, 0) << out;
    auto probe = Probe(movie);
    EXPECT_EQ(StreamField(probe, "video", "codec_name"), "prores");
    EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "5");
}

// The output module's road to the engine: a name keeps every character a file name may hold, a
// path naming a folder is refused before anything is made, and a frame rate above the file's limit
// is refused before any encoder starts.
TEST_F(StandinProgram, OutputPathsAndRatesTakeTheEnginesRules)
{
    const std::string decoy = Folder() + "/cd.mov";
    ovttest::WriteFile(decoy, "precious");
    int code = -1;
    const std::string movie = Folder() + "/c:d?.mov";
    std::string out = Run({"--comp", "64x48@25", "--frames", "3", "--render", movie}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), "3");
    EXPECT_EQ(ovttest::ReadFile(decoy), "precious");

    const std::string folder = Folder() + "/adir";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    const std::vector<std::string> before = ovttest::Listing(Folder());
    for (const std::string& given : {folder, folder + "/.", folder + "/..", folder + "/"}) {
        SCOPED_TRACE(given);
        out = Run({"--comp", "64x48@25", "--frames", "3", "--render", given}, &code);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find("The output path names a folder, not a movie file: " + given),
                  std::string::npos)
            << out;
        EXPECT_TRUE(ovttest::Listing(folder).empty());
        EXPECT_EQ(ovttest::Listing(Folder()), before);
    }

    out = Run({"--comp", "64x48@256", "--frames", "3", "--render", Folder() + "/fast.mov"}, &code);
    EXPECT_EQ(code, 1) << out;
    EXPECT_NE(out.find("A MOV file holds at most 255 frames a second"), std::string::npos) << out;
    EXPECT_NE(out.find("frames 0,"), std::string::npos) << out;
    EXPECT_FALSE(ovttest::Exists(Folder() + "/fast.mov"));
}

// What a shell user can hand the host: its faults, and paths or steps it must refuse rather than
// pass off as done.
TEST_F(StandinProgram, FaultsFromTheShellAndStepsThatCannotRunAreFailures)
{
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int code;
        const char* words;  // printed, or null
    } rows[] = {
        {"a host call failing from the shell",
         {"--fault", "fail:AEGP_GetOutSpecDuration=7", "--render", "f.mov"},
         1,
         "could not describe the output to render (error 7)"},
        {"a host call failing before the render exists",
         {"--fault", "fail:AEGP_GetOutSpecFilePath", "--render", "f.mov"},
         1,
         "reported: Ovelta could not render the output.\nAfter Effects failed a call at the start "
         "of the render (error 1 from AEGP_GetOutSpecFilePath).\nSession log: "},
        {"host memory refused from the shell",
         {"--fault", "alloc-limit:1000", "--depth", "64", "--render", "f.mov"},
         1,
         "Can't initiate memory"},
        {"a fault the host does not know", {"--fault", "fail:", "--render", "f.mov"}, 2, nullptr},
        {"a render asked for with no module to render it",
         {"--api", "125", "--render", "f.mov"},
         1,
         nullptr},
        {"an output path that is not UTF-8", {"--render", "caf\xe9.mov"}, 2, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> args = {"--comp", "32x18@25", "--frames", "2"};
        for (const std::string& a : row.args)
            args.push_back(a == "f.mov" || a == "caf\xe9.mov" ? Folder() + "/" + a : a);
        int code = -1;
        const std::string out = Run(args, &code);
        EXPECT_EQ(code, row.code) << out;
        if (row.words) {
            EXPECT_NE(out.find(row.words), std::string::npos) << out;
        }
        // No movie is written under any name: neither the one asked for nor another for it.
        for (const std::string& name : ovttest::Listing(Folder())) {
            const bool movie = name.size() > 4 && name.compare(name.size() - 4, 4, ".mov") == 0;
            EXPECT_FALSE(movie) << name;
        }
    }
}

// A release of a handle the host refuses, once, wherever it falls: the handle stays locked until
// the host lets go of it and is never freed under the lock, so every handle and lock comes back;
// a refusal inside the render fails it with the host's error.
TEST_F(StandinProgram, RefusedUnlockKeepsTheHandleUntilTheHostLetsGo)
{
    struct Row {
        const char* nth;  // the refused call, by number
        int code;
        const char* words;  // printed, or null
    } rows[] = {
        {"2", 0, nullptr},  // describing the output module, before the render
        {"3", 1, "After Effects failed a call at the start of the render (error 1)."},
        {"10", 1, "was handed over (error 1); the render stops."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nth);
        const std::string movie = Folder() + "/unlock.mov";
        int code = -1;
        const std::string out =
            Run({"--comp", "32x18@25", "--frames", "12", "--fault",
                 std::string("fail:AEGP_UnlockMemHandle@") + row.nth, "--render", movie},
                &code);
        EXPECT_EQ(code, row.code) << out;
        EXPECT_NE(out.find("0 live; locks held 0; misuse 0"), std::string::npos) << out;
        EXPECT_EQ(out.find("returned with"), std::string::npos) << out;  // no lock kept across
        if (row.words) {
            EXPECT_NE(out.find(row.words), std::string::npos) << out;
            EXPECT_FALSE(ovttest::Exists(movie));
        } else {
            EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), "12");
        }
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
    }
}

// A free the host refuses leaves the handle in the host's charge: it is no leak of the module's,
// wherever it falls (a render that the refusal fails is a failed step, never an imbalance).
TEST_F(StandinProgram, RefusedFreeIsNoLeakOfTheModule)
{
    struct Row {
        const char* nth;  // the refused call, by number
        int code;
    } rows[] = {
        {"1", 1},  // a text of the host's, in the render's start
        {"4", 0},  // the options copy, after the render
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nth);
        const std::string movie = Folder() + "/free.mov";
        int code = -1;
        const std::string out =
            Run({"--comp", "32x18@25", "--frames", "2", "--fault",
                 std::string("fail:AEGP_FreeMemHandle@") + row.nth, "--render", movie},
                &code);
        EXPECT_EQ(code, row.code) << out;
        EXPECT_NE(out.find("1 live (1 of them refused their free by the host); locks held 0; "
                           "misuse 0"),
                  std::string::npos)
            << out;
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
    }
}

// Ctrl-C, SIGTERM, a hang-up or a quit during a render is the user's cancel: the render stops,
// nothing of it stays, no encoder runs on, and the host ends as a program stopped by that signal.
TEST_F(StandinProgram, StopSignalCancelsTheRenderAndLeavesNothing)
{
    const std::string program = BinDir() + "standin-aftereffects";
    const std::string plugin = PluginPath();
    const std::string fake = ovttest::FakeStockProgram();
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signalNumber);
        const std::string folder = Folder() + "/signal" + std::to_string(signalNumber);
        ASSERT_TRUE(ovttest::MakeFolders(folder));
        const std::string pids = folder + ".pids";
        const std::string movie = folder + "/long.mov";
        const std::string printed = folder + ".printed.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ovttest::TakeStopSignalsByDefault();
            setenv("FFTORLIN_FFMPEG", fake.c_str(), 1);
            setenv("FAKE_PIDS", pids.c_str(), 1);
            setenv("FAKE_ROLE", "none", 1);
            if (freopen(printed.c_str(), "w", stdout) == nullptr)
                _exit(126);
            execl(program.c_str(), program.c_str(), "--plugin", plugin.c_str(), "--comp",
                  "320x180@25", "--frames", "100000", "--render", movie.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The render runs once its private folder is there and its video encoder has started.
        const auto running = [&]() {
            bool made = false;
            for (const std::string& name : ovttest::Listing(folder))
                made |= name.rfind(".ovelta-", 0) == 0;
            return made && ovttest::PidsIn(pids).size() >= 2;
        };
        const bool started = ovttest::WaitUntil(running);
        ASSERT_EQ(kill(child, started ? signalNumber : SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
        const std::string out = ReadFile(printed);
        EXPECT_NE(out.find(", cancelled"), std::string::npos) << out;
        // The user stopped it: no error to report.
        EXPECT_EQ(out.find("reported:"), std::string::npos) << out;
        EXPECT_NE(out.find("0 live; locks held 0; misuse 0"), std::string::npos) << out;
        EXPECT_TRUE(ovttest::Listing(folder).empty());
        for (pid_t pid : ovttest::PidsIn(pids))
            EXPECT_FALSE(ovttest::Alive(pid)) << "encoder " << pid << " still runs";
    }
}

// A stop signal the host was started with ignored (a background job of a script ignores Ctrl-C)
// stays ignored: sent mid-render, it cancels nothing and the movie is finished.
TEST_F(StandinProgram, StopSignalStartedIgnoredLetsTheRenderFinish)
{
    const std::string gate = Folder() + "/gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const std::string pids = Folder() + "/pids";
    const std::vector<std::string> env = ovttest::EnvironmentWith(
        {"FFTORLIN_FFMPEG=" + ovttest::FakeStockProgram(), "FAKE_PIDS=" + pids, "FAKE_ROLE=video",
         "FAKE_MODE=gate", "FAKE_STALLED=" + Folder() + "/stalled", "FAKE_GATE=" + gate});
    const std::string printed = Folder() + "/printed.txt";
    const int printedFd = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(printedFd, 0);
    bvSpawnOptions options;
    options.in.kind = options.err.kind = bvStdio::Null;
    options.out = {bvStdio::Descriptor, printedFd};
    options.environment = &env;
    const std::string movie = Folder() + "/held.mov";
    // Far more picture than the held encoder's pipe takes: the host is still handing over frames
    // when the signal comes.
    const bvChild child =
        bvSpawn(ovttest::StartedIgnoring(SIGINT, {BinDir() + "standin-aftereffects", "--plugin",
                                                  PluginPath(), "--comp", "320x180@25", "--frames",
                                                  "50", "--render", movie}),
                options);
    close(printedFd);
    ASSERT_TRUE(child.started()) << child.error;
    std::string why;
    const bool signalled = ovttest::SignalWhileHeldAtGate(child.pid, SIGINT, gate, &why);
    int status = 0;
    const bool ended = ovttest::EndedOrKilled(child.pid, &status);
    ASSERT_TRUE(signalled) << why;
    ASSERT_TRUE(ended) << "the host did not end";
    const std::string out = ReadFile(printed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_EQ(out.find(", cancelled"), std::string::npos) << out;
    EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), "50");
    for (pid_t pid : ovttest::PidsIn(pids))
        EXPECT_FALSE(ovttest::Alive(pid)) << "encoder " << pid << " still runs";
}

// Every value the command line takes is range-checked before anything runs: a value past its
// range is refused with what the range is, exit 2, and nothing of a render is made.
TEST_F(StandinProgram, ValuesOutOfRangeAreRefusedBeforeAnythingRuns)
{
    struct Row {
        std::vector<std::string> args;
        const char* words;  // in the refusal
    } rows[] = {
        {{"--comp", "99999x99999@25"}, "each side 1 to 30000 pixels"},
        {{"--comp", "0x18@25"}, "bad composition 0x18@25"},
        {{"--comp", "32x18@0.5"}, "the rate 1 to 999 frames a second"},
        {{"--comp", "32x18@1000/1"}, "the rate 1 to 999 frames a second"},
        {{"--comp", "32x18@25junk"}, "bad composition"},
        {{"--comp", "32x18@3000000/1001"}, "each term of a fraction 1 to 1000000"},
        {{"--seconds", "178956971"}, "bad length 178956971: a render at this rate is 1 to"},
        {{"--seconds", "0.001"}, "bad length 0.001"},
        {{"--seconds", "nan"}, "bad length nan"},
        {{"--comp", "32x18@29.97", "--frames", "3000000"}, "at most 2145338 frames"},
        {{"--frames", "2147483648"}, "bad frame count"},
        {{"--display-start", "1e10"}, "bad display start"},
        {{"--api", "abc"}, "bad API version abc"},
        {{"--api", "99999999999"}, "bad API version"},
        {{"--api", "124."}, "bad API version"},
        {{"--render", ""}, "--render needs a non-empty value"},
        {{"--options", ""}, "--options needs a non-empty value"},
        {{"--audio", "48000:-1:2:s"}, "1 to 8 channels"},
        {{"--audio", "48000:2:3:s"}, "bad audio format"},
        {{"--audio", "48000:2:2:x"}, "encoding u, s or f"},
        {{"--audio", "1e300:2:2:s"}, "the rate 8000 to 96000"},
        {{"--audio-chunk", "99999"}, "bad audio chunk"},
        {{"--row-padding", "-1"}, "bad row padding"},
        {{"--chaos", "99999999999"}, "bad run count"},
        {{"--chaos", "5", "--seed", "-1"}, "bad seed"},
        {{"--fault", "fail:AEGP_LockMemHandle=99999999999"}, "bad error number"},
        {{"--fault", "fail:AEGP_LockMemHandle@-3"}, "bad call number"},
        {{"--fault", "alloc-limit:-1"}, "bad byte count"},
        {{"--fault", "missing:AEGP No Such Suite"}, "no suite of that name"},
        {{"--fault", "fail:NoSuchFn"}, "no suite function of that name is served"},
    };
    const std::vector<std::string> before = ovttest::Listing(Folder());
    for (const Row& row : rows) {
        std::vector<std::string> args = {BinDir() + "standin-aftereffects", "--plugin",
                                         PluginPath()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.insert(args.end(), {"--render", Folder() + "/out.mov"});
        SCOPED_TRACE(row.words);
        const ovttest::RunResult r = ovttest::RunProgram(args);
        EXPECT_EQ(r.code(), 2) << r.out << r.err;
        EXPECT_NE(r.err.find(row.words), std::string::npos) << r.err;
        EXPECT_EQ(ovttest::Listing(Folder()), before);
    }
}

// A frame the host cannot allocate starts no render: a clear failure, not a crash, and nothing on
// disk. The address space is bounded so that a 30000 x 30000 frame of 64 bits a pixel cannot fit.
TEST_F(StandinProgram, FrameTheHostCannotAllocateStartsNoRender)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer maps terabytes of shadow memory at start, past any such bound.
    GTEST_SKIP() << "AddressSanitizer cannot start in a bounded address space";
#endif
    const std::vector<std::string> before = ovttest::Listing(Folder());
    const ovttest::RunResult r = ovttest::RunProgram(
        {"/bin/sh", "-c", "ulimit -v 4000000 && exec \"$0\" \"$@\"",
         BinDir() + "standin-aftereffects", "--plugin", PluginPath(), "--comp", "30000x30000@25",
         "--frames", "1", "--depth", "64", "--render", Folder() + "/huge.mov"});
    EXPECT_EQ(r.code(), 1) << r.out << r.err;
    EXPECT_NE(r.err.find("could not allocate 7200000000 bytes for a frame"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("0 live; locks held 0; misuse 0"), std::string::npos) << r.out;
    EXPECT_EQ(ovttest::Listing(Folder()), before);
}

// Asked for, the usage is printed on standard output and nothing runs.
TEST_F(StandinProgram, HelpPrintsTheUsageAndRunsNothing)
{
    for (const char* asked : {"--help", "-h"}) {
        SCOPED_TRACE(asked);
        const ovttest::RunResult r =
            ovttest::RunProgram({BinDir() + "standin-aftereffects", asked});
        EXPECT_EQ(r.code(), 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("usage: standin-aftereffects --plugin", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--fault <fault>"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("entry point:"), std::string::npos) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
}

TEST_F(StandinProgram, UnknownOptionIsAUsageError)
{
    int code = -1;
    Run({"--frames"}, &code);
    EXPECT_EQ(code, 2);
    Run({"--colour", "red"}, &code);
    EXPECT_EQ(code, 2);
}

}  // namespace

namespace {

// Under a real limit on processes and threads, each limit refuses another start a render needs
// (the thread encoders are started from, the encoder search's process or reader thread, an
// encoder or its reader, the encoders' own threads). Whichever it is, the render ends with a
// complete movie or with a report saying what could not be started and why, never a crash or a
// missing encoder, and nothing of it runs on or stays. The host runs as a user of its own, so
// that the limit counts only the host and what it starts.
TEST(ProcessLimit, EveryStartTheOutputModuleNeedsEndsInATrueVerdict)
{
    const long uid = ovttest::UnusedUserId();
    if (uid < 0)
        GTEST_SKIP() << "a limit that counts only the host needs a user of its own (run as root)";
    ovttest::ScopedTempHome home;
    ASSERT_TRUE(ovttest::HandOver(home.path(), uid));
    const std::vector<std::string> load = {BinDir() + "standin-aftereffects", "--plugin",
                                           PluginPath()};
    int refusals = 0;
    const std::vector<ovttest::LimitedExport> runs = ovttest::RunHostUnderLimits(
        load, {"--comp", "64x48@25", "--frames", "2"}, "--render", home.path(), uid, &refusals);
    ASSERT_FALSE(runs.empty());
    // Just enough to load the plug-in leaves nothing for the encoder search.
    const std::string search = "The encoder " + BinDir() + "fftorlin could not be checked: ";
    EXPECT_NE(runs[0].result.out.find("Ovelta could not render " + runs[0].movie + ".\n" + search),
              std::string::npos)
        << runs[0].result.out;
    EXPECT_GE(refusals, 2) << "the limits refused too few of the render's own starts";
}

}  // namespace
