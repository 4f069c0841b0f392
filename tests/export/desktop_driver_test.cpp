// The image-sequence driver and the command-line program, end to end.
#include "ExportTestSupport.h"

#include <fstream>
#include <iterator>

#include <wx/image.h>

using namespace ovtexport;

namespace {

constexpr int kW = 64, kH = 48;

// A smooth picture that differs from frame to frame; R, G, B per pixel.
std::vector<unsigned char> Picture(int w, int h, int frame)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
            p[1] = static_cast<unsigned char>(y * 255 / (h - 1));
            p[2] = static_cast<unsigned char>((frame * 60 + 40) % 256);
        }
    return rgb;
}

class ExportImageSequence : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        frames = tempHome.path() + "/frames";
        ::mkdir(frames.c_str(), 0777);
    }
    void WriteFrame(int number, int w, int h, int content)
    {
        std::vector<unsigned char> rgb = Picture(w, h, content);
        wxImage image(w, h, rgb.data(), true);
        char name[64];
        std::snprintf(name, sizeof name, "/%04d.png", number);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8((frames + name).c_str()), wxBITMAP_TYPE_PNG));
    }
    std::wstring Pattern() const
    {
        return wxString::FromUTF8((frames + "/%04d.png").c_str()).ToStdWstring();
    }
    wxCodecInfo* Info(const std::function<void(wxCodecInfo&)>& edit)
    {
        ovtOptionsSealed record = MakeRecord(edit);
        wxCodecInfo* info = new wxCodecInfo();
        ovtOS_ToCodecInfo(&record, info, false);
        wxCodecInfo_SetInfo(info);
        info->hasVideo = 1;
        info->hasAudio = 0;
        return info;
    }
    bool Export(wxCodecInfo* info, long count, const std::string& name)
    {
        return OveltaDesktopHost(host, info, L"", L"", kW, kH, 25, 1, count, 1, false, 0, Pattern(),
                                 L"", OutPath(name), L"");
    }
    std::string frames;
};

// What comes out looks like what went in, well above visual noise.
TEST_F(ExportImageSequence, FirstFrameSurvivesTheEncoder)
{
    struct Case {
        const char* name;
        int codec;
        std::function<void(wxCodecInfo&)> edit;
        double minPsnr;
        const char* matrix;
    } cases[] = {
        {"hq.mov", OVT_CODEC_PRORES_HQ, nullptr, 38.0, "bt709"},
        // At 48 lines H264 is written with BT.601 colours.
        {"h264.mp4", OVT_CODEC_H264,
         [](wxCodecInfo& i) {
             i.quality = 95;
             i.container = OVT_PLUGIN_MP4;
         },
         35.0, "bt601"},
    };
    for (int n = 1; n <= 2; ++n)
        WriteFrame(n, kW, kH, n);
    for (const Case& c : cases) {
        ASSERT_FALSE(Export(Info([&](wxCodecInfo& i) {
                                i.videoCodec = static_cast<OVTCODECS>(c.codec);
                                if (c.edit)
                                    c.edit(i);
                            }),
                            2, c.name));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        ASSERT_FALSE(r.failed) << Utf8(r.error);
        EXPECT_EQ(Utf8(r.outputPath), outDir + "/" + c.name);
        const double psnr = Psnr(FrameRgb(Utf8(r.outputPath), 0, c.matrix), Picture(kW, kH, 1));
        EXPECT_GT(psnr, c.minPsnr) << c.name;
        EXPECT_EQ(StreamField(Probe(Utf8(r.outputPath)), "video", "nb_read_frames"), "2");
    }
}

TEST_F(ExportImageSequence, MissingImageStopsTheExportWithAnError)
{
    WriteFrame(1, kW, kH, 1);
    WriteFrame(2, kW, kH, 2);
    WriteFrame(4, kW, kH, 4);
    ASSERT_FALSE(
        Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_LT; }), 4, "missing.mov"));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(Utf8(r.error), "File doesn't exists !\n" + frames + "/0003.png");
    EXPECT_NE(host->errorHandler->lastError.Get().Find("0003.png"), wxNOT_FOUND);
    EXPECT_EQ(access(Utf8(r.logPath).c_str(), F_OK), 0);
}

TEST_F(ExportImageSequence, ImageOfAnotherSizeRepeatsThePreviousFrame)
{
    WriteFrame(1, kW, kH, 1);
    WriteFrame(2, kW / 2, kH, 2);
    WriteFrame(3, kW, kH, 3);
    ASSERT_FALSE(
        Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }), 3, "repeat.mov"));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    EXPECT_GT(Psnr(FrameRgb(Utf8(r.outputPath), 1), Picture(kW, kH, 1)), 38.0);
}

TEST_F(ExportImageSequence, SamePixelCountButOtherShapeIsNotTakenAsAFrame)
{
    WriteFrame(1, kW, kH, 1);
    WriteFrame(2, kH, kW, 2);  // 48 x 64: as many pixels, other shape
    ASSERT_FALSE(
        Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }), 2, "shape.mov"));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    EXPECT_GT(Psnr(FrameRgb(Utf8(r.outputPath), 1), Picture(kW, kH, 1)), 38.0);
}

// Only real failures raise the host's error flag now (settings that cannot be saved, a missing
// display are notes), so a raised flag stops the export, as the drivers' loop is designed to, and
// the export says why instead of ending after zero frames as a success.
TEST_F(ExportImageSequence, HostErrorStopsTheExportAndIsItsVerdict)
{
    for (int n = 1; n <= 3; ++n)
        WriteFrame(n, kW, kH, n);
    host->errorHandler->Error("the host gave up");
    ASSERT_FALSE(Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; }), 3,
                        "hosterr.mov"));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(Utf8(r.error), "the host gave up");
    EXPECT_NE(access(Utf8(r.outputPath).c_str(), F_OK), 0);
    std::ifstream log(Utf8(r.logPath));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("the host gave up"), std::string::npos) << text;
}

// A note the host made while loading its settings is no failure: the export runs and the note
// goes into its log.
TEST_F(ExportImageSequence, HostNoteDoesNotStopTheExport)
{
    for (int n = 1; n <= 2; ++n)
        WriteFrame(n, kW, kH, n);
    host->writeLog = true;
    host->errorHandler->Note("Couldn't write the settings file : Config.ini");
    ASSERT_FALSE(Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; }), 2,
                        "hostnote.mov"));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    EXPECT_EQ(StreamField(Probe(Utf8(r.outputPath)), "video", "nb_read_frames"), "2");
    std::ifstream log(Utf8(r.logPath));
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Host note: Couldn't write the settings file"), std::string::npos) << text;
}

TEST_F(ExportImageSequence, UnsafePatternIsRefusedBeforeAnythingRuns)
{
    wxCodecInfo* info = Info(nullptr);
    EXPECT_TRUE(OveltaDesktopHost(host, info, L"", L"", kW, kH, 25, 1, 2, 1, false, 0,
                                  L"/tmp/%s%n.png", L"", OutPath("never.mov"), L""));
    EXPECT_EQ(host->currentCodec, nullptr);
    EXPECT_NE(host->errorHandler->lastError.Get().Find("refused"), wxNOT_FOUND);
}

// The command-line program: generated frames and tones by default, a clear refusal otherwise.
class ExportProgram : public ovttest::TempHomeTest {
protected:
    std::string Program() const
    {
        const char* bin = std::getenv("OVT_TEST_BIN_DIR");
        return std::string(bin ? bin : ".") + "/ovelta-export";
    }
};

TEST_F(ExportProgram, DefaultRunWritesAMovieAndSaysWhere)
{
    const std::string out = tempHome.path() + "/sub/dir/clip.mov";
    int status = 0;
    const std::string said = RunCapture(
        {Program(), "-out", out, "-frames", "6", "-size", "64x48", "-rate", "24000/1001"}, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    const size_t at = said.find("Movie: ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string movie = said.substr(at + 7, said.find('\n', at) - at - 7);
    auto p = Probe(movie);
    EXPECT_EQ(StreamField(p, "video", "width"), "64");
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "6");
    EXPECT_EQ(StreamField(p, "video", "r_frame_rate"), "24000/1001");
    EXPECT_NE(StreamField(p, "audio", "codec_name"), "");
    EXPECT_NE(said.find("Session log: "), std::string::npos);
}

TEST_F(ExportProgram, BadArgumentsAreRefused)
{
    const std::vector<std::vector<std::string>> runs = {
        {"-frames", "3"},
        {"-out", "x.mov", "-in", "%s.png"},
        {"-out", "x.mov", "-size", "64"},
        {"-out", "x.mov", "-rate", "0/1"},
        {"-out", "x.mov", "-encodingParamsID", "bm90IGEgcmVjb3Jk"},
    };
    for (const auto& extra : runs) {
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        int status = 0;
        RunCapture(argv, &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << extra.back();
    }
}

TEST_F(ExportProgram, FailedExportGivesNonZeroExit)
{
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_PRORES_HQ;
        i.container = OVT_PLUGIN_MP4;
    });
    std::string text;
    ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
    int status = 0;
    RunCapture({Program(), "-encodingParamsID", text, "-out", tempHome.path() + "/bad.mov",
                "-frames", "2", "-size", "64x48"},
               &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
