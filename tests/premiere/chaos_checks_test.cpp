// The checks both chaos modes judge a run by, fed made-up outcomes: each wrong verdict and each
// leftover must be flagged, and an outcome that is right must pass. A check that cannot fail
// would let every fault of a plug-in through the chaos runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "StandInChecks.h"
#include "StandInFork.h"
#include "StandInSettings.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"

// Present in a program built with LeakSanitizer.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

using standin::Answer;
using standin::ExportOutcome;
using standin::Findings;

// A channel of 0.2 s at 48 kHz that carries the tone asked of it from start to end.
standin::ChannelReading Sounding()
{
    standin::ChannelReading c;
    c.frequency = 200;
    c.toneShare = 0.99;
    // The range is 0.2 s at 48,000 samples a second, so 9600 samples, and these are indices into
    // it: sound from the first sample, 0, to the last, 9599. A case with another range must move
    // lastLoud along with it.
    c.firstLoud = 0;
    c.lastLoud = 9599;
    // A tone passes through zero twice in each period, so even an unbroken one has short quiet
    // runs. A reading of 0 here would be less like a measured channel.
    c.longestQuiet = 8;
    return c;
}

// A track of `channels` channels, each carrying the tone asked of it, and what was asked of it.
standin::TrackReading Track(int channels, const char* layout, long long samples,
                            const char* codec = "aac")
{
    standin::TrackReading t;
    t.codec = codec;
    t.rate = 48000;
    t.channels = channels;
    t.layout = layout;
    t.samples = samples;
    // Each channel gets the same reading, 200 Hz included, although TrackAsked asks 250 Hz of the
    // second channel, 300 Hz of the third and so on. The outcomes still pass because a channel is
    // judged by toneShare, the share of its sound that is the tone asked; the frequency shows up
    // in the messages.
    t.channel.assign(size_t(channels), Sounding());
    return t;
}

// This function shares its name with the type standin::TrackAsked, so the type has to be written
// with its namespace wherever it is meant.
standin::TrackAsked TrackAsked(int channels, const char* layout)
{
    standin::TrackAsked t;
    t.channels = channels;
    t.layout = layout;
    // Each channel is asked for a tone of its own, so that swapped or mixed channels can be told
    // apart: six channels get 200, 250, 300, 350, 400 and 450 Hz.
    for (int c = 0; c < channels; ++c)
        t.tones.push_back(200.0 + 50.0 * c);
    return t;
}

// A clean success: five 64 x 48 H.264 frames at 25 frames a second in a MOV file with stereo AAC
// sound, the movie alone in its folder.
ExportOutcome Success()
{
    ExportOutcome o;
    // The numbers depend on one another: 5 frames at 25 a second last 0.2 s, which is 9600 samples
    // at 48 kHz. A case that changes one of them has to change the others too, unless the mismatch
    // is the fault it tests.
    o.frames = 5;
    o.seconds = 0.2;
    o.soundAsked = true;
    o.container = "mov";
    o.videoCodec = "h264";
    o.width = 64;
    o.height = 48;
    o.framesPerSecond = 25;
    o.aac = true;
    o.soundRate = 48000;
    o.tracks = {TrackAsked(2, "stereo")};
    // From here on the fields tell what came out, while those above tell what was asked. The
    // checks compare the two halves, so most bad cases spoil just one of them.
    o.answer = Answer::Success;
    o.folder = "/out";
    o.movieName = "clip.mov";
    o.pathTaken = true;
    o.movie.readable = true;
    o.movie.container = "mov";
    o.movie.videoCodec = "h264";
    o.movie.width = 64;
    o.movie.height = 48;
    o.movie.frameRate = 25;
    o.movie.videoSeconds = 0.2;
    o.movie.videoFrames = 5;
    o.movie.tracks = {Track(2, "stereo", 10240)};  // 9600 rounded up to whole AAC packets
    // Everything found in the folder, the movie included. A name pushed onto this list stands for
    // one more file or folder left there.
    o.names = {"clip.mov"};
    return o;
}

// The same with 5.1 sound in PCM.
ExportOutcome SurroundSuccess()
{
    ExportOutcome o = Success();
    // With aac off the track has to hold the range's 9600 samples exactly, so the movie's track is
    // built with 9600 and not with the 10240 of whole AAC packets.
    o.aac = false;
    o.tracks = {TrackAsked(6, "5.1")};
    o.movie.tracks = {Track(6, "5.1", 9600, "pcm_s16le")};
    return o;
}

// A failure with a fault injected, the old file kept and the session log written.
ExportOutcome Failure()
{
    ExportOutcome o = Success();
    o.answer = Answer::Failure;
    // A failure needs an excuse, here a fault that fired, and it needs to be told, here by the
    // posted error. The bad cases take away one or the other.
    o.injected = true;
    o.errors = {"Ovelta Error: the encoder stopped"};
    // pathTaken stays true from Success, because the old file is what sits at the path. That is
    // right after a failure as long as oldKept says its content is unchanged.
    o.hadOld = true;
    o.oldContent = "OLD FILE";
    o.oldKept = true;
    // A default reading stands for no readable movie: the old file at the path is not one.
    o.movie = standin::MovieReading();
    // The first name is the old file, the second the session log that a failure owes.
    o.names = {"clip.mov", "clip.mov.log"};
    return o;
}

// The user's cancel, answered as one, with nothing left.
ExportOutcome Cancel()
{
    ExportOutcome o = Success();
    o.answer = Answer::Cancel;
    o.userCancelled = true;
    // A fault fired as well, yet the answer is still right because the user cancelled.
    // CancelWithoutOne clears userCancelled and leaves this set, which shows that a fault does not
    // excuse a cancel nobody asked for.
    o.injected = true;
    o.pathTaken = false;
    o.movie = standin::MovieReading();
    o.names = {};
    return o;
}

// Runs both checks on one Findings, so their flags and reasons gather in the same place and a case
// can see that the other check kept quiet.
Findings Judge(const ExportOutcome& o)
{
    Findings f;
    standin::CheckVerdict(o, &f);
    standin::CheckLeftovers(o, &f);
    return f;
}

// Puts each reason on a line of its own. The texts the cases search for hold no newline, so a
// match has to lie within a single reason.
std::string Reasons(const Findings& f)
{
    std::string text;
    for (const std::string& r : f.reasons)
        text += r + "\n";
    return text;
}

// Names the one flag of Findings that a bad case must raise: wrong for a false verdict or movie,
// leftover for something that should not be in the folder.
enum class Kind {
    Wrong,
    Leftover
};

// An outcome that is right but for one fault, and the text its reason must contain. The outcome is
// a function, so each case starts from a fresh copy and cannot spoil the next one.
struct BadCase {
    const char* name;
    std::function<ExportOutcome()> outcome;
    Kind kind;
    const char* reason;
};

// Success, Failure and Cancel pass as they stand in RightOutcomesPass, so a flag raised here comes
// from what the case changed. When adding a case, keep every other value consistent, or the flag
// may be raised by something else.
TEST(ChaosChecks, EveryWrongOutcomeIsFlagged)
{
    const std::vector<BadCase> cases = {
        {"MovieOneFrameShort",
         [] {
             ExportOutcome o = Success();
             // Length and rate stay right, so the frame count alone gives the missing frame away.
             o.movie.videoFrames = 4;
             return o;
         },
         Kind::Wrong, "reads 4 frames of 5"},
        // One frame asked, ten written: "video,1" is the start of "video,10".
        {"TenFramesForOne",
         [] {
             ExportOutcome o = Success();
             o.frames = 1;
             // One frame at 25 a second lasts 0.04 s, which is 1920 samples. That rounds up to two
             // AAC packets of 1024, so 2048 samples, and the last loud index is 1919. With all of
             // this in step, the count of ten frames is the sole fault.
             o.seconds = 0.04;
             o.movie.videoFrames = 10;
             o.movie.videoSeconds = 0.04;
             o.movie.tracks[0].samples = 2048;
             for (standin::ChannelReading& c : o.movie.tracks[0].channel)
                 c.lastLoud = 1919;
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
             // The movie reading stays good, so the flag has to come from oldKept: after a success
             // the old content may not be what is at the path.
             o.hadOld = true;
             o.oldKept = true;
             return o;
         },
         Kind::Wrong, "old file is still at the path"},
        {"SoundLost",
         [] {
             ExportOutcome o = Success();
             o.movie.tracks.clear();
             return o;
         },
         Kind::Wrong, "has no sound"},
        // One frame of sound (1920 samples) missing.
        {"SoundShort",
         [] {
             ExportOutcome o = Success();
             // Four frames of sound instead of five: 7680 / 48000 = 0.16 s.
             o.movie.tracks[0].samples = 7680;
             return o;
         },
         Kind::Wrong, "sound track 1 lasts 0.1600 s of 0.2000 s"},
        {"SoundTooLong",
         [] {
             ExportOutcome o = Success();
             // Success passes with 640 samples past the range, the rest of its last packet. Two
             // whole packets past it are more than rounding up can explain.
             o.movie.tracks[0].samples = 9600 + 2 * standin::kSoundPacket;
             return o;
         },
         Kind::Wrong, "sound track 1 lasts"},
        {"SoundNotAsked",
         [] {
             ExportOutcome o = Success();
             // The tracks asked and read still match each other, so this flag by itself must make
             // the sound unwanted.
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
             // The error is still posted and the log still there, but telling the user does not
             // excuse a failure that has neither a fault nor a limit behind it.
             o.injected = false;
             return o;
         },
         Kind::Wrong, "failure with nothing injected"},
        // A fault or a limit excuses a failure only when the user hears of it.
        {"FailureOfAFaultUntold",
         [] {
             ExportOutcome o = Failure();
             o.errors.clear();
             return o;
         },
         Kind::Wrong, "failure (a fault fired) that posted no error"},
        {"FailureOfALimitUntold",
         [] {
             ExportOutcome o = Failure();
             o.injected = false;
             o.limit = "odd 4:2:0 size";
             o.errors.clear();
             // A warning does not count as telling the user of a failure: the reason must still
             // say that no error was posted.
             o.warnings = {"Ovelta Warning: the size is odd"};
             return o;
         },
         Kind::Wrong, "failure (limit: odd 4:2:0 size) that posted no error"},
        // The session log owed: after a failure always, after a success when logs are asked.
        {"FailureWithoutItsLog",
         [] {
             ExportOutcome o = Failure();
             // The remaining name is the old file. No log lies beside it and lastLogWritten is not
             // set, so the failure left no record in either place.
             o.names = {"clip.mov"};
             return o;
         },
         Kind::Wrong, "failure, but no session log clip.mov.log and none in LastLog.txt"},
        {"SuccessWithLogsAskedWithoutItsLog",
         [] {
             ExportOutcome o = Success();
             o.logsAsked = true;
             // The warning names x.log, which is not this movie's log, so it does not excuse the
             // missing clip.mov.log. SuccessWhoseLogCouldNotFollowIt has the warning with the
             // right path and passes.
             o.warnings = {"Ovelta Warning: The session log could not be written at /out/x.log."};
             return o;
         },
         Kind::Wrong, "success with logs asked, but no session log clip.mov.log"},
        {"FailureLeavingAFile",
         [] {
             ExportOutcome o = Failure();
             // pathTaken is still true from Success. With no old file to account for it, whatever
             // is at the path was left by the failed export.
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
             // The error is posted and a fault did fire, which would excuse a failure, but once
             // the user has cancelled the answer must be a cancel.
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
             // The file bears the movie's own name, so it counts against the verdict and not as a
             // stray: this case expects wrong set and leftover clear.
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
             // The error posted by Failure says that the encoder stopped and does not mention the
             // folder, so the user would not know of it.
             o.names.push_back(".ovelta-x1Y2z3");
             return o;
         },
         Kind::Leftover, "private folder .ovelta-x1Y2z3 left"},
        {"LogOfACancel",
         [] {
             ExportOutcome o = Cancel();
             // The same folder passes in CancelWithLogsAsked: the log is a leftover because logs
             // were not asked for.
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
        // Every encoder's error names a file in the private folder; only a failed last step may
        // keep it.
        {"PrivateFolderOfAFailedEncoder",
         [] {
             ExportOutcome o = Failure();
             // This error does name the folder, but lastStepFailed is not set, so naming it is not
             // enough.
             o.errors.push_back("Ovelta Error: the audio encoder failed (/out/.ovelta-x1Y2z3/a)");
             o.names.push_back(".ovelta-x1Y2z3");
             return o;
         },
         Kind::Leftover, "private folder .ovelta-x1Y2z3 left"},
        // What the movie holds against what was asked of it.
        {"MovieInAnotherContainer",
         [] {
             ExportOutcome o = Success();
             o.movie.container = "mp4";
             return o;
         },
         Kind::Wrong, "the movie's container is mp4 where mov was asked"},
        {"PicturesOfAnotherCodec",
         [] {
             ExportOutcome o = Success();
             o.movie.videoCodec = "hevc";
             return o;
         },
         Kind::Wrong, "the pictures are hevc where h264 was asked"},
        {"PicturesOfAnotherSize",
         [] {
             ExportOutcome o = Success();
             o.movie.width = 48;
             return o;
         },
         Kind::Wrong, "the pictures are 48x48 where 64x48 was asked"},
        {"RateWrittenTwice",
         [] {
             ExportOutcome o = Success();
             o.movie.frameRate = 50;
             // Five frames at 50 a second last 0.1 s. The frame count is still right, so a check
             // of the count alone would miss a movie that plays at double speed.
             o.movie.videoSeconds = 0.1;
             return o;
         },
         Kind::Wrong, "runs at 50 frames a second of 25"},
        {"PicturesShorterThanTheRange",
         [] {
             ExportOutcome o = Success();
             // The length of four frames, while the count and the rate still say five frames at 25
             // a second.
             o.movie.videoSeconds = 0.16;
             return o;
         },
         Kind::Wrong, "the pictures last 0.1600 s of 0.2000 s"},
        {"GifPicturesShorterThanTheRange",
         [] {
             ExportOutcome o = Success();
             o.soundAsked = false;
             o.tracks.clear();
             o.movie.tracks.clear();
             o.container = o.movie.container = "gif";
             o.videoCodec = o.movie.videoCodec = "gif";
             // A GIF may differ slightly in length, as GifDelaysInHundredths shows, but half of
             // the range missing is no rounding of delays.
             o.movie.videoSeconds = 0.1;
             return o;
         },
         Kind::Wrong, "the pictures last 0.1000 s of 0.2000 s"},
        {"OneChannelWhereSixAsked",
         [] {
             ExportOutcome o = SurroundSuccess();
             o.movie.tracks = {Track(1, "mono", 9600, "pcm_s16le")};
             return o;
         },
         Kind::Wrong, "sound track 1 has 1 channels of 6"},
        {"ATrackMissing",
         [] {
             ExportOutcome o = Success();
             o.tracks.push_back(TrackAsked(2, "stereo"));
             return o;
         },
         Kind::Wrong, "the movie has 1 sound tracks of 2"},
        {"SecondTrackShort",
         [] {
             ExportOutcome o = Success();
             // An empty layout goes with a single channel, whose name does not matter. Both tracks
             // ask 200 Hz, the tone each of their channels reports.
             o.tracks = {TrackAsked(1, ""), TrackAsked(1, "")};
             o.movie.tracks = {Track(1, "mono", 10240), Track(1, "mono", 4800)};
             // The track ends after 4800 samples, so its last loud index is 4799. Left at 9599,
             // the reading would point past the end of the track.
             o.movie.tracks[1].channel[0].lastLoud = 4799;
             return o;
         },
         Kind::Wrong, "sound track 2 lasts 0.1000 s of 0.2000 s"},
        // Only AAC ends on a whole packet: PCM holds the range's samples exactly.
        {"PcmTrackTooLong",
         [] {
             ExportOutcome o = SurroundSuccess();
             // The track is 1000 samples over, less than one AAC packet of 1024, so the excess has
             // to be caught by the exact rule for PCM: 10600 / 48000 = 0.2208 s.
             o.movie.tracks[0].samples = 10600;
             return o;
         },
         Kind::Wrong, "sound track 1 lasts 0.2208 s of 0.2000 s"},
        {"PcmWhereAacAsked",
         [] {
             ExportOutcome o = Success();
             o.movie.tracks[0].codec = "pcm_s16le";
             return o;
         },
         Kind::Wrong, "sound track 1 is pcm_s16le where AAC was asked"},
        {"SoundAtAnotherRate",
         [] {
             ExportOutcome o = Success();
             o.movie.tracks[0].rate = 44100;
             return o;
         },
         Kind::Wrong, "sound track 1 has 44100 samples a second of 48000"},
        {"SurroundLabelledOtherwise",
         [] {
             ExportOutcome o = SurroundSuccess();
             // The track still has six channels with their tones, so just the label tells that a
             // player would send them to other speakers.
             o.movie.tracks[0].layout = "6.0";
             return o;
         },
         Kind::Wrong, "sound track 1 is labelled 6.0 where 5.1 was asked"},
        {"LeftAndRightSwapped",
         [] {
             ExportOutcome o = SurroundSuccess();
             std::vector<standin::ChannelReading>& c = o.movie.tracks[0].channel;
             c[0].frequency = 250;
             c[1].frequency = 200;
             // The low shares are what raises the flag. The frequencies alone would not, since
             // Track reports 200 Hz for every channel; they give the message its 250.0 Hz.
             c[0].toneShare = c[1].toneShare = 0.01;
             return o;
         },
         Kind::Wrong, "sound track 1 channel 1 carries 250.0 Hz, 1% of it the 200.0 Hz asked"},
        {"TwoTonesInAChannel",
         [] {
             ExportOutcome o = SurroundSuccess();
             // Half the sound is not the tone asked, which is too little here, while AacBlursATone
             // passes with 0.85. The 200.0 Hz in the message is the value Sounding gives each
             // channel.
             o.movie.tracks[0].channel[2].toneShare = 0.5;
             return o;
         },
         Kind::Wrong, "sound track 1 channel 3 carries 200.0 Hz, 50% of it the 300.0 Hz asked"},
        {"ChannelSilent",
         [] {
             ExportOutcome o = SurroundSuccess();
             // A default reading stands for a channel in which nothing loud was found. Index 4 is
             // channel 5 in the message, which counts from one.
             o.movie.tracks[0].channel[4] = standin::ChannelReading();
             return o;
         },
         Kind::Wrong, "sound track 1 channel 5 is silent where the host gave a tone"},
        // One frame of sound lost and made up with silence at the end.
        {"SoundEndsAFrameEarly",
         [] {
             ExportOutcome o = SurroundSuccess();
             for (standin::ChannelReading& c : o.movie.tracks[0].channel)
                 c.lastLoud = 9599 - 1920;
             // The track keeps its 9600 samples, so its length looks right. The last loud index is
             // 7679, which leaves 1920 samples, or 0.04 s, of silence at the end.
             return o;
         },
         Kind::Wrong, "sound track 1 channel 1 is silent for its last 0.0400 s"},
        {"SoundStartsLate",
         [] {
             ExportOutcome o = SurroundSuccess();
             o.movie.tracks[0].channel[5].firstLoud = 960;
             return o;
         },
         Kind::Wrong, "sound track 1 channel 6 is silent for its first 0.0200 s"},
        {"SoundFallsSilentMidway",
         [] {
             ExportOutcome o = SurroundSuccess();
             // Loud at both ends but quiet for 960 samples between them, 960 / 48000 = 0.02 s, so
             // neither firstLoud nor lastLoud can show it.
             o.movie.tracks[0].channel[1].longestQuiet = 960;
             return o;
         },
         Kind::Wrong, "sound track 1 channel 2 falls silent for 0.0200 s"},
    };
    for (const BadCase& c : cases) {
        const Findings f = Judge(c.outcome());
        // Both flags are compared, not just the expected one: a case fails if its fault goes
        // unseen and also if the other kind is raised with it.
        EXPECT_EQ(f.wrong, c.kind == Kind::Wrong) << c.name << "\n" << Reasons(f);
        EXPECT_EQ(f.leftover, c.kind == Kind::Leftover) << c.name << "\n" << Reasons(f);
        // The flag alone could be raised for an unrelated reason, so the text must also name the
        // fault that the case put in.
        EXPECT_NE(Reasons(f).find(c.reason), std::string::npos) << c.name << "\n" << Reasons(f);
    }
}

// Has no kind or reason, since nothing at all may be found in its outcome.
struct GoodCase {
    const char* name;
    std::function<ExportOutcome()> outcome;
};

// The counterweight to the test above, which checks that flagged everything could largely satisfy.
// Many rows here are the twin of a bad case and differ from it by the one fact that makes the
// outcome right.
TEST(ChaosChecks, RightOutcomesPass)
{
    const std::vector<GoodCase> cases = {
        {"Success", Success},
        {"SuccessWithExactPcmSound",
         [] {
             ExportOutcome o = Success();
             // AAC is still what is asked here, so a track that ends exactly with the range passes
             // as well as one filled up to a whole packet.
             o.movie.tracks[0].samples = 9600;
             return o;
         }},
        // 29.97 frames a second: a frame is 1601.6 samples; the whole number below passes too.
        {"SuccessWithARateOfNoWholeSamples",
         [] {
             ExportOutcome o = Success();
             o.frames = 1;
             o.seconds = 1001.0 / 30000;
             o.framesPerSecond = 30000.0 / 1001;
             o.movie.frameRate = 30000.0 / 1001;
             o.movie.videoSeconds = 1001.0 / 30000;
             o.movie.videoFrames = 1;
             o.aac = false;
             // 1001 / 30000 s at 48 kHz is 1601.6 samples. PCM cannot hold the fraction, so 1601
             // is accepted, and the last loud index becomes 1600.
             o.movie.tracks = {Track(2, "stereo", 1601, "pcm_s16le")};
             for (standin::ChannelReading& c : o.movie.tracks[0].channel)
                 c.lastLoud = 1600;
             return o;
         }},
        {"GifWithoutSound",
         [] {
             ExportOutcome o = Success();
             o.soundAsked = false;
             o.tracks.clear();
             o.container = o.movie.container = "gif";
             o.videoCodec = o.movie.videoCodec = "gif";
             o.movie.tracks.clear();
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
             // A limit excuses a failure just as a fault does. The error from Failure is still
             // posted, which FailureOfALimitUntold lacks.
             o.limit = "odd 4:2:0 size";
             return o;
         }},
        // A code the host words itself, from a plug-in that had no export to post from or log.
        {"FailureToldByItsAnswer",
         [] {
             ExportOutcome o = Failure();
             o.errors.clear();
             // Stands in for both things a failure owes: the outcome has no posted error and no
             // log, and the one name left is the old file.
             o.answerTells = true;
             o.names = {"clip.mov"};
             return o;
         }},
        {"FailureWithTheErrorSuiteRefused",
         [] {
             ExportOutcome o = Failure();
             o.errors.clear();
             // Excuses the missing error but is no excuse for a missing log, which is why the
             // names from Failure stay as they are.
             o.cannotTell = true;
             return o;
         }},
        {"FailureCaughtBeforeTheExportStarted",
         [] {
             ExportOutcome o = Failure();
             o.names = {"clip.mov"};
             // Takes the place of the log beside the movie, which is missing from the names.
             o.lastLogWritten = true;
             return o;
         }},
        {"FailureWhoseLogCouldNotBeWritten",
         [] {
             ExportOutcome o = Failure();
             // An error that names the movie's own log path accounts for the log missing from the
             // folder.
             o.errors.push_back("Ovelta Error: The session log could not be written at "
                                "/out/clip.mov.log: No space left on device.");
             o.names = {"clip.mov"};
             return o;
         }},
        // Once the movie is at its path, a log that cannot follow it is a warning.
        {"SuccessWhoseLogCouldNotFollowIt",
         [] {
             ExportOutcome o = Success();
             o.logsAsked = true;
             o.warnings = {"Ovelta Warning: The session log could not be written at "
                           "/out/clip.mov.log: Is a directory."};
             return o;
         }},
        {"FailedMuxKeepsTheStreamsWhereItsErrorSays",
         [] {
             ExportOutcome o = Failure();
             // Three things belong together here: the last step failed, an error names the folder,
             // and the folder is there. PrivateFolderOfAFailedEncoder lacks the first and is
             // flagged.
             o.lastStepFailed = true;
             o.errors.push_back("Ovelta Error: the streams are in /out/.ovelta-x1Y2z3");
             o.names.push_back(".ovelta-x1Y2z3");
             return o;
         }},
        // A glitch of lossy coding, not another tone.
        {"AacBlursATone",
         [] {
             ExportOutcome o = Success();
             // Far from the 250 Hz asked of this channel, yet it passes because 85% of the sound
             // is still the tone. The 60 quiet samples are 1.25 ms, against the flagged 960.
             o.movie.tracks[0].channel[1].frequency = 278.6;
             o.movie.tracks[0].channel[1].toneShare = 0.85;
             o.movie.tracks[0].channel[1].longestQuiet = 60;
             return o;
         }},
        // AAC keeps only the lowest frequencies of an LFE channel: no tone is asked of it.
        {"AacLfeChannelWithoutItsTone",
         [] {
             ExportOutcome o = SurroundSuccess();
             o.aac = true;
             // Zero means that no tone is asked of the channel. Index 3 is the LFE channel in 5.1
             // order, and the silent reading given to it below would be flagged on a channel with
             // a tone, as in ChannelSilent.
             o.tracks[0].tones[3] = 0;
             o.movie.tracks = {Track(6, "5.1", 10240)};
             o.movie.tracks[0].channel[3] = standin::ChannelReading();
             return o;
         }},
        // A single channel is the same whatever its layout is called.
        {"MonoTrackOfAnyName",
         [] {
             ExportOutcome o = Success();
             o.tracks = {TrackAsked(1, "")};
             o.movie.tracks = {Track(1, "unknown", 10240)};
             return o;
         }},
        // A GIF's frames last whole hundredths of a second: 24 frames a second come out near it.
        {"GifDelaysInHundredths",
         [] {
             ExportOutcome o = Success();
             o.soundAsked = false;
             o.tracks.clear();
             o.movie.tracks.clear();
             o.container = o.movie.container = "gif";
             o.videoCodec = o.movie.videoCodec = "gif";
             o.framesPerSecond = 24;
             o.seconds = 5.0 / 24;
             o.movie.frameRate = 68.0 / 3;
             // A frame at 24 a second lasts 4.17 hundredths, which a GIF has to store as 4 or 5.
             // Five frames then come to 0.21 s where 5 / 24 = 0.2083 s was asked, and the rate
             // read is about 22.67.
             o.movie.videoSeconds = 0.21;
             return o;
         }},
        {"GifOfOneFrame",
         [] {
             ExportOutcome o = Success();
             o.soundAsked = false;
             o.tracks.clear();
             o.movie.tracks.clear();
             o.container = o.movie.container = "gif";
             o.videoCodec = o.movie.videoCodec = "gif";
             o.frames = 1;
             o.seconds = 0.04;
             o.movie.videoFrames = 1;
             o.movie.frameRate = 10;
             // The single frame is shown for 0.1 s where 0.04 s was asked, and the rate reads 10
             // where 25 was asked. Neither may count against a GIF of one frame.
             o.movie.videoSeconds = 0.1;
             return o;
         }},
        {"Cancel", Cancel},
        {"CancelKeepingTheOldFile",
         [] {
             ExportOutcome o = Cancel();
             o.hadOld = true;
             o.oldContent = "OLD FILE";
             o.pathTaken = true;
             // A file at the path is right after a cancel when it is the old one, unchanged.
             // CancelLeavingAFile has no old file and is flagged.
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
    // One request and whether it is past a limit. Where channelsInATrack equals channels, all the
    // sound goes into a single track.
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
    // Many rows come in pairs on either side of a limit. An odd size fails for H.264 but passes
    // for its RGB form; Hap takes a height of 48 but not 50, which is no multiple of 4; 32
    // channels pass and 33 do not. In one track AAC takes 5 channels but not 6 to 9, while PCM
    // takes 6, 7 and 9. GIF passes at 50 frames a second, a delay of 2 hundredths, and fails at
    // 60.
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
        {Codec::H264, false, 64, 48, false, 8, true, 8, 25, true},
        {Codec::H264, false, 64, 48, false, 6, true, 6, 25, true},
        {Codec::H264, false, 64, 48, false, 5, true, 5, 25, false},
        {Codec::ProRes, false, 64, 48, false, 6, false, 6, 25, false},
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
        // KnownLimit answers with a text that is empty when the request is within the limits. Just
        // its being empty is tested, so the wording may change freely.
        EXPECT_EQ(!standin::KnownLimit(r).empty(), c.limited)
            << int(c.codec) << " " << c.width << "x" << c.height << " mp4=" << c.mp4
            << " channels=" << c.channels << " fps=" << c.framesPerSecond;
    }
}

// Builds the status waitpid gives for a normal exit, with the code in the second byte: Exited(3)
// is 768. A bare signal number, such as the SIGSEGV used below, sits in the low bits and means
// death by that signal.
int Exited(int code) { return code << 8; }

// A child that ends before its checks ran (the plug-in exits the process, or the run is cut
// short) is a crash, whatever its exit code.
TEST(ChaosChecks, AChildWithoutItsCompleteFindingsIsACrash)
{
    Findings found;
    found.faulted = true;
    found.cancelled = true;
    // The newline is there on purpose: a reason must come back as one reason, with a space in its
    // place, and not break the record into pieces.
    found.Leftover("stray file clip.mov.part\nsecond line");
    const std::string record = standin::FindingsRecord(found);

    Findings read;
    std::string why;
    ASSERT_TRUE(standin::ReadFindingsRecord(Exited(0), record, &read, &why)) << why;
    EXPECT_TRUE(read.faulted);
    EXPECT_TRUE(read.cancelled);
    EXPECT_TRUE(read.leftover);
    // The flags that were not set have to come back clear as well, or a good run could be reported
    // as bad.
    EXPECT_FALSE(read.unfired || read.wrong || read.imbalance);
    EXPECT_EQ(read.reasons, std::vector<std::string>{"stray file clip.mov.part second line"});

    struct EarlyEnd {
        const char* name;
        int status;
        std::string record;
        const char* why;
    };
    // The second row loses the last three characters of a good record, so a partly written one
    // must be refused even with exit code 0. The last two rows have the complete record, which
    // must not outweigh a bad exit code or a signal.
    const std::vector<EarlyEnd> cases = {
        {"ExitZeroWithNothing", Exited(0), "", "ended before its checks were done"},
        {"ExitZeroCutShort", Exited(0), record.substr(0, record.size() - 3),
         "ended before its checks were done"},
        {"ExitCode", Exited(3), record, "exit code 3"},
        {"Signal", SIGSEGV, record, "crashed (signal 11)"},
    };
    for (const EarlyEnd& c : cases) {
        // Emptied so that the text left by the row before cannot satisfy the search below.
        why.clear();
        EXPECT_FALSE(standin::ReadFindingsRecord(c.status, c.record, &read, &why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

// A run's child checks its own leaks with the list of threads LeakSanitizer kept in the parent: a
// thread of the parent still on it is one the check cannot suspend (nor read the memory it holds),
// which it says at every check, so that a sanitizer's line in a long run tells nothing.
TEST(ChaosChecks, ARunsLeakCheckFindsNoThreadOfTheParent)
{
    // The weak symbol has a null address when the sanitizer is not linked in, and calling it then
    // would crash.
    if (!__lsan_do_recoverable_leak_check)
        GTEST_SKIP() << "built without LeakSanitizer";
    ovttest::TempDir work;
    ASSERT_TRUE(work.ok());
    const std::string said = work.path() + "/stderr";
    // Writes out buffered text before the fork, so that the child does not start with a copy of
    // it.
    std::fflush(nullptr);
    const pid_t pid = standin::ForkRun();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The child leaves through _exit on every path. Returning would carry on with the test
        // program in a second process, and run the destructor of the temporary folder that the
        // parent still needs.
        if (fd < 0 || ::dup2(fd, 2) < 0)
            _exit(1);
        (void)__lsan_do_recoverable_leak_check();
        // The leak check's own result is ignored: whether leaks were found does not matter here,
        // just what was said on stderr.
        _exit(0);
    }
    int status = 0;
    // The child must have ended before its file is read, or the text could still be incomplete and
    // the search would pass for nothing.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = ovttest::ReadFile(said);
    // These words are part of what the sanitizer prints about a thread it failed to stop.
    EXPECT_EQ(text.find("was not suspended"), std::string::npos) << text;
}

// The settings are read as the plug-ins read them: a key under another section is not theirs,
// spaces around the equals sign are no part of the name or value.
TEST(ChaosChecks, SessionLogsAreAskedOnlyByTheSetting)
{
    ovttest::TempDir home;
    ASSERT_TRUE(home.ok());
    const std::string settings = home.path() + "/Brenvik/Ovelta/Config.ini";
    // No settings file exists yet, and that must read as logs not asked for.
    EXPECT_FALSE(standin::SessionLogsAsked(home.path()));
    ASSERT_TRUE(ovttest::MakeFolders(home.path() + "/Brenvik/Ovelta"));
    // A key counts under [General] or before any section, with either kind of line ending. The
    // last row puts writeLog=0 under [Window] after a valid writeLog=1: the later line must not
    // override the earlier one.
    const struct {
        const char* text;
        bool asked;
    } cases[] = {
        {"[General]\nopenDirEnd=1\nwriteLog=0\n", false},
        {"[General]\r\nwriteLog=1\r\n", true},
        {"writeLog = 1\n", true},
        {"openDirEnd=1\n[Window]\nwriteLog=1\n", false},
        {"writeLog=1\n[Window]\nwriteLog=0\n", true},
    };
    for (const auto& c : cases) {
        // Each row overwrites the same file, so the settings have to be read afresh on every call.
        ASSERT_TRUE(ovttest::WriteFile(settings, c.text));
        EXPECT_EQ(standin::SessionLogsAsked(home.path()), c.asked) << c.text;
    }
}

// The disk as the checks read it, from a movie the stock encoder wrote: five 64 x 48 frames at
// 25 a second, a stereo track of 200 and 250 Hz and a mono track of 300 Hz that falls silent
// halfway, all 0.2 s at 48 kHz.
TEST(ChaosChecks, TheDiskIsReadFromTheMovieAndItsFolder)
{
    ovttest::TempDir out;
    ASSERT_TRUE(out.ok());
    const std::string movie = out.path() + "/clip.mov";
    std::vector<std::string> command = {"/usr/bin/ffmpeg", "-v", "error"};
    // The backslash in lt(t\,0.1) keeps the comma inside the expression; without it ffmpeg would
    // take the comma as the start of another filter.
    for (const char* input :
         {"testsrc=size=64x48:rate=25:duration=0.2",
          "aevalsrc=0.5*sin(2*PI*200*t)|0.5*sin(2*PI*250*t):s=48000:d=0.2:c=stereo",
          "aevalsrc=0.5*sin(2*PI*300*t)*lt(t\\,0.1):s=48000:d=0.2"})
        command.insert(command.end(), {"-f", "lavfi", "-i", input});
    // Each input is mapped by hand, because by default ffmpeg picks one video and one audio stream
    // and would drop the second sound track.
    for (const char* stream : {"0", "1", "2"})
        command.insert(command.end(), {"-map", stream});
    // PCM stores the samples as they are, so both tracks come out at exactly 9600 with no packet
    // padding.
    command.insert(command.end(), {"-c:v", "mpeg4", "-c:a", "pcm_s16le", movie});
    const ovttest::RunResult made = ovttest::RunProgram(command);
    ASSERT_EQ(made.code(), 0) << made.err;

    // Just the folder, the name and the tones are filled in; the rest of what is tested below has
    // to come from ReadDisk.
    ExportOutcome o;
    o.folder = out.path();
    o.movieName = "clip.mov";
    standin::TrackAsked stereo, mono;
    stereo.tones = {200, 250};
    mono.tones = {300};
    // In the order in which the streams were mapped, since each track read is measured against the
    // tones asked at its place.
    o.tracks = {stereo, mono};
    standin::ReadDisk(&o);
    EXPECT_TRUE(o.pathTaken);
    // No old file was announced, so the file at the path cannot count as one that was kept.
    EXPECT_FALSE(o.oldKept);
    const standin::MovieReading& m = o.movie;
    EXPECT_TRUE(m.readable);
    EXPECT_EQ(m.container, "mov");
    EXPECT_EQ(m.videoCodec, "mpeg4");
    EXPECT_EQ(m.width, 64);
    EXPECT_EQ(m.height, 48);
    EXPECT_DOUBLE_EQ(m.frameRate, 25.0);
    EXPECT_NEAR(m.videoSeconds, 0.2, 1e-6);
    EXPECT_EQ(m.videoFrames, 5);
    ASSERT_EQ(m.tracks.size(), 2u);
    EXPECT_EQ(m.tracks[0].codec, "pcm_s16le");
    EXPECT_EQ(m.tracks[0].rate, 48000);
    EXPECT_EQ(m.tracks[0].layout, "stereo");
    EXPECT_EQ(m.tracks[0].samples, 9600);
    // Stops the test here if a channel is missing, because the loop below indexes both.
    ASSERT_EQ(m.tracks[0].channel.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const standin::ChannelReading& ch = m.tracks[0].channel[size_t(c)];
        EXPECT_NEAR(ch.frequency, 200.0 + 50.0 * c, 0.5) << c;
        EXPECT_GT(ch.toneShare, 0.999) << c;
        // A sine starts at zero and, after whole periods, 40 of 200 Hz and 50 of 250 Hz in 0.2 s,
        // ends there too. The first and last few samples are therefore too quiet to count as loud.
        EXPECT_LT(ch.firstLoud, 5) << c;
        EXPECT_GT(ch.lastLoud, 9590) << c;
    }
    ASSERT_EQ(m.tracks[1].channel.size(), 1u);
    EXPECT_EQ(m.tracks[1].samples, 9600);
    // The tone stops at 0.1 s, sample 4800, while the track goes on to 9600. The length alone
    // would not show the silence.
    EXPECT_NEAR(double(m.tracks[1].channel[0].lastLoud), 4800.0, 10.0);
    // The movie is still the one thing in the folder, so reading it left nothing behind.
    EXPECT_EQ(o.names, std::vector<std::string>{"clip.mov"});

    // The old file, untouched, is no movie.
    ASSERT_TRUE(ovttest::WriteFile(movie, "OLD FILE"));
    ASSERT_TRUE(ovttest::WriteFile(movie + ".log", "log"));
    // The same outcome is read a second time, so ReadDisk must replace what the first reading
    // found: the movie has to become unreadable again and the list of names has to be rebuilt.
    o.hadOld = true;
    o.oldContent = "OLD FILE";
    standin::ReadDisk(&o);
    EXPECT_TRUE(o.oldKept);
    EXPECT_FALSE(o.movie.readable);
    // The movie and its log. Names added to the earlier list would make three.
    EXPECT_EQ(o.names.size(), 2u);

    // A file that is neither the old one nor a movie: the path is taken, but oldKept has to fall
    // back to false.
    ASSERT_TRUE(ovttest::WriteFile(movie, "NOT A MOVIE"));
    standin::ReadDisk(&o);
    EXPECT_TRUE(o.pathTaken);
    EXPECT_FALSE(o.oldKept);
    EXPECT_FALSE(o.movie.readable);
}

// A channel of decoded sound measured against the tone asked of it: a range of 0.2 s at 48 kHz of
// a 200 Hz tone, spoilt in one way a row.
TEST(ChaosChecks, AChannelIsMeasuredAgainstItsTone)
{
    const double rate = 48000;
    const auto tone = [&](double hz, long long i) {
        return 0.5 * std::sin(2 * M_PI * hz * i / rate);
    };
    // The bounds one reading must keep. lastLoudAtMost works both ways: the loop also wants
    // lastLoud to be less than 20 samples below it.
    struct ChannelCase {
        const char* name;
        std::function<double(long long)> sample;
        double shareAtLeast, shareAtMost;
        long long lastLoudAtMost;
        long long quietAtLeast, quietAtMost;
        long long held = 9600;  // samples decoded, the range's and the padding after it
    };
    // Silence at the end shows in lastLoud and not in the quiet bounds, which is why
    // SilentAfterAFrame allows at most 20 quiet samples. The gap midway is 960 samples, and the
    // near-zero ones of the sine on either side may add up to 20. The last row decodes 12000
    // samples, 2400 of them past the range and at another pitch, and must still measure as the
    // pure tone.
    const std::vector<ChannelCase> cases = {
        {"TheTone", [&](long long i) { return tone(200, i); }, 0.999, 1.0, 9599, 0, 20},
        {"AnotherTone", [&](long long i) { return tone(250, i); }, 0.0, 0.05, 9599, 0, 20},
        // Two tones beat: they cancel each other for a moment 50 times a second.
        {"TwoTonesMixed", [&](long long i) { return 0.5 * (tone(200, i) + tone(250, i)); }, 0.3,
         0.7, 9599, 0, 200},
        {"SilentAfterAFrame", [&](long long i) { return i < 7680 ? tone(200, i) : 0.0; }, 0.99, 1.0,
         7680, 0, 20},
        {"SilentFrameMidway",
         [&](long long i) { return i >= 4800 && i < 5760 ? 0.0 : tone(200, i); }, 0.8, 1.0, 9599,
         960, 980},
        // The noise of coding in the packet padding after the range is none of the range's sound.
        {"NoisePastTheRange", [&](long long i) { return i < 9600 ? tone(200, i) : tone(900, i); },
         0.999, 1.0, 9599, 0, 20, 12000},
    };
    for (const ChannelCase& c : cases) {
        // The tone in the second of two channels, the first one silent.
        std::vector<float> samples;
        // The samples of the two channels alternate, so a reading that took the wrong channel or
        // step would meet the zeros.
        for (long long i = 0; i < c.held; ++i) {
            samples.push_back(0.f);
            samples.push_back(static_cast<float>(c.sample(i)));
        }
        // Asks for the second of two channels, index 1, against 200 Hz over a range of 9600
        // samples, however many were decoded.
        const standin::ChannelReading r = standin::ReadChannel(samples, 2, 1, rate, 200, 9600);
        EXPECT_GE(r.toneShare, c.shareAtLeast) << c.name;
        EXPECT_LE(r.toneShare, c.shareAtMost) << c.name;
        EXPECT_LE(r.firstLoud, 5) << c.name;
        EXPECT_LE(r.lastLoud, c.lastLoudAtMost) << c.name;
        // Also rules out a channel read as silent, whose firstLoud of -1 would pass the bound of 5
        // above.
        EXPECT_GT(r.lastLoud, c.lastLoudAtMost - 20) << c.name;
        EXPECT_GE(r.longestQuiet, c.quietAtLeast) << c.name;
        EXPECT_LE(r.longestQuiet, c.quietAtMost) << c.name;
        // The first channel holds nothing but zeros, and -1 says that no loud sample was found.
        EXPECT_EQ(standin::ReadChannel(samples, 2, 0, rate, 200, 9600).firstLoud, -1) << c.name;
    }
}

}  // namespace
