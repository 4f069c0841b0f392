// standin-aftereffects from a shell: the README's command, a project saved with chosen options and
// rendered again after reopening, and the usage error.
#include "OutmodTestSupport.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"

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

TEST_F(StandinProgram, UnknownOptionIsAUsageError)
{
    int code = -1;
    Run({"--frames"}, &code);
    EXPECT_EQ(code, 2);
    Run({"--colour", "red"}, &code);
    EXPECT_EQ(code, 2);
}

}  // namespace
