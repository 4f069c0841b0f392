// The whole road a desktop user takes: choose in ovelta-runner's dialog, hand the printed record to
// ovelta-export, and get the movie that was chosen.
#include "RunnerTestSupport.h"

#include <map>

namespace {

using namespace runnertest;

// Each case runs two processes in the same private home, and only the printed parameters string
// passes from the first to the second. A failed ASSERT leaves the whole test, so the cases after
// it do not run.
TEST_F(RunnerTest, PrintedRecordExportsTheChosenMovie)
{
    const struct {
        const char* name;
        const char* script;
        std::vector<std::string> extra;  // ovelta-export arguments
        std::map<std::string, std::string> video;
        std::string audioCodecPrefix;
        bool fastStart;
    } cases[] = {
        {"hevc",
         "tab 0\ncodec 3\nradio 1039\nvalue 1043 192\ncheck 1023 1\nok\n",
         {},
         {{"codec_name", "hevc"}, {"width", "320"}},
         "aac",
         true},
        {"prores",
         "tab 0\ncodec 12\nradio 1016\nradio 1040\nok\n",
         {"--alpha"},
         {{"codec_name", "prores"}, {"profile", "XQ"}, {"pix_fmt", "yuva444p12le"}},
         "pcm_",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintedRecord printed = LastRecord(RunRunner(c.script).err);
        ASSERT_TRUE(printed.found);

        // The case name becomes the file name, so names must be distinct and valid in a path.
        const std::string movie = tempHome.path() + "/" + c.name + ".mov";
        std::vector<std::string> argv = {BinDir() + "/ovelta-export",
                                         "-encodingParamsID",
                                         printed.parameters,
                                         "-out",
                                         movie,
                                         "-frames",
                                         "12",
                                         "-size",
                                         "320x240"};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        const RunResult exported = RunProgram(
            argv, {"HOME=" + tempHome.path(), "XDG_CONFIG_HOME=" + tempHome.configHome()});
        ASSERT_EQ(exported.code(), 0) << exported.out << exported.err;

        const auto probe = Probe(movie);
        // Only the listed fields are compared, as text: "320" is the width from -size 320x240.
        for (const auto& field : c.video)
            EXPECT_EQ(StreamField(probe, "video", field.first), field.second) << field.first;
        // rfind with position 0 matches only at the start, so "pcm_" accepts pcm_s16le as well as
        // pcm_s24le.
        EXPECT_EQ(StreamField(probe, "audio", "codec_name").rfind(c.audioCodecPrefix, 0), 0u)
            << StreamField(probe, "audio", "codec_name");

        // Fast start puts the movie header before the media data.
        std::ifstream in(movie, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const size_t moov = bytes.find("moov");
        const size_t mdat = bytes.find("mdat");
        // Both tags must be present before their order means anything: npos is the largest size_t,
        // so a missing mdat would pass as fast start and a missing moov as its absence.
        ASSERT_NE(moov, std::string::npos);
        ASSERT_NE(mdat, std::string::npos);
        EXPECT_EQ(moov < mdat, c.fastStart);
    }
}

}  // namespace
