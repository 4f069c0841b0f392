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

// Runs standin-premiere as a child process with the exporter plug-in and judges it by exit code
// and printed text. Each test builds an argument list, passes it to Standin or StandinMerged, and
// searches the returned ProgramRun with Holds. Exit code 0 stands for a run that succeeded, 1 for
// a plug-in or export that failed, and 2 for arguments the host refused. The table tests run one
// process per case and then check that no movie appeared at the export path. Files go under the
// fixture's temporary home, which also carries a preset from one run to the next.
struct ProgramRun {
    std::string out;
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for a code the program
    // returned.
    int exitCode = -1;
};

// Puts the program's path before the arguments, runs it and turns the raw wait status into an exit
// code.
ProgramRun Standin(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BinDir() + "/standin-premiere"};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    ProgramRun r;
    r.out = ovttest::RunCapture(argv, &status);
    // WEXITSTATUS has a meaning only when WIFEXITED holds. A host killed by a signal therefore
    // gives -1, and a crash cannot pass for the expected 1 or 2.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Both output streams, interleaved: usage errors go to standard error.
ProgramRun StandinMerged(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BinDir() + "/standin-premiere"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The refusal tests look for their message in this text, so standard error has to be part of
    // it.
    const ovttest::RunResult run = ovttest::RunProgram(argv, {}, ovttest::ErrorOutput::Merged);
    ProgramRun r;
    r.out = run.out;
    r.exitCode = run.code();
    return r;
}

// A plain, case-sensitive substring search. An empty part is found in every text, so an expected
// text must not be empty or its check proves nothing.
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
    // Zeros are required here as well as a clean exit, so a run that registers the exporter but
    // leaves a suite or memory block counted still fails.
    EXPECT_TRUE(Holds(r.out, "balance: suites 0, memory blocks 0, bad disposals 0")) << r.out;
}

// The button takes the 1280x720 sequence to a quarter of each side, 1280 / 4 = 320 and 720 / 4 =
// 180. The width is checked as a parameter, and both sides again in the summary, which has to
// follow the press.
TEST_F(StandinCli, PrintsParametersSummaryAndEvents)
{
    const ProgramRun r =
        Standin({"--plugin", BinDir() + "/ovelta-exporter.so", "--sequence", "1280x720@29.97",
                 "--set", "ADBEAudioNumChannels=16", "--button", "ADBEBvVideoResolutionButton4"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(Holds(r.out, "button ADBEBvVideoResolutionButton4: 2")) << r.out;
    EXPECT_TRUE(Holds(r.out, "ADBEVideoWidth [int] = 320 \"Width\"")) << r.out;
    // The expected text runs across the line break, so it also fixes the trailing space after the
    // rate and that the audio line comes directly below the picture line.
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
    // This run is not told the height. The 200 has to come from what the first run left on disk,
    // since the two processes share no memory.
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
        // The inner block closes both streams, which flushes the copy to disk before the host is
        // asked to load it.
        std::ifstream in(BinDir() + "/ovelta-exporter.so", std::ios::binary);
        std::ofstream out(folder + "/ovelta-exporter.so", std::ios::binary);
        out << in.rdbuf();
    }
    // Copied into a string because the setenv below may invalidate the pointer getenv returned. An
    // unset PATH is taken as empty, as a string cannot be built from a null pointer.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/usr/bin:/bin", 1);
    const ProgramRun r =
        Standin({"--plugin", folder + "/ovelta-exporter.so", "--sequence", "64x48@25", "--frames",
                 "2", "--export", tempHome.path() + "/none.mov"});
    // Put back before the checks, so that later tests in this process do not inherit the shortened
    // search path.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    // 20 is the result printed for the export, while the process itself ends with 1. No frame may
    // have been rendered by then.
    EXPECT_TRUE(Holds(r.out, ": 20 (0 frames rendered)")) << r.out;
    EXPECT_TRUE(Holds(r.out, "[error] Ovelta Log File: ")) << r.out;
    EXPECT_TRUE(Holds(r.out, "[error] Ovelta Error: Warning : ffmpeg wasn't found !")) << r.out;
    // The failed export has to give back its suites and memory just as a successful one does.
    EXPECT_TRUE(Holds(r.out, "balance: suites 0, memory blocks 0, bad disposals 0")) << r.out;
    struct stat st;
    EXPECT_NE(::stat((tempHome.path() + "/none.mov").c_str(), &st), 0);
}

// Every fault switch the host knows can be set from a shell, one by one or from a file.
TEST_F(StandinCli, FaultsComeFromTheCommandLineAndFromAFile)
{
    const std::string faultFile = tempHome.path() + "/faults.txt";
    // Covers what the reader must skip: a line starting with #, an empty line and spaces around a
    // name. The space inside "Marker Suite" belongs to the value. The temporary stream closes at
    // the end of this statement, so the file is complete before the host reads it.
    std::ofstream(faultFile) << "# a host without markers and without a file for the export\n"
                                "missing-suite=Marker Suite\n\n  empty-output-path  \n";
    const std::string movie = tempHome.path() + "/x.mov";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    // Code 1 marks a fault that was accepted and then made the plug-in or the export fail; code 2
    // marks a switch the host would not take.
    const std::vector<Case> cases = {
        {{"--fault", "no-basic-suite"}, 1, "begin instance: 7"},
        {{"--fault", "fail-allocation=0"}, 1, "begin instance: 0"},
        {{"--faults", faultFile, "--export", movie}, 1,
         "Ovelta Error: The host gave no output file for this export."},
        {{"--fault", "no-such-fault"}, 2, "unknown fault no-such-fault"},
        {{"--fault", "cancel-at-frame=soon"}, 2, "unreadable fault cancel-at-frame=soon"},
        // Only a suite the host serves can go missing.
        {{"--fault", "missing-suite=NoSuchSuite"},
         2,
         "fault missing-suite=NoSuchSuite: the host serves no suite named NoSuchSuite"},
        {{"--fault", "missing-suite-version=Marker Suite v9"},
         2,
         "the host serves no suite version Marker Suite v9"},
        {{"--faults", tempHome.path() + "/missing.txt"}, 2, "cannot read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", BinDir() + "/ovelta-exporter.so"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun r = StandinMerged(args);
        // The second argument names the case in a failure message, so each case needs at least
        // two.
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
    // In UTF-8, E9 opens a three-byte sequence, but the dot after it is no continuation byte, so
    // the name is malformed.
    const ProgramRun r = StandinMerged({"--plugin", BinDir() + "/ovelta-exporter.so", "--sequence",
                                        "64x48@25", "--frames", "2", "--export",
                                        folder + "/caf\xE9.mov"});
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_TRUE(Holds(r.out, "the output path is not UTF-8 text")) << r.out;
    // The whole folder is listed because a movie under a substitute name would escape a check of
    // the given path.
    EXPECT_TRUE(ovttest::Listing(folder).empty());
}

// Every value the host cannot serve is refused before the plug-in is loaded, with the reason and
// exit code 2: none may crash the host, wrap around or be read as another value.
TEST_F(StandinCli, ValuesOutOfRangeAreRefused)
{
    const std::string movie = tempHome.path() + "/x.mov";
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    // Some cases are valid number by number and fail only together: a start of 86399 plus 2
    // seconds ends at 86401, one past the 86400 seconds of a day. Others probe number width:
    // 99999999999999999999 does not fit in 64 bits and is unreadable, while 2147483647 fits in 32
    // bits and is merely out of range.
    const std::vector<Case> cases = {
        {{"--sequence", "99999x99999@25"},
         "--sequence width 99999: a whole number from 1 to 16384"},
        {{"--sequence", "64x0@25"}, "--sequence height 0: a whole number from 1 to 16384"},
        {{"--sequence", "64x48@0"}, "--sequence rate 0: 1 to 999 frames a second"},
        {{"--sequence", "64x48@1/0"}, "--sequence rate 1/0: 1 to 999 frames a second"},
        {{"--sequence", "64x48@25x"}, "--sequence rate 25x: 1 to 999 frames a second"},
        {{"--sequence", "64-48@25"}, "unreadable sequence 64-48@25"},
        {{"--fault", "row-bytes-short=-100000"},
         "fault row-bytes-short=-100000 out of range: row-bytes-short takes 0 to 65536"},
        {{"--fault", "row-padding=-64"}, "fault row-padding=-64 out of range"},
        {{"--fault", "row-padding=2147483647"}, "fault row-padding=2147483647 out of range"},
        {{"--fault", "cancel-at-frame=99999999999999999999"},
         "unreadable fault cancel-at-frame=99999999999999999999"},
        {{"--frames", "99999999999"}, "--frames 99999999999: a whole number from 1 to 2147483647"},
        {{"--frames", "-5"}, "--frames -5: a whole number from 1 to 2147483647"},
        {{"--frames", "5x"}, "--frames 5x: a whole number"},
        {{"--frames", "3000000"}, "the exported range must end within 24 hours"},
        {{"--seconds", "-1"}, "--seconds -1: a number from"},
        {{"--seconds", "nan"}, "--seconds nan: a number from"},
        {{"--start", "86399", "--seconds", "2"}, "the exported range must end within 24 hours"},
        {{"--host", "premiere"}, "--host premiere: one of ppro, ame, elements and ae"},
        {{"--version", "24.1"}, "--version 24.1: MAJOR.MINOR.PATCH, each 0 to 9999"},
        {{"--version", "24.x.2"}, "--version 24.x.2: MAJOR.MINOR.PATCH"},
        {{"--field", "both"}, "--field both: one of progressive, upper and lower"},
        {{"--par", "1/0"}, "--par 1/0: N/D with terms from 1 to 1000000"},
        {{"--audio-rate", "1e300"}, "--audio-rate 1e300: a number from 8000 to 192000"},
        {{"--channels", "0"}, "--channels 0: a whole number from 1 to 32"},
        {{"--hold", "0"}, "--hold 0: a whole number from 1 to 2147483647"},
        {{"--marker", "a:-1:2"}, "--marker start -1: a number from 0 to 86400"},
        {{"--jobs", "0"}, "--jobs 0: a whole number from 1 to 256"},
        {{"--seed", "-1"}, "--seed -1: a whole number from 0 to 18446744073709551615"},
        {{"--chaos", "many"}, "--chaos many: a whole number"},
        {{"--export", ""}, "--export needs a file name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", BinDir() + "/ovelta-exporter.so"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Added last, so a case that slipped through would have a path to export to, which the
        // check after the loop would notice. In the empty --export case the option appears twice,
        // and the valid second one must not hide the empty first.
        args.insert(args.end(), {"--export", movie});
        const ProgramRun r = StandinMerged(args);
        const std::string line = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exitCode, 2) << line << "\n" << r.out;
        EXPECT_TRUE(Holds(r.out, c.text)) << line << "\n" << r.out;
        // The startup line reports the registered exporter, so its absence shows the refusal came
        // before that.
        EXPECT_FALSE(Holds(r.out, "startup:")) << line << "\n" << r.out;
    }
    struct stat st;
    EXPECT_NE(::stat(movie.c_str(), &st), 0);
}

// A parameter takes only what the exporter offers for it: a value within the range it gave, one of
// its listed values, 0 or 1 for a switch; a button is pressed only when the exporter made one.
// Anything else is refused with what the parameter takes, exit code 2, and nothing is exported.
TEST_F(StandinCli, ParametersAndButtonsTakeOnlyWhatTheExporterOffers)
{
    const std::string movie = tempHome.path() + "/x.mov";
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    // Several texts hold just the beginning of the list of choices, which leaves the rest of its
    // wording free. ADBEVideoWidth is tried as a button because it does exist as a parameter: the
    // name alone must not be enough.
    const std::vector<Case> cases = {
        {{"--set", "ADBEVideoWidth=-1"},
         "--set ADBEVideoWidth=-1: ADBEVideoWidth takes 16 to 16384"},
        // Past 32 bits: refused, not wrapped to -1.
        {{"--set", "ADBEVideoWidth=4294967295"}, "ADBEVideoWidth takes 16 to 16384"},
        {{"--set", "ADBEBvCustomFPS=1000"}, "ADBEBvCustomFPS takes 1 to 999"},
        {{"--set", "ADBEVideoCodec=3"}, "ADBEVideoCodec takes one of 1 (MP4), 2 (MOV (Quicktime))"},
        {{"--set", "ADBEAudioRatePerSecond=44101"}, "ADBEAudioRatePerSecond takes one of 8000 ("},
        {{"--set", "ADBEBvRenderAlpha=2"}, "ADBEBvRenderAlpha takes 0 or 1"},
        {{"--set", "ADBEVideoAspect=3/0"}, "ADBEVideoAspect takes one of 1/1 (1.0 - Square"},
        {{"--set", "NoSuchParameter=1"}, "the exporter has no parameter NoSuchParameter"},
        {{"--button", "NoSuchButton"}, "--button NoSuchButton: the exporter has no button"},
        {{"--button", "ADBEVideoWidth"}, "the exporter has no button ADBEVideoWidth"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", BinDir() + "/ovelta-exporter.so",
                                         "--sequence", "64x48@25", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--export", movie});
        const ProgramRun r = StandinMerged(args);
        const std::string line = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.exitCode, 2) << line << "\n" << r.out;
        EXPECT_TRUE(Holds(r.out, c.text)) << line << "\n" << r.out;
        // The plug-in has to be loaded before its parameters are known, so a startup line proves
        // nothing here. The missing export line shows that the run stopped before exporting.
        EXPECT_FALSE(Holds(r.out, "export " + movie)) << line << "\n" << r.out;
    }
    struct stat st;
    EXPECT_NE(::stat(movie.c_str(), &st), 0);
}

}  // namespace
