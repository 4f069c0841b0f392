// Real exports through the stand-in host and the built exporter, read back with ffprobe/ffmpeg
// and compared with the host's test pictures and test sound.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <fstream>
#include <set>

#include "PremiereTestSupport.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"

using namespace prtest;
using namespace ovttest;
using prhost::Host;
using prhost::kTicksPerSecond;

namespace {

std::vector<unsigned char> ReferenceRgb(int64_t frame, int w, int h, bool alphaOnly = false)
{
    const std::vector<uint8_t> rgba = Host::TestPicture(frame, w, h);
    std::vector<unsigned char> out;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        if (alphaOnly) {
            out.push_back(rgba[i + 3]);
        } else {
            out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        }
    }
    return out;
}

// A packed RGB picture without its last `columns` columns. The stock ProRes coder keeps no chroma
// for the last pixel of an odd width: it comes back in another colour whatever the input, and the
// conversion back to RGB spreads that over the columns before it. Pictures of odd width are
// compared without that edge.
std::vector<unsigned char> WithoutRightEdge(const std::vector<unsigned char>& rgb, int w, int h,
                                            int columns)
{
    std::vector<unsigned char> out;
    if (rgb.size() != size_t(w) * h * 3 || columns >= w)
        return out;
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), rgb.begin() + size_t(y) * w * 3,
                   rgb.begin() + (size_t(y) * w + w - columns) * 3);
    return out;
}

std::vector<unsigned char> AlphaOf(const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> a;
    for (size_t i = 3; i < rgba.size(); i += 4)
        a.push_back(rgba[i]);
    return a;
}

class Exports : public PremiereTest {
protected:
    // Writes the global settings the exports read: session logs always written when asked.
    void WriteSettings(bool writeLog)
    {
        const std::string folder = tempHome.configHome() + "/Brenvik/Ovelta";
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        std::ofstream(folder + "/Config.ini")
            << "writeLog=" << (writeLog ? 1 : 0) << "\nversion=11102\n";
    }
};

// ---- Codec families ----

struct FamilyCase {
    const char* name;
    OVTCODECS codec;
    int container;  // the container parameter: 1 MP4, 2 MOV
    int width, height;
    bool alpha;
    PrPixelFormat asked;
    std::function<void(Host&)> setup;
    const char* extension;
    const char* vcodec;
    const char* pixFmt;
    const char* matrix;
    double minPsnr;
    const char* acodec;  // "" when the file carries no sound
};

std::ostream& operator<<(std::ostream& o, const FamilyCase& c) { return o << c.name; }

class Families : public Exports, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(Families, ExportedMovieMatchesTheTestPictures)
{
    const FamilyCase& c = GetParam();
    host.sequence.width = c.width;
    host.sequence.height = c.height;
    if (c.setup)
        c.setup(host);
    const std::vector<unsigned char> options = Options([&](wxCodecInfo& i) {
        i.videoCodec = c.codec;
        i.audioCodec = 3;
    });
    Open(&options);
    host.SetInt("ADBEVideoCodec", c.container);
    host.SetInt("ADBEBvRenderAlpha", c.alpha ? 1 : 0);
    const int frames = 3;
    ASSERT_EQ(host.Export(Out("clip.ext"), 0, frames * host.sequence.frameTicks), 0) << EventText();
    EXPECT_EQ(host.lastLoop.inFinalPixelFormat, c.asked)
        << prhost::FourCCText(host.lastLoop.inFinalPixelFormat);
    const std::string movie = Out(std::string("clip.") + c.extension);
    EXPECT_EQ(Files(outDir), std::set<std::string>{std::string("clip.") + c.extension});

    auto p = Probe(movie);
    EXPECT_EQ(StreamField(p, "video", "codec_name"), c.vcodec);
    EXPECT_EQ(StreamField(p, "video", "pix_fmt"), c.pixFmt);
    EXPECT_EQ(StreamField(p, "video", "width"), std::to_string(c.width));
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), std::to_string(frames));
    EXPECT_EQ(StreamField(p, "audio", "codec_name"), c.acodec);
    for (int f : {0, frames - 1}) {
        std::vector<unsigned char> got = FrameRgb(movie, f, c.matrix);
        std::vector<unsigned char> want = ReferenceRgb(f, c.width, c.height);
        if (c.width % 2 != 0) {
            got = WithoutRightEdge(got, c.width, c.height, 4);
            want = WithoutRightEdge(want, c.width, c.height, 4);
        }
        EXPECT_GE(Psnr(got, want), c.minPsnr) << "frame " << f;
    }
    if (c.alpha) {
        const std::vector<unsigned char> rgba = FrameRgb(movie, 1, c.matrix, "rgba");
        EXPECT_GE(Psnr(AlphaOf(rgba), ReferenceRgb(1, c.width, c.height, true)), c.minPsnr);
    }
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, Families,
    ::testing::Values(
        FamilyCase{"ProRes4444Alpha16Bit", OVT_CODEC_PRORES_4444, 2, 64, 48, true,
                   PrPixelFormat_BGRA_8u, nullptr, "mov", "prores", "yuva444p12le", "bt709", 40,
                   "pcm_s16le"},
        FamilyCase{"ProRes4444RowsWithPadding", OVT_CODEC_PRORES_4444, 2, 64, 48, false,
                   PrPixelFormat_BGRX_8u, [](Host& h) { h.faults.rowPadding = 32; }, "mov",
                   "prores", "yuv444p12le", "bt709", 40, "pcm_s16le"},
        FamilyCase{"HapAlpha", OVT_CODEC_HAP, 2, 64, 48, true, PrPixelFormat_BGRA_8u, nullptr,
                   "mov", "hap", "rgba", "bt709", 28, "pcm_s16le"},
        FamilyCase{"HapQ", OVT_CODEC_HAP_Q, 2, 64, 48, false, PrPixelFormat_BGRX_8u, nullptr, "mov",
                   "hap", "rgb0", "bt709", 28, "pcm_s16le"},
        FamilyCase{"ProResHq", OVT_CODEC_PRORES_HQ, 2, 64, 48, false, PrPixelFormat_YUYV_8u_709,
                   nullptr, "mov", "prores", "yuv422p10le", "bt709", 38, "pcm_s16le"},
        // Packed 4:2:2 rows of an odd width end with a half-used Y0,Cb,Y1,Cr group.
        FamilyCase{"ProResHqOddWidth", OVT_CODEC_PRORES_HQ, 2, 65, 48, false,
                   PrPixelFormat_YUYV_8u_709, nullptr, "mov", "prores", "yuv422p10le", "bt709", 38,
                   "pcm_s16le"},
        FamilyCase{"ProResHqPlanarFramesOddSize", OVT_CODEC_PRORES_HQ, 2, 65, 49, false,
                   PrPixelFormat_YUYV_8u_709,
                   [](Host& h) { h.faults.deliverFormat = PrPixelFormat_YUV420_Planar_8u_709; },
                   "mov", "prores", "yuv422p10le", "bt709", 35, "pcm_s16le"},
        FamilyCase{"H264Pal", OVT_CODEC_H264, 2, 720, 576, false, PrPixelFormat_YUYV_8u_601,
                   nullptr, "mov", "h264", "yuv420p", "bt601", 35, "pcm_s16le"},
        // Planar BT.709 frames answering the BT.601 request of a standard-definition movie.
        FamilyCase{"H264PalPlanarFrames", OVT_CODEC_H264, 2, 720, 576, false,
                   PrPixelFormat_YUYV_8u_601,
                   [](Host& h) { h.faults.deliverFormat = PrPixelFormat_YUV420_Planar_8u_709; },
                   "mov", "h264", "yuv420p", "bt601", 35, "pcm_s16le"},
        FamilyCase{"H264FullHd", OVT_CODEC_H264, 2, 1920, 1080, false, PrPixelFormat_YUYV_8u_709,
                   nullptr, "mov", "h264", "yuv420p", "bt709", 35, "pcm_s16le"},
        FamilyCase{"H264PlanarFrames", OVT_CODEC_H264, 2, 64, 592, false, PrPixelFormat_YUYV_8u_709,
                   [](Host& h) { h.faults.deliverFormat = PrPixelFormat_YUV420_Planar_8u_709; },
                   "mov", "h264", "yuv420p", "bt709", 35, "pcm_s16le"},
        FamilyCase{"H264RgbMp4", OVT_CODEC_H264_RGB, 1, 64, 48, false, PrPixelFormat_BGRX_8u,
                   nullptr, "mp4", "h264", "gbrp", "bt709", 38, "aac"},
        FamilyCase{"H265Mp4", OVT_CODEC_H265, 1, 64, 48, false, PrPixelFormat_YUYV_8u_709, nullptr,
                   "mp4", "hevc", "yuv420p", "bt709", 33, "aac"},
        FamilyCase{"Gif", OVT_CODEC_GIF, 2, 64, 48, false, PrPixelFormat_BGRX_8u, nullptr, "gif",
                   "gif", "bgra", "bt709", 24, ""}),
    [](const ::testing::TestParamInfo<FamilyCase>& i) { return std::string(i.param.name); });

// A standard-definition H.264 movie holds the same colours whether the host sent the packed
// BT.601 frames asked for or its planar BT.709 ones: the red top-right corner of the test
// picture, read back as the movie is read (BT.601), on both roads.
TEST_F(Exports, StandardDefinitionColoursDoNotDependOnTheHostsPixelRoad)
{
    const int w = 720, h = 576;
    const std::vector<unsigned char> options =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264; });
    // The mean R, G, B of the 8 x 8 corner at the top right of frame 0.
    const auto corner = [&](const std::vector<unsigned char>& rgb) {
        std::vector<double> mean(3, 0.0);
        for (int y = 0; y < 8; ++y)
            for (int x = w - 8; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    mean[size_t(c)] += rgb[(size_t(y) * w + size_t(x)) * 3 + size_t(c)] / 64.0;
        return mean;
    };
    const std::vector<double> want = corner(ReferenceRgb(0, w, h));
    for (const PrPixelFormat delivered : {PrPixelFormat(0), PrPixelFormat_YUV420_Planar_8u_709}) {
        SCOPED_TRACE(delivered ? "planar BT.709 frames" : "packed BT.601 frames");
        Host road;
        std::string error;
        ASSERT_TRUE(road.Load(PluginPath(), &error)) << error;
        road.sequence.width = w;
        road.sequence.height = h;
        road.faults.deliverFormat = delivered;
        ASSERT_EQ(road.BeginInstance(), 0);
        road.GenerateDefaultParams();
        road.SetData(kCodecButton, options);
        road.PostProcessParams();
        const std::string movie = Out(delivered ? "planar.mov" : "packed.mov");
        ASSERT_EQ(road.Export(movie, 0, road.sequence.frameTicks, true, false), 0);
        ASSERT_EQ(road.deliveredFormats.size(), 1u);
        EXPECT_EQ(road.deliveredFormats[0],
                  delivered ? delivered : PrPixelFormat(PrPixelFormat_YUYV_8u_601));
        const std::vector<double> got = corner(FrameRgb(movie, 0, "bt601"));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[size_t(c)], want[size_t(c)], 4.0) << "channel " << c;
        road.EndInstance();
    }
}

TEST_F(Exports, InterlacedOutputKeepsTheFieldOrder)
{
    const std::vector<unsigned char> options =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; });
    for (int field : {1, 2}) {
        Host h;
        std::string error;
        ASSERT_TRUE(h.Load(PluginPath(), &error));
        h.sequence.width = 64;
        h.sequence.height = 48;
        h.sequence.fieldType = field;
        ASSERT_EQ(h.BeginInstance(), 0);
        h.GenerateDefaultParams();
        h.SetData(kCodecButton, options);
        h.PostProcessParams();
        const std::string name = field == 1 ? "upper.mov" : "lower.mov";
        ASSERT_EQ(h.Export(Out(name), 0, 2 * h.sequence.frameTicks, true, false), 0);
        auto p = Probe(Out(name));
        // ProRes codes both fields in one picture: top coded first, then shown first or second.
        EXPECT_EQ(StreamField(p, "video", "field_order"), field == 1 ? "tb" : "bt");
        h.EndInstance();
    }
}

// ---- Audio layouts and depths ----

// Which of the host's tones a channel of decoded sound carries: the one whose frequency holds the
// most energy in it (Goertzel). It survives lossy coding, where the samples themselves do not.
int DominantTone(const std::vector<float>& samples, int channels, int channel, double rate)
{
    const size_t frames = samples.size() / size_t(channels);
    int best = -1;
    double bestPower = 0.0;
    for (int tone = 0; tone < 12; ++tone) {
        const double w = 2.0 * M_PI * Host::ToneFrequency(tone) / rate;
        const double c = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double s0 = samples[i * size_t(channels) + size_t(channel)] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = tone;
        }
    }
    return best;
}

struct AudioCase {
    const char* name;
    int layout;  // "Channels Layout" value
    int depth;   // "Bit Depth" value
    int sourceChannels;
    int streams;
    int channelsPerStream;
    const char* acodec;
    std::vector<PrAudioChannelLabel> labels;  // empty: rendered through the first suite version
    // The largest difference from the host's samples; 0 for lossy sound, checked by its tones only.
    double tolerance;
    // The host's tone (Host::Tone) each channel of the movie must carry, streams one after the
    // other: where the host's speakers land in the file. -1: none survives (AAC keeps only the
    // lowest frequencies of an LFE channel).
    std::vector<int> tones;
    // The channel layout every stream is read back with, naming the speakers of the tones above;
    // null for single-channel tracks, which are not told apart by a layout.
    const char* channelLayout;
    bool firstSuiteOnly = false;  // the host serves no second Sequence Audio suite version
    bool mp4 = false;             // H.264 in MP4 (AAC) instead of ProRes in MOV
};

std::ostream& operator<<(std::ostream& o, const AudioCase& c) { return o << c.name; }

class AudioLayouts : public Exports, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(AudioLayouts, SoundArrivesInEveryChannel)
{
    const AudioCase& c = GetParam();
    host.sequence.width = 64;
    host.sequence.height = 48;
    host.sequence.channelCount = c.sourceChannels;
    if (c.firstSuiteOnly)
        host.faults.missingSuiteVersions.insert("MediaCore Sequence Audio Suite v2");
    const bool aac = std::string(c.acodec) == "aac";
    const std::vector<unsigned char> options = Options([&](wxCodecInfo& i) {
        i.videoCodec = c.mp4 ? OVT_CODEC_H264 : OVT_CODEC_PRORES_PROXY;
        i.audioCodec = aac ? 2 : 3;
    });
    Open(&options);
    host.SetInt("ADBEVideoCodec", c.mp4 ? 1 : 2);
    host.SetInt("ADBEAudioNumChannels", c.layout);
    host.SetInt("ADBEBvAudioDepth", c.depth);
    const PrTime length = 5 * host.sequence.frameTicks;  // 0.2 s
    const std::string movie = Out(c.mp4 ? "sound.mp4" : "sound.mov");
    ASSERT_EQ(host.Export(movie, 0, length), 0) << EventText();

    ASSERT_EQ(host.renderers.size(), 1u);
    const prhost::RendererRecord& r = host.renderers[0];
    EXPECT_EQ(r.suiteVersion, c.labels.empty() ? 1 : 2);
    if (!c.labels.empty()) {
        EXPECT_EQ(r.labels, c.labels);
    }
    auto p = Probe(movie);
    int streams = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string prefix = "streams.stream." + std::to_string(i) + ".";
        if (!p.count(prefix + "codec_type"))
            break;
        if (p[prefix + "codec_type"] != "audio")
            continue;
        ++streams;
        EXPECT_EQ(p[prefix + "channels"], std::to_string(c.channelsPerStream));
        if (c.channelLayout) {
            EXPECT_EQ(p[prefix + "channel_layout"], c.channelLayout);
        }
        EXPECT_EQ(p[prefix + "codec_name"], c.acodec);
        EXPECT_EQ(p[prefix + "sample_rate"], "48000");
    }
    EXPECT_EQ(streams, c.streams);

    // Every channel of every stream holds the host's channel meant for it: its tone, and for
    // uncompressed sound every sample.
    ASSERT_EQ(c.tones.size(), size_t(c.streams * c.channelsPerStream));
    for (int stream = 0; stream < c.streams; ++stream) {
        const std::vector<float> samples = AudioSamples(movie, stream);
        const size_t frames = samples.size() / size_t(c.channelsPerStream);
        if (aac) {
            EXPECT_NEAR(double(frames), 9600.0, 1024.0);  // 0.2 s at 48 kHz, in whole AAC frames
        } else {
            EXPECT_EQ(frames, 9600u);
        }
        for (int ch = 0; ch < c.channelsPerStream; ++ch) {
            const int tone = c.tones[size_t(stream * c.channelsPerStream + ch)];
            if (tone < 0)
                continue;
            EXPECT_EQ(DominantTone(samples, c.channelsPerStream, ch, 48000.0), tone)
                << "stream " << stream << " channel " << ch;
            if (c.tolerance <= 0.0)
                continue;
            double worst = 0.0;
            for (size_t i = 0; i < frames; i += 7)
                worst = std::max(worst, std::fabs(double(samples[i * c.channelsPerStream + ch]) -
                                                  Host::TestSample(tone, int64_t(i), 48000.0)));
            EXPECT_LE(worst, c.tolerance) << "stream " << stream << " channel " << ch;
        }
    }
    ExpectBalancedClose();
}

const std::vector<PrAudioChannelLabel> kNoLabels(12, 0);
const std::vector<int> kTwelveDiscrete = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Film order, as the exporter asks for it: L, C, R, Ls, Rs, LFE.
const std::vector<PrAudioChannelLabel> kFilmLabels = {100, 102, 101, 104, 105, 103};
// A 5.1 movie holds L, R, C, LFE, Ls, Rs: the host's tones 0 to 5 in that order.
const std::vector<int> kSurroundTones = {0, 1, 2, 3, 4, 5};
const std::vector<int> kSurroundTonesAac = {0, 1, 2, -1, 4, 5};

std::vector<PrAudioChannelLabel> Unlabelled(int count)
{
    return std::vector<PrAudioChannelLabel>(size_t(count), 0);
}

// Discrete channels 0 to count - 1.
std::vector<int> Discrete(int count)
{
    std::vector<int> tones;
    for (int i = 0; i < count; ++i)
        tones.push_back(i);
    return tones;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AudioLayouts,
    ::testing::Values(
        AudioCase{"Mono", 1, 1, 2, 1, 1, "pcm_s16le", {}, 1e-4, {0}, "mono"},
        AudioCase{"Stereo24Bit", 2, 2, 2, 1, 2, "pcm_s24le", {}, 1e-6, {0, 1}, "stereo"},
        AudioCase{"Stereo32BitFloat", 2, 3, 2, 1, 2, "pcm_f32le", {}, 1e-7, {0, 1}, "stereo"},
        // The host renders 5.1 as L, R, Ls, Rs, C, LFE.
        AudioCase{"Surround51", 3, 1, 6, 1, 6, "pcm_s16le", {}, 1e-4, kSurroundTones, "5.1"},
        AudioCase{"Surround51Aac", 3, 1, 6, 1, 6, "aac", {}, 0, kSurroundTonesAac, "5.1"},
        AudioCase{"Surround51Film", 18, 1, 6, 1, 6, "pcm_s16le", kFilmLabels, 1e-4, kSurroundTones,
                  "5.1"},
        AudioCase{"Surround51Film24Bit", 18, 2, 6, 1, 6, "pcm_s24le", kFilmLabels, 1e-6,
                  kSurroundTones, "5.1"},
        AudioCase{"Surround51Film32BitFloat", 18, 3, 6, 1, 6, "pcm_f32le", kFilmLabels, 1e-7,
                  kSurroundTones, "5.1"},
        AudioCase{"Surround51FilmAac", 18, 1, 6, 1, 6, "aac", kFilmLabels, 0, kSurroundTonesAac,
                  "5.1"},
        AudioCase{"Surround51FilmAacMp4", 18, 1, 6, 1, 6, "aac", kFilmLabels, 0,
                  kSurroundTonesAac, "5.1", false, true},
        // Ambisonic sound is no set of speakers: the file names none, and its channels hold W, Y
        // and then X, Z or Z, X as the host rendered them.
        AudioCase{"AmbisonicWYXZ", 4, 1, 4, 1, 4, "pcm_s16le", {134, 136, 135, 137}, 1e-4,
                  {8, 9, 10, 11}, "unknown"},
        AudioCase{"AmbisonicWYZX", 17, 1, 4, 1, 4, "pcm_s16le", {134, 136, 137, 135}, 1e-4,
                  {8, 9, 11, 10}, "unknown"},
        AudioCase{"Surround71", 5, 1, 8, 1, 8, "pcm_s16le",
                  {100, 101, 102, 103, 104, 105, 129, 130}, 1e-4, {0, 1, 2, 3, 4, 5, 6, 7}, "7.1"},
        AudioCase{"TwelveInOneTrack", 14, 1, 12, 1, 12, "pcm_s16le", kNoLabels, 1e-4,
                  kTwelveDiscrete, "unknown"},
        // Through the first suite version all channels are the "MaxChannel" request: the host
        // fills all 32 buffers, the source's twelve first.
        AudioCase{"TwelveInOneTrackFirstSuite", 14, 1, 12, 1, 12, "pcm_s16le", {}, 1e-4,
                  kTwelveDiscrete, "unknown", true},
        AudioCase{"TwelveMonoTracksFirstSuite", 16, 1, 12, 12, 1, "pcm_s16le", {}, 1e-4,
                  kTwelveDiscrete, nullptr, true},
        AudioCase{"TwelveMonoTracks", 16, 1, 12, 12, 1, "pcm_s16le", kNoLabels, 1e-4,
                  kTwelveDiscrete, nullptr},
        AudioCase{"TwelveAsStereoTracks", 15, 2, 12, 6, 2, "pcm_s24le", kNoLabels, 1e-6,
                  kTwelveDiscrete, "stereo"},
        // AAC needs a layout: a track of all channels takes the standard one of its count.
        AudioCase{"ThreeInOneAacTrack", 14, 1, 3, 1, 3, "aac", Unlabelled(3), 0, Discrete(3),
                  "3.0"},
        AudioCase{"FourInOneAacTrack", 14, 1, 4, 1, 4, "aac", Unlabelled(4), 0, Discrete(4),
                  "4.0"},
        AudioCase{"FiveInOneAacTrack", 14, 1, 5, 1, 5, "aac", Unlabelled(5), 0, Discrete(5),
                  "5.0"}),
    [](const ::testing::TestParamInfo<AudioCase>& i) { return std::string(i.param.name); });

// ---- Time ----

TEST_F(Exports, CustomFrameRateCountsFramesNotSeconds)
{
    OpenSmallProRes(true);
    host.SetValue("ADBEVideoFPS", TimeValue(kTicksPerSecond));
    host.SetInt("ADBEBvCustomFPS", 48);
    host.ParamChanged("ADBEVideoFPS");
    ASSERT_EQ(host.Export(Out("custom.mov"), 0, kTicksPerSecond / 4), 0) << EventText();
    auto p = Probe(Out("custom.mov"));
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "12");
    EXPECT_EQ(StreamField(p, "video", "r_frame_rate"), "48/1");
    // The sound lasts as long as the pictures (not 12 seconds of silence).
    EXPECT_NEAR(std::atof(StreamField(p, "audio", "duration").c_str()), 0.25, 0.01);
    ExpectBalancedClose();
}

// A range that ends inside a frame: the movie stops at the last whole frame, and the frame and
// sound the host renders past it are left out, so pictures and sound end together.
TEST_F(Exports, SoundPastTheLastWholeFrameIsLeftOut)
{
    OpenSmallProRes(true);
    const PrTime f = host.sequence.frameTicks;
    ASSERT_EQ(host.Export(Out("cut.mov"), 0, 5 * f + f / 2), 0) << EventText();
    EXPECT_EQ(host.renderedFrames.size(), 6u);  // the host renders the frame the range ends in
    auto p = Probe(Out("cut.mov"));
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "5");
    EXPECT_EQ(AudioSamples(Out("cut.mov")).size(), 2u * 9600u);  // 0.2 s of stereo at 48 kHz
    ExpectBalancedClose();
}

// Where a frame is no whole number of ticks, the host's range of N frames ends a few ticks short of
// their length in seconds: the sound still has the samples of the whole length, to the sample.
TEST_F(Exports, PcmSoundHasEverySampleOfTheFrames)
{
    const struct {
        int num, den, frames;
        size_t samples;  // at 48 kHz
    } cases[] = {
        {17, 1, 17, 48000}, {11, 1, 11, 48000},       {255, 1, 255, 48000},
        {25, 1, 25, 48000}, {24000, 1001, 24, 48048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        host.sequence.frameTicks = kTicksPerSecond * c.den / c.num;
        OpenSmallProRes(true);
        const std::string movie = Out("rate" + std::to_string(c.num) + ".mov");
        ASSERT_EQ(host.Export(movie, 0, c.frames * host.sequence.frameTicks), 0) << EventText();
        EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), std::to_string(c.frames));
        EXPECT_EQ(AudioSamples(movie).size(), 2 * c.samples);
        ExpectBalancedClose();
    }
}

TEST_F(Exports, SuspendedExportsWaitAndStillSucceed)
{
    host.faults.loopAnswersSuspended = true;
    host.faults.progressSuspendedAtCall = 0;
    OpenSmallProRes(false);
    ASSERT_EQ(host.Export(Out("paused.mov"), 0, 3 * host.sequence.frameTicks), 0) << EventText();
    EXPECT_EQ(host.waitForResumeCalls, 2);  // once in the audio pass, once after the loop
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(StreamField(Probe(Out("paused.mov")), "video", "nb_read_frames"), "3");
    ExpectBalancedClose();
}

TEST_F(Exports, AudioProgressMovesEvery276Chunks)
{
    host.sequence.width = 16;
    host.sequence.height = 16;
    host.sequence.frameTicks = kTicksPerSecond / 30;  // chunks of 1600 samples
    const std::vector<unsigned char> options =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
    Open(&options);
    ASSERT_EQ(host.Export(Out("long.mov"), 0, 10 * kTicksPerSecond, false, true), 0) << EventText();
    ASSERT_EQ(host.renderers.size(), 1u);
    EXPECT_EQ(host.renderers[0].chunks, 300);
    // The bar moves twice; asking the host for the user's cancel while the export waits repeats
    // the last fraction without moving it (0 before the first chunk: the bar at its start).
    std::vector<float> moves = host.progressFractions;
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
    if (!moves.empty() && moves.front() == 0.f)
        moves.erase(moves.begin());
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_GT(moves[1], moves[0]);
    EXPECT_LE(moves[1], 0.03f);  // Premiere Pro's share of the audio pass
    ExpectBalancedClose();
}

// ---- VR projection from the sequence ----

struct VrCase {
    const char* name;
    std::function<void(Host&)> sequence;
    const char* logHolds;
};

std::ostream& operator<<(std::ostream& o, const VrCase& c) { return o << c.name; }

class VrProjection : public Exports, public ::testing::WithParamInterface<VrCase> {};

TEST_P(VrProjection, AutomaticMetadataFollowsTheSequence)
{
    const VrCase& c = GetParam();
    WriteSettings(true);
    host.sequence.width = 64;
    host.sequence.height = 32;
    c.sequence(host);
    const std::vector<unsigned char> options = Options([](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_H264;
        i.vrMeta = 2;
    });
    Open(&options);
    ASSERT_EQ(host.Export(Out("vr.mov"), 0, 2 * host.sequence.frameTicks, true, false), 0)
        << EventText();
    std::ifstream log(Out("vr.mov.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.logHolds), std::string::npos) << text;
    // The formats the sequence offers, both lists, and the one asked for.
    const std::string offered = "footagePxFormatStr : \t " + std::to_string(PrPixelFormat_BGRA_8u) +
                                ", " + std::to_string(PrPixelFormat_YUYV_8u_709) + " | " +
                                std::to_string(PrPixelFormat_BGRX_8u) + "\r\npixelFormats : \t " +
                                std::to_string(PrPixelFormat_YUYV_8u_601);
    EXPECT_NE(text.find(offered), std::string::npos) << text;
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, VrProjection,
    ::testing::Values(
        VrCase{"TopBottom",
               [](Host& h) {
                   h.sequence.vrProjection = 1;
                   h.sequence.vrLayout = 1;
                   h.sequence.vrHorizontal = 360;
                   h.sequence.vrVertical = 180;
               },
               "-vr_video projection=equirectangular:stereo_layout=top-bottom"},
        VrCase{"Mono",
               [](Host& h) {
                   h.sequence.vrProjection = 1;
                   h.sequence.vrLayout = 0;
                   h.sequence.vrHorizontal = 360;
                   h.sequence.vrVertical = 180;
               },
               "-vr_video projection=equirectangular:stereo_layout=mono"},
        VrCase{"HalfSphere",
               [](Host& h) {
                   h.sequence.vrProjection = 1;
                   h.sequence.vrHorizontal = 180;
                   h.sequence.vrVertical = 180;
               },
               "Error, VR Mode unsuppported : Horizontal Captured View is not 360 or Vertical "
               "Captured View is not 180 !"},
        VrCase{"NotProjected", [](Host&) {},
               "PPro / AME version not compatible with VR360 Auto ! No metadata will be written."},
        VrCase{"HostWithoutSequenceInfo",
               [](Host& h) { h.faults.missingSuites.insert(kPrSDKSequenceInfoSuite); },
               "PPro / AME version not compatible with VR360 Auto ! No metadata will be written."}),
    [](const ::testing::TestParamInfo<VrCase>& i) { return std::string(i.param.name); });

// ---- Failures ----

struct FailureCase {
    const char* name;
    std::function<void(Host&)> fault;
    const char* message;
};

std::ostream& operator<<(std::ostream& o, const FailureCase& c) { return o << c.name; }

class AudioFailures : public Exports, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AudioFailures, FailTheExportWithoutLeavingAMovie)
{
    const FailureCase& c = GetParam();
    c.fault(host);
    OpenSmallProRes(false);
    EXPECT_EQ(host.Export(Out("silent.mov"), 0, 5 * host.sequence.frameTicks),
              exportReturn_ErrReported);
    EXPECT_NE(EventText().find(c.message), std::string::npos) << EventText();
    EXPECT_NE(EventText().find("Ovelta Log File"), std::string::npos) << EventText();
    EXPECT_EQ(host.loopCalls, 0);
    // Only the session log, which the error brings.
    EXPECT_EQ(Files(outDir), std::set<std::string>{"silent.mov.log"});
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, AudioFailures,
    ::testing::Values(FailureCase{"NotMade", [](Host& h) { h.faults.failAudioRendererAt = 0; },
                                  "could not prepare the sequence's audio"},
                      FailureCase{"NegativeChunk",
                                  [](Host& h) { h.faults.failGetAudioAtChunk = 1; },
                                  "Audio result : -3"},
                      FailureCase{"NoChunkSize", [](Host& h) { h.faults.maxBlipOverride = 0; },
                                  "chunks of 0 samples"}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(Exports, AHostThatStopsRenderingFailsTheExport)
{
    host.faults.loopFailsAtFrame = 2;
    OpenSmallProRes(false);
    EXPECT_EQ(host.Export(Out("stopped.mov"), 0, 5 * host.sequence.frameTicks),
              exportReturn_ErrReported);
    EXPECT_NE(EventText().find("The host stopped the frame rendering"), std::string::npos)
        << EventText();
    EXPECT_EQ(Files(outDir), std::set<std::string>{"stopped.mov.log"});
    ExpectBalancedClose();
}

TEST_F(Exports, AnOutputNameWithoutExtensionGetsTheContainers)
{
    OpenSmallProRes(false);
    ASSERT_EQ(host.Export(Out("clip"), 0, 2 * host.sequence.frameTicks, true, false), 0);
    EXPECT_EQ(Files(outDir), std::set<std::string>{"clip.mov"});
    ExpectBalancedClose();
}

// ---- Warnings ----

// What the user should know of an export that it does not fail comes as a warning event, and the
// export succeeds with its whole movie: a settings file that is not a file (the defaults are used),
// a session log that cannot take its place beside the finished movie.
struct WarningCase {
    const char* name;
    bool settingsFolder;  // Config.ini is a folder; else the session log's path is one
};

std::ostream& operator<<(std::ostream& o, const WarningCase& c) { return o << c.name; }

class Warnings : public Exports, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(Warnings, ComeAsAWarningEventOfAFinishedExport)
{
    const WarningCase& c = GetParam();
    const std::string movie = Out("clip.mov");
    std::string blocked, warning;
    if (c.settingsFolder) {
        blocked = tempHome.configHome() + "/Brenvik/Ovelta/Config.ini";
        warning = "The settings file " + blocked +
                  " is a folder, not a file: the default settings are used.";
    } else {
        WriteSettings(true);
        blocked = movie + ".log";
        warning = "The session log could not be written at " + blocked + ": Is a directory.";
    }
    ASSERT_TRUE(MakeFolders(blocked));
    ASSERT_TRUE(WriteFile(blocked + "/inside", "mine"));
    OpenSmallProRes(true);

    ASSERT_EQ(host.Export(movie, 0, 5 * host.sequence.frameTicks), 0) << EventText();
    ASSERT_EQ(host.events.size(), 1u) << EventText();
    EXPECT_EQ(host.events[0].type, static_cast<csSDK_uint32>(kEventTypeWarning));
    EXPECT_EQ(host.events[0].title, "Ovelta Warning");
    EXPECT_EQ(host.events[0].text, warning);
    const auto probe = Probe(movie);
    EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "5");
    EXPECT_NE(StreamField(probe, "audio", "codec_name"), "");
    EXPECT_EQ(Listing(blocked), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadFile(blocked + "/inside"), "mine");
    std::set<std::string> left = {"clip.mov"};
    if (!c.settingsFolder)
        left.insert("clip.mov.log");
    EXPECT_EQ(Files(outDir), left);
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    FinishedExports, Warnings,
    ::testing::Values(WarningCase{"SettingsFileThatIsAFolder", true},
                      WarningCase{"FolderAtTheSessionLogsPath", false}),
    [](const ::testing::TestParamInfo<WarningCase>& i) { return std::string(i.param.name); });

// ---- MultiRender ----

TEST_F(Exports, MultiRenderWritesOneFilePerQualifyingMarker)
{
    WriteSettings(true);
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"_intro", true, 0, 3 * f},
                {"comment", true, f, 2 * f},
                {"_outro", true, 6 * f, 4 * f - 1},
                {"_nothing", true, 8 * f, 0}};
    });
    ASSERT_EQ(host.Export(Out("clip.mov"), 0, 12 * f), 0) << EventText();
    EXPECT_EQ(Files(outDir), (std::set<std::string>{"clipintro.mov", "clipintro.mov.log",
                                                    "clipoutro.mov", "clipoutro.mov.log"}));
    EXPECT_EQ(StreamField(Probe(Out("clipintro.mov")), "video", "nb_read_frames"), "3");
    // One tick short of four frames reaches the frame boundary.
    EXPECT_EQ(StreamField(Probe(Out("clipoutro.mov")), "video", "nb_read_frames"), "4");
    // Each part starts at its marker.
    EXPECT_GE(Psnr(FrameRgb(Out("clipoutro.mov"), 0), ReferenceRgb(6, 64, 48)), 38);
    std::ifstream log(Out("clipoutro.mov.log"));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("MultiRender Count :                  2 - 2"), std::string::npos) << text;
    EXPECT_NE(text.find("[Corrected9]_outro"), std::string::npos);
    ExpectBalancedClose();
}

TEST_F(Exports, MultiRenderPartsNeverOverwriteEachOther)
{
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"_a/b", true, 0, 2 * f}, {"_ab", true, 3 * f, 3 * f}};
    });
    ASSERT_EQ(host.Export(Out("take.mov"), 0, 8 * f), 0) << EventText();
    EXPECT_EQ(Files(outDir), (std::set<std::string>{"takeab.mov", "takeab_2.mov"}));
    EXPECT_EQ(StreamField(Probe(Out("takeab.mov")), "video", "nb_read_frames"), "2");
    EXPECT_EQ(StreamField(Probe(Out("takeab_2.mov")), "video", "nb_read_frames"), "3");
    ExpectBalancedClose();
}

// Under the C locale, marker names in UTF-8 cannot be converted by it: their parts still get
// files of their own, named as the markers read.
TEST_F(Exports, MultiRenderNamesTheLocaleCannotConvertStayReadable)
{
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"_\xC3\xA9t\xC3\xA9", true, 0, 2 * f}, {"_\xC3\xBC", true, 3 * f, 2 * f}};
    });
    const prSuiteError result = host.Export(Out("take.mov"), 0, 8 * f);
    std::setlocale(LC_CTYPE, saved.c_str());
    ASSERT_EQ(result, 0) << EventText();
    EXPECT_EQ(Files(outDir), (std::set<std::string>{"take\xC3\xA9t\xC3\xA9.mov", "take\xC3\xBC.mov"}));
    ExpectBalancedClose();
}

TEST_F(Exports, MultiRenderFailsWhenAnEarlierPartFailed)
{
    host.faults.failAudioRendererAt = 0;  // the first part's sound
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"_one", true, 0, 2 * f}, {"_two", true, 3 * f, 2 * f}};
    });
    EXPECT_EQ(host.Export(Out("part.mov"), 0, 8 * f), exportReturn_ErrReported);
    // The later part was still exported.
    EXPECT_EQ(Files(outDir), (std::set<std::string>{"partone.mov.log", "parttwo.mov"}));
    ExpectBalancedClose();
}

TEST_F(Exports, WithoutQualifyingMarkersTheWholeRangeIsExported)
{
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"plain", true, 0, 2 * f}};
    });
    ASSERT_EQ(host.Export(Out("whole.mov"), 0, 4 * f), 0);
    EXPECT_EQ(Files(outDir), std::set<std::string>{"whole.mov"});
    EXPECT_EQ(StreamField(Probe(Out("whole.mov")), "video", "nb_read_frames"), "4");
    ExpectBalancedClose();
}

}  // namespace
