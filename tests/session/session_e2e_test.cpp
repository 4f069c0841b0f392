// Whole exports through the encoder stand-in: audio padding read back from the file, the end-of-
// export branches, the session log and report files, an encoder that dies mid-stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Fraction64.h"
#include "SessionTestSupport.h"
#include "bvWXUtils.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

using namespace sessiontest;

namespace {

std::string S(const wxString& s) { return s.ToStdString(wxConvUTF8); }

// Samples of the first audio stream as stored in the file.
long long ProbeSamples(const std::string& file)
{
    const std::string out =
        RunCapture({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "stream=duration_ts", "-of", "default=nw=1:nk=1", file});
    return out.empty() ? -1 : std::atoll(out.c_str());
}

// Files of the folder whose name contains `part`.
std::vector<std::string> FilesContaining(const std::string& dir, const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& name : Listing(dir))
        if (name.find(part) != std::string::npos)
            found.push_back(name);
    return found;
}

bool HasVideoStream(const std::string& file)
{
    const std::vector<std::string> kinds = StreamKinds(Probe(file));
    return std::find(kinds.begin(), kinds.end(), "video") != kinds.end();
}

class SessionExport : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        dir = work.path();
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        info = std::make_unique<wxCodecInfo>();
    }
    void TearDown() override
    {
        codec.reset();
        info.reset();
        host.reset();
        unsetenv("FFTORLIN_FFMPEG");
    }

    // Launches an export of `frameCount` frames at 25 fps with 48 kHz stereo 16-bit audio into
    // dir/name; answers whether the launch passed.
    bool Start(OVTCODECS videoCodec, const std::string& name, bool hasVideo, bool audioFirst,
               int64_t frameCount)
    {
        info->videoCodec = videoCodec;
        wxCodecInfo_SetInfo(info.get());
        info->hasVideo = hasVideo;
        info->hasAudio = 1;
        info->audioFirst = audioFirst;
        info->channels = 2;
        info->sampleType = 2;
        info->bytesPerSample = 2;
        info->sampleRate = 48000;
        info->frameCount = frameCount;
        info->fps = 25.0f;
        *info->frameRate = Fraction64(25, 1);
        codec = std::make_unique<wxCodec>(nullptr);
        codec->SetHost(host.get());
        codec->info = info.get();
        wxString out = wxString::FromUTF8((dir + "/" + name).c_str()), project;
        return codec->ValidateFilePath(info.get(), out, project) == 0 && !codec->Launch();
    }

    bool StartAudioOnly(OVTCODECS videoCodec, const std::string& name, bool audioFirst)
    {
        return Start(videoCodec, name, false, audioFirst, 100);
    }

    // Hands `samples` stereo frames over in chunks of 4800; answers whether every write passed.
    bool Deliver(uint64_t samples)
    {
        std::vector<int16_t> chunk(4800 * 2);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = int16_t((i % 200) * 100 - 10000);
        bool ok = true;
        for (uint64_t done = 0; done < samples && ok;) {
            const uint64_t n = std::min<uint64_t>(4800, samples - done);
            ok = codec->WriteSound(chunk.data(), n, n * 4);
            done += n;
        }
        return ok;
    }

    ovttest::TempDir work{"ovt-session"};
    std::string dir;
    std::unique_ptr<ovtHost> host;
    std::unique_ptr<wxCodecInfo> info;
    std::unique_ptr<wxCodec> codec;
};

}  // namespace

TEST_F(SessionExport, AudioOnlyExportsWriteTheOutputFile)
{
    // Audio rendered first is padded to the export's frame count; interleaved audio follows the
    // frames written, of which an audio-only export has none.
    struct Case {
        const char* what;
        OVTCODECS codec;
        const char* name;
        bool audioFirst;
        uint64_t delivered;
        uint64_t added;
        const char* file;
    };
    const Case cases[] = {
        {"PCM in MOV", OVT_CODEC_PRORES_HQ, "pcm.mov", false, 192000, 0, "pcm.mov"},
        {"PCM in MOV, audio first", OVT_CODEC_PRORES_HQ, "first.mov", true, 180000, 12000,
         "first.mov"},
        {"AAC in MP4", OVT_CODEC_H264, "aac.mov", false, 192000, 0, "aac.mp4"},
        // MP4 cannot hold PCM: the audio-first intermediate format must not reach the output.
        {"AAC in MP4, audio first", OVT_CODEC_H264, "aacfirst.mov", true, 190000, 2000,
         "aacfirst.mp4"},
    };
    std::vector<std::string> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        results.push_back(c.file);
        std::sort(results.begin(), results.end());
        ASSERT_TRUE(StartAudioOnly(c.codec, c.name, c.audioFirst))
            << S(codec->errorHandler->lastError.Get());
        ASSERT_TRUE(Deliver(c.delivered));
        if (c.audioFirst)
            codec->EndAudioCompression(true);
        codec->EndCompression();
        EXPECT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());

        const std::string file = dir + "/" + c.file;
        ASSERT_TRUE(Exists(file));
        EXPECT_EQ(ProbeSamples(file), 192000);
        bool logged = false;
        for (const wxString& line : codec->logLines)
            if (S(line).find("Adding silenced samples : \t " + std::to_string(c.added) + "\r\n") !=
                std::string::npos)
                logged = true;
        EXPECT_TRUE(logged);
        // The movies alone: no temporary, no report file, no log without writeLog.
        EXPECT_EQ(Listing(dir), results);
        codec.reset();
    }
}

TEST_F(SessionExport, WriteLogOnLeavesTheSessionLogWithTheEncoderReport)
{
    host->writeLog = true;
    std::vector<bvLaunchRequest> launched;
    host->openDirEnd = true;
    bvSetLauncher([&](const bvLaunchRequest& r) {
        launched.push_back(r);
        return true;
    });
    ASSERT_TRUE(StartAudioOnly(OVT_CODEC_PRORES_HQ, "logged.mov", false));
    ASSERT_TRUE(Deliver(192000));
    codec->EndCompression();
    bvSetLauncher(bvLauncher());
    EXPECT_FALSE(codec->HasError());

    const std::string log = ReadFile(dir + "/logged.mov.log");
    EXPECT_EQ(log.find("\n---------------------------------\n-- Encoding Loop In Desktop"), 0u);
    EXPECT_NE(log.find("Adding silenced samples : \t 0"), std::string::npos);
    EXPECT_NE(log.find("\n-- Audio encoding \n"), std::string::npos);
    EXPECT_NE(log.find("-c:a pcm_s16le"), std::string::npos);
    // The encoder's own report was copied in, then removed with the private folder.
    EXPECT_NE(log.find("started on"), std::string::npos);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"logged.mov", "logged.mov.log"}));

    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].kind, bvLaunchRequest::RevealFile);
    EXPECT_EQ(launched[0].target, dir + "/logged.mov");
}

TEST_F(SessionExport, VideoWithoutAudioIsRenamedInsteadOfMuxed)
{
    // The video slot is played by a capture so the end-of-export branches run without the video
    // command line: the temporary video file becomes the output.
    ASSERT_TRUE(Start(OVT_CODEC_PRORES_HQ, "renamed.mov", true, false, 2));
    ASSERT_TRUE(codec->needsMux);
    ListenFFmpegThread* video = codec->processes[OVT_SLOT_VIDEO];
    video->outputPath += ".video.mov";
    wxString escaped;
    EscapePathString(video->outputPath, escaped, false);
    video->commandLine = "/usr/bin/tee " + escaped;
    ASSERT_FALSE(video->Launch());
    const char frame[16] = "frame bytes....";
    ASSERT_TRUE(codec->WriteFrame(frame, 16));
    codec->AddFrame();
    codec->EndCompression();
    EXPECT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());
    EXPECT_TRUE(codec->renameVideo);
    EXPECT_EQ(ReadFile(dir + "/renamed.mov"), std::string(frame, 16));
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"renamed.mov"});
}

TEST_F(SessionExport, EncoderThatDiesMidStreamIsRecordedLoggedAndCleanedUp)
{
    // A stand-in for the stock program: answers the version probe, then reads a little input,
    // writes its report, complains and dies.
    const std::string fake = dir + "/fake-ffmpeg.sh";
    WriteFile(fake, "#!/bin/sh\n"
                    "case \"$1\" in -version) echo 'ffmpeg version fake'; exit 0;; esac\n"
                    "report=${FFREPORT#file=}\n"
                    "report=${report%:level=48}\n"
                    "echo 'fake report body' > \"$report\"\n"
                    "head -c 1000 > /dev/null\n"
                    "echo 'fake encoder: crashed on purpose' >&2\n"
                    "exit 3\n");
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    setenv("FFTORLIN_FFMPEG", fake.c_str(), 1);

    ASSERT_TRUE(StartAudioOnly(OVT_CODEC_PRORES_HQ, "dies.mov", false));
    // Keep writing until the dead pipe shows; the process must survive it.
    bool ok = true;
    for (int i = 0; i < 400 && ok; ++i)
        ok = Deliver(4800);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(codec->HasError());
    codec->EndCompression();

    const std::string log = ReadFile(dir + "/dies.mov.log");
    EXPECT_NE(log.find("fake encoder: crashed on purpose"), std::string::npos) << log;
    EXPECT_NE(log.find("fake report body"), std::string::npos) << log;
    EXPECT_NE(log.find("Error while writing"), std::string::npos) << log;
    // No temporary, and the log holds the report, so the report file is gone.
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"dies.mov.log", "fake-ffmpeg.sh"}));
    codec.reset();
    EXPECT_FALSE(HasChildren());
}

TEST_F(SessionExport, AbandonedExportLeavesNoTemporaryFileOrEncoder)
{
    // Video and audio into temporaries, then the owner deletes the session without ending it.
    ASSERT_TRUE(Start(OVT_CODEC_PRORES_HQ, "abandoned.mov", true, false, 100));
    ASSERT_TRUE(Deliver(48000));
    EXPECT_TRUE(HasChildren());
    codec.reset();
    EXPECT_FALSE(HasChildren());
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

TEST_F(SessionExport, InterleavedVideoAndAudioAreMuxedAndPaddedToTheFramesWritten)
{
    // After Effects road: frames and audio go to two temporaries that the mux joins. The video and
    // mux command lines are written here by hand, in the encoder's syntax.
    host->writeLog = true;
    // 100 frames announced, the host stops after 10: padding follows the frames written.
    ASSERT_TRUE(Start(OVT_CODEC_PRORES_HQ, "muxed.mov", true, false, 100));
    ASSERT_TRUE(codec->needsMux);

    ListenFFmpegThread* video = codec->processes[OVT_SLOT_VIDEO];
    ListenFFmpegThread* mux = codec->processes[OVT_SLOT_MUX];
    video->outputPath += ".video.mov";
    wxString videoEscaped, audioEscaped = codec->VideoMuxingAudioGetAudioPathEscaped(), outEscaped;
    EscapePathString(video->outputPath, videoEscaped, false);
    EscapePathString(mux->outputPath, outEscaped, false);
    video->commandLine =
        video->commandPrefix +
        " -f rawvideo -framerate 25 -video_size 16x16 -pixel_format bgra  -i - -c:v prores_ks " +
        videoEscaped;
    mux->commandLine = mux->commandPrefix + " -r 25 -i " + videoEscaped + " -i " + audioEscaped +
                       " -map 0:v:0 -map 1:a:0 -c:v copy -c:a copy " + outEscaped;
    ASSERT_FALSE(video->Launch());

    std::vector<uint8_t> frame(16 * 16 * 4, 0x80);
    for (int i = 0; i < 10; ++i) {
        codec->UpdatePxConv(16, 16, 64, 1, reinterpret_cast<char*>(frame.data()), false, false,
                            false, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
        ASSERT_TRUE(codec->WriteFrames());
        ASSERT_TRUE(Deliver(1920 - 100));  // a little short every frame
    }
    codec->EndCompression();
    EXPECT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());
    EXPECT_EQ(codec->streamCount, 3);

    const std::string file = dir + "/muxed.mov";
    EXPECT_EQ(ProbeSamples(file), 19200);
    EXPECT_TRUE(HasVideoStream(file));
    const std::string log = ReadFile(dir + "/muxed.mov.log");
    EXPECT_NE(log.find("Adding silenced samples : \t 1000"), std::string::npos);
    EXPECT_NE(log.find("Rendering done. Muxing..."), std::string::npos);
    EXPECT_NE(log.find(".video.mov -> 1\n"), std::string::npos);
    EXPECT_NE(log.find(".audio.wav -> 1"), std::string::npos);
    for (const char* section :
         {"\n-- Video Encoding \n", "\n-- Audio encoding \n", "\n-- AV Muxing \n"})
        EXPECT_NE(log.find(section), std::string::npos) << section;
    // The movie and the session log alone: no temporary, the three reports copied in and removed.
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"muxed.mov", "muxed.mov.log"}));
}

TEST_F(SessionExport, RecordedErrorEndsWithoutTemporariesOrEncoders)
{
    // Both encoders are running into their temporaries when a frame is refused: the export ends on
    // the error road, and nothing of it may stay behind.
    ASSERT_TRUE(Start(OVT_CODEC_PRORES_HQ, "refused.mov", true, false, 100));
    ListenFFmpegThread* video = codec->processes[OVT_SLOT_VIDEO];
    video->outputPath += ".video.mov";
    wxString videoEscaped;
    EscapePathString(video->outputPath, videoEscaped, false);
    video->commandLine =
        video->commandPrefix +
        " -f rawvideo -framerate 25 -video_size 16x16 -pixel_format bgra  -i - -c:v prores_ks " +
        videoEscaped;
    ASSERT_FALSE(video->Launch());

    std::vector<uint8_t> frame(16 * 16 * 4, 0x80);
    for (int i = 0; i < 2; ++i) {
        codec->UpdatePxConv(16, 16, 64, 1, reinterpret_cast<char*>(frame.data()), false, false,
                            false, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
        ASSERT_TRUE(codec->WriteFrames());
        ASSERT_TRUE(Deliver(1920));
    }
    // Rows announced shorter than the width: refused before anything is read.
    codec->UpdatePxConv(16, 16, 32, 1, reinterpret_cast<char*>(frame.data()), false, false, false,
                        PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
    EXPECT_FALSE(codec->WriteFrames());
    ASSERT_TRUE(codec->HasError());
    EXPECT_TRUE(HasChildren());
    codec->EndCompression();

    EXPECT_TRUE(codec->HasError());
    EXPECT_FALSE(HasChildren());
    const std::string log = ReadFile(dir + "/refused.mov.log");
    EXPECT_NE(log.find("refused: rows of 32 bytes, 64 needed"), std::string::npos) << log;
    // No movie, no temporary; the reports were copied into the log and removed.
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"refused.mov.log"});
    codec.reset();
    EXPECT_FALSE(HasChildren());
}

TEST_F(SessionExport, AudioRenderedFirstIsTakenByTheVideoEncoderAndThenRemoved)
{
    // Premiere road: the whole audio goes first into a temporary file, padded to the export's
    // frame count; the video encoder then reads it as its second input and writes the output.
    host->writeLog = true;
    ASSERT_TRUE(Start(OVT_CODEC_PRORES_HQ, "audiofirst.mov", true, true, 10));
    EXPECT_FALSE(codec->needsMux);
    ASSERT_FALSE(codec->audioSecondInput.empty());
    ASSERT_TRUE(Deliver(18000));
    codec->EndAudioCompression(true);
    ASSERT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());
    const std::string work = S(codec->workFolder);
    ASSERT_EQ(FilesContaining(work, ".audio.").size(), 1u);

    ListenFFmpegThread* video = codec->processes[OVT_SLOT_VIDEO];
    wxString outEscaped;
    EscapePathString(video->outputPath, outEscaped, false);
    video->commandLine = video->commandPrefix +
                         " -f rawvideo -framerate 25 -video_size 16x16 -pixel_format bgra  -i - " +
                         codec->audioSecondInput + " -c:v prores_ks " + outEscaped;
    ASSERT_FALSE(video->Launch());
    std::vector<uint8_t> frame(16 * 16 * 4, 0x40);
    for (int i = 0; i < 10; ++i) {
        codec->UpdatePxConv(16, 16, 64, 1, reinterpret_cast<char*>(frame.data()), false, false,
                            false, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
        ASSERT_TRUE(codec->WriteFrames());
    }
    codec->EndCompression();
    EXPECT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());

    const std::string file = dir + "/audiofirst.mov";
    EXPECT_EQ(ProbeSamples(file), 19200);
    EXPECT_TRUE(HasVideoStream(file));
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"audiofirst.mov", "audiofirst.mov.log"}));
    const std::string log = ReadFile(dir + "/audiofirst.mov.log");
    EXPECT_NE(log.find("Adding silenced samples : \t 1200"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio content generated before video"), std::string::npos) << log;
}

TEST_F(SessionExport, AudioFirstExportWhoseVideoEncoderFailsLeavesTheOldMovie)
{
    // The same road, but the video encoder gives up after its input: the export fails, the movie
    // that was at the output path stays, and neither the audio file nor the folder remain.
    WriteFile(dir + "/again.mov", "OLD MOVIE");
    ASSERT_TRUE(Start(OVT_CODEC_PRORES_HQ, "again.mov", true, true, 2));
    ASSERT_TRUE(Deliver(3840));
    codec->EndAudioCompression(true);
    ASSERT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());
    const std::string work = S(codec->workFolder);
    ListenFFmpegThread* video = codec->processes[OVT_SLOT_VIDEO];
    video->commandLine = "/bin/sh -c cat\\ >/dev/null;\\ echo\\ 'no\\ room'\\ >&2;\\ exit\\ 1";
    ASSERT_FALSE(video->Launch());
    std::vector<uint8_t> frame(16 * 16 * 4, 0x40);
    for (int i = 0; i < 2; ++i) {
        codec->UpdatePxConv(16, 16, 64, 1, reinterpret_cast<char*>(frame.data()), false, false,
                            false, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
        ASSERT_TRUE(codec->WriteFrames());
    }
    codec->EndCompression();
    EXPECT_TRUE(codec->HasError());
    EXPECT_EQ(S(codec->FailureText()),
              "Video Encoding failed: the encoder exited with code 1.\nno room");
    EXPECT_EQ(ReadFile(dir + "/again.mov"), "OLD MOVIE");
    EXPECT_FALSE(Exists(work));
    codec.reset();
    EXPECT_FALSE(HasChildren());
}

TEST_F(SessionExport, ReportPathWithColonAndPercentReachesTheEncoderIntact)
{
    // The report option has its own escaping on top of the shell-like one: a folder name with ":"
    // or "%" must still give the encoder the right file, or its report never reaches the log.
    host->writeLog = true;
    const std::string folder = dir + "/take:2 100%";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_TRUE(StartAudioOnly(OVT_CODEC_PRORES_HQ, "take:2 100%/clip.mov", false));
    ASSERT_TRUE(Deliver(192000));
    codec->EndCompression();
    EXPECT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());
    const std::string log = ReadFile(folder + "/clip.mov.log");
    EXPECT_NE(log.find("started on"), std::string::npos) << log;
    EXPECT_EQ(FilesContaining(folder, ".log"), std::vector<std::string>{"clip.mov.log"});
    EXPECT_EQ(FilesContaining(dir, ".log"), std::vector<std::string>{});
}
