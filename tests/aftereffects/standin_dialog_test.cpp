// standin-aftereffects from a shell with the options dialog played by a dialog script: the codec
// chosen in the real dialog is the codec of the render that follows, read back with ffprobe.
#include "OutmodTestSupport.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"

namespace {

using namespace outmod;

class StandinDialog : public ovttest::TempHomeTest {};

TEST_F(StandinDialog, CodecChosenInTheDialogIsTheCodecOfTheRender)
{
    const std::string script = tempHome.path() + "/dialog.txt";
    WriteFile(script, "codec 9\nok\n");
    setenv("OVELTA_DIALOG_SCRIPT", script.c_str(), 1);
    setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
    const std::string movie = tempHome.path() + "/hap.mov";
    int status = -1;
    const std::string out =
        ovttest::RunCapture({BinDir() + "standin-aftereffects", "--plugin", PluginPath(), "--comp",
                             "64x36@25", "--frames", "5", "--dialog", "--render", movie},
                            &status);
    unsetenv("OVELTA_DIALOG_SCRIPT");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("options dialog: 0, options changed\n  Hap\n"), std::string::npos) << out;
    EXPECT_NE(out.find("0 live; locks held 0; misuse 0"), std::string::npos) << out;

    const auto probe = ovttest::Probe(movie);
    EXPECT_EQ(ovttest::StreamField(probe, "video", "codec_name"), "hap");
    EXPECT_EQ(ovttest::StreamField(probe, "video", "nb_read_frames"), "5");
}

}  // namespace
