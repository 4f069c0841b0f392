// Real exports through the desktop drivers and the encoder stand-in, read back with ffprobe.
#include "ExportTestSupport.h"

#include <wx/image.h>
#include <wx/init.h>

using namespace ovtexport;

namespace {

enum Audio {
    NoAudio,
    Pcm,
    Aac
};

struct MatrixCase {
    const char* name;
    int codec;
    int container;  // OVT_PLUGIN_TYPE
    Audio audio;
    bool alpha;
    bool deep;       // 16-bit source frames
    int fieldOrder;  // 0 progressive, 1 upper first, 2 lower first
    int rateNum, rateDen;
    std::function<void(wxCodecInfo&)> edit;
    // Expectations.
    const char* formatName;  // substring of format_name
    const char* ext;         // extension of the final file
    const char* vcodec;
    const char* profile;         // "" when not checked
    const char* pixFmt;          // as decoded (ProRes 4444 decodes to 12 bits)
    const char* fieldOrderText;  // "" when not checked
    const char* rateText;
    // Primaries, transfer and matrix as read back; "" when not checked. The ProRes encoder behind
    // the stand-in takes them from the frames rather than from the options, so only x26x is checked.
    const char* colourTags = "";
};

constexpr int kW = 64, kH = 48, kFrames = 5;

std::ostream& operator<<(std::ostream& o, const MatrixCase& c) { return o << c.name; }

// A quiet export of `frames` generated 8-bit frames of w x h to `output`.
ovtFakeExport Generated(int w, int h, long frames, const std::wstring& output)
{
    ovtFakeExport what;
    what.width = w;
    what.height = h;
    what.frameCount = frames;
    what.deep = false;
    what.outputPath = output;
    what.output.developerLines = false;
    return what;
}

class ExportMatrix : public ExportTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(ExportMatrix, ProbedResultMatchesTheSettings)
{
    const MatrixCase& c = GetParam();
    ovtOptionsSealed record = MakeRecord([&](wxCodecInfo& i) {
        i.videoCodec = static_cast<OVTCODECS>(c.codec);
        i.container = static_cast<OVT_PLUGIN_TYPE>(c.container);
        i.audioCodec = c.audio == Aac ? 2 : c.audio == Pcm ? 3 : 1;
        if (c.edit)
            c.edit(i);
    });
    ovtFakeExport what;
    what.width = kW;
    what.height = kH;
    what.rateNum = c.rateNum;
    what.rateDen = c.rateDen;
    what.frameCount = kFrames;
    what.deep = c.deep;
    what.alpha = c.alpha;
    what.audio = c.audio != NoAudio;
    what.fieldOrder = c.fieldOrder;
    what.outputPath = OutPath(std::string(c.name) + ".mov");
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    const std::string path = Utf8(r.outputPath);
    EXPECT_EQ(path, outDir + "/" + c.name + "." + c.ext);

    auto p = Probe(path);
    ASSERT_FALSE(p.empty()) << path;
    EXPECT_NE(p["format.format_name"].find(c.formatName), std::string::npos)
        << p["format.format_name"];
    EXPECT_EQ(StreamField(p, "video", "codec_name"), c.vcodec);
    if (*c.profile) {
        EXPECT_EQ(StreamField(p, "video", "profile"), c.profile);
    }
    EXPECT_EQ(StreamField(p, "video", "pix_fmt"), c.pixFmt);
    EXPECT_EQ(StreamField(p, "video", "width"), std::to_string(kW));
    EXPECT_EQ(StreamField(p, "video", "height"), std::to_string(kH));
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), std::to_string(kFrames));
    EXPECT_EQ(StreamField(p, "video", "r_frame_rate"), c.rateText);
    if (*c.fieldOrderText) {
        EXPECT_EQ(StreamField(p, "video", "field_order"), c.fieldOrderText);
    }
    if (*c.colourTags) {
        for (const char* field : {"color_primaries", "color_transfer", "color_space"})
            EXPECT_EQ(StreamField(p, "video", field), c.colourTags) << field;
    }

    if (c.audio == NoAudio || c.codec == OVT_CODEC_GIF) {
        EXPECT_EQ(StreamField(p, "audio", "codec_name"), "");
    } else {
        EXPECT_EQ(StreamField(p, "audio", "codec_name"), c.audio == Aac ? "aac" : "pcm_s16le");
        EXPECT_EQ(StreamField(p, "audio", "channels"), "2");
        EXPECT_EQ(StreamField(p, "audio", "sample_rate"), "48000");
        // The driver writes whole blocks of 512 samples, one more than the frames last: the audio
        // ends with the video all the same, to the sample in PCM; AAC keeps its length in an
        // edit of whole milliseconds.
        const long expected = std::lround(48000.0 * kFrames * c.rateDen / c.rateNum);
        const long got = std::atol(StreamField(p, "audio", "duration_ts").c_str());
        if (c.audio == Pcm)
            EXPECT_EQ(got, expected);
        else
            EXPECT_NEAR(got, expected, 48);
    }

    if (std::string(c.ext) != "gif") {
        // Start time code and encoder tag.
        EXPECT_EQ(Timecode(p), "00:00:00:00");
        if (std::string(c.ext) == "mov") {
            // The container keeps 31 characters of it.
            EXPECT_NE(StreamField(p, "video", "tags.encoder").find(", OVT "), std::string::npos)
                << StreamField(p, "video", "tags.encoder");
        }
    }
    // Nothing temporary is left beside the result: the output folder holds the movie alone.
    EXPECT_EQ(ovttest::Listing(outDir),
              std::vector<std::string>{std::string(c.name) + "." + c.ext});
}

auto set = [](auto f) { return std::function<void(wxCodecInfo&)>(f); };

const MatrixCase kMatrix[] = {
    // x26x family in both containers.
    {"h264_mp4_aac", 1, 3, Aac, false, false, 0, 25, 1, nullptr, "mp4", "mp4", "h264", "High",
     "yuv420p", "progressive", "25/1", "unknown"},  // 48 lines: BT.601, no tags
    {"h264_mov_pcm", 1, 2, Pcm, false, false, 0, 25, 1, nullptr, "mov", "mov", "h264", "High",
     "yuv420p", "progressive", "25/1"},
    {"h264rgb_mp4", 2, 3, Aac, false, false, 0, 25, 1, nullptr, "mp4", "mp4", "h264",
     "High 4:4:4 Predictive", "gbrp", "", "25/1"},
    {"h264rgb_mov", 2, 2, NoAudio, false, false, 0, 25, 1, nullptr, "mov", "mov", "h264",
     "High 4:4:4 Predictive", "gbrp", "", "25/1"},
    {"h265_mp4", 3, 3, Aac, false, false, 0, 25, 1, nullptr, "mp4", "mp4", "hevc", "Main",
     "yuv420p", "", "25/1", "bt709"},
    {"h265_mov_10bit_422", 3, 2, Pcm, false, true, 0, 25, 1, set([](wxCodecInfo& i) {
         i.bitDepth = 2;
         i.chroma = 3;
     }),
     "mov", "mov", "hevc", "Rext", "yuv422p10le", "", "25/1", "bt709"},
    {"youtube_mp4", 14, 3, Aac, false, false, 0, 25, 1, nullptr, "mp4", "mp4", "h264", "High",
     "yuv420p", "", "25/1"},
    {"youtube_mov", 14, 2, Pcm, false, false, 0, 25, 1, nullptr, "mov", "mov", "h264", "High",
     "yuv420p", "", "25/1", "bt709"},
    // Rate modes, 16-bit source into H264, interlacing.
    {"h264_bitrate_16bit", 1, 3, Aac, false, true, 0, 25, 1, set([](wxCodecInfo& i) {
         i.tradeoff = 2;
         i.bitrateMbps = 2;
     }),
     "mp4", "mp4", "h264", "High", "yuv420p", "", "25/1"},
    {"h264_filesize", 1, 3, NoAudio, false, false, 0, 25, 1, set([](wxCodecInfo& i) {
         i.tradeoff = 3;
         i.fileSizeGB = 0.001;
     }),
     "mp4", "mp4", "h264", "High", "yuv420p", "", "25/1"},
    {"h264_upper_first", 1, 2, NoAudio, false, false, 1, 25, 1, nullptr, "mov", "mov", "h264",
     "High", "yuv420p", "tt", "25/1"},
    {"h264_2997", 1, 3, Aac, false, false, 0, 30000, 1001, nullptr, "mp4", "mp4", "h264", "High",
     "yuv420p", "", "30000/1001"},
    // ProRes family.
    {"prores_proxy", 4, 2, Pcm, false, true, 0, 25, 1, nullptr, "mov", "mov", "prores", "Proxy",
     "yuv422p10le", "progressive", "25/1"},
    {"prores_lt", 5, 1, Pcm, false, true, 0, 25, 1, nullptr, "mov", "mov", "prores", "LT",
     "yuv422p10le", "", "25/1"},
    {"prores_standard_aac", 6, 2, Aac, false, true, 0, 25, 1, nullptr, "mov", "mov", "prores",
     "Standard", "yuv422p10le", "", "25/1"},
    {"prores_hq_8bit", 7, 2, Pcm, false, false, 0, 24, 1, nullptr, "mov", "mov", "prores", "HQ",
     "yuv422p10le", "", "24/1", "bt709"},
    {"prores_hq_lower_first", 7, 2, NoAudio, false, true, 2, 25, 1, nullptr, "mov", "mov", "prores",
     "HQ", "yuv422p10le", "bt", "25/1"},
    {"prores_ultra_2997", 13, 2, Pcm, false, true, 0, 30000, 1001, nullptr, "mov", "mov", "prores",
     "HQ", "yuv422p10le", "", "30000/1001"},
    {"prores_4444", 8, 2, Pcm, false, true, 0, 25, 1, nullptr, "mov", "mov", "prores", "4444",
     "yuv444p12le", "", "25/1"},
    {"prores_4444_alpha", 8, 2, Pcm, true, true, 0, 25, 1, nullptr, "mov", "mov", "prores", "4444",
     "yuva444p12le", "", "25/1"},
    {"prores_4444_light_alpha", 11, 2, NoAudio, true, false, 0, 25, 1, nullptr, "mov", "mov",
     "prores", "4444", "yuva444p12le", "", "25/1"},
    {"prores_4444_xq", 12, 2, Pcm, false, true, 0, 25, 1, nullptr, "mov", "mov", "prores", "XQ",
     "yuv444p12le", "", "25/1"},
    {"prores_4444_xq_alpha", 12, 2, Pcm, true, true, 0, 25, 1, nullptr, "mov", "mov", "prores",
     "XQ", "yuva444p12le", "", "25/1"},
    // Hap and GIF.
    {"hap", 9, 2, Pcm, false, false, 0, 25, 1, nullptr, "mov", "mov", "hap", "", "rgb0", "",
     "25/1"},
    {"hap_alpha", 9, 1, NoAudio, true, false, 0, 25, 1, nullptr, "mov", "mov", "hap", "", "rgba",
     "", "25/1"},
    {"hapq", 10, 2, Pcm, false, true, 0, 25, 1, nullptr, "mov", "mov", "hap", "", "rgb0", "",
     "25/1"},
    {"hapq_alpha", 10, 2, NoAudio, true, false, 0, 25, 1, nullptr, "mov", "mov", "hap", "", "rgb0",
     "", "25/1"},
    {"gif", 15, 1, Pcm, false, false, 0, 25, 1, nullptr, "gif", "gif", "gif", "", "bgra", "",
     "25/1"},
};

INSTANTIATE_TEST_SUITE_P(Codecs, ExportMatrix, ::testing::ValuesIn(kMatrix),
                         [](const ::testing::TestParamInfo<MatrixCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(ExportTest, StartTimeCodeFollowsTheRate)
{
    struct Case {
        int rateNum, rateDen;
        long long startNum;
        unsigned long long startDen;
        const char* timecode;
    } cases[] = {
        {25, 1, 21, 2, "00:00:10:12"},
        {30000, 1001, 3600, 1, "01:00:00:00"},
        {24, 1, 90061, 1, "25:01:01:00"},
    };
    for (const Case& c : cases) {
        ovtOptionsSealed record =
            MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
        ovtFakeExport what;
        what.width = 32;
        what.height = 32;
        what.frameCount = 2;
        what.audio = false;
        what.rateNum = c.rateNum;
        what.rateDen = c.rateDen;
        what.timecodeNum = c.startNum;
        what.timecodeDen = c.startDen;
        what.outputPath = OutPath("tc.mov");
        ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
        ASSERT_FALSE(ovtLastDesktopResult().failed) << Utf8(ovtLastDesktopResult().error);
        auto p = Probe(Utf8(ovtLastDesktopResult().outputPath));
        EXPECT_EQ(Timecode(p), c.timecode);
    }
}

// The project link is one argument with blanks and line feeds in it; the encoder must still run.
TEST_F(ExportTest, ProjectLinkReachesTheEncoderAsOneArgument)
{
    host->enableXmp = true;
    ovtOptionsSealed record =
        MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
    ovtFakeExport what;
    what.width = 32;
    what.height = 32;
    what.frameCount = 2;
    what.projectPath = OutPath("my project & co.aep");
    what.outputPath = OutPath("linked.mov");
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    EXPECT_EQ(StreamField(Probe(Utf8(r.outputPath)), "video", "nb_read_frames"), "2");
}

// The reference driver: ten full-HD frames at 24 fps with tones, 8-bit frames for x26x.
TEST_F(ExportTest, ReferenceDriverWritesTenFramesWithSoundIntoDocuments)
{
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_H264;
        i.container = OVT_PLUGIN_MP4;
    });
    wxCodecInfo reference;
    ovtOS_ToCodecInfo(&record, &reference, false);
    wxCodecInfo_SetInfo(&reference);
    // The Documents folder is looked up through the application object, which a desktop tool has
    // and this test program lacks.
    wxInitializer application;
    ASSERT_TRUE(application.IsOk());
    ASSERT_FALSE(fakeHostTest(host, &record, &reference, nullptr));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    const std::string path = Utf8(r.outputPath);
    EXPECT_EQ(path.rfind(tempHome.path(), 0), 0u) << path;
    EXPECT_NE(path.find("ovelta-fake-host.mp4"), std::string::npos) << path;
    auto p = Probe(path);
    EXPECT_EQ(StreamField(p, "video", "width"), "1920");
    EXPECT_EQ(StreamField(p, "video", "height"), "1080");
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "10");
    EXPECT_EQ(StreamField(p, "video", "r_frame_rate"), "24/1");
    EXPECT_EQ(StreamField(p, "audio", "codec_name"), "aac");
    EXPECT_EQ(host->currentCodec, nullptr);
}

// Exports that the encoder cannot take are refused with a message the user can act on.
TEST_F(ExportTest, RefusedExportsSayWhy)
{
    struct Case {
        const char* name;
        int codec, container, width, height;
        const char* message;
    } cases[] = {
        {"odd", 1, 3, 65, 48,
         "Width cannot be odd ! (Pixel Format : YUV420)\n65 is odd ! But you can use 64 or 66"},
        {"odd422", 3, 2, 64, 47, nullptr},
        {"oddh265", 3, 3, 63, 47,
         "Height and Width cannot be odd ! (Pixel Format : YUV420)\n63 is odd ! But you can use 62 or 64\n47 "
         "is odd ! But you can use 46 or 48"},
        {"prores_mp4", 7, 3, 64, 48, "** Only x26* codecs can be of .mp4 extension ! ** "},
        // Hap stores blocks of 4 x 4 pixels: refused before any encoder runs, with the rule.
        {"hap", 9, 2, 66, 48,
         "Hap and Hap Q need a width and a height that are multiples of 4: 66 x 48 cannot be "
         "encoded. Use 64 x 48 or 68 x 48."},
        {"hapq_odd", 10, 2, 65, 49,
         "Hap and Hap Q need a width and a height that are multiples of 4: 65 x 49 cannot be "
         "encoded. Use 64 x 48 or 68 x 52."},
    };
    for (const Case& c : cases) {
        ovtOptionsSealed record = MakeRecord([&](wxCodecInfo& i) {
            i.videoCodec = static_cast<OVTCODECS>(c.codec);
            i.container = static_cast<OVT_PLUGIN_TYPE>(c.container);
            if (!c.message)
                i.chroma = 3;  // 4:2:2: only the width must be even
        });
        ovtFakeExport what;
        what.width = c.width;
        what.height = c.height;
        what.frameCount = 3;
        what.deep = false;
        what.outputPath = OutPath(std::string(c.name) + ".mov");
        ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        if (!c.message) {
            EXPECT_FALSE(r.failed) << Utf8(r.error);
            EXPECT_EQ(StreamField(Probe(Utf8(r.outputPath)), "video", "height"), "47");
            continue;
        }
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(Utf8(r.error), c.message) << c.name;
        EXPECT_NE(access(Utf8(r.outputPath).c_str(), F_OK), 0) << c.name;
        EXPECT_EQ(access(Utf8(r.logPath).c_str(), F_OK), 0)
            << "the session log explains the failure";
    }
}

// The first sample of AAC sound lines up with the first frame: the decoded tone matches the
// generated one without delay (the encoder's priming samples are not played as sound).
TEST_F(ExportTest, AacSoundStartsWithTheFirstFrame)
{
    for (int container : {OVT_PLUGIN_MP4, OVT_PLUGIN_MOV}) {
        SCOPED_TRACE(container);
        ovtOptionsSealed record = MakeRecord([&](wxCodecInfo& i) {
            i.videoCodec = OVT_CODEC_H264;
            i.container = static_cast<OVT_PLUGIN_TYPE>(container);
            i.audioCodec = 2;
        });
        ovtFakeExport what = Generated(32, 32, 25, OutPath("lag.mov"));
        what.rateNum = 25;
        ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        ASSERT_FALSE(r.failed) << Utf8(r.error);
        const std::string raw =
            RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", Utf8(r.outputPath), "-map", "0:a",
                        "-f", "s16le", "-ac", "2", "-"});
        std::vector<double> decoded(raw.size() / 4);
        for (size_t k = 0; k < decoded.size(); ++k) {
            int16_t left;
            std::memcpy(&left, raw.data() + 4 * k, 2);
            decoded[k] = left;
        }
        // The generated left channel, as the driver makes it.
        const size_t window = 24000;
        std::vector<double> tone(window);
        for (size_t k = 0; k < window; ++k) {
            const double t = static_cast<double>(k) / 48000.0;
            tone[k] =
                static_cast<double>(static_cast<long>(31000.0 * std::cos(3.14 * t * t * 220.0)));
        }
        ASSERT_GT(decoded.size(), window + 2048);
        long bestLag = 0;
        double best = -1e300;
        for (long lag = -1024; lag <= 2048; ++lag) {
            double sum = 0.0;
            for (size_t k = 0; k < window; ++k) {
                const long at = static_cast<long>(k) + lag;
                if (at >= 0 && at < static_cast<long>(decoded.size()))
                    sum += tone[k] * decoded[static_cast<size_t>(at)];
            }
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_LE(std::labs(bestLag), 2) << "the sound lags by " << bestLag << " samples";
    }
}

// An encoder that fails while it finishes the file (here: the stock program behind the encoder
// stand-in writes the movie, cuts it and exits 1, as on a full disk) fails the export with the
// encoder's own words, and leaves no file behind.
TEST_F(ExportTest, EncoderFailingAtTheEndFailsTheExport)
{
    const std::vector<std::pair<const char*, std::string>> fake = {
        {"FFTORLIN_FFMPEG", ovttest::FakeStockProgram()},
        {"FAKE_PIDS", tempHome.path() + "/pids"},
        {"FAKE_ROLE", "video"},
        {"FAKE_MODE", "truncated"}};
    for (const auto& [name, value] : fake)
        setenv(name, value.c_str(), 1);
    struct Restore {
        const decltype(fake)& names;
        ~Restore()
        {
            for (const auto& entry : names)
                unsetenv(entry.first);
        }
    } restore{fake};
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264; });
    ovtFakeExport what = Generated(32, 32, 3, OutPath("fast.mov"));
    what.audio = false;
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(Utf8(r.error).rfind("Video Encoding failed: the encoder exited with code 1", 0), 0u)
        << Utf8(r.error);
    EXPECT_NE(Utf8(r.error).find("fake video: No space left on device"), std::string::npos)
        << Utf8(r.error);
    EXPECT_NE(access(Utf8(r.outputPath).c_str(), F_OK), 0);
}

// A record with a valid check value can still hold values out of range: on every road they go
// back to their defaults before anything is built from them (here an AAC rate of 2^31 kbps).
TEST_F(ExportTest, OutOfRangeRecordValuesAreClampedOnTheGeneratedFramesRoad)
{
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_H264;
        i.container = OVT_PLUGIN_MP4;
        i.audioCodec = 2;
        i.aacBitrate = 1ULL << 31;
    });
    const ovtFakeExport what = Generated(32, 32, 3, OutPath("clamped.mp4"));
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    auto p = Probe(Utf8(r.outputPath));
    EXPECT_EQ(StreamField(p, "audio", "codec_name"), "aac");
    EXPECT_LE(std::atol(StreamField(p, "audio", "bit_rate").c_str()), 512000 * 2);
}

// The generated frames show one ramp across (red) and down (green), the same in every frame, and
// count the frames in blue.
TEST_F(ExportTest, GeneratedFramesKeepTheRampAndCountTheFrames)
{
    constexpr int kW = 64, kH = 48, kCount = 10;
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264_RGB; });
    const ovtFakeExport what = Generated(kW, kH, kCount, OutPath("generated.mov"));
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);

    for (int frame : {0, kCount - 1}) {
        const std::vector<unsigned char> rgb = FrameRgb(Utf8(r.outputPath), frame);
        ASSERT_EQ(rgb.size(), size_t(kW) * kH * 3) << frame;
        std::vector<unsigned char> ramp, got;
        double blue = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* p = &rgb[(size_t(y) * kW + x) * 3];
                ramp.insert(ramp.end(), {static_cast<unsigned char>(x * 255 / kW),
                                         static_cast<unsigned char>(y * 255 / kH)});
                got.insert(got.end(), {p[0], p[1]});
                blue += p[2];
            }
        EXPECT_GT(Psnr(got, ramp), 35.0) << "frame " << frame;
        EXPECT_NEAR(blue / (kW * kH), frame * 255.0 / kCount, 6.0) << "frame " << frame;
    }
}

// The developer routine names its output after the reference record: with the
// encoding options in the name, they are the reference's, not the session's own.
TEST_F(ExportTest, ReferenceRecordNamesTheDeveloperOutput)
{
    host->appendEncodingOptions = true;
    ovtOptionsSealed record =
        MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
    wxCodecInfo reference;
    ovtOptionsSealed referenceRecord =
        MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_LT; });
    ovtOS_ToCodecInfo(&referenceRecord, &reference, false);
    wxCodecInfo_SetInfo(&reference);
    wxInitializer application;
    ASSERT_TRUE(application.IsOk());
    ASSERT_FALSE(fakeHostTest(host, &record, &reference, nullptr));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    const std::string path = Utf8(r.outputPath);
    EXPECT_NE(path.find("ovelta-fake-host [ProRes LT"), std::string::npos) << path;
    EXPECT_EQ(StreamField(Probe(path), "video", "profile"), "Proxy");
    unlink(path.c_str());
}

}  // namespace
