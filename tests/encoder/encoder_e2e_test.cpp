// Real encodes: raw frames written through the process slot into the stand-in encoder, which hands
// them to the stock FFmpeg; the results are checked with ffprobe and a full decode.
#include <gtest/gtest.h>

#include <memory>

#include "EncoderTestSupport.h"
#include "ListenFFmpegThread.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"

using namespace enctest;

namespace {

const int kWidth = 64, kHeight = 48, kFrames = 6;

wxString Escaped(const std::string& path) {
    wxString out;
    EscapePathString(Wide(path), out, false);
    return out;
}

// The report argument as the session writes it: ":" and "\" of the path escaped for the report
// option's own syntax, then blanks escaped for the command line.
wxString ReportArgument(const std::string& reportPath) {
    wxString p = Wide(reportPath);
    p.Replace(L"\\", L"\\\\");
    p.Replace(L":", L"\\:");
    p.Replace(L"%", L"%%");
    p.Replace(L"'", L"\\'");
    return Escaped(std::string(("file=" + p + ":level=48").utf8_str()));
}

class RealEncode : public ::testing::Test {
protected:
    void SetUp() override {
        if (BinDir().empty()) GTEST_SKIP() << "OVT_TEST_BIN_DIR not set";
        if (!FileExists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffprobe";
        ASSERT_TRUE(dir.ok());
        folder = dir.sub("out folder");
    }

    // Encodes kFrames frames of 8-bit B, G, R, A through the stand-in; returns the slot's output.
    wxString Encode(const wxString& codecArgs, const std::string& output, const std::string& report) {
        kzErrorHandler root(wxString(), "Ovelta Error");
        ListenFFmpegThread slot(&root, nullptr);
        slot.enabled = 1;
        slot.commandLine = Escaped(BinDir() + "fftorlin") +
                           L"  -loglevel error  -benchmark -y -nostdin  -ffreport " +
                           ReportArgument(report) +
                           wxString::Format(L"  -f rawvideo -framerate 25 -video_size %dx%d "
                                            L"-pixel_format bgra  -i - ",
                                            kWidth, kHeight) +
                           codecArgs + L" " + Escaped(output);
        EXPECT_FALSE(slot.Launch()) << slot.errorHandler->lastError.Get();
        std::vector<unsigned char> frame(kWidth * kHeight * 4);
        for (int f = 0; f < kFrames; ++f) {
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 3 + f * 40);
            unsigned written = 0;
            EXPECT_TRUE(slot.WriteCompression_OS(frame.data(), frame.size(), &written));
        }
        EXPECT_TRUE(slot.Wait_()) << slot.errorHandler->lastError.Get();
        wxString all;
        for (const wxString& c : slot.errorChunks) all += c;
        return all;
    }

    std::string Probe(const std::string& file) {
        return RunProgram({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=codec_name,codec_tag_string,nb_read_frames",
                           "-of", "default=nw=1", file})
            .output;
    }

    bool Decodes(const std::string& file) {
        RunResult r = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", file, "-f", "null", "-"});
        return r.exitCode == 0 && r.output.empty();
    }

    TempDir dir;
    std::string folder;
};

TEST_F(RealEncode, RawFramesBecomeAFileWithItsReport) {
    const std::string out = folder + "clip one.mov", report = folder + "clip one_0.log";
    wxString errors = Encode(L" -c:v prores_ks -vendor apl0 -profile:v 4  -pix_fmt yuva444p10le "
                             L"-alpha_bits 16  -adobe_compat 1 -q:v 3 ",
                             out, report);
    EXPECT_TRUE(FileExists(out)) << errors;
    std::string probe = Probe(out);
    EXPECT_NE(probe.find("codec_name=prores"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << probe;
    ASSERT_TRUE(FileExists(report));
    EXPECT_NE(ReadFile(report).find("Command line:"), std::string::npos);
    EXPECT_TRUE(errors.empty()) << errors;
}

struct HapCase {
    const char* format;
    const char* extra;
    const char* tag;
};

TEST_F(RealEncode, HapFormatsGiveFilesTheStockDecoderReads) {
    const HapCase cases[] = {
        {"hap", "-compressor snappy -chunks 4", "Hap1"},
        {"hap_alpha", "-compressor none", "Hap5"},
        {"hap_q", "-compressor snappy -chunks 2", "HapY"},
        {"hap_q_alpha", "-compressor snappy", "HapY"},  // written as Hap Q
    };
    for (const HapCase& c : cases) {
        const std::string out = folder + c.format + ".mov", report = folder + c.format + ".log";
        wxString args = wxString::Format(L" -c:v hap_qz -squish_stats 1 -format %s -dxt_encoder auto %s ",
                                         c.format, c.extra);
        wxString errors = Encode(args, out, report);
        ASSERT_TRUE(FileExists(out)) << c.format << ": " << errors;
        std::string probe = Probe(out);
        EXPECT_NE(probe.find("codec_name=hap"), std::string::npos) << c.format << "\n" << probe;
        EXPECT_NE(probe.find(std::string("codec_tag_string=") + c.tag), std::string::npos) << c.format << "\n" << probe;
        EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << c.format << "\n" << probe;
        EXPECT_TRUE(Decodes(out)) << c.format;
    }
}

TEST_F(RealEncode, VrOptionsDoNotStopTheEncode) {
    const std::string out = folder + "vr.mp4", report = folder + "vr.log";
    wxString errors = Encode(L" -c:v libx264 -pix_fmt yuv420p -crf 20 "
                             L"-vr_video projection=equirectangular:stereo_layout=mono "
                             L"-vr_audio type=periphonic:channel_map=0,1,2,3",
                             out, report);
    EXPECT_TRUE(FileExists(out)) << errors;
    EXPECT_TRUE(Decodes(out));
    EXPECT_NE(errors.Find(L"-vr_video"), wxNOT_FOUND) << errors;
    EXPECT_NE(errors.Find(L"not written by this encoder"), wxNOT_FOUND) << errors;
}

}  // namespace
