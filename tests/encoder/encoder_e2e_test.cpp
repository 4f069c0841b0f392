// Real encodes: raw frames written through the process slot into the stand-in encoder, which hands
// them to the stock FFmpeg; the results are checked with ffprobe and a full decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "EncoderTestSupport.h"
#include "ListenFFmpegThread.h"
#include "kzErrorHandler.h"

using namespace enctest;

namespace {

const int kWidth = 64, kHeight = 48, kFrames = 6;

// The report argument as the session writes it: ":" and "\" of the path escaped for the report
// option's own syntax, then blanks escaped for the command line.
wxString ReportArgument(const std::string& reportPath)
{
    wxString p = Wide(reportPath);
    // The backslash goes first: later steps add backslashes of their own, which this one would
    // double. "/a:b" becomes "/a\:b"; in the other order it would end as "/a\\:b".
    p.Replace(L"\\", L"\\\\");
    p.Replace(L":", L"\\:");
    // FFmpeg expands percent sequences in a report file name, so a plain percent sign must be
    // doubled.
    p.Replace(L"%", L"%%");
    p.Replace(L"'", L"\\'");
    // The colons around the path are added after the replacing, since they separate the option's
    // parts and must stay unescaped.
    return Escaped(std::string(("file=" + p + ":level=48").utf8_str()));
}

class RealEncode : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsRegularFile("/usr/bin/ffprobe"))
            GTEST_SKIP() << "no ffprobe";
        ASSERT_TRUE(dir.ok());
        // The blank in the name makes each Encode call depend on the escaping of paths.
        folder = dir.sub("out folder");
    }

    // Encodes kFrames frames of 8-bit B, G, R, A through the stand-in; returns the slot's output.
    wxString Encode(const wxString& codecArgs, const std::string& output, const std::string& report)
    {
        // The handler is declared before the slot that gets its address, so it is destroyed after
        // it.
        kzErrorHandler root(wxString(), "Ovelta Error");
        ListenFFmpegThread slot(&root, nullptr);
        slot.enabled = 1;
        // Raw video carries no header, so the size and pixel format given here must agree with the
        // frame buffer below. The codec arguments stand after "-i -" and so apply to the output,
        // whose path comes last.
        slot.commandLine = Escaped(StandInPath()) +
                           L"  -loglevel error  -benchmark -y -nostdin  -ffreport " +
                           ReportArgument(report) +
                           wxString::Format(L"  -f rawvideo -framerate 25 -video_size %dx%d "
                                            L"-pixel_format bgra  -i - ",
                                            kWidth, kHeight) +
                           codecArgs + L" " + Escaped(output);
        // Launch answers true on failure, while WriteCompression_OS and Wait_ answer true on
        // success.
        EXPECT_FALSE(slot.Launch()) << slot.errorHandler->lastError.Get();
        std::vector<unsigned char> frame(kWidth * kHeight * 4);
        for (int f = 0; f < kFrames; ++f) {
            // The cast keeps the value modulo 256: byte 100 of frame 2 is 300 + 80 = 380, stored
            // as 124.
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = static_cast<unsigned char>(i * 3 + f * 40);
            unsigned written = 0;
            EXPECT_TRUE(slot.WriteCompression_OS(frame.data(), frame.size(), &written));
        }
        // Closes the input, which tells the encoder that no more frames follow, and waits for its
        // end. The chunks are read after this, when the reader has finished too.
        EXPECT_TRUE(slot.Wait_()) << slot.errorHandler->lastError.Get();
        wxString all;
        // A message may be cut between two chunks, so they are joined before a test searches them.
        for (const wxString& c : slot.errorChunks)
            all += c;
        return all;
    }

    // Counting frames makes ffprobe decode the stream, so nb_read_frames is the number really read
    // and not one taken from a header.
    std::string Probe(const std::string& file)
    {
        return RunCapture({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams",
                           "v:0", "-show_entries",
                           "stream=codec_name,codec_tag_string,nb_read_frames", "-of",
                           "default=nw=1", file});
    }

    // With only errors logged and both outputs merged, a good decode prints nothing. A message
    // fails the check even when ffmpeg ends with code 0.
    bool Decodes(const std::string& file)
    {
        RunResult r = RunProgram(
            {"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", file, "-f", "null", "-"}, {},
            ErrorOutput::Merged);
        return r.code() == 0 && r.out.empty();
    }

    TempDir dir;
    std::string folder;
};

TEST_F(RealEncode, RawFramesBecomeAFileWithItsReport)
{
    const std::string out = folder + "clip one.mov", report = folder + "clip one_0.log";
    wxString errors = Encode(L" -c:v prores_ks -vendor apl0 -profile:v 4  -pix_fmt yuva444p10le "
                             L"-alpha_bits 16  -adobe_compat 1 -q:v 3 ",
                             out, report);
    EXPECT_TRUE(IsRegularFile(out)) << errors;
    std::string probe = Probe(out);
    EXPECT_NE(probe.find("codec_name=prores"), std::string::npos) << probe;
    // The six here and in the later tests is kFrames written out; change them together.
    EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << probe;
    ASSERT_TRUE(IsRegularFile(report));
    EXPECT_NE(ReadFile(report).find("Command line:"), std::string::npos);
    // The log level on the command line governs standard error and the report has its own, so a
    // full report and silence here go together.
    EXPECT_TRUE(errors.empty()) << errors;
}

struct PlanarCase {
    const char* pixelFormat;
    const char* chain;
    int width, height;
    int chromaTolerance;  // 4:2:2 only: largest difference allowed in a chroma sample
};

// The stand-in repacks 16-bit RGBA into planes before the stock conversion. The frames that reach
// the codec must be those of the stock one-step conversion: the same bytes, or for 4:2:2 the same
// luma and chroma at most a rounding step away, at even and odd widths. Sharp colour edges make
// the chroma averaging show.
TEST_F(RealEncode, PlanarRouteGivesTheFramesOfTheOneStepConversion)
{
    const char kColour[] =
        "setfield=prog,scale=in_range=full:out_range=mpeg:out_color_matrix=bt709";
    // Only 4:2:2 halves the chroma width by averaging pairs of pixels, so only it gets a
    // tolerance. Width 255 leaves the last pixel of a row without a partner: the chroma planes are
    // then 128 samples wide.
    const PlanarCase cases[] = {{"yuv422p10le", kColour, kWidth, kHeight, 1},
                                {"yuv422p10le", kColour, 255, 96, 1},
                                {"yuv444p10le", kColour, kWidth, kHeight, 0},
                                {"yuva444p10le", kColour, kWidth, kHeight, 0},
                                {"yuva444p10le", kColour, 255, 96, 0},
                                {"rgba", "setfield=prog", kWidth, kHeight, 0}};
    for (const PlanarCase& c : cases) {
        SCOPED_TRACE(std::string(c.pixelFormat) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        std::string raw;
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    // Diagonal stripes three pixels wide, moved by f * 5. In row 0 of frame 0 the
                    // stripe covers x = 3 to 5, so red and blue jump between x = 2 and x = 3,
                    // inside a 4:2:2 pair.
                    const bool band = ((x + y + f * 5) / 3) % 2 == 1;
                    // Values past 65535 wrap: outside a stripe, x = 254 gives 254000 for red,
                    // stored as 57392. The samples are in the machine's byte order, so rgba64le
                    // needs a little-endian machine.
                    const uint16_t rgba[4] = {uint16_t(band ? 65535 : x * 1000),
                                              uint16_t(y * 1300 + f * 77),
                                              uint16_t(band ? 0 : 40000), uint16_t(x * 900 + y)};
                    raw.append(reinterpret_cast<const char*>(rgba), sizeof rgba);
                }
        const std::string in = folder + "in.raw";
        ASSERT_TRUE(WriteFile(in, raw));
        auto convert = [&](const std::string& program, const std::string& out) {
            const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
            RunResult r = RunProgram({program,    "-v",          "error",       "-nostdin",
                                      "-y",       "-f",          "rawvideo",    "-pixel_format",
                                      "rgba64le", "-video_size", size,          "-i",
                                      in,         "-pix_fmt",    c.pixelFormat, "-vf",
                                      c.chain,    "-f",          "rawvideo",    out},
                                     {}, ErrorOutput::Merged);
            // An ASSERT macro needs a function that returns nothing, so a failed run is recorded
            // here and the lambda goes on.
            EXPECT_EQ(r.code(), 0) << r.out;
            return ReadFile(out);
        };
        const std::string stock = convert("/usr/bin/ffmpeg", folder + "stock.raw");
        const std::string planar = convert(StandInPath(), folder + "planar.raw");
        // The sample loop indexes both buffers by the stock length, so the sizes must agree first.
        ASSERT_EQ(planar.size(), stock.size());
        // Two empty results would count as equal too.
        ASSERT_FALSE(stock.empty());
        if (c.chromaTolerance == 0) {
            EXPECT_TRUE(planar == stock);
            continue;
        }
        // 4:2:2: Y, then Cb and Cr of half the width, rounded up.
        const size_t plane = size_t(c.width) * c.height;
        // Counted in samples of two bytes. For 255 x 96: 24480 luma and twice 128 * 96 = 12288
        // chroma, 49056 in all.
        const size_t frame = plane + 2 * size_t((c.width + 1) / 2) * c.height;
        const uint16_t* a = reinterpret_cast<const uint16_t*>(stock.data());
        const uint16_t* b = reinterpret_cast<const uint16_t*>(planar.data());
        int lumaOff = 0, chromaOff = 0;
        for (size_t i = 0; i < stock.size() / 2; ++i) {
            // The remainder gives the place inside the frame: at 255 x 96, sample 50000 has index
            // 944 in the second frame and so is luma. The reference makes the next line update the
            // right maximum.
            int& worst = i % frame < plane ? lumaOff : chromaOff;
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        }
        EXPECT_EQ(lumaOff, 0);
        EXPECT_LE(chromaOff, c.chromaTolerance);
    }
}

// The tag tells the variants apart, as ffprobe must give the codec name hap for each of them.
struct HapCase {
    const char* format;
    const char* extra;
    const char* tag;
};

TEST_F(RealEncode, HapFormatsGiveFilesTheStockDecoderReads)
{
    const HapCase cases[] = {
        {"hap", "-compressor snappy -chunks 4", "Hap1"},
        {"hap_alpha", "-compressor none", "Hap5"},
        {"hap_q", "-compressor snappy -chunks 2", "HapY"},
        {"hap_q_alpha", "-compressor snappy", "HapY"},  // written as Hap Q
    };
    for (const HapCase& c : cases) {
        const std::string out = folder + c.format + ".mov", report = folder + c.format + ".log";
        wxString args = wxString::Format(
            L" -c:v hap_qz -squish_stats 1 -format %s -dxt_encoder auto %s ", c.format, c.extra);
        wxString errors = Encode(args, out, report);
        ASSERT_TRUE(IsRegularFile(out)) << c.format << ": " << errors;
        std::string probe = Probe(out);
        EXPECT_NE(probe.find("codec_name=hap"), std::string::npos) << c.format << "\n" << probe;
        EXPECT_NE(probe.find(std::string("codec_tag_string=") + c.tag), std::string::npos)
            << c.format << "\n"
            << probe;
        EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << c.format << "\n" << probe;
        EXPECT_TRUE(Decodes(out)) << c.format;
    }
}

struct FamilyCase {
    // The extension chooses the container, since the command line names no output format.
    const char* file;
    const wchar_t* codecArgs;  // as the exporters build them, escaped blanks included
    const char* codecName;
};

// Whatever the stand-in forwards of the exporters' own lines, the stock program must take.
TEST_F(RealEncode, ExportCommandLinesOfEachFamilyEncode)
{
    // In the H.264 row the escaped blanks keep the encoder text one argument. The GIF row maps the
    // output of its own filter graph, which shrinks the picture to 32 x 24 and keeps six frames.
    const FamilyCase cases[] = {
        {"h264.mp4",
         L" -c:v libx264 -profile:v main -level 4.2  -preset faster -pix_fmt yuv420p  "
         L"-timecode 00:00:10:00  -metadata:s encoder=H.264,\\ OVT\\ 1.11.2\\ 4.1.110 -crf 15.3  "
         L"-g 192  -bf 2  -color_primaries bt709 -color_trc bt709 -colorspace bt709  -tune film  "
         L"-movflags +write_colr+faststart  -x264-params b_pyramid=0:tff=1 "
         L"-vf setfield=tff,scale=out_color_matrix=bt709",
         "h264"},
        {"h265.mov",
         L" -c:v libx265 -x265-params lossless=1  -tag:v hvc1 -bsf:v hevc_mp4toannexb  -preset "
         L"ultrafast -pix_fmt yuv422p10le  -b:v 4.124M -maxrate 5.497M -bufsize 8.247M  -g 192 "
         L"-color_range pc -movflags +write_colr  -x264-params b_pyramid=0 -vf setfield=prog",
         "hevc"},
        {"prores.mov",
         L" -c:v prores_ks -vendor apl0 -profile:v 0  -timecode 01:00:00:00  -metadata "
         L"adobe_alpha=straight:0x000000   -pix_fmt yuv422p10le  -color_range mpeg "
         L"-color_primaries bt709 -color_trc bt709 -colorspace bt709  -adobe_compat 1 -q:v 12 "
         L"-quant_mat lt  -movflags +write_colr "
         L"-vf setfield=prog,scale=in_range=full:out_range=mpeg:out_color_matrix=bt709",
         "prores"},
        {"anim.gif",
         L" -lavfi [0:v]vflip,format=bgr24,scale=32:24:flags=lanczos,split=2[vs1][vs2];[vs1]"
         L"palettegen=max_colors=200:stats_mode=single:reserve_transparent=false[pal],[vs2][pal]"
         L"paletteuse=new=1:dither=bayer:bayer_scale=3[out] -map [out] ",
         "gif"},
    };
    for (const FamilyCase& c : cases) {
        const std::string out = folder + c.file, report = folder + c.file + ".log";
        wxString errors = Encode(c.codecArgs, out, report);
        ASSERT_TRUE(IsRegularFile(out)) << c.file << ": " << errors;
        std::string probe = Probe(out);
        EXPECT_NE(probe.find(std::string("codec_name=") + c.codecName), std::string::npos)
            << c.file << "\n"
            << probe;
        EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << c.file << "\n" << probe;
        // Matches "Error" and "error" alike. Other messages are let through, unlike in the first
        // test, which wants silence.
        EXPECT_EQ(errors.Find(L"rror"), wxNOT_FOUND) << c.file << ": " << errors;
    }
}

// The options are only named in a message on standard error, and the encode must still finish with
// a file that decodes.
TEST_F(RealEncode, VrOptionsDoNotStopTheEncode)
{
    const std::string out = folder + "vr.mp4", report = folder + "vr.log";
    wxString errors = Encode(L" -c:v libx264 -pix_fmt yuv420p -crf 20 "
                             L"-vr_video projection=equirectangular:stereo_layout=mono "
                             L"-vr_audio type=periphonic:channel_map=0,1,2,3",
                             out, report);
    EXPECT_TRUE(IsRegularFile(out)) << errors;
    EXPECT_TRUE(Decodes(out));
    EXPECT_NE(errors.Find(L"-vr_video"), wxNOT_FOUND) << errors;
    EXPECT_NE(errors.Find(L"not written by this encoder"), wxNOT_FOUND) << errors;
}

}  // namespace
