// The video and mux command lines as the session hands them to its process slots. The stock
// program behind the encoder stand-in is replaced by one that exits at once: nothing is encoded.
#include "ExportTestSupport.h"

#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "Fraction64.h"
#include "ListenFFmpegThread.h"
#include "wxCodec.h"

using namespace ovtexport;

namespace {

struct Built {
    std::string video, mux, error;
    std::string workFolder;  // the session's private folder beside the output
    bool failed = false;
};

class ExportVideoCommand : public ExportTest {
protected:
    void SetUp() override
    {
        setenv("FFTORLIN_FFMPEG", "/bin/true", 1);
        loadSettings = false;
        ExportTest::SetUp();
    }
    void TearDown() override
    {
        ExportTest::TearDown();
        unsetenv("FFTORLIN_FFMPEG");
    }

    // Sets up `codec` and `info` for a 64x48 export at 25 fps with stereo audio, with the options
    // of `edit` and the export description of `describe`, up to the first frame.
    void Prepare(wxCodec& codec, wxCodecInfo& info, const std::function<void(wxCodecInfo&)>& edit,
                 const std::function<void(wxCodecInfo&)>& describe,
                 const std::wstring& project = L"")
    {
        ovtOptionsSealed record = MakeRecord(edit);
        host->currentCodec = &codec;
        codec.SetHost(host);
        ovtOS_ToCodecInfo(&record, &info, false);
        wxCodecInfo_SetInfo(&info);
        *info.frameRate = Fraction64(25, 1);
        info.fps = 25.0f;
        info.width = 64;
        info.height = 48;
        info.hasVideo = 1;
        info.hasAudio = 1;
        info.frameCount = 2;
        info.bytesPerSample = 2;
        info.channels = 2;
        info.sampleType = 2;
        info.sampleRate = 48000;
        if (describe)
            describe(info);
        codec.info = &info;
        frame.assign(static_cast<size_t>(info.width) * info.height * 4, 0);
        codec.UpdatePxConv(info.width, info.height, info.width * 4, 1, frame.data(), false, false,
                           false, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
        wxString out = wxString::FromUTF8((outDir + "/clip.mov").c_str()), proj(project);
        EXPECT_EQ(codec.ValidateFilePath(&info, out, proj), 0);
    }

    // Runs a session up to the first frame and collects its command lines.
    Built Build(const std::function<void(wxCodecInfo&)>& edit,
                const std::function<void(wxCodecInfo&)>& describe,
                const std::wstring& project = L"")
    {
        wxCodec codec(nullptr);
        wxCodecInfo info;
        Prepare(codec, info, edit, describe, project);
        Built b;
        b.failed = codec.Launch() || codec.LaunchCompression();
        b.video = Tokens(codec.processes[0]->commandLine);
        b.mux = Tokens(codec.processes[2]->commandLine);
        b.error = codec.errorHandler->lastError.Get().ToStdString();
        b.workFolder = codec.workFolder.ToStdString();
        codec.info = nullptr;
        host->currentCodec = nullptr;
        return b;
    }
    static std::string Tokens(const wxString& s)
    {
        std::istringstream in(s.ToStdString());
        std::string word, out;
        while (in >> word)
            out += (out.empty() ? "" : " ") + word;
        return out;
    }
    static bool Has(const std::string& line, const std::string& piece)
    {
        return (" " + line + " ").find(" " + piece + " ") != std::string::npos;
    }

    std::vector<char> frame;  // the first frame's pixels, kept while the session may read them
};

TEST_F(ExportVideoCommand, MuxedProResGetsTemporaryOutputAndFastStartOnTheMux)
{
    Built b = Build(
        [](wxCodecInfo& i) {
            i.videoCodec = OVT_CODEC_PRORES_HQ;
            i.fastStart = 1;
        },
        nullptr);
    ASSERT_FALSE(b.failed) << b.error;
    // Everything is written inside a private folder beside the output, the muxed movie under a
    // temporary name that keeps its extension. The encoders start in that folder and are told
    // names relative to it, never the folder's own name.
    ASSERT_EQ(b.workFolder.rfind(outDir + "/.ovelta-", 0), 0u) << b.workFolder;
    ASSERT_EQ(b.workFolder.find('/', outDir.size() + 1), std::string::npos) << b.workFolder;
    const std::string final = "movie.mov";
    for (const std::string& line : {b.video, b.mux})
        EXPECT_EQ(line.find(outDir + "/"), std::string::npos) << line;
    EXPECT_TRUE(Has(b.video, "-f rawvideo -framerate 25 -video_size 64x48 -pixel_format bgra -i -"))
        << b.video;
    EXPECT_TRUE(Has(b.video, "-movflags +write_colr")) << b.video;
    EXPECT_EQ(b.video.find("faststart"), std::string::npos);
    EXPECT_TRUE(Has(b.video,
                    "-vf setfield=prog,scale=in_range=full:out_range=mpeg:out_color_matrix=bt709"));
    EXPECT_TRUE(Has(b.video, "-timecode 00:00:00:00")) << b.video;
    EXPECT_TRUE(b.video.size() > final.size() &&
                b.video.compare(b.video.size() - final.size() - 10, std::string::npos,
                                final + ".video.mov") == 0)
        << b.video;
    EXPECT_TRUE(Has(b.mux, "-r 25 -i " + final + ".video.mov")) << b.mux;
    EXPECT_TRUE(Has(b.mux, "-i " + final + ".audio.wav")) << b.mux;
    EXPECT_TRUE(Has(b.mux, "-map 0:v:0 -map 1:a:0 -c:v copy -timecode 00:00:00:00")) << b.mux;
    EXPECT_TRUE(Has(b.mux, "-movflags +write_colr+faststart -c:a copy")) << b.mux;
    EXPECT_EQ(b.mux.substr(b.mux.size() - final.size() - 1), " " + final);
}

TEST_F(ExportVideoCommand, MovflagsAndFiltersByCase)
{
    struct Case {
        const char* name;
        std::function<void(wxCodecInfo&)> edit, describe;
        std::vector<std::string> present, absent;  // in the video command
        std::vector<std::string> muxPresent = {};
    } cases[] = {
        {"videoOnlyProResFastStart",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_PRORES_LT;
             i.fastStart = 1;
         },
         [](wxCodecInfo& i) { i.hasAudio = 0; },
         {"-movflags +write_colr+faststart"},
         {".video.mov"}},
        {"hapNeverFastStart",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_HAP;
             i.fastStart = 1;
         },
         nullptr,
         {},
         {"-movflags", "faststart"}},
        {"interlacedH264WithAspect",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_H264;
             i.container = OVT_PLUGIN_MP4;
         },
         [](wxCodecInfo& i) {
             i.fieldOrder = 1;
             i.parNum = 2;
             i.parDen = 1;
             i.height = 720;
             i.width = 1280;
         },
         {"-x264-params tff=1:b_pyramid=0 -vf setfield=tff,setsar=sar=2/1,scale=out_color_matrix=bt709",
          "-movflags +write_colr"},
         {"setfield=prog"}},
        {"lowerFieldSquarePixels",
         [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; },
         [](wxCodecInfo& i) {
             i.fieldOrder = 2;
             i.parDen = 0;
         },
         {"-vf setfield=bff,scale=in_range=full:out_range=mpeg:out_color_matrix=bt709"},
         {"setsar", "-x264-params"}},
        {"ntscRate",
         [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; },
         [](wxCodecInfo& i) {
             i.fps = 29.97f;
             *i.timecodeStart = Fraction64(3600, 1);
         },
         {"-framerate 30000/1001", "-timecode 01:00:00:00"},
         {},
         {"-r 30000/1001", "-timecode 01:00:00:00"}},
        {"alphaInMov",
         [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_4444; },
         [](wxCodecInfo& i) {
             i.exportAlpha = 1;
             i.alphaType = 2;
             i.matteColor[0] = 0x0A;
             i.matteColor[1] = 0xFF;
         },
         {"-metadata adobe_alpha=premul:0x0AFF00"},
         {}},
        {"gifWritesTheFinalName",
         [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_GIF; },
         nullptr,
         {},
         {".video.", "-vf", "-movflags"}},
        {"audioFirstKeepsTheFinalName",
         [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; },
         [](wxCodecInfo& i) { i.audioFirst = 1; },
         {"-map 0:v:0 -map 1:a:0"},
         {".video.mov"}},
        {"vr180",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_PRORES_HQ;
             i.vrMeta = 7;
         },
         nullptr,
         {"-vr_video projection=equirectangular:stereo_layout=left-right:h_fov=180:v2=1:v1=0"},
         {}},
    };
    for (const Case& c : cases) {
        Built b = Build(c.edit, c.describe);
        EXPECT_FALSE(b.failed) << c.name << ": " << b.error;
        for (const std::string& piece : c.present) {
            EXPECT_TRUE(Has(b.video, piece)) << c.name << ": " << piece << "\n" << b.video;
        }
        for (const std::string& piece : c.muxPresent) {
            EXPECT_TRUE(Has(b.mux, piece)) << c.name << ": " << piece << "\n" << b.mux;
        }
        for (const std::string& piece : c.absent) {
            EXPECT_EQ(b.video.find(piece), std::string::npos) << c.name << ": " << piece << "\n"
                                                              << b.video;
        }
    }
}

TEST_F(ExportVideoCommand, AfterEffectsTakesItsFramesAndStartFromTheComposition)
{
    ovtHost* desktop = host;
    host = new ovtHost(BV_PLUGIN_AE, OVT_HOST_AE, false, false, false);
    struct Case {
        bool deep;
        bool wholeComp;
        const char* pixelFormat;
        const char* timecode;
    } cases[] = {
        // 12 s at 29.97 runs 999/1000 slower: 11.988 s.
        {false, true, "bgr32", "00:00:11:29"},
        {true, false, "rgba64le", "00:00:09:29"},
    };
    for (const Case& c : cases) {
        Built b = Build([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_4444; },
                        [&](wxCodecInfo& i) {
                            i.fps = 29.97f;
                            i.deepOutput = c.deep;
                            *i.compStart = Fraction64(10, 1);
                            *i.workAreaStart = Fraction64(2, 1);
                            *i.duration = Fraction64(5, 1);
                            *i.workAreaDuration = Fraction64(c.wholeComp ? 5 : 4, 1);
                        });
        ASSERT_FALSE(b.failed) << b.error;
        EXPECT_TRUE(Has(b.video, std::string("-pixel_format ") + c.pixelFormat)) << b.video;
        EXPECT_TRUE(Has(b.video, std::string("-timecode ") + c.timecode)) << b.video;
    }
    delete host;
    host = desktop;
}

// Premiere hands over the start in real seconds; at NTSC rates the time code counts nominal ones.
TEST_F(ExportVideoCommand, PremiereStartIsScaledAtNtscRatesOnly)
{
    ovtHost* desktop = host;
    host = new ovtHost(BV_PLUGIN_PPRO, OVT_HOST_PPRO, false, false, false);
    struct Case {
        float fps;
        Fraction64 start;
        const char* timecode;
    } cases[] = {
        {29.97f, Fraction64(18018, 5), "01:00:00:00"},  // 3603.6 s of real time
        {25.0f, Fraction64(3600, 1), "01:00:00:00"},
    };
    for (const Case& c : cases) {
        Built b = Build([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; },
                        [&](wxCodecInfo& i) {
                            i.fps = c.fps;
                            *i.timecodeStart = c.start;
                        });
        ASSERT_FALSE(b.failed) << b.error;
        EXPECT_TRUE(Has(b.video, std::string("-timecode ") + c.timecode)) << c.fps << "\n"
                                                                          << b.video;
    }
    delete host;
    host = desktop;
}

TEST_F(ExportVideoCommand, TimeCodeOffLeavesNoTimeCode)
{
    host->metadataTimecode = false;
    Built b = Build([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }, nullptr);
    EXPECT_EQ(b.video.find("-timecode"), std::string::npos);
    EXPECT_EQ(b.mux.find("-timecode"), std::string::npos);
}

TEST_F(ExportVideoCommand, ProjectLinkIsOneEscapedArgumentWithTheEncoderTag)
{
    host->enableXmp = true;
    Built b = Build([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }, nullptr,
                    L"/work/a&b <x>.aep");
    ASSERT_FALSE(b.failed) << b.error;
    const size_t at = b.video.find("-metadata xmp=<?xpacket\\ begin=");
    ASSERT_NE(at, std::string::npos) << b.video;
    EXPECT_NE(b.video.find("creatorAtom:fullPath=\"/work/a&amp;b\\ &lt;x&gt;.aep\"/>", at),
              std::string::npos)
        << b.video;
    EXPECT_NE(b.video.find("-metadata:s encoder=ProRes\\ HQ,\\ OVT\\ 1.11.2\\ "), std::string::npos)
        << b.video;
    // Without the setting nothing is linked.
    host->enableXmp = false;
    b = Build([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }, nullptr,
              L"/work/a&b <x>.aep");
    EXPECT_EQ(b.video.find("xmp="), std::string::npos);
}

TEST_F(ExportVideoCommand, RefusalsDoNotStartTheEncoder)
{
    struct Case {
        const char* name;
        std::function<void(wxCodecInfo&)> edit, describe;
        const char* error;
    } cases[] = {
        {"proresInMp4",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_PRORES_HQ;
             i.container = OVT_PLUGIN_MP4;
         },
         nullptr, "** Only x26* codecs can be of .mp4 extension ! ** "},
        {"unsupportedInterlacing", [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264; },
         [](wxCodecInfo& i) {
             i.fieldOrder = 3;
             i.width = 63;
         },
         "Interlacing mode not supported ! Please contact support and provide a project sample"},
        {"oddWidth", [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264; },
         [](wxCodecInfo& i) { i.width = 63; },
         "Width cannot be odd ! (Pixel Format : YUV420)\n63 is odd ! But you can use 62 or 64"},
    };
    for (const Case& c : cases) {
        Built b = Build(c.edit, c.describe);
        EXPECT_TRUE(b.failed) << c.name;
        EXPECT_EQ(b.error, c.error) << c.name;
        // Refused at the launch, before anything started: no command, no private folder.
        EXPECT_TRUE(b.video.empty()) << c.name << ": " << b.video;
        EXPECT_TRUE(b.workFolder.empty()) << c.name;
    }
}

// An encoder that cannot be started must fail the session itself, so that the end of the export
// takes the error road instead of muxing a video file that was never written.
TEST_F(ExportVideoCommand, VideoEncoderThatCannotStartFailsTheSession)
{
    wxCodec codec(nullptr);
    wxCodecInfo info;
    Prepare(
        codec, info, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; },
        [](wxCodecInfo& i) { i.frameCount = 1; });
    ASSERT_FALSE(codec.Launch()) << codec.errorHandler->lastError.Get();
    ASSERT_FALSE(codec.HasError());
    // A program named without an absolute path is never run.
    codec.processes[OVT_SLOT_VIDEO]->commandPrefix = "fftorlin ";

    EXPECT_TRUE(codec.LaunchCompression());
    EXPECT_TRUE(codec.HasError());
    EXPECT_FALSE(codec.errorHandler->lastError.Get().empty());
    codec.EndCompression();
    EXPECT_EQ(access((outDir + "/clip.mov").c_str(), F_OK), -1);
    codec.info = nullptr;
    host->currentCodec = nullptr;
}

// The size check is for chroma-subsampled layouts only: these odd sizes must reach the encoder.
TEST_F(ExportVideoCommand, OddSizesOfFullChromaLayoutsAreAccepted)
{
    struct Case {
        const char* name;
        std::function<void(wxCodecInfo&)> edit;
        int width, height;
    } cases[] = {
        {"prores422", [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }, 63, 47},
        {"gif", [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_GIF; }, 63, 47},
        {"h264rgb",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_H264_RGB;
             i.container = OVT_PLUGIN_MP4;
         },
         63, 47},
        {"h264yuv444",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_H264;
             i.chroma = 4;
         },
         63, 47},
        {"h265yuv422OddHeight",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_H265;
             i.chroma = 3;
         },
         64, 47},
    };
    for (const Case& c : cases) {
        Built b = Build(c.edit, [&](wxCodecInfo& i) {
            i.width = c.width;
            i.height = c.height;
        });
        EXPECT_FALSE(b.failed) << c.name << ": " << b.error;
        EXPECT_TRUE(
            Has(b.video, "-video_size " + std::to_string(c.width) + "x" + std::to_string(c.height)))
            << c.name << "\n"
            << b.video;
    }
}

}  // namespace
