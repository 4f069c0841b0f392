// standin-premiere run as a program, as from a shell: each run is a fresh process, so the
// exporter's first load and its encoder search start from nothing.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"

namespace {

using ovttest::BinDir;

struct ProgramRun {
    std::string out;
    int exitCode = -1;
};

ProgramRun Standin(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BinDir() + "/standin-premiere"};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    ProgramRun r;
    r.out = ovttest::RunCapture(argv, &status);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Both output streams, interleaved: usage errors go to standard error.
ProgramRun StandinMerged(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BinDir() + "/standin-premiere"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ovttest::RunResult run = ovttest::RunProgram(argv, {}, ovttest::ErrorOutput::Merged);
    ProgramRun r;
    r.out = run.out;
    r.exitCode = run.code();
    return r;
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

using StandinCli = ovttest::TempHomeTest;

TEST_F(StandinCli, WithoutApplicationInfoTheExporterRegistersNormally)
{
    const ProgramRun r = Standin({"--plugin", BinDir() + "/ovelta-exporter.so", "--host", "ae",
                                  "--version", "30.0.0", "--no-app-info"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Holds(r.out, "startup: \"Ovelta\" .mov hidden=0")) << r.out;
    EXPECT_TRUE(Holds(r.out, "balance: suites 0, memory blocks 0, bad disposals 0")) << r.out;
}

TEST_F(StandinCli, PrintsParametersSummaryAndEvents)
{
    const ProgramRun r =
        Standin({"--plugin", BinDir() + "/ovelta-exporter.so", "--sequence", "1280x720@29.97",
                 "--set", "ADBEAudioNumChannels=16", "--button", "ADBEBvVideoResolutionButton4"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Holds(r.out, "button ADBEBvVideoResolutionButton4: 2")) << r.out;
    EXPECT_TRUE(Holds(r.out, "ADBEVideoWidth [int] = 320 \"Width\"")) << r.out;
    EXPECT_TRUE(Holds(r.out, "summary:\n  320 x 180 p @ 29.97 fps (1.0) \n  Audio : ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "Mono(s) 16 bit\n")) << r.out;
    EXPECT_TRUE(Holds(r.out, "events: none")) << r.out;
}

TEST_F(StandinCli, PresetsSurviveBetweenRuns)
{
    const std::string preset = tempHome.path() + "/p.bin";
    const ProgramRun first = Standin({"--plugin", BinDir() + "/ovelta-exporter.so", "--set",
                                      "ADBEVideoHeight=200", "--save-preset", preset});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    const ProgramRun second =
        Standin({"--plugin", BinDir() + "/ovelta-exporter.so", "--preset", preset});
    EXPECT_EQ(second.exitCode, 0) << second.out;
    EXPECT_TRUE(Holds(second.out, "ADBEVideoHeight [int] = 200")) << second.out;
}

// A copy of the plug-in in a folder without the encoder, and a search path without one.
TEST_F(StandinCli, MissingEncoderFailsTheExportThroughErrorEvents)
{
    const std::string folder = tempHome.path() + "/alone";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    {
        std::ifstream in(BinDir() + "/ovelta-exporter.so", std::ios::binary);
        std::ofstream out(folder + "/ovelta-exporter.so", std::ios::binary);
        out << in.rdbuf();
    }
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/usr/bin:/bin", 1);
    const ProgramRun r =
        Standin({"--plugin", folder + "/ovelta-exporter.so", "--sequence", "64x48@25", "--frames",
                 "2", "--export", tempHome.path() + "/none.mov"});
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_TRUE(Holds(r.out, ": 20 (0 frames rendered)")) << r.out;
    EXPECT_TRUE(Holds(r.out, "[error] Ovelta Log File: ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "[error] Ovelta Error: Warning : ffmpeg wasn't found !")) << r.out;
    EXPECT_TRUE(Holds(r.out, "balance: suites 0, memory blocks 0, bad disposals 0")) << r.out;
    struct stat st;
    EXPECT_NE(::stat((tempHome.path() + "/none.mov").c_str(), &st), 0);
}

// Every fault switch the host knows can be set from a shell, one by one or from a file.
TEST_F(StandinCli, FaultsComeFromTheCommandLineAndFromAFile)
{
    const std::string faultFile = tempHome.path() + "/faults.txt";
    std::ofstream(faultFile) << "# a host without markers and without a file for the export\n"
                                "missing-suite=Marker Suite\n\n  empty-output-path  \n";
    const std::string movie = tempHome.path() + "/x.mov";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    const std::vector<Case> cases = {
        {{"--fault", "no-basic-suite"}, 1, "begin instance: 7"},
        {{"--fault", "fail-allocation=0"}, 1, "begin instance: 0"},
        {{"--faults", faultFile, "--export", movie}, 1,
         "Ovelta Error: The host gave no output file for this export."},
        {{"--fault", "no-such-fault"}, 2, "unknown fault no-such-fault"},
        {{"--fault", "cancel-at-frame=soon"}, 2, "unreadable fault cancel-at-frame=soon"},
        {{"--faults", tempHome.path() + "/missing.txt"}, 2, "cannot read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", BinDir() + "/ovelta-exporter.so"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = StandinMerged(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << "\n" << r.out;
        EXPECT_TRUE(Holds(r.out, c.text)) << c.args[1] << "\n" << r.out;
    }
    struct stat st;
    EXPECT_NE(::stat(movie.c_str(), &st), 0);
}

// A path the host cannot hand over as text is refused; no other name is written in its place.
TEST_F(StandinCli, AnOutputPathThatIsNotUtf8IsRefused)
{
    const std::string folder = tempHome.path() + "/out";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const ProgramRun r = StandinMerged({"--plugin", BinDir() + "/ovelta-exporter.so", "--sequence",
                                        "64x48@25", "--frames", "2", "--export",
                                        folder + "/caf\xE9.mov"});
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_TRUE(Holds(r.out, "the output path is not UTF-8 text")) << r.out;
    EXPECT_TRUE(ovttest::Listing(folder).empty());
}

}  // namespace
