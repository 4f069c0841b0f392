// The stand-in encoder's option rewriting, seen from a fake stock program that reports the
// arguments and the report setting it was handed.
#include <gtest/gtest.h>

#include "EncoderTestSupport.h"

using namespace enctest;

namespace {

// Acts as the stock program. An exact -version as first argument prints a two-line banner and
// exits before any brackets appear. Otherwise every argument goes on its own line in brackets,
// with "$@" quoted so that empty arguments and ones with spaces arrive whole. ${FFREPORT-unset}
// substitutes only when the variable is absent, so one set to nothing would print as "FFREPORT="
// and stay distinguishable.
const char kFakeStock[] =
    "if [ \"$1\" = -version ]; then echo 'fake ffmpeg version 9.9 Copyright'; echo more; exit 0; fi\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
    "echo \"FFREPORT=${FFREPORT-unset}\"\n"
    "exit ${FAKE_EXIT:-0}\n";

class StandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its directory and script.
        ASSERT_TRUE(dir.ok());
        // The name is appended without a separator, so folder() has to end in one for the script
        // to land inside the directory.
        fake = dir.folder() + "stock";
        ASSERT_TRUE(WriteScript(fake, kFakeStock));
    }
    // The stand-in with `args` over the fake stock program; both output streams merged.
    RunResult Run(std::vector<std::string> args, std::vector<std::string> env = {})
    {
        // args is a by-value copy, so putting the program's path in front leaves the caller's
        // table entry as it was for the later comparison.
        args.insert(args.begin(), StandInPath());
        env.push_back("FFTORLIN_FFMPEG=" + fake);
        return RunProgram(args, env, ErrorOutput::Merged);
    }
    // Mirrors the printf format in kFakeStock, and the two must change together. {"-y", "/o.mov"}
    // becomes "[-y]\n[/o.mov]\n", and an empty argument becomes "[]\n".
    static std::string Bracketed(const std::vector<std::string>& args)
    {
        std::string out;
        for (const std::string& a : args)
            out += "[" + a + "]\n";
        return out;
    }

    TempDir dir;
    std::string fake;
};

TEST_F(StandIn, BannerCarriesItsVersionAndTheStockOne)
{
    RunResult r = Run({});
    EXPECT_EQ(r.code(), 0);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // newline is part of the prefix, so extra text after the version number fails too.
    EXPECT_EQ(r.out.rfind("fftorlin version 4.1-110\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("fake ffmpeg version 9.9"), std::string::npos) << r.out;

    // Still a clean banner when the stock program is missing.
    r = RunProgram({StandInPath()}, {"FFTORLIN_FFMPEG=" + dir.folder() + "nothing-here"},
                   ErrorOutput::Merged);
    // A missing stock program is tolerated for the banner only; with real arguments the same
    // situation has to fail, as RefusesWhatItCannotRunSafely checks.
    EXPECT_EQ(r.code(), 0);
    EXPECT_EQ(r.out.rfind("fftorlin version 4.1-110\n", 0), 0u) << r.out;
}

// One row of the table below, filled by position, so the order of the fields matters.
struct RewriteCase {
    const char* what;
    std::vector<std::string> in;
    // Excludes the program's own path, because "$@" in the script does not contain it.
    std::vector<std::string> stock;  // what the stock program receives
    // Compared with what the script prints after "FFREPORT=", so "unset" here is the script's
    // fallback word.
    const char* report;              // FFREPORT, or "unset"
    // Matched as a substring of the notes, so part of a line is enough. An empty string is
    // stricter: it demands that there are no notes at all.
    const char* note;                // a line expected on standard error, or ""
};

TEST_F(StandIn, RewritesItsOwnOptionsAndPassesTheRestByteForByte)
{
    // Many rows come in pairs, one that triggers a rewrite and neighbours that change one
    // condition to prevent it. For 16-bit RGBA, a planar format filter goes in directly before the
    // scaler and flags=area is appended: bare "scale" becomes "scale=flags=area", while a scaler
    // with options gets ":flags=area". Output with alpha selects gbrap16le, without it gbrp16le.
    // Width 1920 qualifies for 4:2:2, but 1919 and the name hd1080 do not. A new condition in the
    // rewriting deserves both kinds of row.
    const RewriteCase cases[] = {
        {"report file",
         {"-loglevel", "error", "-ffreport", "file=/tmp/a\\:b_0.log:level=48", "-y", "/o.mov"},
         {"-loglevel", "error", "-y", "/o.mov"},
         "file=/tmp/a\\:b_0.log:level=48",
         ""},
        {"hap with everything",
         {"-c:v", "hap_qz", "-squish_stats", "1", "-format", "hap", "-dxt_encoder", "squish",
          "-compressor", "snappy", "-chunks", "4", "/o.mov"},
         {"-c:v", "hap", "-format", "hap", "-compressor", "snappy", "-chunks", "4", "/o.mov"},
         "unset",
         ""},
        {"hap alpha",
         {"-c:v", "hap_qz", "-format", "hap_alpha", "-compressor", "none", "/o.mov"},
         {"-c:v", "hap", "-format", "hap_alpha", "-compressor", "none", "/o.mov"},
         "unset",
         ""},
        {"hap q",
         {"-c:v", "hap_qz", "-format", "hap_q", "/o.mov"},
         {"-c:v", "hap", "-format", "hap_q", "/o.mov"},
         "unset",
         ""},
        {"hap q alpha falls back",
         {"-c:v", "hap_qz", "-format", "hap_q_alpha", "-dxt_encoder", "auto", "/o.mov"},
         {"-c:v", "hap", "-format", "hap_q", "/o.mov"},
         "unset",
         "hap_q_alpha"},
        {"prores extras",
         {"-c:v", "prores_ks", "-vendor", "apl0", "-alpha_bits", "16", "-adobe_compat", "1", "-q:v",
          "3", "/o.mov"},
         {"-c:v", "prores_ks", "-vendor", "apl0", "-alpha_bits", "16", "-q:v", "3", "/o.mov"},
         "unset",
         ""},
        {"prores colour tags stamped into the bitstream",
         {"-c:v", "prores_ks", "-color_primaries", "bt709", "-colorspace", "bt709", "/o.mov"},
         {"-c:v", "prores_ks", "-bsf:v", "prores_metadata=color_primaries=bt709:colorspace=bt709",
          "-color_primaries", "bt709", "-colorspace", "bt709", "/o.mov"},
         "unset",
         ""},
        {"vr metadata",
         {"-vr_video", "projection=equirectangular:stereo_layout=left-right", "-vr_audio",
          "type=periphonic:channel_map=0,1,3,2", "/o.mov"},
         {"/o.mov"},
         "unset",
         "not written by this encoder"},
        {"file metadata the MOV writer would drop, time code kept in its track only",
         {"-c:v", "prores_ks", "-timecode", "01:00:00:00", "-metadata",
          "adobe_alpha=straight:0x000000", "-movflags", "+write_colr", "/o.mov"},
         {"-c:v", "prores_ks", "-metadata:s:v", "timecode=01:00:00:00", "-metadata",
          "adobe_alpha=straight:0x000000", "-movflags", "+write_colr+use_metadata_tags", "/o.mov"},
         "unset",
         ""},
        {"file metadata on a line without movflags",
         {"-c:v", "hap_qz", "-format", "hap", "-metadata", "adobe_alpha=premul:0x0AFF00", "/O.MOV"},
         {"-c:v", "hap", "-format", "hap", "-metadata", "adobe_alpha=premul:0x0AFF00", "-movflags",
          "+use_metadata_tags", "/O.MOV"},
         "unset",
         ""},
        {"keys the MOV writer stores and stream tags need nothing",
         {"-timecode", "00:00:10:12", "-metadata", "title=x", "-metadata:s", "encoder=Hap, OVT",
          "-movflags", "+write_colr", "/o.mov"},
         {"-timecode", "00:00:10:12", "-metadata", "title=x", "-metadata:s", "encoder=Hap, OVT",
          "-movflags", "+write_colr", "/o.mov"},
         "unset",
         ""},
        {"beside an XMP packet, which must stay where readers look for it",
         {"-metadata", "adobe_alpha=straight:0x000000", "-metadata", "xmp=<x/>", "/o.mov"},
         {"-metadata", "adobe_alpha=straight:0x000000", "-metadata", "xmp=<x/>", "/o.mov"},
         "unset",
         "adobe_alpha not written"},
        {"not a MOV file",
         {"-metadata", "adobe_alpha=straight:0x000000", "/o.mp4"},
         {"-metadata", "adobe_alpha=straight:0x000000", "/o.mp4"},
         "unset",
         ""},
        {"no hap: -format is someone else's",
         {"-c:v", "libx264", "-format", "hap_q_alpha", "/o.mp4"},
         {"-c:v", "libx264", "-format", "hap_q_alpha", "/o.mp4"},
         "unset",
         ""},
        {"a pipe as the only input gets a reader of its own",
         {"-f", "rawvideo", "-i", "-", "-c:v", "prores_ks", "/o.mov"},
         {"-f", "rawvideo", "-i", "-", "-f", "ffmetadata", "-i", "/dev/null", "-c:v", "prores_ks",
          "/o.mov"},
         "unset",
         ""},
        {"several inputs are read on threads already",
         {"-i", "-", "-i", "/a.wav", "-map", "0:v:0", "-map", "1:a:0", "/o.mov"},
         {"-i", "-", "-i", "/a.wav", "-map", "0:v:0", "-map", "1:a:0", "/o.mov"},
         "unset",
         ""},
        {"a file as the only input is left as it is",
         {"-i", "/v.mov", "-c", "copy", "/o.mov"},
         {"-i", "/v.mov", "-c", "copy", "/o.mov"},
         "unset",
         ""},
        {"16-bit RGBA repacked into planes before a scaler that only changes colour",
         {"-pixel_format", "rgba64le", "-video_size", "1920x1080", "-i", "/in.raw", "-pix_fmt",
          "yuv422p10le", "-vf",
          "setfield=prog,scale=in_range=full:out_range=mpeg:out_color_matrix=bt709", "/o.mov"},
         {"-pixel_format", "rgba64le", "-video_size", "1920x1080", "-i", "/in.raw", "-pix_fmt",
          "yuv422p10le", "-vf",
          "setfield=prog,format=gbrp16le,scale=in_range=full:out_range=mpeg:out_color_matrix="
          "bt709:flags=area",
          "/o.mov"},
         "unset",
         ""},
        {"not for 4:2:2 of odd width, whose last pixel has no pair to average with",
         {"-pixel_format", "rgba64le", "-video_size", "1919x270", "-i", "/in.raw", "-pix_fmt",
          "yuv422p10le", "-vf", "scale=out_color_matrix=bt709", "/o.mov"},
         {"-pixel_format", "rgba64le", "-video_size", "1919x270", "-i", "/in.raw", "-pix_fmt",
          "yuv422p10le", "-vf", "scale=out_color_matrix=bt709", "/o.mov"},
         "unset",
         ""},
        {"... nor for 4:2:2 whose width is not given in digits",
         {"-pixel_format", "rgba64le", "-video_size", "hd1080", "-i", "/in.raw", "-pix_fmt",
          "yuv422p10le", "-vf", "scale", "/o.mov"},
         {"-pixel_format", "rgba64le", "-video_size", "hd1080", "-i", "/in.raw", "-pix_fmt",
          "yuv422p10le", "-vf", "scale", "/o.mov"},
         "unset",
         ""},
        {"... keeping alpha, and a bare scaler",
         {"-pix_fmt", "rgba64le", "-i", "/in.raw", "-pix_fmt", "yuva444p10le", "-vf", "scale",
          "/o.mov"},
         {"-pix_fmt", "rgba64le", "-i", "/in.raw", "-pix_fmt", "yuva444p10le", "-vf",
          "format=gbrap16le,scale=flags=area", "/o.mov"},
         "unset",
         ""},
        {"not for 4:2:0, whose chroma is averaged over rows too",
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-pix_fmt", "yuv420p10le", "-vf",
          "scale=out_color_matrix=bt709", "/o.mov"},
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-pix_fmt", "yuv420p10le", "-vf",
          "scale=out_color_matrix=bt709", "/o.mov"},
         "unset",
         ""},
        {"Hap, which takes RGBA: the stock conversion at the end of the chain reads planes",
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-c:v", "hap", "-vf", "setfield=prog",
          "/o.mov"},
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-c:v", "hap", "-vf",
          "setfield=prog,format=gbrap16le", "/o.mov"},
         "unset",
         ""},
        {"... but not after a scaler",
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-c:v", "hap", "-vf", "scale", "/o.mov"},
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-c:v", "hap", "-vf", "scale", "/o.mov"},
         "unset",
         ""},
        {"not where another codec picks the output format",
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-c:v", "libx264", "-vf", "setfield=prog",
          "/o.mp4"},
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-c:v", "libx264", "-vf", "setfield=prog",
          "/o.mp4"},
         "unset",
         ""},
        {"not for 8-bit input",
         {"-pixel_format", "bgra", "-i", "/in.raw", "-pix_fmt", "yuv422p10le", "-vf",
          "scale=out_color_matrix=bt709", "/o.mov"},
         {"-pixel_format", "bgra", "-i", "/in.raw", "-pix_fmt", "yuv422p10le", "-vf",
          "scale=out_color_matrix=bt709", "/o.mov"},
         "unset",
         ""},
        {"not for a scaler that resizes",
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-pix_fmt", "yuv422p10le", "-vf",
          "scale=1280:720", "/o.mov"},
         {"-pixel_format", "rgba64le", "-i", "/in.raw", "-pix_fmt", "yuv422p10le", "-vf",
          "scale=1280:720", "/o.mov"},
         "unset",
         ""},
        {"untouched bytes",
         {"-metadata:s", "encoder=Hap, OVT 1.11.2 4.1.110", "", "\xff\xfe raw", "-c:a", "copy",
          "/out dir/o.mov"},
         {"-metadata:s", "encoder=Hap, OVT 1.11.2 4.1.110", "", "\xff\xfe raw", "-c:a", "copy",
          "/out dir/o.mov"},
         "unset",
         ""},
    };
    for (const RewriteCase& c : cases) {
        RunResult r = Run(c.in);
        // FAKE_EXIT is not set here, so the script ends with 0.
        EXPECT_EQ(r.code(), 0) << c.what;
        // For the row "hap q" this gives five bracketed lines, from [-c:v] to [/o.mov], followed
        // by "FFREPORT=unset".
        std::string expected = Bracketed(c.stock) + "FFREPORT=" + c.report + "\n";
        std::string note = c.note;
        // Notes come first, from the stand-in itself; what follows is the stock program's.
        size_t stockStart = r.out.find('[');
        // Without a bracket, substr(npos) would throw, so this has to be fatal; it also ends the
        // loop, leaving later rows unchecked. A note containing '[' would move the split too far
        // forward, so notes must avoid that character.
        ASSERT_NE(stockStart, std::string::npos) << c.what << "\n" << r.out;
        // Compares everything to the end of the output, so a missing, extra, reordered or altered
        // argument fails, as does any text after the script's last line.
        EXPECT_EQ(r.out.substr(stockStart), expected) << c.what;
        std::string notes = r.out.substr(0, stockStart);
        // The empty case needs its own check because find("") succeeds on any string and would let
        // unexpected notes pass.
        if (note.empty())
            EXPECT_EQ(notes, "") << c.what;
        else
            EXPECT_NE(notes.find(note), std::string::npos) << c.what << "\n" << notes;
    }
}

TEST_F(StandIn, VrOptionsAreEachReported)
{
    // Both options in one run, since a table row can check only one note.
    RunResult r =
        Run({"-vr_video", "projection=equirectangular", "-vr_audio", "type=periphonic", "/o.mov"});
    EXPECT_NE(r.out.find("-vr_video projection=equirectangular"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-vr_audio type=periphonic"), std::string::npos) << r.out;
}

TEST_F(StandIn, ExitStatusIsTheStockProgramsOwn)
{
    RunResult r = Run({"-y", "/o.mov"}, {"FAKE_EXIT=7"});
    EXPECT_EQ(r.code(), 7) << r.out;
}

// Covers an option left without its value at the end of the line, and a stock path that is
// relative or names no file.
TEST_F(StandIn, RefusesWhatItCannotRunSafely)
{
    // The -format row needs hap_qz in front of it, because without a Hap codec -format is passed
    // through as an ordinary option.
    struct {
        std::vector<std::string> args;
        // The value given to FFTORLIN_FFMPEG; the bare "stock" is deliberately relative.
        std::string stock;
        // Both the expected text and the label that identifies the row when the exit status check
        // fails.
        const char* message;
    } cases[] = {
        {{"-y", "-ffreport"}, fake, "missing argument for option 'ffreport'"},
        {{"-c:v", "hap_qz", "-format"}, fake, "missing argument for option 'format'"},
        {{"-y", "/o.mov"}, "stock", "must name an absolute path"},
        {{"-y", "/o.mov"}, dir.folder() + "missing", "cannot run"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), StandInPath());
        // Calls RunProgram directly because Run would add the fixture's own script as the stock
        // program.
        RunResult r = RunProgram(args, {"FFTORLIN_FFMPEG=" + c.stock}, ErrorOutput::Merged);
        // Any non-zero status will do; the message tells the failures apart.
        EXPECT_NE(r.code(), 0) << c.message;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // Every row passes arguments, so the script would have printed at least one bracket had it
        // been started. The refusal messages must not contain '[' themselves.
        EXPECT_EQ(r.out.find('['), std::string::npos) << "the stock program must not have run";
    }
}

}  // namespace
