// Exports that must stop before anything is encoded: descriptions that cannot be timed or
// carried, an output without a name, and frames that are not what was asked for. No encoder
// writes a movie here, and nothing of the export stays but its session log.
#include <fstream>

#include "PremiereTestSupport.h"

using namespace prtest;
using prhost::Host;
using prhost::kTicksPerSecond;

namespace {

bool HasMovie(const std::string& folder)
{
    for (const std::string& n : Files(folder))
        if (n.size() < 4 || n.compare(n.size() - 4, 4, ".log") != 0)
            return true;
    return false;
}

// The session log a message names: its line that holds an absolute path.
std::string LogPathIn(const std::string& text)
{
    const size_t start = text.find("\n/");
    if (start == std::string::npos)
        return std::string();
    const size_t end = text.find_first_of("\r\n", start + 1);
    return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

struct RefusalCase {
    const char* name;
    std::function<void(Host&)> before;  // before the instance opens
    std::function<void(Host&)> after;   // after its parameters are made
    bool audio;
    const char* message;  // part of the error event
};

std::ostream& operator<<(std::ostream& o, const RefusalCase& c) { return o << c.name; }

class Refusals : public PremiereTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, StopBeforeAnyEncoderStarts)
{
    const RefusalCase& c = GetParam();
    host.sequence.width = 64;
    host.sequence.height = 48;
    if (c.before)
        c.before(host);
    Open();
    if (c.after)
        c.after(host);
    EXPECT_EQ(host.Export(Out("refused.mov"), 0, kTicksPerSecond / 5, true, c.audio),
              exportReturn_ErrReported);
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.back().type, kEventTypeError);
    EXPECT_EQ(host.events.back().title, "Ovelta Error");
    EXPECT_NE(EventText().find(c.message), std::string::npos) << EventText();
    // Every event says something: a log the user is pointed to exists.
    for (const prhost::Event& e : host.events) {
        EXPECT_FALSE(e.text.empty()) << e.title;
        if (e.title == "Ovelta Log File") {
            EXPECT_TRUE(ovttest::Exists(LogPathIn(e.text))) << e.text;
        }
    }
    EXPECT_EQ(host.loopCalls, 0);
    EXPECT_TRUE(host.renderers.empty());
    EXPECT_TRUE(Files(outDir).empty());
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, Refusals,
    ::testing::Values(RefusalCase{"NoTicksPerSample",
                                  [](Host& h) { h.faults.ticksPerSampleOverride = 0; }, nullptr,
                                  true, "ticks per audio sample"},
                      RefusalCase{"NoFrameTicks", nullptr,
                                  [](Host& h) { h.SetValue("ADBEVideoFPS", TimeValue(0)); }, false,
                                  "ticks per frame"},
                      RefusalCase{"NegativeFrameTicks", nullptr,
                                  [](Host& h) { h.SetValue("ADBEVideoFPS", TimeValue(-400)); },
                                  true, "ticks per frame"},
                      RefusalCase{"NoTimeBase", [](Host& h) { h.ticksPerSecond = 0; }, nullptr,
                                  true, "ticks per second"},
                      RefusalCase{"MoreThan32Channels",
                                  [](Host& h) {
                                      h.sequence.channelCount = 40;
                                      h.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                                  },
                                  nullptr, true, "40 audio channels"},
                      RefusalCase{"NoChannels",
                                  [](Host& h) {
                                      h.sequence.channelCount = 0;
                                      h.sequence.channelType = kPrAudioChannelType_AllMonoTracks;
                                  },
                                  nullptr, true, "no audio channels"},
                      RefusalCase{"NoOutputPath", [](Host& h) { h.faults.emptyOutputPath = true; },
                                  nullptr, true, "no output file"},
                      RefusalCase{"AacWith32Channels",
                                  [](Host& h) {
                                      h.sequence.channelCount = 32;
                                      h.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                                  },
                                  nullptr, true, "AAC audio carries at most 8 channels"},
                      // AAC writes seven channels only without a layout it reads back with.
                      RefusalCase{"AacWithSevenChannels",
                                  [](Host& h) {
                                      h.sequence.channelCount = 7;
                                      h.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                                  },
                                  nullptr, true,
                                  "AAC audio carries at most 8 channels in one track, in a "
                                  "standard layout of 1 to 6 or 8 channels; this export has 7"},
                      // Six or eight discrete channels in one AAC track would take 5.1 or 7.1,
                      // whose fourth channel the encoder filters as LFE.
                      RefusalCase{"AacWithSixDiscreteChannels",
                                  [](Host& h) {
                                      h.sequence.channelCount = 6;
                                      h.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                                  },
                                  nullptr, true,
                                  "AAC audio writes 6 channels in one track only as 5.1, whose "
                                  "fourth channel is a low-frequency (LFE) channel"},
                      RefusalCase{"AacWithEightDiscreteChannels",
                                  [](Host& h) {
                                      h.sequence.channelCount = 8;
                                      h.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                                  },
                                  nullptr, true,
                                  "this sequence's 8 channels are discrete. Choose PCM audio (MOV) "
                                  "or a layout of mono or stereo tracks."},
                      // A preset whose stored settings fail their check, as the host loads it.
                      RefusalCase{"DamagedStoredSettings", nullptr,
                                  [](Host& h) {
                                      std::vector<unsigned char> damaged =
                                          Options([](wxCodecInfo& i) {
                                              i.videoCodec = OVT_CODEC_PRORES_PROXY;
                                          });
                                      damaged[100] ^= 0x01;
                                      h.SetData(kCodecButton, damaged);
                                      h.PostProcessParams();
                                  },
                                  true, "codec settings stored with this export are damaged"},
                      RefusalCase{"ProResInMp4", nullptr,
                                  [](Host& h) {
                                      h.SetData(kCodecButton, Options([](wxCodecInfo& i) {
                                                    i.videoCodec = OVT_CODEC_PRORES_PROXY;
                                                }));
                                      h.SetInt("ADBEVideoCodec", 1);
                                  },
                                  false, "ProRes cannot be written into an MP4 file"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(PremiereTest, EmptyRangeIsRefused)
{
    Open();
    EXPECT_EQ(host.Export(Out("empty.mov"), kTicksPerSecond, kTicksPerSecond),
              exportReturn_ErrReported);
    EXPECT_NE(EventText().find("range to export is empty"), std::string::npos) << EventText();
    EXPECT_TRUE(Files(outDir).empty());
    ExpectBalancedClose();
}

// The engine refuses an output path that names a folder, by its name, its separator or its "."
// and ".." entries, before anything is made: the folder and what it holds stay as they were,
// nothing is written beside it or inside it, and the host hears why.
TEST_F(PremiereTest, AnOutputPathThatIsAFolderIsLeftAlone)
{
    struct Case {
        const char* what;
        const char* suffix;              // after the folder's path
        std::set<std::string> besideIt;  // what the output folder holds afterwards
    } cases[] = {
        {"named", "", {"clip.mov"}},
        {"ending in its separator", "/", {"clip.mov"}},
        {"its own entry", "/.", {"clip.mov"}},
        {"its parent's entry", "/..", {"clip.mov"}},
    };
    host.sequence.width = 64;
    host.sequence.height = 48;
    Open();
    const std::string folder = Out("clip.mov");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    std::ofstream(folder + "/inside") << "mine";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string given = folder + c.suffix;
        host.events.clear();
        EXPECT_EQ(host.Export(given, 0, kTicksPerSecond / 5), exportReturn_ErrReported);
        EXPECT_NE(EventText().find("The output path names a folder, not a movie file: " + given),
                  std::string::npos)
            << EventText();
        EXPECT_EQ(host.loopCalls, 0);
        EXPECT_EQ(Files(folder), std::set<std::string>{"inside"});
        EXPECT_EQ(Files(outDir), c.besideIt);
        ::unlink((folder + ".log").c_str());
    }
    ExpectBalancedClose();
}

struct FrameCase {
    const char* name;
    std::function<void(Host&)> fault;
    const char* message;
};

std::ostream& operator<<(std::ostream& o, const FrameCase& c) { return o << c.name; }

class FrameChecks : public PremiereTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameChecks, AFrameUnlikeTheRequestIsNeverRead)
{
    const FrameCase& c = GetParam();
    host.sequence.width = 64;
    host.sequence.height = 48;
    c.fault(host);
    Open();
    // Video only: no encoder runs before the first frame is accepted.
    EXPECT_EQ(host.Export(Out("frames.mov"), 0, kTicksPerSecond / 5, true, false),
              exportReturn_ErrReported);
    EXPECT_EQ(host.renderedFrames.size(), 1u);
    EXPECT_NE(EventText().find(c.message), std::string::npos) << EventText();
    // The session log names the problem; no movie is left.
    EXPECT_FALSE(HasMovie(outDir));
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FrameChecks,
    ::testing::Values(
        FrameCase{"Wider", [](Host& h) { h.faults.frameWidthDelta = 16; }, "80 x 48"},
        FrameCase{"Lower", [](Host& h) { h.faults.frameHeightDelta = -8; }, "64 x 40"},
        FrameCase{"ShortRows", [](Host& h) { h.faults.rowBytesShortBy = 4; }, "rows of"},
        FrameCase{"OtherFormat", [](Host& h) { h.faults.deliverFormat = PrPixelFormat_BGRA_8u; },
                  "'bgra'"},
        FrameCase{"PlanarWithoutChroma",
                  [](Host& h) {
                      h.faults.deliverFormat = PrPixelFormat_YUV420_Planar_8u_709;
                      h.faults.planarWithoutChroma = true;
                  },
                  "three planes"},
        FrameCase{"PlanarShortRows",
                  [](Host& h) {
                      h.faults.deliverFormat = PrPixelFormat_YUV420_Planar_8u_709;
                      h.faults.rowBytesShortBy = 1;
                  },
                  "planar frame with rows"}),
    [](const ::testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

}  // namespace
