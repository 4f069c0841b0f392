// What a movie says about itself, read back with ffprobe and checked against what was written: the
// H.264 level, the encoder tag, the file-level alpha note, and the session log that the settings
// file described in the README turns on.
#include "ExportTestSupport.h"

#include <cstdlib>

using namespace ovtexport;
using namespace ovttest;

namespace {

struct Exported {
    std::map<std::string, std::string> probe;
    std::string log;  // the session log, kept for every export
};

class MovieTags : public ExportTest {
protected:
    // One export of generated frames with the session log kept; the movie and the log read back.
    Exported Export(const std::string& name, const std::function<void(wxCodecInfo&)>& edit,
                    ovtFakeExport what)
    {
        host->writeLog = true;
        ovtOptionsSealed record = MakeRecord(edit);
        what.outputPath = OutPath(name);
        Exported out;
        EXPECT_FALSE(fakeHostExport(host, &record, nullptr, what));
        const ovtDesktopResult& r = ovtLastDesktopResult();
        EXPECT_FALSE(r.failed) << name << ": " << Utf8(r.error);
        out.probe = Probe(Utf8(r.outputPath));
        EXPECT_FALSE(out.probe.empty()) << name;
        out.log = ReadFile(Utf8(r.logPath));
        EXPECT_FALSE(out.log.empty()) << name;
        return out;
    }

    static ovtFakeExport Small(int width, int height, bool alpha, bool audio)
    {
        ovtFakeExport what;
        what.width = width;
        what.height = height;
        what.rateNum = 25;
        what.frameCount = 2;
        what.deep = false;
        what.alpha = alpha;
        what.audio = audio;
        return what;
    }
};

// A Baseline stream declares a level that admits its frame: 1080p has 8160 macroblocks, more than
// level 3.2's 5120, while 720p (3600) keeps 3.2. The encoder, which checks the same limits, has
// nothing to complain about in the session log.
TEST_F(MovieTags, H264BaselineLevelAdmitsTheFrame)
{
    struct Case {
        int width, height;
        const char* level;
    } cases[] = {
        {1920, 1080, "40"},  // level 4: up to 8192 macroblocks a frame
        {1280, 720, "32"},
    };
    for (const Case& c : cases) {
        const Exported e = Export(
            "baseline" + std::to_string(c.height) + ".mp4",
            [](wxCodecInfo& i) {
                i.videoCodec = OVT_CODEC_H264;
                i.container = OVT_PLUGIN_MP4;
                i.h264Profile = 1;
            },
            Small(c.width, c.height, false, false));
        EXPECT_EQ(StreamField(e.probe, "video", "height"), std::to_string(c.height));
        EXPECT_EQ(StreamField(e.probe, "video", "profile"), "Constrained Baseline");
        EXPECT_EQ(StreamField(e.probe, "video", "level"), c.level) << c.height;
        EXPECT_EQ(e.log.find("level limit"), std::string::npos) << e.log;
    }
}

// The encoder tag and the file-level alpha note name what the encoder wrote: Hap with alpha keeps
// them; Hap Q Alpha, which the encoder writes as Hap Q without alpha, says Hap Q, and the session
// log tells why. With sound the mux writes the tags again, so both roads are read.
TEST_F(MovieTags, HapTagsNameWhatWasWritten)
{
    struct Case {
        const char* name;
        int codec;
        bool audio;
        const char* tagStart;
        const char* pixFmt;
        bool alphaNote;
    } cases[] = {
        {"hap_alpha", OVT_CODEC_HAP, false, "Hap Alpha", "rgba", true},
        {"hapq_alpha", OVT_CODEC_HAP_Q, false, "Hap Q", "rgb0", false},
        {"hapq_alpha_sound", OVT_CODEC_HAP_Q, true, "Hap Q", "rgb0", false},
    };
    for (const Case& c : cases) {
        const Exported e = Export(
            std::string(c.name) + ".mov",
            [&](wxCodecInfo& i) { i.videoCodec = static_cast<OVTCODECS>(c.codec); },
            Small(64, 48, true, c.audio));
        const std::string tag = StreamField(e.probe, "video", "tags.encoder");
        EXPECT_EQ(tag.rfind(c.tagStart, 0), 0u) << c.name << ": " << tag;
        EXPECT_EQ(StreamField(e.probe, "video", "pix_fmt"), c.pixFmt) << c.name;
        EXPECT_EQ(e.probe.count("format.tags.adobe_alpha"), c.alphaNote ? 1u : 0u) << c.name;
        const bool fellBack = c.codec == OVT_CODEC_HAP_Q;
        EXPECT_EQ(tag.find("Alpha") == std::string::npos, fellBack) << c.name << ": " << tag;
        EXPECT_EQ(e.log.find("Hap Q Alpha is not available from this encoder: the movie is "
                             "written as Hap Q, without alpha.") != std::string::npos,
                  fellBack)
            << c.name;
    }
}

// Tags and colour fields of a movie, without the file-level alpha note.
std::map<std::string, std::string>
TagsBesideTheAlphaNote(const std::map<std::string, std::string>& p)
{
    std::map<std::string, std::string> out;
    for (const auto& kv : p) {
        const bool tag = kv.first.find(".tags.") != std::string::npos;
        const bool colour = kv.first.find(".color_") != std::string::npos;
        if ((tag || colour) && kv.first != "format.tags.adobe_alpha")
            out.insert(kv);
    }
    return out;
}

// ProRes 4444 with alpha carries the alpha note the command asks for; keeping it changes the form
// of no other tag (time code, encoder tag, colour tags, the muxer's own tags), whether the video
// encoder writes the file or the mux does.
TEST_F(MovieTags, ProRes4444AlphaKeepsItsAlphaNoteAndNothingElseMoves)
{
    for (bool audio : {false, true}) {
        ovtFakeExport what = Small(64, 48, true, audio);
        what.timecodeNum = 21;
        what.timecodeDen = 2;
        auto prores = [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_4444; };
        const std::string suffix = audio ? "_sound.mov" : ".mov";
        const Exported withAlpha = Export("alpha" + suffix, prores, what);
        what.alpha = false;
        const Exported opaque = Export("opaque" + suffix, prores, what);

        EXPECT_EQ(StreamField(withAlpha.probe, "video", "pix_fmt"), "yuva444p12le");
        auto note = withAlpha.probe.find("format.tags.adobe_alpha");
        ASSERT_NE(note, withAlpha.probe.end()) << "audio " << audio;
        EXPECT_EQ(note->second, "straight:0x000000");
        EXPECT_EQ(opaque.probe.count("format.tags.adobe_alpha"), 0u);

        const auto tags = TagsBesideTheAlphaNote(withAlpha.probe);
        EXPECT_EQ(tags, TagsBesideTheAlphaNote(opaque.probe)) << "audio " << audio;
        EXPECT_EQ(Timecode(withAlpha.probe), "00:00:10:12");
        EXPECT_EQ(withAlpha.probe.count("format.tags.timecode"), 0u)
            << "the time code stays in its track";
        EXPECT_EQ(StreamField(withAlpha.probe, "video", "color_primaries"), "bt709");
        EXPECT_NE(StreamField(withAlpha.probe, "video", "tags.encoder").find(", OVT "),
                  std::string::npos);
    }
}

// The settings file where the README says it is, written as the README shows, turns the session
// log on for exports that succeed.
TEST_F(MovieTags, SettingsFileAsTheReadmeDescribesTurnsTheSessionLogOn)
{
    const std::string readme = ReadFile(SourceDir() + "/README.md");
    ASSERT_FALSE(readme.empty());

    // The path: the first one in backquotes under $XDG_CONFIG_HOME that names Config.ini.
    const std::string variable = "`$XDG_CONFIG_HOME/";
    size_t at = readme.find(variable);
    std::string path;
    while (at != std::string::npos && path.empty()) {
        const size_t end = readme.find('`', at + 1);
        const std::string quoted = readme.substr(at + 1, end - at - 1);
        if (quoted.size() > 10 && quoted.compare(quoted.size() - 10, 10, "Config.ini") == 0)
            path = tempHome.configHome() + quoted.substr(variable.size() - 2);
        at = readme.find(variable, end);
    }
    ASSERT_FALSE(path.empty()) << "the README names no settings file";

    // The example: the indented block that sets writeLog.
    std::string example, block;
    std::istringstream lines(readme + "\n\n");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    ", 0) == 0) {
            block += line.substr(4) + "\n";
            continue;
        }
        if (example.empty() && block.find("writeLog=1") != std::string::npos)
            example = block;
        block.clear();
    }
    ASSERT_FALSE(example.empty()) << "the README shows no settings example";

    auto proxy = [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; };
    ovtFakeExport what = Small(32, 32, false, false);
    ovtOptionsSealed record = MakeRecord(proxy);

    // Without the setting a successful export leaves no session log.
    host->LoadSettingsINI();
    what.outputPath = OutPath("before.mov");
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    ASSERT_FALSE(ovtLastDesktopResult().failed) << Utf8(ovtLastDesktopResult().error);
    EXPECT_FALSE(Exists(Utf8(ovtLastDesktopResult().logPath)));

    ASSERT_TRUE(Exists(path)) << "the program keeps its settings elsewhere than " << path;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << example;
    host->LoadSettingsINI();
    what.outputPath = OutPath("after.mov");
    ASSERT_FALSE(fakeHostExport(host, &record, nullptr, what));
    const ovtDesktopResult& r = ovtLastDesktopResult();
    ASSERT_FALSE(r.failed) << Utf8(r.error);
    EXPECT_EQ(Utf8(r.logPath), Utf8(r.outputPath) + ".log");
    EXPECT_NE(ReadFile(Utf8(r.logPath)).find("Exporting desc"), std::string::npos);
}

}  // namespace

namespace {

// Alpha bits of the first ProRes frame of a movie: the frame header's alpha field (1 for 8 bits,
// 2 for 16), or 0 when the frame cannot be read.
int ProResAlphaBits(const std::string& movie)
{
    const std::string frame =
        RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", movie, "-map", "0:v:0",
                    "-frames:v", "1", "-c", "copy", "-f", "data", "-"});
    // Frame size, "icpf", then the header: its alpha field is the low half of byte 17.
    if (frame.size() < 26 || frame.compare(4, 4, "icpf") != 0)
        return 0;
    switch (frame[8 + 17] & 0x0F) {
    case 1:
        return 8;
    case 2:
        return 16;
    default:
        return 0;
    }
}

}  // namespace

// The alpha depth chosen for ProRes 4444 is the one the movie's stream carries and its encoder tag
// names, on a host whose dialog offers the choice.
TEST_F(MovieTags, ProRes4444AlphaDepthIsWrittenAsChosenAndNamed)
{
    struct Case {
        bool alpha8;
        int bits;
        const char* depth;
    } cases[] = {
        {true, 8, " A8, "},
        {false, 16, " A16, "},
    };
    for (const Case& c : cases) {
        const std::string name = "alpha" + std::to_string(c.bits) + ".mov";
        const Exported e = Export(
            name,
            [&](wxCodecInfo& i) {
                i.videoCodec = OVT_CODEC_PRORES_4444;
                i.alphaDepth8 = c.alpha8;
            },
            Small(64, 48, true, false));
        const std::string tag = StreamField(e.probe, "video", "tags.encoder");
        EXPECT_EQ(tag.rfind(std::string("ProRes 4444") + c.depth, 0), 0u) << tag;
        EXPECT_EQ(ProResAlphaBits(Utf8(OutPath(name))), c.bits) << c.depth;
    }
}
