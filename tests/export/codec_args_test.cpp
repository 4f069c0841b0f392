// Codec arguments and the command-line pieces around them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ovtCodecArgs.h"

namespace {

// Collapses blank runs so that table cases compare the arguments, not the exact spacing.
std::string Tokens(const wxString& s)
{
    std::istringstream in(s.ToStdString());
    std::string word, out;
    while (in >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

ovtCodecArgsInput H264()
{
    ovtCodecArgsInput in;
    in.videoCodec = OVT_CODEC_H264;
    in.codecFamily = 1;
    return in;
}

ovtCodecArgsInput ProRes(int codec, int profile, bool is4444)
{
    ovtCodecArgsInput in;
    in.videoCodec = codec;
    in.codecFamily = 2;
    in.proresProfile = profile;
    in.isProRes4444 = is4444;
    in.alphaCapable = is4444;
    return in;
}

}  // namespace

// The exact text, spacing included, for the default H264 export.
TEST(ExportCodecArgsX26x, DefaultH264ExactText)
{
    ovtCodecArgsWork work;
    work.metadata = "-timecode 00:00:00:00 ";
    work.packedInput = true;
    ovtCodecArgs_X26x(H264(), work);
    EXPECT_EQ(work.codecArgs.ToStdString(),
              " -c:v libx264  -preset faster -pix_fmt yuv420p  -timecode 00:00:00:00  -crf 15.3 "
              "  -g 192  -bf 2  -color_primaries bt709 -color_trc bt709 -colorspace bt709  ");
    EXPECT_TRUE(work.writeColr);
    ASSERT_EQ(work.x264Params.size(), 1u);
    EXPECT_EQ(work.x264Params[0], "b_pyramid=0");
    ASSERT_EQ(work.filters.size(), 1u);
    EXPECT_EQ(work.filters[0], "scale=out_color_matrix=bt709");
}

struct RateCase {
    const char* name;
    int codec;
    uint32_t tradeoff;
    double bitrate;
    double sizeGB;
    uint64_t speed;
    int width, height;
    float fps;
    int64_t frames;
    bool lossless;
    uint64_t quality;
    const char* expected;
};

class ExportCodecArgsRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(ExportCodecArgsRate, RateText)
{
    const RateCase& c = GetParam();
    ovtCodecArgsInput in = H264();
    in.videoCodec = c.codec;
    in.tradeoff = c.tradeoff;
    in.bitrateMbps = c.bitrate;
    in.fileSizeGB = c.sizeGB;
    in.speed = c.speed;
    in.width = c.width;
    in.height = c.height;
    in.fps = c.fps;
    in.frameCount = c.frames;
    in.lossless = c.lossless;
    in.quality = c.quality;
    EXPECT_EQ(ovtCodecArgs_X26xRateText(in).ToStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ExportCodecArgsRate,
    ::testing::Values(
        RateCase{"quality70", 1, 1, 4, 0.7, 5, 1920, 1080, 25, 250, false, 70, "-crf 15.3 "},
        RateCase{"quality0", 1, 1, 4, 0.7, 5, 1920, 1080, 25, 250, false, 0, "-crf 51.0 "},
        RateCase{"losslessCrf0", 3, 1, 4, 0.7, 5, 1920, 1080, 25, 250, true, 100, "-crf 0.0 "},
        RateCase{"bitrate4", 1, 2, 4, 0.7, 5, 1920, 1080, 25, 250, false, 70,
                 "-b:v 4.124M -maxrate 5.497M -bufsize 8.247M"},
        RateCase{"bitrateCapped", 1, 2, 900, 0.7, 5, 1920, 1080, 25, 250, false, 70,
                 "-b:v 927.835M -maxrate 1236.804M -bufsize 1855.670M"},
        RateCase{"fileSize", 1, 3, 4, 0.7, 5, 1920, 1080, 25, 250, false, 70,
                 "-b:v 556.909M -maxrate 835.363M -bufsize 2147.000M"},
        RateCase{"youtube60", 14, 1, 4, 0.7, 5, 1920, 1080, 60, 250, false, 70,
                 "-b:v 26.258M -maxrate 35.002M -bufsize 52.516M"},
        RateCase{"youtube30", 14, 1, 4, 0.7, 5, 1920, 1080, 30, 250, false, 70,
                 "-b:v 17.505M -maxrate 23.335M -bufsize 35.011M"},
        RateCase{"youtubeSpeed8", 14, 2, 50, 0.7, 8, 3840, 2160, 60, 250, false, 10, "-crf 19.0 "}),
    [](const ::testing::TestParamInfo<RateCase>& i) { return std::string(i.param.name); });

TEST(ExportCodecArgsRate, FileSizeSubtractsAudioAndNeverGoesToZero)
{
    ovtCodecArgsInput in = H264();
    in.tradeoff = 3;
    in.fps = 25;
    in.fileSizeGB = 0.001;
    in.frameCount = 250000;
    in.hasAudio = true;
    in.audioTotalKbps = 256;  // far more than the whole budget
    in.speed = 8;
    // max(b, 0.001) / 0.94 * 0.95
    EXPECT_EQ(ovtCodecArgs_X26xRateText(in).ToStdString(),
              "-b:v 0.001M -maxrate 0.002M -bufsize 0.004M");
}

struct X26xCase {
    const char* name;
    ovtCodecArgsInput in;
    bool packed;
    const char* tokens;
    const char* params;       // x264 parameters joined by ":"
    const char* scaleFilter;  // the colour scale filter, "" when none
    bool writeColr;
};

ovtCodecArgsInput With(ovtCodecArgsInput in, void (*f)(ovtCodecArgsInput&))
{
    f(in);
    return in;
}

class ExportCodecArgsX26xTable : public ::testing::TestWithParam<X26xCase> {};

TEST_P(ExportCodecArgsX26xTable, Arguments)
{
    const X26xCase& c = GetParam();
    ovtCodecArgsWork work;
    work.packedInput = c.packed;
    ovtCodecArgs_X26x(c.in, work);
    EXPECT_EQ(Tokens(work.codecArgs), c.tokens);
    wxString params;
    for (size_t i = 0; i < work.x264Params.size(); ++i)
        params += (i ? ":" : "") + work.x264Params[i];
    EXPECT_EQ(params.ToStdString(), c.params);
    wxString scale;
    for (const wxString& f : work.filters)
        if (f.StartsWith("scale="))
            scale += f;
    EXPECT_EQ(scale.ToStdString(), c.scaleFilter);
    EXPECT_EQ(work.writeColr, c.writeColr);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, ExportCodecArgsX26xTable,
    ::testing::Values(
        X26xCase{
            "H265Lossless10bit444",
            With(H264(),
                 [](ovtCodecArgsInput& i) {
                     i.videoCodec = 3;
                     i.lossless = true;
                     i.is444 = true;
                     i.bitDepth = 2;
                     i.x264Tune = 3;
                     i.speed = 0;
                     i.gop = 1;
                 }),
            false,
            "-c:v libx265 -x265-params lossless=1 -tag:v hvc1 -bsf:v hevc_mp4toannexb -preset "
            "veryslow -pix_fmt yuv444p10le -crf 0.0 -g 1 -color_primaries bt709 -color_trc bt709 "
            "-colorspace bt709",
            "", "", true},
        X26xCase{"H264RgbNoPixFmtNoTags",
                 With(H264(),
                      [](ovtCodecArgsInput& i) {
                          i.videoCodec = 2;
                          i.speed = 12;
                      }),
                 true, "-c:v libx264rgb -preset faster -crf 15.3 -g 192", "", "", true},
        X26xCase{
            "H264MainTuneFullRange422",
            With(H264(),
                 [](ovtCodecArgsInput& i) {
                     i.h264Profile = 2;
                     i.x264Tune = 2;
                     i.colorRange = 2;
                     i.is422 = true;
                     i.speed = 8;
                 }),
            true,
            "-c:v libx264 -profile:v main -level 4.2 -preset ultrafast -pix_fmt yuv422p -crf 15.3 "
            "-g 192 -bf 2 -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range pc "
            "-tune animation",
            // Full range is converted to, not only tagged.
            "b_pyramid=0", "scale=out_color_matrix=bt709:out_range=full", true},
        X26xCase{"H265FullRangeFromPlanarFrames",
                 With(H264(),
                      [](ovtCodecArgsInput& i) {
                          i.videoCodec = 3;
                          i.colorRange = 2;
                      }),
                 false,
                 "-c:v libx265 -tag:v hvc1 -bsf:v hevc_mp4toannexb -preset faster -pix_fmt yuv420p "
                 "-crf 15.3 -g 192 -color_primaries bt709 -color_trc bt709 -colorspace bt709 "
                 "-color_range pc",
                 "", "scale=out_range=full", true},
        X26xCase{"H264FullRangeRec601",
                 With(H264(),
                      [](ovtCodecArgsInput& i) {
                          i.rec601 = true;
                          i.colorRange = 2;
                      }),
                 true,
                 "-c:v libx264 -preset faster -pix_fmt yuv420p -crf 15.3 -g 192 -bf 2 "
                 "-color_range pc",
                 "b_pyramid=0", "scale=out_range=full", false},
        X26xCase{"H264BaselineRec601",
                 With(H264(),
                      [](ovtCodecArgsInput& i) {
                          i.width = 1280;
                          i.height = 720;
                          i.h264Profile = 1;
                          i.rec601 = true;
                          i.x264Tune = 1;
                          i.gop = 25;
                      }),
                 true,
                 "-c:v libx264 -profile:v baseline -level 3.2 -preset faster -pix_fmt yuv420p -crf "
                 "15.3 -g 25 -bf 2",
                 "b_pyramid=0", "", false},
        X26xCase{
            "H265NeverTuned",
            With(H264(),
                 [](ovtCodecArgsInput& i) {
                     i.videoCodec = 3;
                     i.hevcTag = false;
                     i.x264Tune = 5;
                     i.tradeoff = 2;
                 }),
            false,
            "-c:v libx265 -preset faster -pix_fmt yuv420p -b:v 4.124M -maxrate 5.497M -bufsize "
            "8.247M -g 192 -color_primaries bt709 -color_trc bt709 -colorspace bt709",
            "", "", true},
        X26xCase{"YouTubeFastDecodeNoVideo",
                 With(H264(),
                      [](ovtCodecArgsInput& i) {
                          i.videoCodec = 14;
                          i.hasVideo = false;
                          i.x264Tune = 5;
                          i.speed = 8;
                      }),
                 false,
                 "-c:v -preset ultrafast -pix_fmt yuv420p -crf 19.0 -g 192 -color_primaries bt709 "
                 "-color_trc bt709 -colorspace bt709 -tune fastdecode",
                 "", "", true}),
    [](const ::testing::TestParamInfo<X26xCase>& i) { return std::string(i.param.name); });

// The level a Baseline or Main stream declares admits its frame size, frame rate, interlacing and
// VBV limits; the profile's own level (3.2, 4.2) stays wherever it fits.
TEST(ExportCodecArgsX26x, H264LevelAdmitsTheStream)
{
    struct Case {
        const char* what;
        uint32_t profile;  // 1 Baseline, 2 Main
        int width, height;
        float fps;
        bool interlaced;
        double bitrateMbps;  // 0: constant quality
        const char* level;   // "" when no -level is given
    } cases[] = {
        {"720p25 Baseline", 1, 1280, 720, 25, false, 0, "3.2"},
        {"720p60 fills 3.2 exactly", 1, 1280, 720, 60, false, 0, "3.2"},
        {"720p a little over 60", 1, 1280, 720, 60.5f, false, 0, "4.0"},
        {"1080p25 Baseline, 8160 macroblocks", 1, 1920, 1080, 25, false, 0, "4.0"},
        {"1080p60 Baseline", 1, 1920, 1080, 60, false, 0, "4.2"},
        {"720p Baseline at 16 Mbit/s", 1, 1280, 720, 25, false, 16, "4.1"},
        {"1080p25 Main", 2, 1920, 1080, 25, false, 0, "4.2"},
        {"1080i Main: 4.2 codes frames only", 2, 1920, 1080, 25, true, 0, "4.0"},
        {"81x63 macroblocks fit 3.2", 1, 1296, 1000, 25, false, 0, "3.2"},
        {"interlaced, they are coded as 81x64", 2, 1296, 1000, 25, true, 0, "4.0"},
        {"UHD25 Main", 2, 3840, 2160, 25, false, 0, "5.1"},
        {"UHD60 Main", 2, 3840, 2160, 60, false, 0, "5.2"},
        {"a wide strip: one side too long for 5.0", 2, 8192, 32, 25, false, 0, "5.1"},
        {"8K30 Main", 2, 7680, 4320, 30, false, 0, "6.0"},
        {"no level admits it: the encoder chooses", 2, 1920, 1080, 25, false, 3000, ""},
        {"1080i Main beyond 4.1's bitrate", 2, 1920, 1080, 25, true, 60, ""},
    };
    for (const Case& c : cases) {
        ovtCodecArgsInput in = H264();
        in.h264Profile = c.profile;
        in.width = c.width;
        in.height = c.height;
        in.fps = c.fps;
        if (c.bitrateMbps > 0) {
            in.tradeoff = 2;
            in.bitrateMbps = c.bitrateMbps;
        }
        ovtCodecArgsWork work;
        if (c.interlaced)
            work.x264Params.Add("tff=1");
        ovtCodecArgs_X26x(in, work);
        const std::string args = " " + Tokens(work.codecArgs) + " ";
        EXPECT_NE(args.find(c.profile == 1 ? " -profile:v baseline " : " -profile:v main "),
                  std::string::npos)
            << c.what << args;
        const size_t at = args.find(" -level ");
        const std::string level =
            at == std::string::npos ? "" : args.substr(at + 8, args.find(' ', at + 8) - at - 8);
        EXPECT_EQ(level, c.level) << c.what << args;
    }
}

struct ProResCase {
    const char* name;
    ovtCodecArgsInput in;
    const char* tokens;
    const char* log;
};

class ExportCodecArgsProResTable : public ::testing::TestWithParam<ProResCase> {};

TEST_P(ExportCodecArgsProResTable, Arguments)
{
    const ProResCase& c = GetParam();
    ovtCodecArgsWork work;
    work.metadata = "M ";
    work.packedInput = true;
    wxArrayString log;
    ovtCodecArgs_ProRes(c.in, work, log);
    EXPECT_EQ(Tokens(work.codecArgs), c.tokens);
    EXPECT_EQ(work.colourScaleFilter, "scale=in_range=full:out_range=mpeg:out_color_matrix=bt709");
    EXPECT_TRUE(work.writeColr);
    EXPECT_EQ(log.empty() ? std::string() : log[0].ToStdString(), c.log);
}

// Y'CbCr frames are already in video range: no second range scaling.
TEST(ExportCodecArgsProRes, YcbcrInputKeepsItsLevels)
{
    ovtCodecArgsWork work;
    work.packedInput = false;
    wxArrayString log;
    ovtCodecArgs_ProRes(ProRes(OVT_CODEC_PRORES_HQ, 3, false), work, log);
    EXPECT_EQ(work.colourScaleFilter, "");
}

#define PRORES_TAIL                                                                                \
    "-color_range mpeg -color_primaries bt709 -color_trc bt709 -colorspace bt709 -adobe_compat 1"

INSTANTIATE_TEST_SUITE_P(
    Profiles, ExportCodecArgsProResTable,
    ::testing::Values(
        ProResCase{"Proxy", ProRes(4, 0, false),
                   "-c:v prores_ks -vendor apl0 -profile:v 0 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 12 -quant_mat lt",
                   ""},
        ProResCase{"LT", ProRes(5, 1, false),
                   "-c:v prores_ks -vendor apl0 -profile:v 1 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 5",
                   ""},
        ProResCase{"HQ", ProRes(7, 3, false),
                   "-c:v prores_ks -vendor apl0 -profile:v 3 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 4",
                   ""},
        ProResCase{"Ultra", ProRes(13, 3, false),
                   "-c:v prores_ks -vendor apl0 -profile:v 3 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 2",
                   ""},
        ProResCase{"P4444NoAlpha", ProRes(8, 4, true),
                   "-c:v prores_ks -vendor apl0 -profile:v 4 M -pix_fmt yuv444p10le " PRORES_TAIL
                   " -q:v 3",
                   ""},
        ProResCase{
            "XQAlphaPremiere8BitAsked",
            With(ProRes(12, 5, true),
                 [](ovtCodecArgsInput& i) {
                     i.exportAlpha = true;
                     i.alphaDepth8 = true;
                     i.isPremiereFamily = true;
                 }),
            "-c:v prores_ks -vendor apl0 -profile:v 5 M -pix_fmt yuva444p10le -alpha_bits 16 " PRORES_TAIL
            " -q:v 2",
            ""},
        ProResCase{
            // After Effects and the desktop tool offer the alpha depth: the choice is written.
            "LightAlphaOutsidePremiere8Bit",
            With(ProRes(11, 4, true),
                 [](ovtCodecArgsInput& i) {
                     i.exportAlpha = true;
                     i.alphaDepth8 = true;
                 }),
            "-c:v prores_ks -vendor apl0 -profile:v 4 M -pix_fmt yuva444p10le -alpha_bits 8 " PRORES_TAIL
            " -q:v 6 -quant_mat hq",
            ""},
        ProResCase{"AlphaDiscardedOn422",
                   With(ProRes(6, 2, false), [](ovtCodecArgsInput& i) { i.exportAlpha = true; }),
                   "-c:v prores_ks -vendor apl0 -profile:v 2 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 4",
                   "Discarding the alpha channel, please change to ProRes 4444 if you need it..."},
        ProResCase{"BadProfile", ProRes(7, 6, false),
                   "-c:v prores_ks -vendor apl0 -profile:v 2 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 4",
                   "Bad ProRes Profile chosen 6 : setting ProRes 422 Normal."},
        ProResCase{"NegativeProfile", ProRes(7, -1, false),
                   "-c:v prores_ks -vendor apl0 -profile:v 2 M -pix_fmt yuv422p10le " PRORES_TAIL
                   " -q:v 4",
                   "Bad ProRes Profile chosen -1 : setting ProRes 422 Normal."}),
    [](const ::testing::TestParamInfo<ProResCase>& i) { return std::string(i.param.name); });

TEST(ExportCodecArgsHap, FormatEncoderCompressorAndChunks)
{
    struct Case {
        int codec;
        uint32_t algorithm;
        bool snappy, alpha;
        uint64_t chunks;
        const char* tokens;
    } cases[] = {
        {9, 1, true, false, 4,
         "-c:v hap_qz -squish_stats 1 -format hap -dxt_encoder squish -compressor snappy -chunks 4 M"},
        {9, 3, true, true, 1,
         "-c:v hap_qz -squish_stats 1 -format hap_alpha -dxt_encoder jmp -compressor snappy M"},
        {9, 2, false, false, 4,
         "-c:v hap_qz -squish_stats 1 -format hap -dxt_encoder ffmpeg -compressor none M"},
        {10, 1, true, true, 2,
         "-c:v hap_qz -squish_stats 1 -format hap_q_alpha -dxt_encoder auto -compressor snappy -chunks 2 M"},
    };
    for (const Case& c : cases) {
        ovtCodecArgsInput in;
        in.videoCodec = c.codec;
        in.codecFamily = 3;
        in.hapAlgorithm = c.algorithm;
        in.hapSnappy = c.snappy;
        in.exportAlpha = c.alpha;
        in.hapChunks = c.chunks;
        ovtCodecArgsWork work;
        work.metadata = "M";
        wxArrayString log;
        ovtCodecArgs_Build(in, work, log);
        EXPECT_EQ(Tokens(work.codecArgs), c.tokens);
        EXPECT_FALSE(work.writeColr);
    }
}

TEST(ExportCodecArgsGif, PaletteGraph)
{
    struct Case {
        uint64_t downscale, quality;
        int width, height, srcFormat;
        bool vflip;
        const char* args;
    } cases[] = {
        // Full size, full quality, no source conversion: both branches read the input directly.
        {18, 18, 64, 48, PIXEL_FORMAT_NONE, false,
         " -lavfi [0:v]palettegen=max_colors=256:stats_mode=single:reserve_transparent=false[pal],"
         "[0:v][pal]paletteuse=new=1:dither=sierra2_4a[out] -map [out] "},
        // Lowest quality: 4 colours and the ordered dither; 8-bit source format with a flip.
        {18, 0, 64, 48, PIXEL_FORMAT_BGRA, true,
         " -lavfi [0:v]vflip,format=bgr24,split=2[vs1][vs2];[vs1]palettegen=max_colors=4:stats_mode="
         "single:reserve_transparent=false[pal],[vs2][pal]paletteuse=new=1:dither=bayer:bayer_scale=3"
         "[out] -map [out] "},
        // Downscaled 16-bit source: 50 % of 101x51.
        {8, 14, 101, 51, PIXEL_FORMAT_RGBA64, false,
         " -lavfi [0:v]format=rgb48le,scale=50:25:flags=lanczos,split=2[vs1][vs2];[vs1]palettegen="
         "max_colors=200:stats_mode=single:reserve_transparent=false[pal],[vs2][pal]paletteuse=new=1:"
         "dither=sierra2_4a[out] -map [out] "},
        // A 1x1 frame at 10 % stays 1x1.
        {0, 18, 1, 1, PIXEL_FORMAT_NONE, false,
         " -lavfi [0:v]scale=1:1:flags=lanczos,split=2[vs1][vs2];[vs1]palettegen=max_colors=256:"
         "stats_mode=single:reserve_transparent=false[pal],[vs2][pal]paletteuse=new=1:dither="
         "sierra2_4a[out] -map [out] "},
    };
    for (const Case& c : cases) {
        ovtCodecArgsInput in;
        in.videoCodec = OVT_CODEC_GIF;
        in.codecFamily = 0;
        in.gifDownscale = c.downscale;
        in.gifQuality = c.quality;
        in.width = c.width;
        in.height = c.height;
        in.srcFormat = c.srcFormat;
        in.vflipInEncoder = c.vflip;
        ovtCodecArgsWork work;
        work.filters.Add("setfield=prog");
        work.filters.Add("vflip");
        wxArrayString log;
        ovtCodecArgs_Build(in, work, log);
        EXPECT_EQ(work.codecArgs.ToStdString(), c.args);
        EXPECT_TRUE(work.filters.empty());
        EXPECT_FALSE(work.writeColr);
    }
}

TEST(ExportCodecArgsGif, ColoursAcrossQualitySteps)
{
    // q = 5n + 10 percent; colours = floor((q - 10) / 90 * 252 + 4)
    const int expected[] = {4,   18,  32,  46,  60,  74,  88,  102, 116, 130,
                            144, 158, 172, 186, 200, 214, 228, 242, 256};
    for (uint64_t n = 0; n <= 18; ++n)
        EXPECT_EQ(ovtCodecArgs_GifColours(n), expected[n]) << n;
    EXPECT_EQ(ovtCodecArgs_GifColours(40), 256);
}

TEST(ExportCodecArgsBuild, UnknownFamilyGivesEmptyArgumentsWithColourAtom)
{
    ovtCodecArgsInput in;
    in.videoCodec = 0;
    in.codecFamily = 7;
    ovtCodecArgsWork work;
    work.writeColr = false;
    wxArrayString log;
    ovtCodecArgs_Build(in, work, log);
    EXPECT_TRUE(work.codecArgs.empty());
    EXPECT_TRUE(work.writeColr);
}

TEST(ExportCommandPieces, RateText)
{
    struct Case {
        float fps;
        const char* text;
        bool ntsc;
    } cases[] = {{25.0f, "25", false},          {29.97f, "30000/1001", true},
                 {23.976f, "24000/1001", true}, {59.94f, "60000/1001", true},
                 {12.5f, "12.500000", false},   {1.0f, "1", false},
                 {120.0f, "120", false}};
    for (const Case& c : cases) {
        bool ntsc = !c.ntsc;
        EXPECT_EQ(ovtRateText(c.fps, &ntsc).ToStdString(), c.text) << c.fps;
        EXPECT_EQ(ntsc, c.ntsc) << c.fps;
    }
}

TEST(ExportCommandPieces, OddSizeMessage)
{
    struct Case {
        int w, h;
        bool is422;
        const char* message;
    } cases[] = {
        {1919, 1080, false,
         "Width cannot be odd ! (Pixel Format : YUV420)\n1919 is odd ! But you can use 1918 or 1920"},
        // Both sides odd: each side's sizes, the width's first.
        {1919, 1079, false,
         "Height and Width cannot be odd ! (Pixel Format : YUV420)\n1919 is odd ! But you can use 1918 or 1920\n1079 is odd ! But you can use 1078 or 1080"},
        {3, 5, false,
         "Height and Width cannot be odd ! (Pixel Format : YUV420)\n3 is odd ! But you can use 2 or 4\n5 is odd ! But you can use 4 or 6"},
        {1920, 1079, false,
         "Height cannot be odd ! (Pixel Format : YUV420)\n1079 is odd ! But you can use 1078 or 1080"},
        {2, 3, false,
         "Height cannot be odd ! (Pixel Format : YUV420)\n3 is odd ! But you can use 2 or 4"},
        // 0 is no size: a side of 1 has one way out. Equal sides are named once.
        {1, 2, false,
         "Width cannot be odd ! (Pixel Format : YUV420)\n1 is odd ! But you can use 2"},
        {1, 1, false,
         "Height and Width cannot be odd ! (Pixel Format : YUV420)\n1 is odd ! But you can use 2"},
        {7, 7, false,
         "Height and Width cannot be odd ! (Pixel Format : YUV420)\n7 is odd ! But you can use 6 or 8"},
        {1, 1, true, "Width cannot be odd ! (Pixel Format : YUV422)\n1 is odd ! But you can use 2"},
        // No side past the largest number a size can hold.
        {2147483647, 2, false,
         "Width cannot be odd ! (Pixel Format : YUV420)\n2147483647 is odd ! But you can use 2147483646"},
        {1920, 1079, true, ""},
        {1920, 1080, false, ""},
        {0, -3, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovtOddSizeMessage(c.w, c.h, c.is422, c.is422 ? "YUV422" : "YUV420").ToStdString(),
                  c.message)
            << c.w << "x" << c.h;
}

TEST(ExportCommandPieces, HapSizeMessage)
{
    struct Case {
        int w, h;
        const char* use;  // the sizes offered, empty when the size is accepted
    } cases[] = {
        {66, 48, "64 x 48 or 68 x 48"},
        {65, 49, "64 x 48 or 68 x 52"},
        {5, 7, "4 x 4 or 8 x 8"},
        {6, 4, "4 x 4 or 8 x 4"},
        {4, 6, "4 x 4 or 4 x 8"},
        // Below 4 there is nothing smaller: one size, given once.
        {1, 1, "4 x 4"},
        {2, 3, "4 x 4"},
        {2, 6, "4 x 4 or 4 x 8"},
        // No side past the largest number a size can hold.
        {2147483647, 4, "2147483644 x 4"},
        {4, 4, ""},
        {1920, 1080, ""},
    };
    for (const Case& c : cases) {
        const std::string expected =
            *c.use ? "Hap and Hap Q need a width and a height that are multiples of 4: " +
                         std::to_string(c.w) + " x " + std::to_string(c.h) +
                         " cannot be encoded. Use " + c.use + "."
                   : std::string();
        EXPECT_EQ(ovtHapSizeMessage(c.w, c.h).ToStdString(), expected) << c.w << "x" << c.h;
    }
}

TEST(ExportCommandPieces, VrText)
{
    struct Case {
        ovtVrInput in;
        const char* text;
    } cases[] = {
        {{false, 2, false, 7, false, -1},
         " -vr_video projection=equirectangular:stereo_layout=left-right:h_fov=180:v2=1:v1=0"},
        {{false, 2, false, 5, false, -1},
         " -vr_video projection=equirectangular:stereo_layout=top-bottom:v2=0:v1=1"},
        {{false, 2, false, 7, true, -1}, " "},
        {{false, 2, false, 2, false, -1}, " "},
        {{true, 4, false, 1, false, 1}, " -vr_audio type=periphonic:channel_map=0,1,3,2"},
        {{true, 4, false, 3, false, 0},
         " -vr_video projection=equirectangular:stereo_layout=mono:v2=0:v1=1 -vr_audio "
         "type=periphonic:channel_map=0,1,2,3"},
        {{true, 4, false, 3, true, 0}, " "},
        {{true, 4, true, 3, false, 0},
         " -vr_video projection=equirectangular:stereo_layout=mono:v2=0:v1=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ovtVrText(c.in).ToStdString(), c.text);
}

TEST(ExportCommandPieces, AlphaMetadataAndEncoderTag)
{
    EXPECT_EQ(ovtAlphaMetadata(2, 0x0A, 0xFF, 0x00), " -metadata adobe_alpha=premul:0x0AFF00 ");
    EXPECT_EQ(ovtAlphaMetadata(1, 1, 2, 3), " -metadata adobe_alpha=straight:0x010203 ");
    EXPECT_EQ(ovtEncoderTag("Hap Q No Snappy", true, 3, OVT_CODEC_HAP_Q, false, "4.1-110"),
              "Hap Q Alpha No Snappy, OVT 1.11.2 4.1-110");
    EXPECT_EQ(ovtEncoderTag("Hap Squish 4C", true, 3, OVT_CODEC_HAP, false, "4.1-110"),
              "Hap Alpha Squish 4C, OVT 1.11.2 4.1-110");
    EXPECT_EQ(ovtEncoderTag("Hap", false, 3, OVT_CODEC_HAP, false, "v"), "Hap, OVT 1.11.2 v");
    EXPECT_EQ(ovtEncoderTag("ProRes 4444 A16", true, 2, 8, false, "v"),
              "ProRes 4444 A16, OVT 1.11.2 v");
    // The alpha depth named is the one written: a record's 8 bits that the host does not apply
    // reads 16.
    EXPECT_EQ(ovtEncoderTag("ProRes 4444 XQ A8", true, 2, 12, true, "v"),
              "ProRes 4444 XQ A8, OVT 1.11.2 v");
    EXPECT_EQ(ovtEncoderTag("ProRes 4444 XQ A8, Streaming", true, 2, 12, false, "v"),
              "ProRes 4444 XQ A16, Streaming, OVT 1.11.2 v");
}

TEST(ExportCommandPieces, XmpPacketEscapesTheProjectPath)
{
    const wxString packet = ovtXmpPacket(42, "/p/a&b <\"x\">.aep");
    EXPECT_NE(packet.Find("creatorAtom:fullPath=\"/p/a&amp;b &lt;&quot;x&quot;&gt;.aep\"/>"),
              wxNOT_FOUND);
    EXPECT_NE(packet.Find("      creatorAtom:compositionID=\"42\"\n"), wxNOT_FOUND);
    EXPECT_TRUE(
        packet.StartsWith("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta"));
    EXPECT_TRUE(packet.EndsWith("</x:xmpmeta>\n<?xpacket end=\"w\"?>"));
    EXPECT_EQ(packet.Freq('\n'), 25);
}

TEST(ExportCommandPieces, NumbersUseTheCConventions)
{
    EXPECT_EQ(ovtFormatC("%.3f|%.1f", 1234.5, 0.25), "1234.500|0.2");
    // Long outputs do not get cut.
    std::string big(600, 'x');
    EXPECT_EQ(ovtFormatC("%s%.1f", big.c_str(), 1.0).length(), 603u);
}
