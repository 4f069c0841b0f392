// Output paths, the audio encoder command, the session log and report files, bvHostSession.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <wx/filename.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Fraction64.h"
#include "SessionTestSupport.h"
#include "bvHostSession.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

using namespace sessiontest;

namespace {

// Exercises a codec session one step at a time and compares paths, command strings, sample counts
// and log text with literal expectations. The fixture wires a host, a settings record and a
// session together; tests with many rows usually build a new session and record per row so that no
// state carries over. Where an encoder would run, slots are often filled by hand with
// ListenFFmpegThread objects that start a harmless program or nothing at all, so the command line
// or the received bytes can be read back. Whole launches need the record filled first, then
// ValidateFilePath, then Launch, and Launch answers true on failure.
std::string S(const wxString& s) { return s.ToStdString(wxConvUTF8); }

// Shared by the tests that need a ready session. The session gets bare pointers to the host and
// the record, while the unique_ptrs here keep ownership, so both objects must outlive the session.
class SessionFixture : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        home = tempHome.path();
        dir = work.path();
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        info = std::make_unique<wxCodecInfo>();
        codec = std::make_unique<wxCodec>(nullptr);
        codec->SetHost(host.get());
        codec->info = info.get();
    }
    void TearDown() override
    {
        // The session goes first because it still points at the record and the host; the other
        // order would leave it with dangling pointers while it shuts down.
        codec.reset();
        info.reset();
        host.reset();
    }
    ovttest::TempDir work{"ovt-session"};
    // home is the temporary home that the local folder is checked against, and dir is the scratch
    // folder that receives outputs, logs and captures.
    std::string home, dir;
    std::unique_ptr<ovtHost> host;
    std::unique_ptr<wxCodecInfo> info;
    std::unique_ptr<wxCodec> codec;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Output paths

TEST_F(SessionFixture, OutputPathFollowsCodecExtensionOptionsSuffixAndHome)
{
    // in is the path asked for, out the path with its final extension, and base the same path
    // without extension. append switches the bracketed encoding options in the name.
    struct Case {
        OVTCODECS codec;
        bool append;
        const char* suffix;
        std::string in, out, base;
    };
    // "~" is the account's home folder, whatever HOME says.
    const std::string account = getpwuid(getuid())->pw_dir;
    // The extension follows the codec, not the request: clip.mov becomes .mp4 for H264 and .gif
    // for GIF, while clip.mp4 becomes .mov for ProRes. In the first row the options land between
    // the stem and the extension, so base holds them too; the suffix _Intro is placed the same
    // way.
    const Case cases[] = {
        {OVT_CODEC_H264, true, "", "/out/clip.mov", "/out/clip [H264 Q=70 S=5].mp4",
         "/out/clip [H264 Q=70 S=5]"},
        {OVT_CODEC_H264, false, "", "/out/clip.mov", "/out/clip.mp4", "/out/clip"},
        {OVT_CODEC_H264, false, "", "/out/clip.mp4", "/out/clip.mp4", "/out/clip"},
        {OVT_CODEC_PRORES_HQ, false, "", "/out/clip.mp4", "/out/clip.mov", "/out/clip"},
        {OVT_CODEC_GIF, false, "", "/out/clip.mov", "/out/clip.gif", "/out/clip"},
        // Every character of the name stays: "myclip" may be another file the user keeps.
        {OVT_CODEC_H264, false, "", "/out/my:cl*i?p.mov", "/out/my:cl*i?p.mp4", "/out/my:cl*i?p"},
        {OVT_CODEC_H264, false, "_Intro", "/out/clip.mov", "/out/clip_Intro.mp4",
         "/out/clip_Intro"},
        {OVT_CODEC_H264, false, "", "~/Movies/clip.mov", account + "/Movies/clip.mp4",
         account + "/Movies/clip"},
    };
    for (const Case& c : cases) {
        info->videoCodec = c.codec;
        wxCodecInfo_SetInfo(info.get());
        info->nameSuffix = c.suffix;
        // Host and record are shared by the rows, so suffix and flag are set on each pass;
        // otherwise the append flag of the first row would stay on and spoil the names of the rows
        // after it.
        host->appendEncodingOptions = c.append;
        wxString in = wxString::FromUTF8(c.in.c_str());
        codec->ConstructFilePaths(info.get(), in);
        EXPECT_EQ(S(codec->outputPath), c.out) << c.in;
        EXPECT_EQ(S(codec->basePath), c.base) << c.in;
        // outputFolder carries no trailing slash. The expected value is cut out of base up to its
        // last slash: "/out/clip" gives "/out/", so outputFolder has to be "/out".
        EXPECT_EQ(S(codec->outputFolder) + "/", c.base.substr(0, c.base.rfind('/') + 1)) << c.in;
    }
}

TEST_F(SessionFixture, ValidateFilePathKeepsProjectLinkAndMarksPathsValid)
{
    wxCodecInfo_SetInfo(info.get());
    struct Case {
        const char* project;
        const char* want;
    };
    // The project link ends in aep whichever project extension came in, so x.aepx turns into
    // x.aep. The dot in the folder a.b must not be taken for the start of the extension.
    const Case cases[] = {{"/p/My proj.aep", "/p/My proj.aep"},
                          {"/p/proj", "/p/projaep"},
                          {"/p/a.b/x.aepx", "/p/a.b/x.aep"}};
    for (const Case& c : cases) {
        wxString out = "/out/clip.mov", project = c.project;
        EXPECT_EQ(codec->ValidateFilePath(info.get(), out, project), 0);
        EXPECT_EQ(S(codec->projectPath), c.want);
        EXPECT_TRUE(codec->pathsValid);
    }
}

TEST_F(SessionFixture, LaunchNamesReportsInsideThePrivateFolderAndPreparesSlots)
{
    wxCodecInfo_SetInfo(info.get());
    info->hasVideo = 1;
    info->hasAudio = 0;
    info->frameCount = 10;
    // The blank in the folder name, and the colon, percent sign and quote in the file name below,
    // are characters that an unescaped command line or report option would trip over.
    const std::string folder = dir + "/a b";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    wxString out = wxString::FromUTF8((folder + "/c:l%i'p.mov").c_str()), project;
    // ":", "%" and "'" stay in the name; the encoder sees only the private folder's names.
    ASSERT_EQ(codec->ValidateFilePath(info.get(), out, project), 0);
    // Launch answers true when it fails, so a false result is the success checked here; the
    // recorded error is printed if it is not.
    ASSERT_FALSE(codec->Launch()) << S(codec->errorHandler->lastError.Get());

    // The log is named after the final output path, not the requested one: c:l%i'p.mov became
    // c:l%i'p.mp4, and .log is added to that.
    EXPECT_EQ(S(codec->logPath), folder + "/c:l%i'p.mp4.log");
    EXPECT_NE(S(codec->errorHandler->title).find(folder + "/c:l%i'p.mp4.log"), std::string::npos);
    // Video alone gives one stream, so there is nothing to join and no mux step is planned,
    // although the mux slot is still prepared.
    EXPECT_EQ(codec->streamCount, 1);
    EXPECT_FALSE(codec->needsMux);
    // Reports and temporaries go into a private folder beside the output.
    const std::string work = S(codec->workFolder);
    // rfind with start position 0 can only match at the beginning, so this is a starts-with test;
    // what follows the prefix in the folder name is left open.
    ASSERT_EQ(work.rfind(folder + "/.ovelta-", 0), 0u) << work;
    struct stat st;
    // lstat does not follow links, so a symbolic link standing where the folder should be would
    // fail the directory check below.
    ASSERT_EQ(lstat(work.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may enter, list or change the folder that holds reports and temporaries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // All three slots are checked, including audio and mux, which this export does not use: names
    // and prefixes are set up for each slot, and only the enabled flag tells which ones take part.
    for (unsigned i = 0; i < 3; ++i) {
        const ListenFFmpegThread* p = codec->processes[i];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(S(p->reportPath), work + "/movie_" + std::to_string(i) + ".log");
        // The encoder starts in the private folder held open and names its report relative to
        // it: the folder's name, which someone could swap for a link, is never handed over.
        const std::string report = "-ffreport file=movie_" + std::to_string(i) + ".log:level=48 ";
        EXPECT_NE(S(p->commandPrefix).find(report), std::string::npos) << S(p->commandPrefix);
        EXPECT_EQ(S(p->commandPrefix).find(dir), std::string::npos) << S(p->commandPrefix);
        struct stat in, made;
        // workingFolder is an open descriptor, not a path. Equal device and inode numbers prove
        // that it refers to the very folder named by workFolder.
        ASSERT_EQ(fstat(p->workingFolder, &in), 0);
        ASSERT_EQ(stat(work.c_str(), &made), 0);
        EXPECT_TRUE(in.st_dev == made.st_dev && in.st_ino == made.st_ino);
        // An encoder that meets an error exits non-zero instead of ending "successfully".
        EXPECT_NE(S(p->commandPrefix).find("  -loglevel error  -benchmark -y -nostdin -xerror "),
                  std::string::npos);
    }
    EXPECT_TRUE(codec->processes[OVT_SLOT_VIDEO]->enabled);
    EXPECT_FALSE(codec->processes[OVT_SLOT_AUDIO]->enabled);
    EXPECT_EQ(S(codec->processes[OVT_SLOT_VIDEO]->name), "Video Encoding");
    EXPECT_EQ(S(codec->processes[OVT_SLOT_AUDIO]->name), "Audio encoding");
    EXPECT_EQ(S(codec->processes[OVT_SLOT_MUX]->name), "AV Muxing");
    // The mux slot writes to a plain name inside the private folder, while the session's
    // outputPath keeps the name the user chose.
    EXPECT_EQ(S(codec->processes[OVT_SLOT_MUX]->outputPath), work + "/movie.mp4");
    EXPECT_EQ(S(codec->outputPath), folder + "/c:l%i'p.mp4");
    // Only the summary was logged: no audio means no audio encoder.
    ASSERT_EQ(codec->logLines.size(), 1u);
    EXPECT_NE(S(codec->logLines[0]).find("Exporting sound : \t\t 0"), std::string::npos);
}

// Where an export may write: the output path as given, checked when the session launches. An
// extension is replaced only when the name has one; a folder is never taken for a movie; nothing
// outside the output name is touched.
TEST_F(SessionFixture, OutputPathTableAtLaunch)
{
    // With ".mov" this makes 304 bytes, the figure quoted in the expected error, against a limit
    // of 255.
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        std::string given;
        std::string want;   // the output path, when the launch passes
        const char* error;  // the start of the error, when it does not
    };
    // The folders come first because rows below need them: videos as a valid destination, adir as
    // a folder that a missing extension could turn into adir.mov, and dir.mov as a folder that
    // already looks like a movie.
    ASSERT_EQ(mkdir((dir + "/videos").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir + "/adir").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir + "/dir.mov").c_str(), 0777), 0);
    // Files an old rule would have written over.
    for (const char* decoy : {"/video.mov", "/my.mov", "/vid.mov", "/.mov", "/efg.mov", "/adir.mov",
                              "/adir/.mov.mov", "/adir/..mov"})
        WriteFile(dir + decoy, "decoy");
    // A null error means the launch must pass and want is compared; otherwise want stays empty and
    // only the start of the message counts. The extension rule shows in two rows: clip.final loses
    // its ending and becomes clip.mov, while take.2 keeps the number and becomes take.2.mov.
    const Case cases[] = {
        {"no extension, in a folder", dir + "/videos/ab", dir + "/videos/ab.mov", nullptr},
        {"no extension", dir + "/myclip", dir + "/myclip.mov", nullptr},
        {"other extension replaced", dir + "/clip.final", dir + "/clip.mov", nullptr},
        {"a number is no extension", dir + "/take.2", dir + "/take.2.mov", nullptr},
        {"characters a name may hold", dir + "/e*f:g?.mov", dir + "/e*f:g?.mov", nullptr},
        {"trailing separator", dir + "/videos/", "",
         "The output path names a folder, not a movie file: "},
        {"a folder's own entry", dir + "/adir/.", "",
         "The output path names a folder, not a movie file: "},
        {"a folder's parent entry", dir + "/adir/..", "",
         "The output path names a folder, not a movie file: "},
        {"existing folder without extension", dir + "/adir", "",
         "The output path names a folder, not a movie file: "},
        {"existing folder with the extension", dir + "/dir.mov", "",
         "The output path names a folder, not a movie file: "},
        {"missing folder", dir + "/nowhere/clip.mov", "", "The output folder does not exist: "},
        {"name longer than the file system takes", dir + "/" + longName + ".mov", "",
         "The output file name is too long for its file system: 304 bytes, at most 255 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own record and session, so an error or private folder from one row
        // cannot affect the next. The record is declared before the session and therefore outlives
        // it.
        wxCodecInfo rec;
        rec.videoCodec = OVT_CODEC_PRORES_HQ;
        wxCodecInfo_SetInfo(&rec);
        rec.hasVideo = 1;
        rec.hasAudio = 0;
        wxCodec session(nullptr);
        session.SetHost(host.get());
        session.info = &rec;
        wxString out = wxString::FromUTF8(c.given.c_str()), project;
        // Validation answers 0 even for the rows that must be refused; the checks against the file
        // system happen in Launch.
        EXPECT_EQ(session.ValidateFilePath(&rec, out, project), 0);
        const bool failed = session.Launch();
        if (c.error) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(S(session.FailureText()).rfind(c.error, 0), 0u) << S(session.FailureText());
            // A refused launch must stop before it creates the private folder, so there is nothing
            // to clean up.
            EXPECT_TRUE(session.workFolder.empty());
        } else {
            EXPECT_FALSE(failed) << S(session.FailureText());
            EXPECT_EQ(S(session.outputPath), c.want);
        }
    }
    for (const char* decoy : {"/video.mov", "/my.mov", "/vid.mov", "/.mov", "/efg.mov", "/adir.mov",
                              "/adir/.mov.mov", "/adir/..mov"})
        EXPECT_EQ(ReadFile(dir + decoy), "decoy") << decoy;
    // Every launch that passed made its private folder, and every session removed it.
    for (const char* folder : {"", "/videos"}) {
        // The sessions went out of scope with their loop passes, so any folder still starting with
        // ".ovelta-" was left behind. The empty string stands for dir itself, and videos is
        // searched because the first row exported into it.
        DIR* d = opendir((dir + folder).c_str());
        ASSERT_NE(d, nullptr);
        while (const dirent* e = readdir(d))
            EXPECT_NE(std::string(e->d_name).rfind(".ovelta-", 0), 0u) << e->d_name;
        closedir(d);
    }
}

// A sample format the encoder cannot be told is recorded once, and the session log says so once.
TEST_F(SessionFixture, RefusedSampleFormatIsRecordedOnce)
{
    info->videoCodec = OVT_CODEC_PRORES_HQ;
    wxCodecInfo_SetInfo(info.get());
    info->hasVideo = 1;
    info->hasAudio = 1;
    info->channels = 2;
    info->sampleType = 3;      // float ...
    info->bytesPerSample = 2;  // ... of two bytes
    info->sampleRate = 48000;
    wxString out = wxString::FromUTF8((dir + "/float.mov").c_str()), project;
    ASSERT_EQ(codec->ValidateFilePath(info.get(), out, project), 0);
    EXPECT_TRUE(codec->Launch());
    // The session is ended even though its launch failed; the log is read only after that, when
    // its final text is on disk.
    codec->EndCompression();
    const std::string log = ReadFile(dir + "/float.mov.log");
    const std::string refusal = "LaunchCompression Float should be 4 byte per sample";
    // The first hit proves that the refusal is in the log, and the second search starts one
    // character later, so it can only find another copy.
    const size_t first = log.find(refusal);
    ASSERT_NE(first, std::string::npos) << log;
    // Once in the log lines; the encoder sections hold no copy of it either.
    EXPECT_EQ(log.find(refusal, first + 1), std::string::npos) << log;
    EXPECT_NE(S(codec->FailureText()).find(refusal), std::string::npos);
}

// A record that never went through the clamps can hold any codec number: the message says that,
// not that the container is wrong.
TEST_F(SessionFixture, UnknownCodecIsNamedAsSuch)
{
    wxCodecInfo_SetInfo(info.get());
    info->hasVideo = 1;
    info->hasAudio = 0;
    // Size, rate and container are given valid values so that the codec number is the only thing
    // left to complain about.
    info->width = 64;
    info->height = 48;
    info->fps = 25.0f;
    info->container = OVT_PLUGIN_MP4;
    wxString out = wxString::FromUTF8((dir + "/codec.mov").c_str()), project;
    ASSERT_EQ(codec->ValidateFilePath(info.get(), out, project), 0);
    // The launch runs with a valid codec to prepare the slots. Only then is the number changed, so
    // that LaunchCompression meets it directly, without passing through the record's setup again.
    ASSERT_FALSE(codec->Launch()) << S(codec->FailureText());
    info->videoCodec = static_cast<OVTCODECS>(99);
    EXPECT_TRUE(codec->LaunchCompression());
    EXPECT_EQ(S(codec->FailureText()).rfind("Unknown video codec 99", 0), 0u)
        << S(codec->FailureText());
    codec->EndCompression();
}

// ---------------------------------------------------------------------------------------------
// Audio encoder command

namespace {

// One row of the audio command table. A null inputOptions skips the comparison of the command
// line, a null error means the launch must pass, and outputSuffix is what gets added to the slot's
// output path.
struct AudioCase {
    const char* what;
    int channels;
    int sampleType;
    unsigned bytesPerSample;
    bool allChannels, mono, stereo, pcm, noVideo, audioFirst;
    // Expected pieces.
    const char* inputOptions;
    const char* codecArgs;
    const char* mapArgs;
    const char* layoutArgs;
    const char* outputSuffix;
    const char* error;
};

}  // namespace

TEST_F(SessionFixture, AudioCommandTable)
{
    // With five channels as stereo tracks, channels 0-1 and 2-3 form pairs and channel 4 is left
    // as a mono track, which gives three tracks and the maps 1:a:0 to 1:a:2. Mono AAC tracks get
    // half the set rate, 128k of 256k. A single track goes to .wav for PCM or .m4a for AAC,
    // several tracks to .mov. Six channels have a named layout, 5.1, so they need no limit on
    // layout guessing.
    const AudioCase cases[] = {
        {"stereo s16 pcm", 2, 2, 2, false, false, false, true, false, false,
         "-f s16le -ar 48000  -channels 2  -guess_layout_max 2 ", " -c:a pcm_s16le", " -map 1:a:0 ",
         " -guess_layout_max 2 ", ".audio.wav", nullptr},
        {"six channels", 6, 2, 3, false, false, false, true, false, false,
         "-f s24le -ar 48000  -channel_layout 5.1 ", " -c:a pcm_s24le", " -map 1:a:0 ", "",
         ".audio.wav", nullptr},
        {"three channels", 3, 2, 4, false, false, false, true, false, false,
         "-f s32le -ar 48000  -channels 3  -guess_layout_max 2 ", " -c:a pcm_s32le", " -map 1:a:0 ",
         " -guess_layout_max 2 ", ".audio.wav", nullptr},
        {"unsigned 8-bit", 2, 1, 1, false, false, false, true, false, false,
         "-f u8 -ar 48000  -channels 2  -guess_layout_max 2 ", " -c:a pcm_u8", " -map 1:a:0 ",
         " -guess_layout_max 2 ", ".audio.wav", nullptr},
        {"float", 2, 3, 4, false, false, false, true, false, false,
         "-f f32le -ar 48000  -channels 2  -guess_layout_max 2 ", " -c:a pcm_f32le", " -map 1:a:0 ",
         " -guess_layout_max 2 ", ".audio.wav", nullptr},
        {"aac stereo", 2, 2, 2, false, false, false, false, false, false,
         "-f s16le -ar 48000  -channels 2  -guess_layout_max 2 ", " -c:a aac -b:a 256k",
         " -map 1:a:0 ", " -guess_layout_max 2 ", ".audio.m4a", nullptr},
        {"five channels as stereo tracks", 5, 2, 2, true, false, true, true, false, false,
         "-f s16le -ar 48000  -channels 5  -guess_layout_max 2 ",
         " -filter_complex [0:a]channelmap=map=0-FL|1-FR:channel_layout=stereo[s0];"
         "[0:a]channelmap=map=2-FL|3-FR:channel_layout=stereo[s1];[0:a]channelmap=map=4-FC:channel_layout=mono[s2]"
         " -map [s0] -map [s1] -map [s2] -c:a pcm_s16le -disposition:a default ",
         " -map 1:a:0  -map 1:a:1  -map 1:a:2 ", " -guess_layout_max 2 ", ".audio.mov", nullptr},
        {"three mono tracks", 3, 2, 2, true, true, false, false, false, false,
         "-f s16le -ar 48000  -channels 3  -guess_layout_max 2 ",
         " -filter_complex [0:a]channelmap=map=0-FC:channel_layout=mono[s0];"
         "[0:a]channelmap=map=1-FC:channel_layout=mono[s1];[0:a]channelmap=map=2-FC:channel_layout=mono[s2]"
         " -map [s0] -map [s1] -map [s2] -c:a aac -b:a 128k -disposition:a default ",
         " -map 1:a:0  -map 1:a:1  -map 1:a:2 ", " -guess_layout_max 2 ", ".audio.mov", nullptr},
        {"float reported with 2 bytes", 2, 3, 2, false, false, false, true, false, false,
         "-f f32le -ar 48000  -channels 2  -guess_layout_max 2 ", " -c:a pcm_f32le", " -map 1:a:0 ",
         " -guess_layout_max 2 ", ".audio.wav",
         "LaunchCompression Float should be 4 byte per sample"},
        {"five bytes per sample", 2, 2, 5, false, false, false, true, false, false, nullptr,
         nullptr, " -map 1:a:0 ", " -guess_layout_max 2 ", ".audio.wav",
         "LaunchCompression Wrong number of bytes for audio"},
        // Without video the audio file is the output: no temporary name, and the chosen codec
        // rather than the PCM intermediate of an audio-first export.
        {"audio only, rendered first", 2, 2, 2, false, false, false, false, true, true,
         "-f s16le -ar 48000  -channels 2  -guess_layout_max 2 ", " -c:a aac -b:a 256k",
         " -map 1:a:0 ", " -guess_layout_max 2 ", "", nullptr},
    };
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.what);
        wxCodec session(nullptr);
        session.SetHost(host.get());
        // ValidateFilePath is not called in this test, so the log path is set by hand and the rows
        // that record an error have a place in the scratch folder for it.
        session.logPath = wxString::FromUTF8((dir + "/audio.log").c_str());
        wxCodecInfo rec;
        rec.videoCodec = OVT_CODEC_PRORES_HQ;
        wxCodecInfo_SetInfo(&rec);
        session.info = &rec;
        rec.hasAudio = 1;
        rec.hasVideo = !c.noVideo;
        rec.audioFirst = c.audioFirst;
        rec.sampleRate = 48000;
        rec.channels = c.channels;
        rec.sampleType = c.sampleType;
        rec.bytesPerSample = c.bytesPerSample;
        rec.allChannels = c.allChannels;
        rec.monoTracks = c.mono;
        rec.stereoTracks = c.stereo;
        rec.audioPcm = c.pcm;
        rec.audioKbps = 256;
        // The slots are filled by hand because Launch does not run here. /bin/true ignores its
        // arguments and exits with 0, so starting it succeeds while the full command line stays
        // readable. The reference to the pointer makes each assignment land in the array.
        for (ListenFFmpegThread*& p : session.processes) {
            p = new ListenFFmpegThread(session.errorHandler, nullptr);
            p->commandPrefix = "/bin/true";
            p->outputPath = "/o/clip.mov";
        }
        session.processes[OVT_SLOT_AUDIO]->enabled = 1;

        const bool failed = session.LaunchAudioCompression();
        ListenFFmpegThread* audio = session.processes[OVT_SLOT_AUDIO];
        const std::string path = std::string("/o/clip.mov") + c.outputSuffix;
        // The suffix is added to the complete name, extension included: /o/clip.mov becomes
        // /o/clip.mov.audio.wav. In the audio-only row the path stays as it was.
        EXPECT_EQ(S(audio->outputPath), path);
        if (c.inputOptions) {
            // The pieces must come in this order, since ffmpeg applies options to the file that
            // follows them: input format before "-i -", which reads standard input, then the codec
            // arguments before the output path.
            EXPECT_EQ(S(audio->commandLine), std::string("/bin/true ") + c.inputOptions + " -i - " +
                                                 c.codecArgs + " " + path);
        }
        EXPECT_EQ(S(session.audioMapArgs), c.mapArgs);
        EXPECT_EQ(S(session.audioLayoutArgs), c.layoutArgs);
        // The second input for the video encoder is filled exactly in the row with audio rendered
        // first, and stays empty in the others.
        EXPECT_EQ(session.audioSecondInput.empty(), !c.audioFirst);
        if (c.error) {
            // The encoder is never started with a sample format it cannot be told.
            EXPECT_TRUE(failed);
            EXPECT_FALSE(audio->launched);
            EXPECT_NE(S(session.errorHandler->lastError.Get()).find(c.error), std::string::npos);
        } else {
            EXPECT_FALSE(failed);
            EXPECT_TRUE(audio->launched);
            // Float samples go to the encoder as 4 bytes, integer samples keep the size from the
            // record, for example 3 for s24le.
            EXPECT_EQ(rec.encoderBytesPerSample, int(c.sampleType == 3 ? 4 : c.bytesPerSample));
        }
        // Collects the started children before the objects of this pass are destroyed.
        session.WaitThreads();
    }
}

TEST_F(SessionFixture, AudioFirstGivesTheVideoEncoderItsSecondInput)
{
    struct Case {
        bool pcm, fileProvided;
        const char* want;
        bool launches;
    };
    // Input 0 is the video and input 1 the audio file, hence the maps 0:v:0 and 1:a:0. PCM audio
    // is already in its final form and is copied, whereas AAC is encoded from the PCM temporary at
    // the record's 320k. In the last row the host supplies the file: its path is used with the
    // blank escaped, and no audio encoder starts.
    const Case cases[] = {
        {true, false,
         "  -guess_layout_max 2  -i /o/clip.mov.audio.wav -map 0:v:0  -map 1:a:0  -c:a copy", true},
        {false, false,
         "  -guess_layout_max 2  -i /o/clip.mov.audio.wav -map 0:v:0  -map 1:a:0  -c:a aac -b:a 320k",
         true},
        {true, true,
         "  -guess_layout_max 2  -i /h/pre\\ rendered.wav -map 0:v:0  -map 1:a:0  -c:a copy",
         false},
    };
    for (const Case& c : cases) {
        // No host is set: the command is built from the record and the slots alone.
        wxCodec session(nullptr);
        wxCodecInfo rec;
        wxCodecInfo_SetInfo(&rec);
        session.info = &rec;
        rec.hasAudio = rec.hasVideo = 1;
        rec.audioFirst = 1;
        rec.audioFileProvided = c.fileProvided;
        // The path is present in every row but may only be used when audioFileProvided is on; the
        // first two rows expect the temporary file instead.
        rec.audioFilePath = L"/h/pre rendered.wav";
        rec.sampleRate = 48000;
        rec.channels = 2;
        rec.sampleType = 2;
        rec.bytesPerSample = 2;
        rec.audioPcm = c.pcm;
        rec.audioKbps = 320;
        for (ListenFFmpegThread*& p : session.processes) {
            p = new ListenFFmpegThread(session.errorHandler, nullptr);
            p->commandPrefix = "/bin/true";
            p->outputPath = "/o/clip.mov";
        }
        session.processes[OVT_SLOT_AUDIO]->enabled = !c.fileProvided;
        // A provided file is a success too, although no encoder is started for it; the launched
        // check below tells the two apart.
        EXPECT_FALSE(session.LaunchAudioCompression());
        EXPECT_EQ(S(session.audioSecondInput), c.want);
        // An audio-first temporary file is always PCM, whatever the final audio codec.
        if (!c.fileProvided) {
            EXPECT_NE(S(session.processes[OVT_SLOT_AUDIO]->commandLine).find(" -c:a pcm_s16le "),
                      std::string::npos);
        }
        EXPECT_EQ(bool(session.processes[OVT_SLOT_AUDIO]->launched), c.launches);
        session.WaitThreads();
    }
}

TEST_F(SessionFixture, ExpectedSamplesFromFramesAndRate)
{
    // num and den form the frame rate. fromCount chooses which frame number is used: the announced
    // frameCount when true, framesWritten when false.
    struct Case {
        int64_t frames;
        long long num;
        unsigned long long den;
        int rate;
        bool fromCount;
        int written;
        uint64_t want;
    };
    // The result is frames * sample rate * den / num, rounded to the nearest sample: 100 frames at
    // 30000/1001 give 160160. In the fourth-from-last row 50 written frames count, not the 100
    // announced, so 96000 is expected. In the tick rows 17 * 14942117647 is 254015999999, one
    // short of num, so cutting off the fraction would give 47999 instead of 48000. The product for
    // the day-long row is about 1.05e21, too large for a 64-bit integer.
    const Case cases[] = {
        {100, 25, 1, 48000, true, 0, 192000},
        {100, 30000, 1001, 48000, true, 0, 160160},
        {7, 24000, 1001, 44100, true, 0, 12875},  // 12875.36
        {1, 30000, 1001, 48000, true, 0, 1602},   // 1601.6: the nearest sample
        {100, 25, 1, 48000, false, 50, 96000},
        // A rate from whole host ticks (17 a second, each frame a fraction of a tick short) lands
        // a hair below the whole count, also over a day of frames.
        {17, 254016000000LL, 14942117647ULL, 48000, true, 0, 48000},
        {1468800, 254016000000LL, 14942117647ULL, 48000, true, 0, 4147200000ULL},
    };
    for (const Case& c : cases) {
        info->frameCount = c.frames;
        *info->frameRate = Fraction64(c.num, c.den);
        info->sampleRate = c.rate;
        codec->framesWritten = c.written;
        EXPECT_EQ(codec->ExpectedSamples(c.fromCount), c.want)
            << c.frames << " @ " << c.num << "/" << c.den;
    }
}

TEST_F(SessionFixture, SilencePaddingFillsUpToTheExpectedCount)
{
    // delivered and added count samples per channel, not bytes; silence is the byte value that the
    // padding must consist of.
    struct Case {
        uint64_t delivered;
        uint64_t added;
        unsigned bytesPerSample;
        int sampleType;
        uint8_t silence;
    };
    // 100 frames at 25 fps and 48000 Hz need 192000 samples, so 190000 delivered leaves 2000 to
    // add. A surplus, as with 200000, adds nothing and is not an error.
    const Case cases[] = {{190000, 2000, 2, 2, 0},
                          {180000, 12000, 2, 2, 0},
                          {192000, 0, 2, 2, 0},
                          {200000, 0, 2, 2, 0},
                          {191000, 1000, 4, 3, 0},
                          // Unsigned 8-bit audio is silent at its mid value, not at 0.
                          {191000, 1000, 1, 1, 0x80}};
    for (const Case& c : cases) {
        wxCodec session(nullptr);
        wxCodecInfo rec;
        session.info = &rec;
        rec.hasAudio = 1;
        rec.hasVideo = 1;
        rec.channels = 2;
        rec.bytesPerSample = c.bytesPerSample;
        rec.sampleType = c.sampleType;
        rec.sampleRate = 48000;
        rec.frameCount = 100;
        *rec.frameRate = Fraction64(25, 1);
        // The audio slot is a capture of the bytes it receives.
        auto* slot = new ListenFFmpegThread(session.errorHandler, nullptr);
        const std::string capture = dir + "/silence.raw";
        // tee copies its standard input to the file, so the capture holds exactly the bytes the
        // slot received. It truncates the file when it starts, which lets the rows share one name.
        slot->commandLine = wxString::FromUTF8(("/usr/bin/tee " + capture).c_str());
        slot->enabled = 1;
        session.processes[OVT_SLOT_AUDIO] = slot;
        ASSERT_FALSE(slot->Launch());
        // No Launch ran, so the running state is set by hand: writing is on, one stream is in use,
        // and the sample counter stands where the host's deliveries would have left it. No real
        // audio is sent, so the capture can hold nothing but padding.
        session.writing = 1;
        session.streamCount = 1;
        session.samplesWritten = c.delivered;

        session.EndAudioCompression(true);
        // The capture is complete only once tee has ended, so the wait must come before the file
        // is read.
        EXPECT_TRUE(slot->Wait_());
        const std::vector<uint8_t> bytes = ReadBytes(capture);
        // Two channels turn samples into bytes: 2000 added samples of 2 bytes make 8000 bytes, and
        // 1000 of 4 bytes make 8000 as well.
        EXPECT_EQ(bytes.size(), c.added * 2 * c.bytesPerSample) << c.delivered;
        // A count of silence bytes equal to the size means no other value occurs; with no padding
        // both are 0.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), c.silence), std::ptrdiff_t(bytes.size()));
        // The counter ends at the expected total after padding, but a surplus stays counted in
        // full: 200000 remains 200000.
        EXPECT_EQ(session.samplesWritten, std::max<uint64_t>(c.delivered, 192000));
        ASSERT_FALSE(session.logLines.empty());
        const std::string line = S(session.logLines.Last());
        EXPECT_NE(line.find("Host exported audio samples : \t " + std::to_string(c.delivered)),
                  std::string::npos);
        EXPECT_NE(line.find("Expected audio samples : \t 192000"), std::string::npos);
        EXPECT_NE(line.find("Adding silenced samples : \t " + std::to_string(c.added)),
                  std::string::npos);
        EXPECT_TRUE(session.audioEnded);
        // A second end does nothing.
        const size_t lines = session.logLines.size();
        // Ending the audio twice must neither pad again nor log another line, because the end can
        // be requested more than once in a session.
        session.EndAudioCompression(true);
        EXPECT_EQ(session.logLines.size(), lines);
    }
}

TEST_F(SessionFixture, WriteCompressionRefusesSlotsThatAreNotInUse)
{
    codec->writing = 1;
    codec->streamCount = 1;
    const char data[4] = {};
    // -1 and 3 lie outside the three slots. 1 and 2 are real slots, but beyond the stream count of
    // 1 and filled below with threads that are never launched.
    for (int slot : {-1, 1, 2, 3}) {
        // The earlier error is cleared so that each pass proves its own refusal and not the one
        // before.
        codec->errorHandler->Reset();
        if (slot >= 0 && slot < 3) {
            delete codec->processes[slot];
            codec->processes[slot] = new ListenFFmpegThread(codec->errorHandler, nullptr);
        }
        EXPECT_FALSE(codec->WriteCompression(data, 4, slot)) << slot;
        EXPECT_NE(S(codec->errorHandler->lastError.Get()).find("WriteCompression Wrong Thread ID"),
                  std::string::npos);
    }
    // Not writing yet: accepted silently.
    codec->writing = 0;
    // Slot 7 does not exist, yet the call passes: the writing flag is tested before the slot
    // number.
    EXPECT_TRUE(codec->WriteCompression(data, 4, 7));
}

// ---------------------------------------------------------------------------------------------
// Session log and report files

namespace {

// Puts a thread that is never launched into a slot, with the name, command line, report file and
// error output that a finished encoder would have left. A null reportText sets the path but
// creates no file, and a null stderrText leaves the error output empty.
void FakeSlot(wxCodec& codec, int slot, const wxString& name, const std::string& report,
              const char* reportText, bool enabled, const char* stderrText)
{
    auto* p = new ListenFFmpegThread(codec.errorHandler, nullptr);
    p->name = name;
    p->enabled = enabled;
    p->commandLine = "/x/fftorlin -i - " + name;
    p->reportPath = wxString::FromUTF8(report.c_str());
    if (reportText)
        WriteFile(report, reportText);
    if (stderrText)
        p->errorChunks.Add(stderrText);
    // The array holds raw pointers, so the thread that Launch put there is deleted before its
    // place is taken.
    delete codec.processes[slot];
    codec.processes[slot] = p;
}

// Launches a video-only export to clip.mov in `dir`, so that the session holds its private
// folder, where the encoders' reports lie; answers that folder.
std::string LaunchForReports(wxCodec& codec, wxCodecInfo& info, const std::string& dir)
{
    wxCodecInfo_SetInfo(&info);
    info.hasVideo = 1;
    info.hasAudio = 0;
    wxString out = wxString::FromUTF8((dir + "/clip.mov").c_str()), project;
    EXPECT_EQ(codec.ValidateFilePath(&info, out, project), 0);
    // EXPECT is used rather than ASSERT because a fatal assertion returns without a value, which
    // does not compile in a function that answers a string.
    EXPECT_FALSE(codec.Launch()) << S(codec.errorHandler->lastError.Get());
    return S(codec.workFolder);
}

}  // namespace

TEST_F(SessionFixture, SessionLogLayoutWithReportsOfEveryEnabledSlot)
{
    host->hostVersionText = L"25.1";
    const std::string work = LaunchForReports(*codec, *info, dir);
    codec->logPath = wxString::FromUTF8((dir + "/clip.mov.log").c_str());
    // Launch has already logged its summary; it is cleared because the whole file is compared
    // below and may contain only the two lines added here.
    codec->logLines.Clear();
    codec->AddLog("first line");
    codec->AddLog("second line");
    // Audio-only export: slot 1 runs alone with a stream count of 1.
    codec->streamCount = 1;
    // Slots 0 and 2 are not enabled and must not appear in the log. Slot 1 is enabled and must,
    // although its index is not below the stream count: the enabled flag decides, not the count.
    FakeSlot(*codec, 0, "Video Encoding", work + "/movie_0.log", nullptr, false, nullptr);
    FakeSlot(*codec, 1, "Audio encoding", work + "/movie_1.log", "REPORT ONE\n", true,
             "stderr one");
    FakeSlot(*codec, 2, "AV Muxing", work + "/movie_2.log", nullptr, false, nullptr);

    codec->WriteLog(false);
    EXPECT_TRUE(codec->logWritten);
    // The layout is compared character by character. The encoder's error text is expected twice:
    // once in the error summary near the top and again at the end of its own section, after the
    // command line and the report.
    const std::string want = "\n---------------------------------"
                             "\n-- Encoding Loop In Desktop (25.1) "
                             "\n---------------------------------\n"
                             "\nOvelta 1.11.2\n"
                             "\nfirst line\n"
                             "\nsecond line\n"
                             "\n---------------------------------"
                             "\n-- Errors in fftorlin "
                             "\n---------------------------------\n\n"
                             "Audio encoding\nstderr one\n\n"
                             "\n\nWorking folder of the encoders: " +
                             work +
                             "\n\n---------------------------------"
                             "\n-- Audio encoding "
                             "\n---------------------------------\n\n"
                             "/x/fftorlin -i - Audio encoding\n\n"
                             "REPORT ONE\n"
                             "stderr one";
    EXPECT_EQ(ReadFile(dir + "/clip.mov.log"), want);

    // Rewritten from the start on every write.
    codec->AddLog("third");
    codec->WriteLog(false);
    const std::string again = ReadFile(dir + "/clip.mov.log");
    // The heading at position 0 shows that the file was replaced, and the new line shows that the
    // log lines were written out again in full.
    EXPECT_EQ(again.find("\n---------------------------------\n-- Encoding Loop"), 0u);
    EXPECT_NE(again.find("\nthird\n"), std::string::npos);

    // Once the log holds the reports they go, also the one of a slot beyond the stream count.
    codec->DeleteTempLogsFile();
    EXPECT_FALSE(Exists(work + "/movie_1.log"));
}

TEST_F(SessionFixture, UnwritableLogRecordsErrorAndKeepsReports)
{
    const std::string work = LaunchForReports(*codec, *info, dir);
    // The parent folder does not exist, so opening the log must fail.
    codec->logPath = wxString::FromUTF8((dir + "/missing-folder/clip.mov.log").c_str());
    FakeSlot(*codec, 0, "Video Encoding", work + "/movie_0.log", "REPORT ZERO", true, nullptr);
    codec->streamCount = 1;
    codec->WriteLog(false);
    EXPECT_FALSE(codec->logWritten);
    EXPECT_TRUE(codec->HasError());
    EXPECT_EQ(
        S(codec->errorHandler->lastError.Get()).find("Impossible to open and write file err #"),
        0u);
    EXPECT_NE(S(codec->errorHandler->lastError.Get()).find("missing-folder/clip.mov.log"),
              std::string::npos);
    // With logWritten still false the delete request must leave the report alone, since its text
    // has not reached any log and this file is the only copy.
    codec->DeleteTempLogsFile();
    EXPECT_TRUE(Exists(work + "/movie_0.log"));
}

// Once the movie is at its path, a session log that cannot be written there fails nothing: no
// error is recorded, and why the log is missing is kept for the user.
TEST_F(SessionFixture, LogThatCannotFollowThePublishedMovieIsNoError)
{
    LaunchForReports(*codec, *info, dir);
    codec->writeLogAlways = 1;
    const std::string log = dir + "/clip.mov.log";
    // A folder at the log's own path makes the open fail with "Is a directory". Unlike missing
    // write permission, this also holds when the tests run as root.
    ASSERT_EQ(mkdir(log.c_str(), 0777), 0);
    codec->logPath = wxString::FromUTF8(log.c_str());
    // This flag separates the case from the unwritable log in the test above: after publishing,
    // the same kind of failure goes to LogProblem and is not recorded as an error.
    codec->published = 1;
    codec->WriteLog(false);
    EXPECT_FALSE(codec->logWritten);
    EXPECT_FALSE(codec->HasError()) << S(codec->errorHandler->lastError.Get());
    EXPECT_EQ(S(codec->LogProblem())
                  .find("The session log could not be written at " + log + ": Is a directory."),
              0u)
        << S(codec->LogProblem());
}

TEST_F(SessionFixture, ErrorBeforeLaunchGoesToLastLogInTheLocalFolder)
{
    host->SetKestrowFolder();
    const std::string local = wxString(host->GetLocalFolder()).ToStdString(wxConvUTF8);
    // A guard before anything is created: if the local folder were outside the temporary home, the
    // test would write into the real user's files.
    ASSERT_EQ(local.rfind(home, 0), 0u) << local;
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(local.c_str()), 0777, wxPATH_MKDIR_FULL));
    // The host is handed over again because the fixture did so before the host's folder was set;
    // the session's log path before any launch comes from that folder.
    codec->SetHost(host.get());
    EXPECT_EQ(S(codec->logPath), local + "LastLog.txt");

    codec->ShowError("something broke");
    codec->CheckError();
    const std::string text = ReadFile(local + "LastLog.txt");
    EXPECT_NE(text.find("\nsomething broke\n"), std::string::npos);
    // At most four rewrites per handler.
    for (int i = 0; i < 10; ++i)
        codec->CheckError();
    // CheckError ran eleven times in all, once above and ten times in the loop, but the counter
    // stops at 4.
    EXPECT_EQ(codec->errorHandler->loggedCount, 4u);
}

// ---------------------------------------------------------------------------------------------
// Small helpers and the plug-in holder

TEST(SessionHelpers, ArrayStringJoinAndAccessibility)
{
    wxArrayString items;
    // An empty list must give an empty string, not the bare prefix, or the command line would
    // carry an option without a value. The separator goes only between items, so a single item has
    // none.
    EXPECT_EQ(ArrayStringJoin(items, "-movflags +", "+"), "");
    items.Add("write_colr");
    EXPECT_EQ(ArrayStringJoin(items, "-movflags +", "+"), "-movflags +write_colr");
    items.Add("faststart");
    EXPECT_EQ(ArrayStringJoin(items, "-movflags +", "+"), "-movflags +write_colr+faststart");

    EXPECT_EQ(CheckFileExistsAccessibility("/nonexistent/ovt/file"), " None, Read KO, Write KO");
}

TEST(SessionHelpers, HostSessionDeletesSessionHostAndRecordButNotTheBuffer)
{
    ScopedTempHome home;
    // The buffer lives on the stack, so a holder that tried to free it would break the test at
    // once.
    char frameBuffer[16];
    auto* holder = new bvHostSession();
    holder->host = new ovtHost(BV_PLUGIN_PPRO, OVT_HOST_PPRO, false, false, true);
    // The holder has no session pointer of its own set here; the session hangs on the host's
    // currentCodec and has to be released through it.
    holder->host->currentCodec = new wxCodec(nullptr);
    holder->info = new wxCodecInfo();
    holder->pixBuffer = frameBuffer;
    delete holder;  // ASan reports a leak or a double free if the order or ownership is wrong

    // The second half checks reset instead of the destructor. Host and record are locals, so reset
    // may only drop the pointers, never delete. This holder is declared first and destroyed last,
    // after both locals are gone, so no pointer to them may remain in it.
    bvHostSession kept;
    ovtHost host(BV_PLUGIN_AE, OVT_HOST_AE, false, false, true);
    wxCodecInfo rec;
    kept.host = &host;
    kept.info = &rec;
    kept.pixBuffer = frameBuffer;
    kept.optionsDialogOpened = 1;
    kept.reset();
    EXPECT_EQ(kept.host, nullptr);
    EXPECT_EQ(kept.info, nullptr);
    EXPECT_EQ(kept.pixBuffer, nullptr);
    EXPECT_EQ(kept.optionsDialogOpened, 0);
}
