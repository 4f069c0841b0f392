// The checks both chaos modes judge a run by, fed made-up outcomes: each wrong verdict and each
// leftover must be flagged, and an outcome that is right must pass. A check that cannot fail
// would let every fault of a plug-in through the chaos runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "StandInChecks.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"

namespace {

using standin::Answer;
using standin::ExportOutcome;
using standin::Findings;

// A clean success: five frames at 25 frames a second with AAC sound, the movie alone in its
// folder.
ExportOutcome Success()
{
    ExportOutcome o;
    o.frames = 5;
    o.seconds = 0.2;
    o.soundAsked = true;
    o.answer = Answer::Success;
    o.folder = "/out";
    o.movieName = "clip.mov";
    o.pathTaken = true;
    o.movie.readable = true;
    o.movie.videoFrames = 5;
    o.movie.hasSound = true;
    o.movie.soundRate = 48000;
    o.movie.soundSamples = 10240;  // 9600 rounded up to whole AAC packets
    o.names = {"clip.mov"};
    return o;
}

// A failure with a fault injected, the old file kept and the session log written.
ExportOutcome Failure()
{
    ExportOutcome o = Success();
    o.answer = Answer::Failure;
    o.injected = true;
    o.errors = {"Ovelta Error: the encoder stopped"};
    o.hadOld = true;
    o.oldContent = "OLD FILE";
    o.oldKept = true;
    o.movie = standin::MovieReading();
    o.names = {"clip.mov", "clip.mov.log"};
    return o;
}

// The user's cancel, answered as one, with nothing left.
ExportOutcome Cancel()
{
    ExportOutcome o = Success();
    o.answer = Answer::Cancel;
    o.userCancelled = true;
    o.injected = true;
    o.pathTaken = false;
    o.movie = standin::MovieReading();
    o.names = {};
    return o;
}

Findings Judge(const ExportOutcome& o)
{
    Findings f;
    standin::CheckVerdict(o, &f);
    standin::CheckLeftovers(o, &f);
    return f;
}

std::string Reasons(const Findings& f)
{
    std::string text;
    for (const std::string& r : f.reasons)
        text += r + "\n";
    return text;
}

enum class Kind {
    Wrong,
    Leftover
};

struct BadCase {
    const char* name;
    std::function<ExportOutcome()> outcome;
    Kind kind;
    const char* reason;
};

TEST(ChaosChecks, EveryWrongOutcomeIsFlagged)
{
    const std::vector<BadCase> cases = {
        {"MovieOneFrameShort",
         [] {
             ExportOutcome o = Success();
             o.movie.videoFrames = 4;
             return o;
         },
         Kind::Wrong, "reads 4 frames of 5"},
        // One frame asked, ten written: "video,1" is the start of "video,10".
        {"TenFramesForOne",
         [] {
             ExportOutcome o = Success();
             o.frames = 1;
             o.seconds = 0.04;
             o.movie.videoFrames = 10;
             o.movie.soundSamples = 2048;
             return o;
         },
         Kind::Wrong, "reads 10 frames of 1"},
        {"MovieUnreadable",
         [] {
             ExportOutcome o = Success();
             o.movie = standin::MovieReading();
             return o;
         },
         Kind::Wrong, "no readable movie"},
        {"OldFileLeftOnSuccess",
         [] {
             ExportOutcome o = Success();
             o.hadOld = true;
             o.oldKept = true;
             return o;
         },
         Kind::Wrong, "old file is still at the path"},
        {"SoundLost",
         [] {
             ExportOutcome o = Success();
             o.movie.hasSound = false;
             o.movie.soundSamples = 0;
             return o;
         },
         Kind::Wrong, "has no sound"},
        // One frame of sound (1920 samples) missing.
        {"SoundShort",
         [] {
             ExportOutcome o = Success();
             o.movie.soundSamples = 7680;
             return o;
         },
         Kind::Wrong, "sound lasts 0.1600 s of 0.2000 s"},
        {"SoundTooLong",
         [] {
             ExportOutcome o = Success();
             o.movie.soundSamples = 9600 + 2 * standin::kSoundPacket;
             return o;
         },
         Kind::Wrong, "sound lasts"},
        {"SoundNotAsked",
         [] {
             ExportOutcome o = Success();
             o.soundAsked = false;
             return o;
         },
         Kind::Wrong, "sound that was not asked for"},
        {"SuccessPostingAnError",
         [] {
             ExportOutcome o = Success();
             o.errors = {"Ovelta Error: something"};
             return o;
         },
         Kind::Wrong, "a success posted the error"},
        {"FailureWithNothingInjected",
         [] {
             ExportOutcome o = Failure();
             o.injected = false;
             return o;
         },
         Kind::Wrong, "failure with nothing injected"},
        {"FailureLeavingAFile",
         [] {
             ExportOutcome o = Failure();
             o.hadOld = false;
             o.oldKept = false;
             return o;
         },
         Kind::Wrong, "failure, but a file is at the path"},
        {"FailureChangingTheOldFile",
         [] {
             ExportOutcome o = Failure();
             o.oldKept = false;
             return o;
         },
         Kind::Wrong, "failure, but the old file at the path changed"},
        {"CancelPostingAnError",
         [] {
             ExportOutcome o = Cancel();
             o.errors = {"Ovelta Error: the export stopped"};
             return o;
         },
         Kind::Wrong, "a cancel posted the error 'Ovelta Error: the export stopped'"},
        {"CancelAnsweredAsAnError",
         [] {
             ExportOutcome o = Cancel();
             o.answer = Answer::Failure;
             o.errors = {"Ovelta Error: the export stopped"};
             return o;
         },
         Kind::Wrong, "cancel was answered with failure"},
        {"CancelAnsweredWithSuccess",
         [] {
             ExportOutcome o = Success();
             o.userCancelled = true;
             return o;
         },
         Kind::Wrong, "cancel was answered with success"},
        {"CancelWithoutOne",
         [] {
             ExportOutcome o = Cancel();
             o.userCancelled = false;
             return o;
         },
         Kind::Wrong, "where the host asked for none"},
        {"CancelLeavingAFile",
         [] {
             ExportOutcome o = Cancel();
             o.pathTaken = true;
             o.names = {"clip.mov"};
             return o;
         },
         Kind::Wrong, "cancel, but a file is at the path"},
        {"StrayFile",
         [] {
             ExportOutcome o = Success();
             o.names.push_back("clip.mov.part");
             return o;
         },
         Kind::Leftover, "stray file clip.mov.part"},
        {"PrivateFolderAfterSuccess",
         [] {
             ExportOutcome o = Success();
             o.names.push_back(".ovelta-x1Y2z3");
             return o;
         },
         Kind::Leftover, "private folder .ovelta-x1Y2z3 left"},
        // Kept only where a failure's error tells the user so.
        {"PrivateFolderNamedByNoError",
         [] {
             ExportOutcome o = Failure();
             o.names.push_back(".ovelta-x1Y2z3");
             return o;
         },
         Kind::Leftover, "private folder .ovelta-x1Y2z3 left"},
        {"LogOfACancel",
         [] {
             ExportOutcome o = Cancel();
             o.names = {"clip.mov.log"};
             return o;
         },
         Kind::Leftover, "session log clip.mov.log left by a cancel"},
        {"LogOfASuccess",
         [] {
             ExportOutcome o = Success();
             o.names.push_back("clip.mov.log");
             return o;
         },
         Kind::Leftover, "session log clip.mov.log left by a success"},
    };
    for (const BadCase& c : cases) {
        const Findings f = Judge(c.outcome());
        EXPECT_EQ(f.wrong, c.kind == Kind::Wrong) << c.name << "\n" << Reasons(f);
        EXPECT_EQ(f.leftover, c.kind == Kind::Leftover) << c.name << "\n" << Reasons(f);
        EXPECT_NE(Reasons(f).find(c.reason), std::string::npos) << c.name << "\n" << Reasons(f);
    }
}

struct GoodCase {
    const char* name;
    std::function<ExportOutcome()> outcome;
};

TEST(ChaosChecks, RightOutcomesPass)
{
    const std::vector<GoodCase> cases = {
        {"Success", Success},
        {"SuccessWithExactPcmSound",
         [] {
             ExportOutcome o = Success();
             o.movie.soundSamples = 9600;
             return o;
         }},
        // 29.97 frames a second: a frame is 1601.6 samples, written as 1601.
        {"SuccessWithARateOfNoWholeSamples",
         [] {
             ExportOutcome o = Success();
             o.frames = 1;
             o.seconds = 1001.0 / 30000;
             o.movie.videoFrames = 1;
             o.movie.soundSamples = 1601;
             return o;
         }},
        {"GifWithoutSound",
         [] {
             ExportOutcome o = Success();
             o.soundAsked = false;
             o.movie.hasSound = false;
             o.movieName = "clip.gif";
             o.names = {"clip.gif"};
             return o;
         }},
        {"SuccessWithLogsAsked",
         [] {
             ExportOutcome o = Success();
             o.logsAsked = true;
             o.names.push_back("clip.mov.log");
             return o;
         }},
        {"FailureKeepingTheOldFileAndItsLog", Failure},
        {"FailureOfSettingsPastALimit",
         [] {
             ExportOutcome o = Failure();
             o.injected = false;
             o.limit = "odd 4:2:0 size";
             return o;
         }},
        {"FailedMuxKeepsTheStreamsWhereItsErrorSays",
         [] {
             ExportOutcome o = Failure();
             o.errors.push_back("Ovelta Error: the streams are in /out/.ovelta-x1Y2z3");
             o.names.push_back(".ovelta-x1Y2z3");
             return o;
         }},
        {"Cancel", Cancel},
        {"CancelKeepingTheOldFile",
         [] {
             ExportOutcome o = Cancel();
             o.hadOld = true;
             o.oldContent = "OLD FILE";
             o.pathTaken = true;
             o.oldKept = true;
             o.names = {"clip.mov"};
             return o;
         }},
        {"CancelWithLogsAsked",
         [] {
             ExportOutcome o = Cancel();
             o.logsAsked = true;
             o.names = {"clip.mov.log"};
             return o;
         }},
    };
    for (const GoodCase& c : cases) {
        const Findings f = Judge(c.outcome());
        EXPECT_TRUE(f.Clean()) << c.name << "\n" << Reasons(f);
    }
}

TEST(ChaosChecks, KnownLimitsOfCodecsAndContainers)
{
    using standin::Codec;
    struct LimitCase {
        Codec codec;
        bool mp4;
        int width, height;
        bool interlaced;
        int channels;
        bool aac;
        int channelsInATrack;
        double framesPerSecond;
        bool limited;
    };
    const std::vector<LimitCase> cases = {
        {Codec::H264, true, 64, 48, false, 2, false, 0, 25, false},
        {Codec::H264, false, 63, 48, false, 2, false, 0, 25, true},
        {Codec::H264, false, 64, 46, true, 2, false, 0, 25, true},
        {Codec::H264Rgb, false, 63, 47, false, 2, false, 0, 25, false},
        {Codec::H265, false, 64, 64, false, 2, false, 0, 25, false},
        {Codec::H265, false, 64, 14, false, 2, false, 0, 25, true},
        {Codec::H265, false, 36, 18, false, 2, false, 0, 25, true},
        {Codec::ProRes, false, 63, 47, true, 2, false, 0, 25, false},
        {Codec::ProRes, true, 64, 48, false, 2, false, 0, 25, true},
        {Codec::Hap, false, 64, 48, false, 0, false, 0, 25, false},
        {Codec::Hap, false, 64, 50, false, 0, false, 0, 25, true},
        {Codec::Gif, true, 64, 48, false, 0, false, 0, 25, true},
        {Codec::ProRes, false, 64, 48, false, 32, false, 0, 25, false},
        {Codec::ProRes, false, 64, 48, false, 33, false, 0, 25, true},
        {Codec::H264, false, 64, 48, false, 8, true, 8, 25, false},
        {Codec::H264, false, 64, 48, false, 9, true, 9, 25, true},
        {Codec::ProRes, false, 64, 48, false, 9, false, 9, 25, false},
        {Codec::H264, false, 64, 48, false, 7, true, 7, 25, true},
        {Codec::ProRes, false, 64, 48, false, 7, false, 7, 25, false},
        {Codec::Gif, false, 64, 48, false, 0, false, 0, 50, false},
        {Codec::Gif, false, 64, 48, false, 0, false, 0, 60, true},
        {Codec::ProRes, false, 64, 48, false, 2, false, 0, 255, false},
        {Codec::H264, true, 64, 48, false, 2, false, 0, 256, true},
    };
    for (const LimitCase& c : cases) {
        standin::Request r;
        r.codec = c.codec;
        r.mp4 = c.mp4;
        r.width = c.width;
        r.height = c.height;
        r.interlaced = c.interlaced;
        r.channels = c.channels;
        r.aac = c.aac;
        r.channelsInATrack = c.channelsInATrack;
        r.framesPerSecond = c.framesPerSecond;
        EXPECT_EQ(!standin::KnownLimit(r).empty(), c.limited)
            << int(c.codec) << " " << c.width << "x" << c.height << " mp4=" << c.mp4
            << " channels=" << c.channels << " fps=" << c.framesPerSecond;
    }
}

int Exited(int code) { return code << 8; }

// A child that ends before its checks ran (the plug-in exits the process, or the run is cut
// short) is a crash, whatever its exit code.
TEST(ChaosChecks, AChildWithoutItsCompleteFindingsIsACrash)
{
    Findings found;
    found.faulted = true;
    found.Leftover("stray file clip.mov.part\nsecond line");
    const std::string record = standin::FindingsRecord(found);

    Findings read;
    std::string why;
    ASSERT_TRUE(standin::ReadFindingsRecord(Exited(0), record, &read, &why)) << why;
    EXPECT_TRUE(read.faulted);
    EXPECT_TRUE(read.leftover);
    EXPECT_FALSE(read.wrong || read.imbalance);
    EXPECT_EQ(read.reasons, std::vector<std::string>{"stray file clip.mov.part second line"});

    struct EarlyEnd {
        const char* name;
        int status;
        std::string record;
        const char* why;
    };
    const std::vector<EarlyEnd> cases = {
        {"ExitZeroWithNothing", Exited(0), "", "ended before its checks were done"},
        {"ExitZeroCutShort", Exited(0), record.substr(0, record.size() - 3),
         "ended before its checks were done"},
        {"ExitCode", Exited(3), record, "exit code 3"},
        {"Signal", SIGSEGV, record, "crashed (signal 11)"},
    };
    for (const EarlyEnd& c : cases) {
        why.clear();
        EXPECT_FALSE(standin::ReadFindingsRecord(c.status, c.record, &read, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ChaosChecks, SessionLogsAreAskedOnlyByTheSetting)
{
    ovttest::TempDir home;
    ASSERT_TRUE(home.ok());
    const std::string settings = home.path() + "/Brenvik/Ovelta/Config.ini";
    EXPECT_FALSE(standin::SessionLogsAsked(home.path()));
    ASSERT_TRUE(ovttest::MakeFolders(home.path() + "/Brenvik/Ovelta"));
    ASSERT_TRUE(ovttest::WriteFile(settings, "[General]\nopenDirEnd=1\nwriteLog=0\n"));
    EXPECT_FALSE(standin::SessionLogsAsked(home.path()));
    ASSERT_TRUE(ovttest::WriteFile(settings, "[General]\r\nwriteLog=1\r\n"));
    EXPECT_TRUE(standin::SessionLogsAsked(home.path()));
}

// The disk as the checks read it, from a movie the stock encoder wrote: five frames and 0.2 s of
// sound at 48 kHz.
TEST(ChaosChecks, TheDiskIsReadFromTheMovieAndItsFolder)
{
    ovttest::TempDir out;
    ASSERT_TRUE(out.ok());
    const std::string movie = out.path() + "/clip.mov";
    const ovttest::RunResult made = ovttest::RunProgram(
        {"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
         "testsrc=size=64x48:rate=25:duration=0.2", "-f", "lavfi", "-i",
         "sine=sample_rate=48000:duration=0.2", "-c:v", "mpeg4", "-c:a", "pcm_s16le", movie});
    ASSERT_EQ(made.code(), 0) << made.err;

    ExportOutcome o;
    o.folder = out.path();
    o.movieName = "clip.mov";
    standin::ReadDisk(&o);
    EXPECT_TRUE(o.pathTaken);
    EXPECT_FALSE(o.oldKept);
    EXPECT_TRUE(o.movie.readable);
    EXPECT_EQ(o.movie.videoFrames, 5);
    EXPECT_TRUE(o.movie.hasSound);
    EXPECT_EQ(o.movie.soundRate, 48000);
    EXPECT_EQ(o.movie.soundSamples, 9600);
    EXPECT_EQ(o.names, std::vector<std::string>{"clip.mov"});

    // The old file, untouched, is no movie.
    ASSERT_TRUE(ovttest::WriteFile(movie, "OLD FILE"));
    ASSERT_TRUE(ovttest::WriteFile(movie + ".log", "log"));
    o.hadOld = true;
    o.oldContent = "OLD FILE";
    standin::ReadDisk(&o);
    EXPECT_TRUE(o.oldKept);
    EXPECT_FALSE(o.movie.readable);
    EXPECT_EQ(o.names.size(), 2u);

    ASSERT_TRUE(ovttest::WriteFile(movie, "NOT A MOVIE"));
    standin::ReadDisk(&o);
    EXPECT_TRUE(o.pathTaken);
    EXPECT_FALSE(o.oldKept);
    EXPECT_FALSE(o.movie.readable);
}

}  // namespace
