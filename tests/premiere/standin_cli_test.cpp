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

}  // namespace
