// The main job, scripts/demo.sh, run from a scratch copy of the scripts folder whose set-up and
// build steps do nothing, against the built programs: the test never installs or builds.
#include <sys/stat.h>

#include <sstream>

#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"

namespace {

using namespace ovttest;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A name with another extension than the codec's: the export writes the .mov and the demo must
// read back that one, not the name it was given.
TEST(DemoScript, ProbesTheMovieTheExportWrote)
{
    TempDir work("ovt-demo");
    ASSERT_TRUE(work.ok());
    const std::string scripts = work.path() + "/tree/scripts";
    ASSERT_TRUE(MakeFolders(scripts));
    const std::string demo = ReadFile(SourceDir() + "/scripts/demo.sh");
    ASSERT_FALSE(demo.empty());
    ASSERT_TRUE(WriteFile(scripts + "/demo.sh", demo));
    ASSERT_EQ(chmod((scripts + "/demo.sh").c_str(), 0755), 0);
    ASSERT_TRUE(WriteScript(scripts + "/setup.sh", "exit 0\n"));
    ASSERT_TRUE(WriteScript(scripts + "/build.sh", "exit 0\n"));
    // ffprobe as the demo finds it on PATH: notes its arguments, then runs the stock one.
    const std::string tools = work.sub("tools");
    const std::string probed = work.path() + "/probed";
    ASSERT_TRUE(WriteScript(tools + "ffprobe", "for a; do printf '%s\\n' \"$a\"; done >> '" +
                                                   probed + "'\nexec /usr/bin/ffprobe \"$@\"\n"));
    const char* path = std::getenv("PATH");
    const std::string bin = BinDir();

    const std::string asked = work.path() + "/out/clip.mp4";
    const std::string written = work.path() + "/out/clip.mov";
    const RunResult r = RunProgram({scripts + "/demo.sh", asked},
                                   {"BUILD_DIR=" + bin.substr(0, bin.rfind('/')),
                                    "OVT_DEMO_HOME=" + work.path() + "/home",
                                    "PATH=" + tools + ":" + (path ? path : "/usr/bin:/bin")},
                                   ErrorOutput::Merged);

    EXPECT_EQ(r.code(), 0) << r.out;
    EXPECT_TRUE(IsRegularFile(written)) << r.out;
    EXPECT_FALSE(Exists(asked));
    const std::vector<std::string> args = Lines(ReadFile(probed));
    ASSERT_FALSE(args.empty()) << r.out;
    EXPECT_EQ(args.back(), written);
    EXPECT_NE(r.out.find("codec_name=prores"), std::string::npos) << r.out;
}

}  // namespace
