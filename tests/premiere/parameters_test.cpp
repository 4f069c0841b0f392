// The exporter's parameters, value lists, summaries, buttons and host queries, through the
// stand-in host.
#include "PremiereTestSupport.h"

using namespace prtest;
using prhost::Host;
using prhost::kTicksPerSecond;

namespace {

using Parameters = PremiereTest;

bool StartsWith(const std::string& s, const std::string& p)
{
    return s.compare(0, p.size(), p) == 0;
}
bool EndsWith(const std::string& s, const std::string& e)
{
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

TEST_F(Parameters, DefaultsFollowTheSequenceInGroups)
{
    host.sequence.width = 1280;
    host.sequence.height = 720;
    host.sequence.frameTicks = kTicksPerSecond / 30000 * 1001;
    host.sequence.fieldType = 1;
    host.sequence.parNum = 4;
    host.sequence.parDen = 3;
    host.sequence.channelType = kPrAudioChannelType_51;
    host.sequence.audioRate = 44100.0;
    Open();

    struct Expected {
        const char* id;
        const char* group;
        exParamType type;
        const char* value;
        const char* name;
        bool disabled;
    };
    const Expected expected[] = {
        {"ADBEVideoCodecPrefsButton", "ADBEVideoCodecGroup", exParamType_button, "-",
         "Open Ovelta Settings", false},
        {"ADBEVideoCodec", "ADBEVideoCodecGroup", exParamType_int, "2", "Format", false},
        {"ADBEBvRenderExtExtension", "ADBEVideoCodecGroup", exParamType_bool, "0",
         "Rename from *.ext (no overwriting warning dialog)", false},
        {"ADBEBvRenderAlpha", "ADBEVideoCodecGroup", exParamType_bool, "0", "Export Alpha Channel",
         true},
        {"ADBEVideoWidth", "ADBEBasicVideoGroup", exParamType_int, "1280", "Width", false},
        {"ADBEVideoHeight", "ADBEBasicVideoGroup", exParamType_int, "720", "Height", false},
        {"ADBEBvVideoResolutionButton1", "ADBEBvVideoSubResolutionsButtons", exParamType_button,
         "-", "Set Resolution to Full 1/1", false},
        {"ADBEBvVideoResolutionButton2", "ADBEBvVideoSubResolutionsButtons", exParamType_button,
         "-", "Set Resolution to One Half 1/2", false},
        {"ADBEBvVideoResolutionButton4", "ADBEBvVideoSubResolutionsButtons", exParamType_button,
         "-", "Set Resolution to One Quarter 1/4", false},
        {"ADBEBvVideoResolutionButton8", "ADBEBvVideoSubResolutionsButtons", exParamType_button,
         "-", "Set Resolution to One Eighth 1/8", false},
        {"ADBEVideoFPS", "ADBEBasicVideoGroup", exParamType_ticksFrameRate, "8475667200",
         "Frame Rate (fps)", false},
        {"ADBEBvCustomFPS", "ADBEBasicVideoGroup", exParamType_int, "48", "Custom (fps)", true},
        {"ADBEVideoAspect", "ADBEBasicVideoGroup", exParamType_ratio, "4/3", "Pixel Aspect Ratio",
         false},
        {"ADBEVideoFieldType", "ADBEBasicVideoGroup", exParamType_int, "1", "Field Type", false},
        {"ADBEAudioNumChannels", "ADBEBasicAudioGroup", exParamType_int, "3", "Channels Layout",
         false},
        {"ADBEBvAudioDepth", "ADBEBasicAudioGroup", exParamType_int, "1", "Bit Depth", false},
        {"ADBEAudioRatePerSecond", "ADBEBasicAudioGroup", exParamType_float, "44100", "Sample Rate",
         false},
    };
    ASSERT_EQ(host.Params().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const prhost::Param& p = host.Params()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.identifier, e.id);
        EXPECT_EQ(p.group, e.group) << e.id;
        EXPECT_EQ(p.type, e.type) << e.id;
        EXPECT_EQ(host.ValueText(p), e.value) << e.id;
        EXPECT_EQ(p.name, e.name) << e.id;
        EXPECT_EQ(p.values.disabled != 0, e.disabled) << e.id;
        EXPECT_EQ(p.flags, 0) << e.id;
    }
    EXPECT_EQ(host.Find("ADBEVideoWidth")->values.rangeMin.intValue, 16);
    EXPECT_EQ(host.Find("ADBEVideoWidth")->values.rangeMax.intValue, 16384);
    EXPECT_EQ(host.Find("ADBEVideoFPS")->values.rangeMax.timeValue, kTicksPerSecond);
    EXPECT_EQ(host.Find(kCodecButton)->data.size(), 264u);
    EXPECT_EQ(host.paramsVersion, 2);
    EXPECT_EQ(host.paramsCompleteCalls, 1);
    EXPECT_EQ(host.multiGroups, 1);

    struct ExpectedGroup {
        const char* id;
        const char* parent;
        const char* name;
        prBool lastFlag;
    };
    const ExpectedGroup groups[] = {
        {"ADBEVideoTabGroup", "ADBETopParamGroup", "Video Settings", 0},
        {"ADBEVideoCodecGroup", "ADBEVideoTabGroup", "Ovelta Settings", 0},
        {"ADBEBasicVideoGroup", "ADBEVideoTabGroup", "Video Settings", 0},
        {"ADBEBvVideoSubResolutionsButtons", "ADBEVideoTabGroup", "Quick Sub Resolutions", 1},
        {"ADBEAudioTabGroup", "ADBETopParamGroup", "Audio Settings", 0},
        {"ADBEBasicAudioGroup", "ADBEAudioTabGroup", "Audio Settings", 0},
    };
    ASSERT_EQ(host.Groups().size(), std::size(groups));
    for (size_t i = 0; i < std::size(groups); ++i) {
        EXPECT_EQ(host.Groups()[i].identifier, groups[i].id);
        EXPECT_EQ(host.Groups()[i].parent, groups[i].parent);
        EXPECT_EQ(host.Groups()[i].name, groups[i].name);
        EXPECT_EQ(host.Groups()[i].lastFlag, groups[i].lastFlag);
        EXPECT_EQ(host.Groups()[i].hidden, 0);
    }
    ExpectBalancedClose();
}

TEST_F(Parameters, ValueListsAndDescriptions)
{
    Open();
    auto list = [&](const char* id) {
        std::string text;
        const prhost::Param* p = host.Find(id);
        for (const auto& choice : p->choices) {
            prhost::Param copy = *p;
            copy.values.value = choice.first;
            text += choice.second + "=" + host.ValueText(copy) + ";";
        }
        return text;
    };
    EXPECT_EQ(list("ADBEVideoCodec"), "MP4=1;MOV (Quicktime)=2;");
    EXPECT_EQ(list("ADBEVideoFieldType"), "None (Progressive)=0;Upper First=1;Lower First=2;");
    EXPECT_EQ(list("ADBEBvAudioDepth"), "16 bit=1;24 bit=2;32 bit (Float)=3;");
    EXPECT_EQ(list("ADBEAudioNumChannels"),
              "Mono=1;Stereo=2;4.0 Ambisonic (WYXZ)=4;4.0 Ambisonic (WYZX)=17;"
              "5.1 Default SMPTE (L R C LFE Ls Rs)=3;5.1 Film (L C R Ls Rs LFE)=18;"
              "All : One Multi-Channel Track=14;All : Individuals Mono Tracks=16;"
              "All : Individuals Stereo Tracks=15;");
    EXPECT_EQ(list("ADBEAudioRatePerSecond"),
              "8000 Hz=8000;16000 Hz=16000;32000 Hz=32000;44100 Hz=44100;48000 Hz=48000;"
              "96000 Hz=96000;");
    EXPECT_EQ(list("ADBEVideoAspect"),
              "1.0 - Square pixels=1/1;0.9091 - D1/DV NTSC=10/11;"
              "1.2121 - D1/DV NTSC Widescreen 16:9=40/33;1.0940 - D1/DV PAL=768/702;"
              "1.4587 - D1/DV PAL Widescreen 16:9=1024/702;2.0 - Anamorphic 2:1=2/1;"
              "1.3333 - HD Anamorphic 1080=4/3;1.5 - DVCPRO HD=3/2;");
    const PrTime T = kTicksPerSecond;
    const std::string rates =
        "Custom=" + std::to_string(T) + ";10=" + std::to_string(T / 10) +
        ";15=" + std::to_string(T / 15) + ";16=" + std::to_string(T / 16) +
        ";18=" + std::to_string(T / 18) + ";23.976=" + std::to_string(T / 24000 * 1001) +
        ";24=" + std::to_string(T / 24) + ";25 (PAL)=" + std::to_string(T / 25) +
        ";29.97 (NTSC)=" + std::to_string(T / 30000 * 1001) + ";30=" + std::to_string(T / 30) +
        ";50=" + std::to_string(T / 50) + ";59.94=" + std::to_string(T / 60000 * 1001) +
        ";60=" + std::to_string(T / 60) + ";";
    EXPECT_EQ(list("ADBEVideoFPS"), rates);
    EXPECT_EQ(host.Find("ADBEVideoCodec")->description,
              "Container format, MP4 is for MPEG, MOV for Quicktime compatible files (independent "
              "from Quicktime Player !)");
    EXPECT_NE(host.Find(kCodecButton)->description.find("Ovelta settings"), std::string::npos);
    ExpectBalancedClose();
}

TEST_F(Parameters, CustomRateIsEnabledOnlyForTheCustomEntry)
{
    Open();
    struct Case {
        PrTime rate;
        bool customEnabled;
    } cases[] = {{kTicksPerSecond, true},
                 {kTicksPerSecond / 25, false},
                 {kTicksPerSecond, true},
                 {kTicksPerSecond / 10, false}};
    for (const Case& c : cases) {
        host.SetValue("ADBEVideoFPS", TimeValue(c.rate));
        EXPECT_EQ(host.ParamChanged("ADBEVideoFPS"), 0);
        EXPECT_EQ(host.Find("ADBEBvCustomFPS")->values.disabled == 0, c.customEnabled) << c.rate;
    }
    // A change of another parameter leaves it as it is.
    host.SetValue("ADBEVideoFPS", TimeValue(kTicksPerSecond));
    EXPECT_EQ(host.ParamChanged("ADBEVideoWidth"), 0);
    EXPECT_EQ(host.Find("ADBEBvCustomFPS")->values.disabled, 1);
    ExpectBalancedClose();
}

struct SubResolutionCase {
    int width, height;
    const char* button;
    int expectedWidth, expectedHeight;
};

class SubResolutions : public PremiereTest,
                       public ::testing::WithParamInterface<SubResolutionCase> {};

TEST_P(SubResolutions, DivideTheSequenceSize)
{
    const SubResolutionCase& c = GetParam();
    host.sequence.width = c.width;
    host.sequence.height = c.height;
    Open();
    host.SetInt("ADBEVideoWidth", 100);
    host.Find("ADBEVideoWidth")->values.disabled = 1;
    EXPECT_EQ(host.Button(c.button), exportReturn_ParamsChanged);
    EXPECT_EQ(host.Find("ADBEVideoWidth")->values.value.intValue, c.expectedWidth);
    EXPECT_EQ(host.Find("ADBEVideoHeight")->values.value.intValue, c.expectedHeight);
    EXPECT_EQ(host.Find("ADBEVideoWidth")->values.disabled, 0);
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SubResolutions,
    ::testing::Values(SubResolutionCase{1920, 1080, "ADBEBvVideoResolutionButton8", 240, 135},
                      SubResolutionCase{1366, 768, "ADBEBvVideoResolutionButton4", 341, 192},
                      SubResolutionCase{1920, 1080, "ADBEBvVideoResolutionButton2", 960, 540},
                      SubResolutionCase{1280, 720, "ADBEBvVideoResolutionButton1", 1280, 720},
                      // A source without a size gets 1920 x 1080 parameters, but the buttons
                      // still divide what the source reports.
                      SubResolutionCase{0, 0, "ADBEBvVideoResolutionButton2", 0, 0}));

TEST_F(Parameters, SourceWithoutSizeGetsFullHd)
{
    host.sequence.width = 0;
    host.sequence.height = 0;
    Open();
    EXPECT_EQ(host.Find("ADBEVideoWidth")->values.value.intValue, 1920);
    EXPECT_EQ(host.Find("ADBEVideoHeight")->values.value.intValue, 1080);
    ExpectBalancedClose();
}

TEST_F(Parameters, AlphaIsOfferedOnlyForCodecsThatCarryIt)
{
    Open();
    EXPECT_EQ(host.Find("ADBEBvRenderAlpha")->values.disabled, 1);  // H264 by default
    host.SetData(kCodecButton,
                 Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_4444; }));
    EXPECT_EQ(host.Button("ADBEBvVideoResolutionButton1"), exportReturn_ParamsChanged);
    EXPECT_EQ(host.Find("ADBEBvRenderAlpha")->values.disabled, 0);
    host.SetData(kCodecButton, Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H265; }));
    host.Button("ADBEBvVideoResolutionButton2");
    EXPECT_EQ(host.Find("ADBEBvRenderAlpha")->values.disabled, 1);
    ExpectBalancedClose();
}

struct SummaryCase {
    const char* name;
    PrTime frameTicks;
    int fieldType;
    int parNum, parDen;
    OVTCODECS codec;
    bool alpha;
    csSDK_uint32 app;
    int channels, depth;
    const char* video;
    const char* audioEnd;
    const char* codecText;  // what the codec line must hold
};

std::ostream& operator<<(std::ostream& o, const SummaryCase& c) { return o << c.name; }

class Summaries : public PremiereTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(Summaries, ThreeLines)
{
    const SummaryCase& c = GetParam();
    host.appCode = c.app;
    host.sequence.width = 1920;
    host.sequence.height = 1080;
    host.sequence.frameTicks = c.frameTicks;
    host.sequence.fieldType = c.fieldType;
    host.sequence.parNum = c.parNum;
    host.sequence.parDen = c.parDen;
    host.sequence.channelCount = 12;
    const std::vector<unsigned char> options =
        Options([&](wxCodecInfo& i) { i.videoCodec = c.codec; });
    Open(&options);
    host.SetInt("ADBEBvRenderAlpha", c.alpha ? 1 : 0);
    host.SetInt("ADBEAudioNumChannels", c.channels);
    host.SetInt("ADBEBvAudioDepth", c.depth);
    std::string lines[3];
    ASSERT_EQ(host.Summary(lines), 0);
    EXPECT_EQ(lines[0], c.video);
    EXPECT_TRUE(EndsWith(lines[1], c.audioEnd)) << lines[1];
    EXPECT_EQ(StartsWith(lines[1], "Audio : "), c.app == kAppPremierePro) << lines[1];
    EXPECT_NE(lines[2].find(c.codecText), std::string::npos) << lines[2];
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Summaries,
    ::testing::Values(SummaryCase{"Ntsc", kTicksPerSecond / 30000 * 1001, 0, 1, 1, OVT_CODEC_H264,
                                  false, kAppPremierePro, 2, 1, "1920 x 1080 p @ 29.97 fps (1.0) ",
                                  " 48.0 kHz Stereo 16 bit", "H264"},
                      SummaryCase{"Pal", kTicksPerSecond / 25, 0, 1, 1, OVT_CODEC_H264, false,
                                  kAppMediaEncoder, 14, 2, "1920 x 1080 p @ 25 fps (1.0) ",
                                  " 48.0 kHz 12 Channels 24 bit", "H264"},
                      SummaryCase{"UpperField", kTicksPerSecond / 25, 1, 1, 1, OVT_CODEC_PRORES_HQ,
                                  false, kAppPremierePro, 3, 3, "1920 x 1080 i @ 25 fps (1.0) ",
                                  " 48.0 kHz 5.1 32 bit (Float)", ", BT709"},
                      SummaryCase{"FieldsNotCarried", kTicksPerSecond / 25, 1, 1, 1, OVT_CODEC_HAP,
                                  false, kAppPremierePro, 16, 1, "1920 x 1080 p @ 25 fps (1.0) ",
                                  " 48.0 kHz Mono(s) 16 bit", "Hap"},
                      SummaryCase{"NtscPixels", kTicksPerSecond / 24000 * 1001, 0, 10, 11,
                                  OVT_CODEC_PRORES_4444, true, kAppPremierePro, 18, 1,
                                  "1920 x 1080 p @ 23.98 fps (0.91) ",
                                  " 48.0 kHz 5.1 (Film) 16 bit", " + Alpha"},
                      SummaryCase{"Anamorphic", kTicksPerSecond / 50, 0, 2, 1, OVT_CODEC_H264,
                                  false, kAppPremierePro, 17, 1, "1920 x 1080 p @ 50 fps (2.0) ",
                                  " 48.0 kHz 4.0 WYZX 16 bit", "H264"}),
    [](const ::testing::TestParamInfo<SummaryCase>& i) { return std::string(i.param.name); });

// All of a source's channels in one track: the summary tells how many, and the layout they are
// written with (AAC needs one; PCM keeps them discrete).
TEST_F(Parameters, OneTrackOfAllChannelsIsToldByCountAndLayout)
{
    const struct {
        int channels;
        OVTCODECS codec;
        const char* audioEnd;
    } cases[] = {
        {3, OVT_CODEC_H264, " AAC 256k 48.0 kHz 3 Channels (3.0) 16 bit"},
        // Six or eight discrete channels get no layout that would make one of them LFE.
        {6, OVT_CODEC_H264, " AAC 256k 48.0 kHz 6 Channels 16 bit"},
        {7, OVT_CODEC_H264, " AAC 256k 48.0 kHz 7 Channels 16 bit"},
        {8, OVT_CODEC_H264, " AAC 256k 48.0 kHz 8 Channels 16 bit"},
        {6, OVT_CODEC_PRORES_HQ, " WAV PCM 48.0 kHz 6 Channels 16 bit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audioEnd);
        Host h;
        std::string error;
        ASSERT_TRUE(h.Load(PluginPath(), &error));
        h.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
        h.sequence.channelCount = c.channels;
        ASSERT_EQ(h.BeginInstance(), 0);
        h.GenerateDefaultParams();
        h.SetData(kCodecButton, Options([&](wxCodecInfo& i) { i.videoCodec = c.codec; }));
        h.PostProcessParams();
        EXPECT_EQ(h.Find("ADBEAudioNumChannels")->values.value.intValue,
                  kPrAudioChannelType_AllMultiChannel);
        std::string lines[3];
        ASSERT_EQ(h.Summary(lines), 0);
        EXPECT_TRUE(EndsWith(lines[1], c.audioEnd)) << lines[1];
        h.EndInstance();
    }
}

TEST_F(Parameters, OutputSettingsTellTheRateSizeAndSound)
{
    host.sequence.width = 640;
    host.sequence.height = 360;
    Open();
    struct Case {
        PrTime rate;
        int custom;
        PrTime expected;
    } cases[] = {
        {kTicksPerSecond / 25, 48, kTicksPerSecond / 25},
        {kTicksPerSecond, 48, kTicksPerSecond / 48},
        {kTicksPerSecond, 1000, kTicksPerSecond / 999},
        {kTicksPerSecond, 0, kTicksPerSecond},
        {kTicksPerSecond, 1, kTicksPerSecond},
    };
    for (const Case& c : cases) {
        host.SetValue("ADBEVideoFPS", TimeValue(c.rate));
        host.SetInt("ADBEBvCustomFPS", c.custom);
        exQueryOutputSettingsRec out;
        ASSERT_EQ(host.QueryOutputSettings(&out), 0);
        EXPECT_EQ(out.outVideoFrameRate, c.expected) << c.custom;
        EXPECT_EQ(out.outVideoWidth, 640);
        EXPECT_EQ(out.outVideoHeight, 360);
        EXPECT_EQ(out.outVideoAspectNum, 1);
        EXPECT_EQ(out.outAudioSampleRate, 48000.0);
        EXPECT_EQ(out.outAudioSampleType, kPrAudioSampleType_32BitFloat);
        EXPECT_EQ(out.outAudioChannelType, kPrAudioChannelType_Stereo);
    }
    exQueryOutputSettingsRec noAudio;
    host.QueryOutputSettings(&noAudio, true, false);
    EXPECT_EQ(noAudio.outAudioSampleRate, 0.0);
    EXPECT_EQ(noAudio.outAudioChannelType, 0);
    ExpectBalancedClose();
}

TEST_F(Parameters, OutputBitrateEstimateGrowsWithAlpha)
{
    const std::vector<unsigned char> options =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_4444; });
    Open(&options);
    exQueryOutputSettingsRec plain, alpha;
    ASSERT_EQ(host.QueryOutputSettings(&plain), 0);
    host.SetInt("ADBEBvRenderAlpha", 1);
    ASSERT_EQ(host.QueryOutputSettings(&alpha), 0);
    EXPECT_GT(plain.outBitratePerSecond, 0u);
    EXPECT_GT(alpha.outBitratePerSecond, plain.outBitratePerSecond);
    ExpectBalancedClose();
}

TEST_F(Parameters, FileExtensionFollowsContainerAndRenameOption)
{
    Open();
    struct Case {
        int container, rename;
        const char* extension;
    } cases[] = {{2, 0, "mov"}, {1, 0, "mp4"}, {1, 1, "ext"}, {2, 1, "ext"}};
    for (const Case& c : cases) {
        host.SetInt("ADBEVideoCodec", c.container);
        host.SetInt("ADBEBvRenderExtExtension", c.rename);
        std::string extension;
        EXPECT_EQ(host.FileExtension(&extension), 0);
        EXPECT_EQ(extension, c.extension);
    }
    ExpectBalancedClose();
}

// The host names the file with the extension it is told: a GIF is written as one, in either
// container setting, and an export lands exactly at that name.
TEST_F(Parameters, FileExtensionOfAGifIsGif)
{
    host.sequence.width = 32;
    host.sequence.height = 32;
    const std::vector<unsigned char> gif =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_GIF; });
    Open(&gif);
    for (int container : {1, 2}) {
        host.SetInt("ADBEVideoCodec", container);
        std::string extension;
        EXPECT_EQ(host.FileExtension(&extension), 0);
        EXPECT_EQ(extension, "gif") << container;
    }
    ASSERT_EQ(host.Export(Out("clip.gif"), 0, 2 * host.sequence.frameTicks, true, false), 0)
        << EventText();
    EXPECT_EQ(host.lastExtension, "gif");
    EXPECT_EQ(Files(outDir), std::set<std::string>{"clip.gif"});
    ExpectBalancedClose();
}

TEST_F(Parameters, WithoutTheParamSuiteQueriesFailAndNothingIsMade)
{
    host.faults.missingSuites.insert(kPrSDKExportParamSuite);
    Open();
    EXPECT_TRUE(host.Params().empty());
    exQueryOutputSettingsRec out;
    EXPECT_EQ(host.QueryOutputSettings(&out), exportReturn_ErrNoParamSuite);
    EXPECT_EQ(host.ParamChanged("ADBEVideoFPS"), exportReturn_ErrMissingSuite);
    std::string lines[3];
    EXPECT_EQ(host.Summary(lines), 0);
    EXPECT_TRUE(lines[0].empty());
    ExpectBalancedClose();
}

}  // namespace
