// Exports whose encoders fail, through the stand-in host: the stock program behind the encoder
// stand-in is a script that plays the real one for every process but the one a row picks, which
// misbehaves. Whatever happens, the host must hear the truth: result 20, the encoder's own words
// and the session log's path in its error events, no half movie at the output path, an older
// file there untouched, nothing of the export left behind and no encoder still running.

#include "PremiereTestSupport.h"
#include "ovtTestProcess.h"

using namespace prtest;
using prhost::Host;

namespace {

struct FaultCase {
    const char* name;
    OVTCODECS codec;
    int width, height;
    const char* role;  // the encoder that misbehaves, "none" for the stock one throughout
    const char* mode;
    const char* words;  // the cause, in the error event and the session log
};

std::ostream& operator<<(std::ostream& o, const FaultCase& c) { return o << c.name; }

// The encoder stand-in runs the fake stock program, which notes the id of every process it
// starts; each test picks the process that misbehaves.
class FakeStockTest : public PremiereTest {
protected:
    void SetUp() override
    {
        PremiereTest::SetUp();
        pids = tempHome.path() + "/pids";
        setenv("FFTORLIN_FFMPEG", ovttest::FakeStockProgram().c_str(), 1);
        setenv("FAKE_PIDS", pids.c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* name :
             {"FFTORLIN_FFMPEG", "FAKE_PIDS", "FAKE_ROLE", "FAKE_MODE", "FAKE_ONCE"})
            unsetenv(name);
    }

    std::string pids;
};

class EncoderFaults : public FakeStockTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EncoderFaults, TheHostHearsTheCauseAndNothingIsLeft)
{
    const FaultCase& c = GetParam();
    setenv("FAKE_ROLE", c.role, 1);
    setenv("FAKE_MODE", c.mode, 1);
    host.sequence.width = c.width;
    host.sequence.height = c.height;
    const std::vector<unsigned char> options =
        Options([&](wxCodecInfo& i) { i.videoCodec = c.codec; });
    Open(&options);
    const std::string movie = Out("clip.mov");
    std::ofstream(movie) << "OLD MOVIE";

    EXPECT_EQ(host.Export(movie, 0, 5 * host.sequence.frameTicks), exportReturn_ErrReported);
    ASSERT_EQ(host.events.size(), 2u) << EventText();
    EXPECT_EQ(host.events[0].title, "Ovelta Log File");
    EXPECT_NE(host.events[0].text.find(movie + ".log"), std::string::npos) << EventText();
    EXPECT_EQ(host.events[1].title, "Ovelta Error");
    EXPECT_NE(host.events[1].text.find(c.words), std::string::npos) << EventText();
    EXPECT_EQ(host.events[1].text.find("Broken pipe"), std::string::npos) << EventText();
    EXPECT_NE(ovttest::ReadFile(movie + ".log").find(c.words), std::string::npos);

    EXPECT_EQ(ovttest::ReadFile(movie), "OLD MOVIE");
    EXPECT_EQ(Files(outDir), (std::set<std::string>{"clip.mov", "clip.mov.log"}));
    ExpectNoEncoderRunning(pids);
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncoderFaults,
    ::testing::Values(
        FaultCase{"VideoDiesBeforeItsFirstFrame", OVT_CODEC_PRORES_PROXY, 64, 48, "video", "start",
                  "fake video: dying before any input"},
        FaultCase{"VideoDiesMidStream", OVT_CODEC_PRORES_PROXY, 64, 48, "video", "mid",
                  "fake video: dying mid-stream"},
        FaultCase{"VideoDiesAfterItsLastFrame", OVT_CODEC_PRORES_PROXY, 64, 48, "video", "end",
                  "fake video: dying after its last input byte"},
        FaultCase{"AudioDiesMidStream", OVT_CODEC_PRORES_PROXY, 64, 48, "audio", "mid",
                  "fake audio: dying mid-stream"},
        FaultCase{"AudioWritesNothing", OVT_CODEC_PRORES_PROXY, 64, 48, "audio", "nothing",
                  "fake audio: cannot encode this"},
        FaultCase{"HapSizeNotAMultipleOfFour", OVT_CODEC_HAP, 66, 50, "none", "",
                  "Hap and Hap Q need a width and a height that are multiples of 4: 66 x 50"}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

// A frame size the codec cannot take is refused before anything starts: no sound is rendered, no
// encoder program runs and no private folder is made; the host and the session log hear the size.
struct SizeCase {
    const char* name;
    OVTCODECS codec;
    int chroma;  // 0 keeps the codec's default layout
    int width, height;
    const char* words;
};

std::ostream& operator<<(std::ostream& o, const SizeCase& c) { return o << c.name; }

class SizeRefusals : public FakeStockTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeRefusals, NothingStarts)
{
    const SizeCase& c = GetParam();
    setenv("FAKE_ROLE", "none", 1);
    host.sequence.width = c.width;
    host.sequence.height = c.height;
    const std::vector<unsigned char> options = Options([&](wxCodecInfo& i) {
        i.videoCodec = c.codec;
        if (c.chroma)
            i.chroma = c.chroma;
    });
    Open(&options);
    const std::string movie = Out("clip.mov");

    EXPECT_EQ(host.Export(movie, 0, 5 * host.sequence.frameTicks), exportReturn_ErrReported);
    EXPECT_NE(EventText().find(c.words), std::string::npos) << EventText();
    EXPECT_EQ(host.rendererAttempts, 0) << "the sound was rendered";
    EXPECT_EQ(host.loopCalls, 0);
    EXPECT_TRUE(ovttest::PidsIn(pids).empty()) << "an encoder program ran";
    EXPECT_EQ(Files(outDir), std::set<std::string>{"clip.mov.log"});
    EXPECT_NE(ovttest::ReadFile(movie + ".log").find(c.words), std::string::npos);
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeRefusals,
    ::testing::Values(SizeCase{"HapNotAMultipleOfFour", OVT_CODEC_HAP, 0, 66, 48,
                               "66 x 48 cannot be encoded"},
                      SizeCase{"OddHeight420", OVT_CODEC_H264, 0, 64, 47, "47 is odd !"},
                      SizeCase{"OddWidth422", OVT_CODEC_H265, 3, 63, 48, "63 is odd !"}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

// Every part of a MultiRender export is a session of its own: a part whose encoder fails leaves
// nothing but its log, the other parts land at their own paths, and the export fails.
TEST_F(EncoderFaults, AFailedPartLeavesTheOtherPartsWhole)
{
    setenv("FAKE_ROLE", "video", 1);
    setenv("FAKE_MODE", "nothing", 1);
    // The first part's video encoder fails; the second part's runs normally.
    setenv("FAKE_ONCE", (tempHome.path() + "/failed-once").c_str(), 1);
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"_one", true, 0, 2 * f}, {"_two", true, 3 * f, 2 * f}};
    });
    EXPECT_EQ(host.Export(Out("part.mov"), 0, 8 * f), exportReturn_ErrReported);
    EXPECT_NE(EventText().find("fake video: cannot encode this"), std::string::npos) << EventText();
    EXPECT_EQ(Files(outDir), (std::set<std::string>{"partone.mov.log", "parttwo.mov"}));
    ExpectBalancedClose();
}

}  // namespace
