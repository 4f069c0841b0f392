// Renders through the real output module into every codec family, read back with the stock
// ffprobe and ffmpeg and compared with the frames and sound the host handed over.
#include <cmath>

#include "OutmodTestSupport.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"

namespace {

using namespace outmod;
using ovttest::Probe;
using ovttest::Psnr;
using ovttest::StreamField;

// The host's frame `index` as packed RGB or RGBA bytes (what a decoder should give back).
std::vector<unsigned char> HostFrame(const sae::Composition& comp, int index,
                                     const sae::PictureStyle& style, bool withAlpha)
{
    // Pixels go row by row from y = 0 with no padding: 128 x 72 gives 27648 bytes as RGB and 36864
    // as RGBA. The comparison goes by position, so the layout has to equal that of the decoded
    // frame.
    std::vector<unsigned char> out;
    for (int y = 0; y < comp.height; ++y) {
        for (int x = 0; x < comp.width; ++x) {
            // PixelAt gives 8-bit values, so a render from 16-bit or float frames is judged at
            // 8-bit precision too.
            const sae::Pixel8 p = sae::PixelAt(x, y, index, comp.width, comp.height, style);
            out.push_back(p.r);
            out.push_back(p.g);
            out.push_back(p.b);
            if (withAlpha)
                out.push_back(p.a);
        }
    }
    return out;
}

std::vector<unsigned char> AlphaOf(const std::vector<unsigned char>& rgba)
{
    // Takes bytes 3, 7, 11 and so on. The input has to be RGBA: packed RGB would yield a mix of
    // colours without any error.
    std::vector<unsigned char> a;
    for (size_t i = 3; i < rgba.size(); i += 4)
        a.push_back(rgba[i]);
    return a;
}

class OutmodRender : public OutmodTest {
public:
    // Renders one item of `comp` through a module of `container` holding `record`; checks that
    // the render succeeded, left only the movie and gave everything back.
    std::string RenderMovie(OVT_PLUGIN_TYPE container, const ovtOptionsSealed& record,
                            const sae::Composition& comp, const sae::OutputSettings& settings,
                            const sae::PictureStyle& style, const std::string& name)
    {
        // A host of its own for each movie, so queue()[0], the reports and the balance checked
        // below belong to this render alone.
        NewHost(true);
        sae::OutputModule* module =
            AddModule(container == OVT_PLUGIN_MP4 ? mp4 : mov, comp, settings);
        // Replaces the default options that AddModule had made; this must come before Render,
        // which works from them.
        host->SetOptionsBytes(module, Stored(record));
        const std::string path = outDir + "/" + name;
        const sae::RenderResult r = host->Render(host->queue()[0].get(), module, path, style);
        EXPECT_TRUE(r.ok()) << "start " << r.startAdding << ", failure " << r.firstFailure
                            << ", end " << r.endAdding;
        EXPECT_EQ(r.framesDelivered, comp.frames);
        // The message is evaluated only when the check fails, so reports()[0] is never read from
        // an empty list.
        EXPECT_TRUE(host->reports().empty()) << host->reports()[0];
        ExpectAllGivenBack();
        // No child process may outlive the render; one left over could still hold or write the
        // movie.
        EXPECT_FALSE(HasChildren());
        // The movie stays on disk for the caller to read, and the caller has to delete it: later
        // rows reuse the name or expect a folder with one file.
        return path;
    }

    static sae::Composition Comp(int frames = 6)
    {
        // With the default count the frames are numbered 0 to 5, which is why the picture checks
        // look at 0 and 5. Rate, start and work area keep the composition's own defaults.
        sae::Composition comp;
        comp.width = 128;
        comp.height = 72;
        comp.frames = frames;
        return comp;
    }
};

TEST_F(OutmodRender, EveryCodecFamilyComesBackAsTheHostRenderedIt)
{
    const sae::PictureStyle opaque;
    sae::PictureStyle straight;
    straight.alpha = true;
    sae::PictureStyle premultiplied = straight;
    premultiplied.premultiplied = true;
    struct Case {
        const char* what;
        OVT_PLUGIN_TYPE container;
        OVTCODECS codec;
        // Bits of a whole pixel: 24 is 3 x 8, 32 is 4 x 8, 48 is 3 x 16 and 64 is 4 x 16. The rows
        // with alpha use 32 or 64.
        int depth;
        sae::PictureStyle style;
        const char* file;
        const char* codecName;
        const char* matrix;  // of the YUV codecs
        // Lowest accepted likeness in decibels, higher being closer. It follows the codec: 35 for
        // ProRes, 30 for H.264, 28 for Hap, and 20 for GIF, which has at most 256 colours in a
        // palette.
        double minPsnr;
        bool alpha;
    } cases[] = {
        {"H.264 from 8-bit frames", OVT_PLUGIN_MOV, OVT_CODEC_H264, 24, opaque, "h264.mov", "h264",
         "bt601", 30, false},
        {"H.264 from 16-bit frames in .mp4", OVT_PLUGIN_MP4, OVT_CODEC_H264, 48, opaque, "h264.mp4",
         "h264", "bt601", 30, false},
        {"ProRes HQ from 8-bit frames", OVT_PLUGIN_MOV, OVT_CODEC_PRORES_HQ, 24, opaque, "hq.mov",
         "prores", "bt709", 35, false},
        {"ProRes 4444, straight alpha", OVT_PLUGIN_MOV, OVT_CODEC_PRORES_4444, 32, straight,
         "4444.mov", "prores", "bt709", 35, true},
        {"ProRes 4444 from 16-bit premultiplied frames", OVT_PLUGIN_MOV, OVT_CODEC_PRORES_4444, 64,
         premultiplied, "4444deep.mov", "prores", "bt709", 35, true},
        {"Hap", OVT_PLUGIN_MOV, OVT_CODEC_HAP, 24, opaque, "hap.mov", "hap", "bt709", 28, false},
        {"Hap with alpha", OVT_PLUGIN_MOV, OVT_CODEC_HAP, 32, straight, "hapa.mov", "hap", "bt709",
         28, true},
        {"GIF", OVT_PLUGIN_MOV, OVT_CODEC_GIF, 24, opaque, "anim.gif", "gif", "bt709", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sae::Composition comp = Comp();
        sae::OutputSettings settings;
        settings.depth = c.depth;
        // Must agree with the style: the frames are drawn by the one and described to the module
        // by the other.
        settings.premultiplied = c.style.premultiplied;
        const ovtOptionsSealed record =
            Record(c.container, [&](wxCodecInfo& i) { i.videoCodec = c.codec; });
        const std::string path = RenderMovie(c.container, record, comp, settings, c.style, c.file);
        // Nothing but the movie may lie there: no temporary file of the render, and no movie of an
        // earlier row, as each is removed at the end of its round.
        EXPECT_EQ(Listing(outDir), std::vector<std::string>{c.file});

        auto probe = Probe(path);
        EXPECT_EQ(StreamField(probe, "video", "codec_name"), c.codecName);
        EXPECT_EQ(StreamField(probe, "video", "width"), "128");
        EXPECT_EQ(StreamField(probe, "video", "height"), "72");
        // Counts the frames that were read, not the number claimed in the header.
        EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "6");
        // GIF has no sound, and it stores frame times in hundredths of a second, so 1/24 s does
        // not fit exactly and the rate is not compared.
        if (c.codec != OVT_CODEC_GIF) {
            EXPECT_EQ(StreamField(probe, "video", "r_frame_rate"), "24/1");
            EXPECT_EQ(StreamField(probe, "audio", "sample_rate"), "48000");
            EXPECT_EQ(StreamField(probe, "audio", "channels"), "2");
        }
        // A frame lost, doubled or shifted along the way would show at the last index, where the
        // picture is another one.
        for (int index : {0, 5}) {
            // The decoder is told the matrix the codec is expected to use; the other one would
            // shift the colours and lower the PSNR.
            EXPECT_GE(Psnr(ovttest::FrameRgb(path, index, c.matrix),
                           HostFrame(comp, index, c.style, false)),
                      c.minPsnr)
                << "frame " << index;
            // The colour comparison leaves alpha out, so the frame is decoded again as RGBA and
            // its alpha compared by itself.
            if (c.alpha) {
                EXPECT_GE(Psnr(AlphaOf(ovttest::FrameRgb(path, index, c.matrix, "rgba")),
                               AlphaOf(HostFrame(comp, index, c.style, true))),
                          c.minPsnr)
                    << "alpha of frame " << index;
            }
        }
        ::remove(path.c_str());
    }
}

TEST_F(OutmodRender, SoundOfEveryHostFormatArrivesInterleavedWithTheFrames)
{
    struct Case {
        const char* what;
        A_long channels;
        A_long sampleSize;
        A_long encoding;
        int chunkFrames;
        // Largest difference allowed per sample. A step of 8-bit sound is 1/128, just under 1/100;
        // a step of 16-bit sound is 1/32768, about half of 1/16000. Float has to arrive nearly
        // unchanged.
        double tolerance;
        // Rows that stop after the tolerance take these defaults: 12 frames at 24 per second last
        // 0.5 s, which is 24000 samples at 48000 Hz. At 24000/1001 they last 0.5005 s, so that row
        // asks for 24024.
        long long rateNum = 24, rateDen = 1;
        size_t sampleFrames = 24000;  // half a second at 24 fps
    } cases[] = {
        {"8-bit unsigned mono", 1, 1, AEIO_E_UNSIGNED_PCM, 1, 1.0 / 100},
        {"16-bit signed stereo", 2, 2, AEIO_E_SIGNED_PCM, 1, 1.0 / 16000},
        {"16-bit signed stereo in chunks of five frames", 2, 2, AEIO_E_SIGNED_PCM, 5, 1.0 / 16000},
        {"32-bit float stereo", 2, 4, AEIO_E_SIGNED_FLOAT, 1, 1e-6},
        // The 16.16 rate falls short of 24000/1001: the last frame's sound is kept all the same.
        {"16-bit signed stereo at 23.976", 2, 2, AEIO_E_SIGNED_PCM, 1, 1.0 / 16000, 24000, 1001,
         24024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sae::Composition comp = Comp(12);
        comp.rateNum = c.rateNum;
        comp.rateDen = c.rateDen;
        sae::OutputSettings settings;
        settings.channels = c.channels;
        settings.sampleSize = c.sampleSize;
        settings.encoding = c.encoding;
        settings.audioChunkFrames = c.chunkFrames;
        const ovtOptionsSealed record = Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
            i.videoCodec = OVT_CODEC_PRORES_PROXY;
            i.audioCodec = 3;  // PCM: what arrives is what was sent
        });
        const std::string path =
            RenderMovie(OVT_PLUGIN_MOV, record, comp, settings, sae::PictureStyle(), "sound.mov");

        auto probe = Probe(path);
        EXPECT_EQ(StreamField(probe, "audio", "channels"), std::to_string(c.channels));
        const std::vector<float> sound = ovttest::AudioSamples(path);
        // The sound of twelve frames, none missing, none added.
        ASSERT_EQ(sound.size(), c.sampleFrames * static_cast<size_t>(c.channels));
        double worst = 0;
        for (size_t i = 0; i < sound.size(); ++i) {
            // The samples are interleaved, so i splits into a sample frame and a channel: in
            // stereo i = 5 is frame 2, channel 1. Sample frame 0 of the movie must be sample frame
            // 0 of the host, so a delay fails here even if the count is right.
            const double sent =
                sae::SampleAt(i / static_cast<size_t>(c.channels),
                              static_cast<int>(i % static_cast<size_t>(c.channels)), 48000.0);
            worst = std::max(worst, std::fabs(sound[i] - sent));
        }
        EXPECT_LE(worst, c.tolerance);
        ::remove(path.c_str());
    }
}

// Frames arrive in the project's depth, 32-bit float included, whatever the output's depth, and
// with rows longer than their pixels: each comes back as the host rendered it.
TEST_F(OutmodRender, FramesOfEveryProjectDepthAndPaddedRowsComeBackAsRendered)
{
    struct Case {
        const char* what;
        OVTCODECS codec;
        int depth;
        // Bits per channel, unlike depth, which counts the whole pixel. With 32 the frames arrive
        // as float while the output stays at 24 bits.
        int projectBits;
        int padding;
        const char* matrix;
        double minPsnr;
    } cases[] = {
        {"8-bit rows padded, H.264", OVT_CODEC_H264, 24, 0, 12, "bt601", 30},
        {"16-bit rows padded, ProRes HQ", OVT_CODEC_PRORES_HQ, 48, 0, 24, "bt709", 35},
        {"float frames, H.264", OVT_CODEC_H264, 24, 32, 0, "bt601", 30},
        {"float frames with padded rows, ProRes HQ", OVT_CODEC_PRORES_HQ, 24, 32, 40, "bt709", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sae::Composition comp = Comp();
        sae::OutputSettings settings;
        settings.depth = c.depth;
        settings.projectBitsPerChannel = c.projectBits;
        settings.rowPadding = c.padding;
        settings.audioChunkFrames = 4;
        const ovtOptionsSealed record =
            Record(OVT_PLUGIN_MOV, [&](wxCodecInfo& i) { i.videoCodec = c.codec; });
        const std::string path =
            RenderMovie(OVT_PLUGIN_MOV, record, comp, settings, sae::PictureStyle(), "depth.mov");
        EXPECT_EQ(StreamField(Probe(path), "video", "nb_read_frames"), "6");
        for (int index : {0, 5}) {
            EXPECT_GE(Psnr(ovttest::FrameRgb(path, index, c.matrix),
                           HostFrame(comp, index, sae::PictureStyle(), false)),
                      c.minPsnr)
                << "frame " << index;
        }
        ::remove(path.c_str());
    }
}

// The host calls the module as the guide's calling sequence has it: a new output module's options,
// the depths it offers and its description; for a render the room on disk, the file, the start,
// the labels, the sound before the frames it belongs to, and the end.
TEST_F(OutmodRender, HostCallsTheModuleInTheGuidesOrder)
{
    const sae::Composition comp = Comp(2);
    sae::OutputModule* module = AddModule(mov, comp);
    EXPECT_EQ(host->callbacks(),
              (std::vector<std::string>{"InitOutputSpec", "GetDepths", "GetOutputInfo"}));
    EXPECT_EQ(module->depths, 0x18C0);
    sae::OutputSettings premultiplied = module->settings;
    premultiplied.premultiplied = true;
    // Marks where the calls of adding the module end, so that the slice below holds only those of
    // the settings change and the render.
    const size_t before = host->callbacks().size();
    ASSERT_EQ(host->ChangeSettings(module, premultiplied), A_Err_NONE);
    const sae::RenderResult r = host->Render(host->queue().back().get(), module, outDir + "/o.mov");
    EXPECT_TRUE(r.ok());
    const std::vector<std::string> calls(host->callbacks().begin() + static_cast<long>(before),
                                         host->callbacks().end());
    // The first two come from ChangeSettings, the rest from Render. Two frames give two pairs,
    // each with its sound chunk ahead of the frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"OutputInfoChanged", "GetOutputInfo", "GetSizes",
                                               "SetOutputFile", "StartAdding", "WriteLabels",
                                               "AddSoundChunk", "AddFrame", "AddSoundChunk",
                                               "AddFrame", "EndAdding"}));
    // A depth the module does not offer is never handed to it.
    sae::OutputSettings floatDepth = module->settings;
    // 128 bits are four 32-bit channels, which is not among the four depths offered. The setting
    // is written straight into the module, so that no callback hears of it before the render.
    floatDepth.depth = 128;
    module->settings = floatDepth;
    EXPECT_EQ(host->Render(host->queue().back().get(), module, outDir + "/f.mov").startAdding,
              A_Err_PARAMETER);
    ::remove((outDir + "/o.mov").c_str());
    ExpectAllGivenBack();
}

TEST_F(OutmodRender, TimeCodeFollowsTheCompositionStart)
{
    // Makes every render of this test leave a log beside its movie, from which the expected frame
    // count is read.
    WriteSettings("writeLog=1\n");
    struct Case {
        const char* what;
        long long rateNum, rateDen;
        bool dropFrame;
        long long startFrame;     // display start, in frames of the composition
        long long workAreaFrame;  // work area start, in frames
        // Display start and work area start together give the first number. In the first row 305 =
        // 12 x 24 + 17, hence 00:00:12:17; in the third the work area begins 10 frames in and
        // moves 05 to 15.
        const char* timecode;
    } cases[] = {
        {"23.976", 24000, 1001, false, 305, 0, "00:00:12:17"},
        {"29.97 drop frame", 30000, 1001, true, 1805, 0, "00:01:00:05"},
        {"29.97 drop frame, work area later", 30000, 1001, true, 1805, 10, "00:01:00:15"},
        {"30", 30, 1, false, 0, 0, "00:00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sae::Composition comp = Comp(12);
        comp.width = 64;
        comp.height = 36;
        comp.rateNum = c.rateNum;
        comp.rateDen = c.rateDen;
        comp.dropFrame = c.dropFrame;
        // Time as a fraction with the rate's numerator as its scale, so whole frames are exact:
        // 305 x 1001 / 24000 is frame 305, about 12.72 s.
        comp.displayStart =
            A_Time{static_cast<A_long>(c.startFrame * c.rateDen), static_cast<A_u_long>(c.rateNum)};
        comp.workAreaStart = A_Time{static_cast<A_long>(c.workAreaFrame * c.rateDen),
                                    static_cast<A_u_long>(c.rateNum)};
        const ovtOptionsSealed record =
            Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
        const std::string path = RenderMovie(OVT_PLUGIN_MOV, record, comp, sae::OutputSettings(),
                                             sae::PictureStyle(), "tc.mov");
        auto probe = Probe(path);
        EXPECT_EQ(ovttest::Timecode(probe), c.timecode);
        const std::string rate = std::to_string(c.rateNum) + "/" + std::to_string(c.rateDen);
        EXPECT_EQ(StreamField(probe, "video", "r_frame_rate"), rate);
        // The session expects the 12 frames the host delivers, also when the 16.16 rate of an
        // NTSC composition, rounded down, over their time comes a hair short of 12.
        const std::string log = ReadFile(path + ".log");
        // 24000/1001 in 16.16 is 1571292 / 65536 after rounding down. Times 0.5005 s that is about
        // 11.999995, which would become 11 if simply cut off.
        EXPECT_NE(log.find("Expected : \t \t 12\n"), std::string::npos) << log;
        ::remove(path.c_str());
        ::remove((path + ".log").c_str());
    }
}

TEST_F(OutmodRender, FieldOrderAndPixelAspectReachTheMovie)
{
    struct Case {
        const char* what;
        A_u_short fieldType, fieldOrder;
        A_Ratio pixelAspect;
        char firstField;  // the field stored first: t(op), b(ottom) or p(rogressive)
        const char* probedAspect;
    } cases[] = {
        {"upper field first", FIEL_Type_INTERLACED, FIEL_Order_UPPER_FIRST, {1, 1}, 't', "N/A"},
        {"lower field first", FIEL_Type_INTERLACED, FIEL_Order_LOWER_FIRST, {1, 1}, 'b', "N/A"},
        {"wide pixels", FIEL_Type_FRAME_RENDERED, 0, {4, 3}, 'p', "4:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sae::OutputSettings settings;
        settings.fieldType = c.fieldType;
        settings.fieldOrder = c.fieldOrder;
        settings.pixelAspect = c.pixelAspect;
        settings.soundRate = 0;
        const std::string path = RenderMovie(
            OVT_PLUGIN_MOV,
            Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; }),
            Comp(2), settings, sae::PictureStyle(), "fields.mov");
        auto probe = Probe(path);
        const std::string order = StreamField(probe, "video", "field_order");
        // An absent field would give an empty string, which must stop the test before order[0] is
        // compared.
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order[0], c.firstField) << order;
        EXPECT_EQ(StreamField(probe, "video", "sample_aspect_ratio"), c.probedAspect);
        ::remove(path.c_str());
    }
}

// What the user should know of a render that it does not fail goes to the host's report, and the
// render succeeds with its whole movie: a settings file that is not a file (the defaults are
// used), a session log that cannot take its place beside the finished movie.
TEST_F(OutmodRender, WarningsOfAFinishedRenderAreReportedWithoutFailingIt)
{
    struct Row {
        const char* what;
        bool settingsFolder;  // Config.ini is a folder; else the session log's path is one
    } rows[] = {{"a settings file that is a folder", true},
                {"a folder at the session log's path", false}};
    // The order of the rows matters: the first leaves no usable settings, and its folder has to be
    // gone before the second writes settings that turn the log on.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string movie = outDir + "/clip.mov";
        std::string blocked, warning;
        if (row.settingsFolder) {
            blocked = tempHome.configHome() + "/Brenvik/Ovelta/Config.ini";
            warning = "The settings file " + blocked +
                      " is a folder, not a file: the default settings are used.";
        } else {
            WriteSettings("writeLog=1\n");
            blocked = movie + ".log";
            warning = "The session log could not be written at " + blocked + ": Is a directory.";
        }
        ASSERT_TRUE(ovttest::MakeFolders(blocked));
        // A folder with something in it cannot be removed by a plain remove or replaced by a
        // rename, and the file shows later whether the contents were touched.
        WriteFile(blocked + "/inside", "mine");
        NewHost(true);
        sae::OutputModule* module = AddModule(mov, Comp());
        host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                                  i.videoCodec = OVT_CODEC_PRORES_PROXY;
                              })));

        const sae::RenderResult r = host->Render(host->queue()[0].get(), module, movie);
        EXPECT_TRUE(r.ok()) << "start " << r.startAdding << ", failure " << r.firstFailure
                            << ", end " << r.endAdding;
        ASSERT_EQ(host->reports().size(), 1u);
        EXPECT_EQ(host->reports()[0], "Ovelta rendered " + movie + ".\nWarning: " + warning);
        const auto probe = Probe(movie);
        EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "6");
        EXPECT_NE(StreamField(probe, "audio", "codec_name"), "");
        EXPECT_EQ(Listing(blocked), std::vector<std::string>{"inside"});
        EXPECT_EQ(ReadFile(blocked + "/inside"), "mine");
        ExpectAllGivenBack();
        EXPECT_FALSE(HasChildren());
        ovttest::RemoveTree(blocked);
        ::remove(movie.c_str());
        // With the blocking folder and the movie gone, anything still here would be a leftover,
        // such as a log under another name.
        EXPECT_TRUE(Listing(outDir).empty());
    }
}

TEST_F(OutmodRender, ReopenedProjectRendersWithItsOptionsTwice)
{
    sae::OutputModule* module = AddModule(mov, Comp());
    host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                              i.videoCodec = OVT_CODEC_PRORES_LT;
                          })));
    const std::string project = tempHome.path() + "/project.sae";
    std::string why;
    ASSERT_TRUE(host->SaveProject(project, &why)) << why;
    ASSERT_TRUE(host->OpenProject(project, &why)) << why;
    // Opening replaces the queue, so the earlier pointer must not be used again; the module is
    // fetched anew.
    module = host->queue()[0]->modules[0].get();
    // The handle has no session: the render makes one, and ends by deleting it; the next render
    // makes another.
    for (const char* name : {"first.mov", "second.mov"}) {
        SCOPED_TRACE(name);
        const sae::RenderResult r =
            host->Render(host->queue()[0].get(), module, outDir + "/" + name);
        EXPECT_TRUE(r.ok());
        // Reads 0 after each render, so the second starts from the same state as the first and
        // cannot lean on a deleted session.
        EXPECT_EQ(SessionPointer(host->OptionsBytes(module)), 0u);
        auto probe = Probe(outDir + "/" + name);
        EXPECT_EQ(StreamField(probe, "video", "codec_name"), "prores");
        // LT is not the default codec, so it can only come from the options stored in the project.
        EXPECT_EQ(StreamField(probe, "video", "profile"), "LT");
    }
    EXPECT_TRUE(host->reports().empty());
    ExpectAllGivenBack();
}

}  // namespace
