// The command the README shows, run as a program: a real export from a shell.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "ovtTestEnv.h"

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

}  // namespace
