// The image-sequence driver and the command-line program, end to end.
#include "ExportTestSupport.h"
#include "GradedAlphaImages.h"

#include <pty.h>
#include <signal.h>

#include <wx/image.h>

#include "bvProcess.h"
#include "ovtInterrupt.h"
#include "wxCodec.h"

using namespace ovtexport;
using namespace ovttest;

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

// An image of another size than the movie's frames ends the export with both sizes named: no
// frame may be replaced by another picture (the previous one, or black) in a movie passed as done.
TEST_F(ExportImageSequence, ImageOfAnotherSizeEndsTheExportNamingBothSizes)
{
    struct Case {
        const char* what;
        int badFrame, w, h;
    } cases[] = {
        {"narrower in the middle", 2, kW / 2, kH},
        {"as many pixels, other shape", 2, kH, kW},
        {"larger first", 1, kW * 2, kH * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 3; ++n)
            WriteFrame(n, n == c.badFrame ? c.w : kW, n == c.badFrame ? c.h : kH, n);
        WriteFile(outDir + "/size.mov", "OLD MOVIE");
        ASSERT_FALSE(Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; }), 3,
                            "size.mov"));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        EXPECT_TRUE(r.failed);
        char bad[64];
        std::snprintf(bad, sizeof bad, "/%04d.png is %dx%d, but the movie's frames are %dx%d",
                      c.badFrame, c.w, c.h, kW, kH);
        EXPECT_NE(Utf8(r.error).find(frames + bad), std::string::npos) << Utf8(r.error);
        EXPECT_EQ(ReadFile(outDir + "/size.mov"), "OLD MOVIE");
    }
}

// A stop request as the finished movie is published: up to the last look before the rename it
// abandons the export and the old file stays; once the movie took the path the export is done,
// and the program's exit code says what the file at the path is.
TEST_F(ExportImageSequence, StopRequestAtPublishingAgreesWithTheFile)
{
    static bool stopAfterRename;
    struct Restore {
        ~Restore()
        {
            ovtPublishWatch = nullptr;
            ovtClearInterrupt();
        }
    } restore;
    struct Case {
        bool afterRename;
        int code;
        bool newMovie;
    } cases[] = {{false, 128 + SIGINT, false}, {true, 0, true}};
    ovtPublishWatch = [](bool published) {
        if (published == stopAfterRename)
            ovtRequestInterrupt(SIGINT);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterRename ? "after the rename" : "before the rename");
        stopAfterRename = c.afterRename;
        ovtClearInterrupt();
        const std::string movie = outDir + "/clip.mov";
        WriteFile(movie, "OLD MOVIE");
        ovtFakeExport what;
        what.width = kW;
        what.height = kH;
        what.frameCount = 3;
        what.outputPath = OutPath("clip.mov");
        what.output.developerLines = false;
        ovtOptionsSealed record =
            MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
        ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        EXPECT_EQ(ovtDesktopExitCode(r, false), c.code) << Utf8(r.error);
        EXPECT_EQ(r.failed, !c.newMovie);
        if (c.newMovie)
            EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), "3");
        else
            EXPECT_TRUE(ReadFile(movie) == "OLD MOVIE") << "the old file was replaced";
        for (const std::string& name : Listing(outDir))
            EXPECT_NE(name.rfind(".ovelta-", 0), 0u) << name;
    }
}

// Only real failures raise the host's error flag now (settings that cannot be saved, a missing
// display are notes), so a raised flag stops the drivers' frame loop, and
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

// An image that cannot be read ends the export with an error naming it: repeating the previous
// frame (or black, for the first) would hand over a wrong movie as a finished one.
TEST_F(ExportImageSequence, UnreadableImageEndsTheExportNamingTheFile)
{
    struct Case {
        const char* what;
        int badFrame;
        std::function<std::string(const std::string& goodPng)> content;
    } cases[] = {
        {"truncated PNG in the middle", 2,
         [](const std::string& png) { return png.substr(0, png.size() / 2); }},
        {"random bytes first", 1,
         [](const std::string&) { return std::string("\x13\x37 not an image at all"); }},
        {"empty file first", 1, [](const std::string&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 3; ++n)
            WriteFrame(n, kW, kH, n);
        char bad[64];
        std::snprintf(bad, sizeof bad, "/%04d.png", c.badFrame);
        const std::string badPath = frames + bad;
        WriteFile(badPath, c.content(ReadFile(badPath)));
        ASSERT_FALSE(
            Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_LT; }), 3, "bad.mov"));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(Utf8(r.error).rfind("Cannot read the image " + badPath, 0), 0u) << Utf8(r.error);
        EXPECT_NE(access(Utf8(r.outputPath).c_str(), F_OK), 0);
        EXPECT_NE(ReadFile(Utf8(r.logPath)).find("Cannot read the image " + badPath),
                  std::string::npos);
    }
}

// No frame, no movie: an export of zero frames is a failure, not an empty file passed as done.
TEST_F(ExportImageSequence, ZeroFramesIsNoMovie)
{
    ASSERT_FALSE(
        Export(Info([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_LT; }), 0, "none.mov"));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(Utf8(r.error), "No frame was exported: the movie would be empty.");
    EXPECT_NE(access(Utf8(r.outputPath).c_str(), F_OK), 0);
}

// Full-range H.264 and H.265 hold full-range levels: black at 0 and white at 255 in the file, and
// a player reading the range tag shows the colours of the source.
TEST_F(ExportImageSequence, FullRangeFilesHoldFullRangeLevels)
{
    // Columns of black, grey and white.
    auto picture = [](int w, int h) {
        std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char v = x < w / 3 ? 0 : x < 2 * w / 3 ? 191 : 255;
                std::fill_n(&rgb[(static_cast<size_t>(y) * w + x) * 3], 3, v);
            }
        return rgb;
    };
    std::vector<unsigned char> source = picture(kW, kH);
    for (int n = 1; n <= 2; ++n) {
        wxImage image(kW, kH, source.data(), true);
        char name[64];
        std::snprintf(name, sizeof name, "/%04d.png", n);
        ASSERT_TRUE(image.SaveFile(wxString::FromUTF8((frames + name).c_str()), wxBITMAP_TYPE_PNG));
    }
    for (int codec : {OVT_CODEC_H264, OVT_CODEC_H265}) {
        SCOPED_TRACE(codec);
        ASSERT_FALSE(Export(Info([&](wxCodecInfo& i) {
                                i.videoCodec = static_cast<OVTCODECS>(codec);
                                i.container = OVT_PLUGIN_MP4;
                                i.colorRange = 2;
                                i.quality = 95;
                            }),
                            2, "full.mp4"));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        ASSERT_FALSE(r.failed) << Utf8(r.error);
        const std::string movie = Utf8(r.outputPath);
        EXPECT_EQ(StreamField(Probe(movie), "video", "color_range"), "pc");
        const std::string luma =
            RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", movie, "-frames:v", "1", "-vf",
                        "extractplanes=y", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
        ASSERT_EQ(luma.size(), static_cast<size_t>(kW * kH));
        const int row = (kH / 2) * kW;
        EXPECT_LE(static_cast<unsigned char>(luma[row + kW / 6]), 2);
        EXPECT_NEAR(static_cast<unsigned char>(luma[row + kW / 2]), 191, 3);
        EXPECT_GE(static_cast<unsigned char>(luma[row + 5 * kW / 6]), 253);
        // At 48 lines the file is BT.601.
        EXPECT_GT(Psnr(FrameRgb(movie, 0, "bt601"), source), 35.0);
    }
}

// Semi-transparent images give the movie their straight colours whatever their kind: a TIFF, its
// alpha associated or not, comes out as the same picture as a PNG.
TEST_F(ExportImageSequence, AlphaImagesOfEveryKindGiveTheSameMovie)
{
    const std::vector<unsigned char> picture = GradedAlphaPicture(kW, kH);
    struct Kind {
        const char* name;
        const char* ext;
        std::function<bool(const std::string&)> write;
    } kinds[] = {
        {"png", "png", [&](const std::string& path) { return WritePng(path, picture, kW, kH); }},
        {"unassociated", "tif",
         [&](const std::string& path) { return WriteTiff(path, picture, kW, kH, false); }},
        {"associated", "tif",
         [&](const std::string& path) { return WriteTiff(path, picture, kW, kH, true); }},
    };
    // Levels a colour may differ from the PNG's movie where the alpha is at least one half. The
    // associated TIFF's colours come back a level off at most; Hap's blocks of four colours may
    // turn that into several.
    const struct {
        int codec;
        int tolerance;
    } codecs[] = {{OVT_CODEC_PRORES_4444, 2}, {OVT_CODEC_HAP, 12}};
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.codec);
        std::vector<unsigned char> pngMovie;
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.name);
            const std::string folder = frames + "/" + k.name;
            ::mkdir(folder.c_str(), 0777);
            ASSERT_TRUE(k.write(folder + "/0001." + k.ext));
            const std::string pattern = folder + "/%04d." + k.ext;
            ASSERT_FALSE(OveltaDesktopHost(
                host, Info([&](wxCodecInfo& i) { i.videoCodec = static_cast<OVTCODECS>(c.codec); }),
                L"", L"", kW, kH, 25, 1, 1, 1, true, 0,
                wxString::FromUTF8(pattern.c_str()).ToStdWstring(), L"",
                OutPath(std::string(k.name) + ".mov"), L""));
            const ovtDesktopResult& r = ovtLastDesktopResult();
            ASSERT_FALSE(r.failed) << Utf8(r.error);
            const std::vector<unsigned char> movie =
                FrameRgb(Utf8(r.outputPath), 0, "bt709", "rgba");
            ASSERT_EQ(movie.size(), picture.size());
            if (pngMovie.empty()) {
                pngMovie = movie;
                continue;
            }
            int worst = 0;
            for (size_t i = 0; i < movie.size(); ++i)
                if (picture[i / 4 * 4 + 3] >= 128)
                    worst = std::max(worst, std::abs(movie[i] - pngMovie[i]));
            EXPECT_LE(worst, c.tolerance);
        }
    }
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
    std::string Program() const { return ExportProgramPath(); }
};

TEST_F(ExportProgram, DefaultRunWritesAMovieAndSaysWhere)
{
    const std::string out = tempHome.path() + "/sub/dir/clip.mov";
    const RunResult r = RunProgram(
        {Program(), "-out", out, "-frames", "6", "-size", "64x48", "-rate", "24000/1001"});
    ASSERT_TRUE(r.exited());
    EXPECT_EQ(r.code(), 0) << r.out << r.err;
    const size_t at = r.out.find("Movie: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string movie = r.out.substr(at + 7, r.out.find('\n', at) - at - 7);
    auto p = Probe(movie);
    EXPECT_EQ(StreamField(p, "video", "width"), "64");
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "6");
    EXPECT_EQ(StreamField(p, "video", "r_frame_rate"), "24000/1001");
    EXPECT_NE(StreamField(p, "audio", "codec_name"), "");
    EXPECT_NE(r.out.find("Session log: "), std::string::npos);
    // The developer routine's lines are not the program's, and without a terminal there is no
    // progress line either.
    for (const char* chatter : {"Ajout de", "Will add", "Wrote frames", "frame 6 of 6"}) {
        EXPECT_EQ(r.out.find(chatter), std::string::npos) << chatter;
        EXPECT_EQ(r.err.find(chatter), std::string::npos) << chatter;
    }
}

// A settings file that is a folder: the program says so, leaves it alone and exports with the
// default settings.
TEST_F(ExportProgram, SettingsFileThatIsAFolderGivesTheDefaultsAndAMessage)
{
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta/Config.ini";
    ASSERT_TRUE(MakeFolders(config));
    WriteFile(config + "/inside", "mine");
    const std::string out = tempHome.path() + "/clip.mov";
    const RunResult r = RunProgram({Program(), "-out", out, "-frames", "3", "-size", "64x48"});
    ASSERT_TRUE(r.exited()) << r.err;
    EXPECT_EQ(r.code(), 0) << r.out << r.err;
    EXPECT_NE(r.err.find("ovelta-export: The settings file " + config +
                         " is a folder, not a file: the default settings are used.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(StreamField(Probe(out), "video", "nb_read_frames"), "3");
    EXPECT_EQ(Listing(config), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadFile(config + "/inside"), "mine");
}

// On a terminal the program shows one progress line, rewritten frame by frame.
TEST_F(ExportProgram, ProgressLineOnATerminalOnly)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string out = tempHome.path() + "/tty.mov";
    bvSpawnOptions options;
    options.out.kind = bvStdio::Null;
    options.err = {bvStdio::Descriptor, slave};
    const bvChild child =
        bvSpawn({Program(), "-out", out, "-frames", "5", "-size", "64x48"}, options);
    close(slave);
    ASSERT_TRUE(child.started()) << child.error;
    std::string said;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master, buffer, sizeof buffer)) > 0)  // ends with EIO once the child is gone
        said.append(buffer, static_cast<size_t>(n));
    close(master);
    int status = 0;
    ASSERT_EQ(bvWaitChild(child.pid, &status), bvChildState::Ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_NE(said.find("\rovelta-export: frame 1 of 5"), std::string::npos) << said;
    EXPECT_NE(said.find("\rovelta-export: frame 5 of 5"), std::string::npos) << said;
    EXPECT_EQ(said.find("Ajout de"), std::string::npos) << said;
    // One line in all: the carriage returns rewrite it, one line feed ends it.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Usage errors never turn into an export with default settings: exit 2 and the usage on standard
// error.
TEST_F(ExportProgram, BadArgumentsAreRefused)
{
    const std::string out = tempHome.path() + "/x.mov";
    const struct Case {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"-frames", "3"}, "-out is required"},
        {{"-out", out, "-frame", "3"}, "unknown option '-frame'"},
        {{"-out", out, "-frames"}, "-frames needs a value"},
        {{"-out", out, "stray"}, "unexpected argument 'stray'"},
        {{"-out", out, "-frames", "2", "-frames", "3"}, "-frames is given twice"},
        {{"-out", out, "-frames", "0"}, "-frames needs a count of 1 or more"},
        {{"-out", "/tmp/caf\xE9.mov"}, "the value of -out is not valid UTF-8 text"},
        {{"-out", out, "-in", "%s.png"}, "is refused"},
        {{"-out", out, "-in", "%2147483647d.png"}, "more than 9 digits"},
        {{"-out", out, "-size", "64"}, "-size needs"},
        {{"-out", out, "-rate", "0/1"}, "-rate needs"},
        // Numbers the drivers cannot hold are refused, never narrowed into other numbers.
        {{"-out", out, "-in", "f%d.png", "-first", "4294967297"}, "-first needs a frame number"},
        {{"-out", out, "-in", "f%d.png", "-first", "-1"}, "-first needs a frame number"},
        {{"-out", out, "-in", "f%d.png", "-first", "2147483647", "-frames", "2"},
         "frame numbers beyond 2147483647"},
        {{"-out", out, "-frames", "2147483648"}, "-frames needs a count"},
        {{"-out", out, "-size", "4294967360x48"}, "-size needs"},
        // Frame rates outside 1 to 999 frames a second.
        {{"-out", out, "-frames", "2", "-rate", "1/1000000"}, "giving 1 to 999 frames a second"},
        {{"-out", out, "-frames", "2", "-rate", "1000/1001"}, "giving 1 to 999 frames a second"},
        {{"-out", out, "-frames", "2", "-rate", "1999/2"}, "giving 1 to 999 frames a second"},
        {{"-out", out, "-frames", "2", "-rate", "4294967321/1"}, "giving 1 to 999 frames a second"},
        {{"-out", out, "-encodingParamsID", "bm90IGEgcmVjb3Jk"}, "not a valid encoding record"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{Program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = RunProgram(argv);
        ASSERT_TRUE(r.exited()) << c.why;
        EXPECT_EQ(r.code(), 2) << c.why << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("ovelta-export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: ovelta-export"), std::string::npos) << r.err;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << c.why;
    }
}

// An export never deletes, follows or overwrites what it did not write: old report names of
// another export, links planted at the names temporaries once had, a link at the session log's
// name.
TEST_F(ExportProgram, FilesTheExportDoesNotOwnAreLeftAlone)
{
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(MakeFolders(config));
    WriteFile(config + "/Config.ini", "version=11102\nwriteLog=1\n");
    const std::string dir = tempHome.path() + "/shared";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
    const std::string victim = tempHome.path() + "/victim";
    WriteFile(victim, "precious");
    for (const char* name : {"clip_1.log", "clip.mov.video.mov", "clip.mov.audio.m4a",
                             "clip.mov.audio.wav", "clip.mov.log"})
        ASSERT_EQ(symlink(victim.c_str(), (dir + "/" + name).c_str()), 0) << name;
    WriteFile(dir + "/clip_0.log", "another export's report");
    WriteFile(dir + "/clip_2.log", "another export's report");

    const RunResult r =
        RunProgram({Program(), "-out", dir + "/clip.mov", "-frames", "3", "-size", "64x48"});
    ASSERT_EQ(r.code(), 0) << r.err;
    EXPECT_EQ(ReadFile(victim), "precious");
    for (const char* name :
         {"clip_1.log", "clip.mov.video.mov", "clip.mov.audio.m4a", "clip.mov.audio.wav"}) {
        char target[4096] = {};
        EXPECT_GT(readlink((dir + "/" + name).c_str(), target, sizeof target - 1), 0) << name;
    }
    EXPECT_EQ(ReadFile(dir + "/clip_0.log"), "another export's report");
    EXPECT_EQ(ReadFile(dir + "/clip_2.log"), "another export's report");
    // The session log took its own name's place: the link is replaced, not written through.
    struct stat st;
    ASSERT_EQ(lstat((dir + "/clip.mov.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(ReadFile(dir + "/clip.mov.log").find("-- Video Encoding"), std::string::npos);
    EXPECT_EQ(StreamField(Probe(dir + "/clip.mov"), "video", "nb_read_frames"), "3");
}

// A session log written over an earlier one keeps that one's permissions: a log the user keeps
// private stays private.
TEST_F(ExportProgram, RewrittenSessionLogKeepsItsPermissions)
{
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(MakeFolders(config));
    WriteFile(config + "/Config.ini", "version=11102\nwriteLog=1\n");
    const mode_t oldMask = umask(022);
    for (const mode_t mode : {0600, 0640}) {
        SCOPED_TRACE(mode);
        const std::string out = tempHome.path() + "/clip.mov";
        ASSERT_TRUE(WriteFile(out + ".log", "an earlier export's log"));
        ASSERT_EQ(chmod((out + ".log").c_str(), mode), 0);
        const RunResult r = RunProgram({Program(), "-out", out, "-frames", "2", "-size", "64x48"});
        ASSERT_EQ(r.code(), 0) << r.err;
        struct stat st {};
        ASSERT_EQ(lstat((out + ".log").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_NE(ReadFile(out + ".log").find("-- Video Encoding"), std::string::npos);
    }
    umask(oldMask);
}

// The session log names the encoders' private folder once; every file in it goes by its name
// there, the temporary streams deleted at the end too.
TEST_F(ExportProgram, SessionLogNamesTheWorkingFolderOnce)
{
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(MakeFolders(config));
    WriteFile(config + "/Config.ini", "version=11102\nwriteLog=1\n");
    const std::string out = tempHome.path() + "/clip.mov";
    const RunResult r = RunProgram({Program(), "-out", out, "-frames", "2", "-size", "64x48"});
    ASSERT_EQ(r.code(), 0) << r.err;
    const std::string log = ReadFile(out + ".log");
    const std::string folder = tempHome.path() + "/.ovelta-";
    const size_t named = log.find("\nWorking folder of the encoders: " + folder);
    ASSERT_NE(named, std::string::npos) << log;
    EXPECT_EQ(log.find(folder), log.rfind(folder)) << log;
    // Both streams were encoded apart and joined, then deleted.
    EXPECT_NE(log.find("Deleting Temporary Files :\nmovie.mov.video.mov -> 1\n"
                       "movie.mov.audio.m4a -> 1"),
              std::string::npos)
        << log;
}

// A record whose check value is right can still hold values out of range: the program says so
// and exports with their defaults, never with the raw values.
TEST_F(ExportProgram, OutOfRangeRecordIsNotedAndClamped)
{
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) {
        i.videoCodec = static_cast<OVTCODECS>(99);
        i.aacBitrate = 1ULL << 31;
    });
    std::string text;
    ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
    const std::string movie = tempHome.path() + "/odd.mov";
    const RunResult r = RunProgram(
        {Program(), "-encodingParamsID", text, "-out", movie, "-frames", "2", "-size", "64x48"});
    EXPECT_EQ(r.code(), 0) << r.err;
    EXPECT_NE(r.err.find("ovelta-export: note: the encoding record holds values out of range"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(StreamField(Probe(movie), "video", "codec_name"), "h264");
}

TEST_F(ExportProgram, FailedExportGivesNonZeroExit)
{
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_PRORES_HQ;
        i.container = OVT_PLUGIN_MP4;
    });
    std::string text;
    ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
    const RunResult r =
        RunProgram({Program(), "-encodingParamsID", text, "-out", tempHome.path() + "/bad.mov",
                    "-frames", "2", "-size", "64x48"});
    ASSERT_TRUE(r.exited());
    EXPECT_EQ(r.code(), 1);
    EXPECT_NE(r.err.find("ovelta-export: the export failed: ** Only x26* codecs"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Movie: "), std::string::npos) << r.out;
}

// A frame size the codec cannot take is refused before anything starts, sound or not: no encoder
// program runs, no private folder is made, and the error and the session log name the size.
TEST_F(ExportProgram, SizeRefusalsStartNothing)
{
    struct Case {
        const char* name;
        std::function<void(wxCodecInfo&)> edit;
        const char* size;
        const char* words;
    } cases[] = {
        {"hap", [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_HAP; }, "66x48",
         "66 x 48 cannot be encoded"},
        {"odd420", [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264; }, "64x47", "47 is odd !"},
        {"odd422",
         [](wxCodecInfo& i) {
             i.videoCodec = OVT_CODEC_H265;
             i.chroma = 3;
         },
         "63x48", "63 is odd !"},
    };
    const std::string pids = tempHome.path() + "/pids";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovtOptionsSealed record = MakeRecord(c.edit);
        std::string text;
        ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
        const std::string dir = tempHome.path() + "/" + c.name;
        ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
        const RunResult r = RunProgram(
            {Program(), "-encodingParamsID", text, "-out", dir + "/clip.mov", "-frames", "2",
             "-size", c.size},
            {"FFTORLIN_FFMPEG=" + FakeStockProgram(), "FAKE_PIDS=" + pids, "FAKE_ROLE=none"});
        EXPECT_EQ(r.code(), 1) << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        EXPECT_TRUE(PidsIn(pids).empty()) << "an encoder program ran";
        // The session log alone: no movie, no private folder.
        const std::vector<std::string> left = Listing(dir);
        ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
        ASSERT_EQ(left[0].rfind("clip.", 0), 0u) << left[0];
        ASSERT_EQ(left[0].substr(left[0].size() - 4), ".log") << left[0];
        EXPECT_NE(ReadFile(dir + "/" + left[0]).find(c.words), std::string::npos);
    }
}

// Without -size the images give the movie its size; an image of another size then ends the export
// naming both sizes, never a movie of black or repeated frames.
TEST_F(ExportProgram, ImagesGiveTheSizeUnlessOneDiffers)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string frames = tempHome.path() + "/frames";
    ASSERT_EQ(mkdir(frames.c_str(), 0777), 0);
    auto write = [&](int number, int w, int h) {
        std::vector<unsigned char> rgb = Picture(w, h, number);
        char name[64];
        std::snprintf(name, sizeof name, "/%04d.png", number);
        ASSERT_TRUE(wxImage(w, h, rgb.data(), true)
                        .SaveFile(wxString::FromUTF8((frames + name).c_str()), wxBITMAP_TYPE_PNG));
    };
    for (int n = 1; n <= 3; ++n)
        write(n, 80, 60);
    const std::string movie = tempHome.path() + "/seq.mov";
    RunResult r =
        RunProgram({Program(), "-in", frames + "/%04d.png", "-frames", "3", "-out", movie});
    ASSERT_EQ(r.code(), 0) << r.err;
    auto p = Probe(movie);
    EXPECT_EQ(StreamField(p, "video", "width"), "80");
    EXPECT_EQ(StreamField(p, "video", "height"), "60");
    EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "3");
    EXPECT_GT(Psnr(FrameRgb(movie, 2, "bt601"), Picture(80, 60, 3)), 35.0);

    write(4, 64, 48);
    const std::string cut = tempHome.path() + "/cut.mov";
    r = RunProgram({Program(), "-in", frames + "/%04d.png", "-frames", "4", "-out", cut});
    EXPECT_EQ(r.code(), 1);
    EXPECT_NE(r.err.find(frames + "/0004.png is 64x48, but the movie's frames are 80x60"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists(cut));

    r = RunProgram(
        {Program(), "-in", frames + "/%04d.png", "-frames", "3", "-size", "64x48", "-out", cut});
    EXPECT_EQ(r.code(), 1);
    EXPECT_NE(r.err.find(frames + "/0001.png is 80x60, but the movie's frames are 64x48"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists(cut));
}

// The output name keeps every character a file name may hold here: an export to "e*f:g?.mov"
// never lands on (or replaces) "efg.mov".
TEST_F(ExportProgram, NameKeepsEveryCharacter)
{
    const std::string decoy = tempHome.path() + "/efg.mov";
    WriteFile(decoy, "precious");
    const std::string movie = tempHome.path() + "/e*f:g?.mov";
    const RunResult r = RunProgram({Program(), "-out", movie, "-frames", "2", "-size", "64x48"});
    ASSERT_EQ(r.code(), 0) << r.err;
    EXPECT_NE(r.out.find("Movie: " + movie + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), "2");
    EXPECT_EQ(ReadFile(decoy), "precious");
}

// A path that names a folder is refused before anything is made: no folder, no file beside it.
TEST_F(ExportProgram, PathNamingAFolderIsRefusedBeforeAnythingIsMade)
{
    const std::string base = tempHome.path() + "/work";
    ASSERT_EQ(mkdir(base.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((base + "/adir").c_str(), 0777), 0);
    for (const std::string& given : {base + "/newdir/", base + "/new/deeper/", base + "/adir/.",
                                     base + "/adir/..", base + "/adir"}) {
        SCOPED_TRACE(given);
        const RunResult r =
            RunProgram({Program(), "-out", given, "-frames", "2", "-size", "64x48"});
        EXPECT_EQ(r.code(), 1) << r.err;
        EXPECT_NE(r.err.find("The output path names a folder, not a movie file: " + given),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(Listing(base), std::vector<std::string>{"adir"});
        EXPECT_TRUE(Listing(base + "/adir").empty());
        EXPECT_EQ(Listing(tempHome.path() + "/"), (std::vector<std::string>{".config", "work"}));
    }
}

// Every rate up to a file's limit is written as asked, read back with ffprobe; one above it is
// refused before any encoder starts, naming the limit.
TEST_F(ExportProgram, FrameRatesUpToEachFilesLimit)
{
    // Notes every encoder command; none may run for a refused rate.
    const std::string commands = tempHome.path() + "/commands";
    const std::string logger = tempHome.path() + "/logging-ffmpeg";
    ASSERT_TRUE(WriteScript(logger, "#!/bin/sh\necho \"$*\" >> '" + commands +
                                        "'\nexec /usr/bin/ffmpeg \"$@\"\n"));
    struct Case {
        const char* what;
        OVTCODECS codec;
        OVT_PLUGIN_TYPE container;
        const char* rate;
        const char* file;
        const char* refusal;  // null when the rate is written
    } cases[] = {
        {"MOV at 255", OVT_CODEC_PRORES_PROXY, OVT_PLUGIN_MOV, "255", "a.mov", nullptr},
        {"MOV at 256", OVT_CODEC_PRORES_PROXY, OVT_PLUGIN_MOV, "256", "b.mov",
         "A MOV file holds at most 255 frames a second"},
        {"MP4 at 255", OVT_CODEC_H264, OVT_PLUGIN_MP4, "255", "c.mp4", nullptr},
        {"MP4 at 999", OVT_CODEC_H264, OVT_PLUGIN_MP4, "999", "d.mp4",
         "An MP4 file holds at most 255 frames a second"},
        {"GIF at 50", OVT_CODEC_GIF, OVT_PLUGIN_MOV, "50", "e.gif", nullptr},
        {"GIF at 101/2", OVT_CODEC_GIF, OVT_PLUGIN_MOV, "101/2", "f.gif",
         "A GIF holds at most 50 frames a second"},
        {"GIF at 101", OVT_CODEC_GIF, OVT_PLUGIN_MOV, "101", "g.gif",
         "A GIF holds at most 50 frames a second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ovtOptionsSealed record = MakeRecord([&](wxCodecInfo& i) {
            i.videoCodec = c.codec;
            i.container = c.container;
        });
        std::string text;
        ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
        unlink(commands.c_str());
        const std::string movie = tempHome.path() + "/" + c.file;
        const RunResult r = RunProgram({Program(), "-encodingParamsID", text, "-out", movie,
                                        "-frames", "6", "-size", "64x48", "-rate", c.rate},
                                       {"FFTORLIN_FFMPEG=" + logger});
        if (c.refusal) {
            EXPECT_EQ(r.code(), 1) << r.err;
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            EXPECT_EQ(ReadFile(commands).find(" -i "), std::string::npos) << ReadFile(commands);
            EXPECT_FALSE(Exists(movie));
            continue;
        }
        ASSERT_EQ(r.code(), 0) << r.err;
        auto p = Probe(movie);
        EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "6");
        if (c.codec != OVT_CODEC_GIF) {
            EXPECT_EQ(StreamField(p, "video", "r_frame_rate"), std::string(c.rate) + "/1");
            continue;
        }
        // Each GIF frame lasts 2 hundredths of a second: 50 frames a second, as asked.
        const std::string durations =
            RunCapture({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0",
                        "-show_entries", "packet=duration_time", "-of", "csv=p=0", movie});
        EXPECT_EQ(durations, "0.020000\n0.020000\n0.020000\n0.020000\n0.020000\n0.020000\n");
    }
}

// A size the H.264 or H.265 encoder would refuse once started is refused before any encoder
// starts, naming the limit; a size just inside each limit is encoded.
TEST_F(ExportProgram, SizesUpToEachEncodersLimit)
{
    // Notes every encoder command; none may run for a refused size.
    const std::string commands = tempHome.path() + "/commands";
    const std::string logger = tempHome.path() + "/logging-ffmpeg";
    ASSERT_TRUE(WriteScript(logger, "#!/bin/sh\necho \"$*\" >> '" + commands +
                                        "'\nexec /usr/bin/ffmpeg \"$@\"\n"));
    struct Case {
        OVTCODECS codec;
        const char* width;
        const char* height;
        const char* refusal;  // null when the size is encoded
    } cases[] = {
        {OVT_CODEC_H264, "16384", "16", nullptr},
        {OVT_CODEC_H264, "16386", "16", "H.264 pictures are at most 16384 pixels wide and high"},
        {OVT_CODEC_H264_RGB, "16", "16386",
         "H.264 pictures are at most 16384 pixels wide and high"},
        {OVT_CODEC_H265, "4216", "16", nullptr},
        {OVT_CODEC_H265, "32768", "32", nullptr},
        {OVT_CODEC_H265, "4218", "16",
         "H.265 pictures less than 32 pixels wide or high are at most 4216 pixels on their "
         "other side"},
        {OVT_CODEC_H265, "32768", "16",
         "H.265 pictures less than 32 pixels wide or high are at most 4216 pixels on their "
         "other side"},
        {OVT_CODEC_H265, "14", "64", "H.265 pictures are at least 16 pixels wide and high"},
    };
    for (const Case& c : cases) {
        const std::string size = std::string(c.width) + "x" + c.height;
        SCOPED_TRACE(std::to_string(c.codec) + " at " + size);
        ovtOptionsSealed record = MakeRecord([&](wxCodecInfo& i) { i.videoCodec = c.codec; });
        std::string text;
        ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
        unlink(commands.c_str());
        const std::string movie = tempHome.path() + "/" + std::to_string(c.codec) + "_" + size;
        const RunResult r = RunProgram({Program(), "-encodingParamsID", text, "-out",
                                        movie + ".mov", "-frames", "2", "-size", size},
                                       {"FFTORLIN_FFMPEG=" + logger});
        if (c.refusal) {
            EXPECT_EQ(r.code(), 1) << r.err;
            EXPECT_NE(r.err.find(std::string(c.refusal) + ": " + c.width + " x " + c.height +
                                 " cannot be encoded."),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(ReadFile(commands).find(" -i "), std::string::npos) << ReadFile(commands);
            EXPECT_FALSE(Exists(movie + ".mov"));
            continue;
        }
        ASSERT_EQ(r.code(), 0) << r.err;
        auto p = Probe(movie + ".mov");
        EXPECT_EQ(StreamField(p, "video", "width"), c.width);
        EXPECT_EQ(StreamField(p, "video", "height"), c.height);
        EXPECT_EQ(StreamField(p, "video", "nb_read_frames"), "2");
    }
}

// A record is one record alone: text, bytes or a second record after a valid one make it as
// damaged as any other, refused before anything starts.
TEST_F(ExportProgram, AnythingAfterAValidRecordIsRefused)
{
    ovtOptionsSealed record = MakeRecord([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_HAP; });
    std::string text;
    ASSERT_TRUE(ovtOS_ToEPSTR(&record, &text));
    const std::string movie = tempHome.path() + "/r.mov";
    for (const std::string& given : {text + " trailing words", text + text, text + "AAAA"}) {
        const RunResult r = RunProgram({Program(), "-encodingParamsID", given, "-out", movie,
                                        "-frames", "2", "-size", "64x48"});
        EXPECT_EQ(r.code(), 2) << r.err;
        EXPECT_NE(r.err.find("-encodingParamsID is not a valid encoding record"), std::string::npos)
            << r.err;
        EXPECT_FALSE(Exists(movie));
    }
}

}  // namespace
