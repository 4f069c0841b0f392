// The checks of a chaos run that both stand-in hosts share: whether the plug-in's answer to one
// export is true of what is on disk, and what the run left behind. They read an outcome record,
// filled by the host from what it saw, so that each check can be fed a made-up outcome too.
#pragma once

#include <string>
#include <vector>

#include "StandInProbe.h"

namespace standin {

// What a run found, by kind, with one line of reason a finding.
struct Findings {
    bool faulted = false;    // a fault the run drew fired (not a finding)
    bool unfired = false;    // a fault the run drew never came to pass (not a finding)
    bool cancelled = false;  // the user's cancel reached the plug-in (not a finding)
    bool wrong = false;      // a verdict that does not match what happened
    bool imbalance = false;  // suites, handles or memory not given back
    bool leftover = false;   // a process, a private folder or a stray file left
    std::vector<std::string> reasons;

    void Wrong(const std::string& why);
    void Imbalance(const std::string& why);
    void Leftover(const std::string& why);
    bool Clean() const { return !wrong && !imbalance && !leftover; }
};

// The codecs the chaos modes export with, grouped by the limits they bring.
enum class Codec {
    H264,
    H264Rgb,
    H265,
    ProRes,
    Hap,
    Gif
};

// What a run asks of the codec and the container.
struct Request {
    Codec codec = Codec::H264;
    bool mp4 = false;  // the MP4 container; else MOV (or the codec's own)
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int channels = 0;  // of the sound exported; 0 without sound
    bool aac = false;  // the sound is encoded as AAC
    // The source's channels all in one track, without a speaker layout of the host's; 0 when
    // the sound goes into tracks of a layout's own.
    int channelsInATrack = 0;
    double framesPerSecond = 0;
};

// Why the plug-in may refuse to export `r`, a limit of the codec, the container or the plug-in;
// an empty text when every export of it must succeed.
std::string KnownLimit(const Request& r);

// How ffprobe names a codec's pictures ("h264", "prores", ...) and the file of a codec in the
// container chosen ("mov", "mp4", "gif").
std::string VideoCodecName(Codec c);
std::string ContainerName(Codec c, bool mp4);

// The plug-in's answer to one export.
enum class Answer {
    Success,
    Failure,
    Cancel
};

// What one sound track of the movie must hold.
struct TrackAsked {
    int channels = 0;
    // ffprobe's name of the channel layout the track must be labelled with ("stereo", "5.1", or
    // "unknown" for channels without one); empty when any will do (a single channel).
    std::string layout;
    // The tone (in Hz) each channel must carry, in the track's order; 0 where no tone can be
    // asked (the LFE channel of AAC keeps only the lowest frequencies).
    std::vector<double> tones;
};

struct ExportOutcome {
    // Asked.
    long frames = 0;
    double seconds = 0;           // length of the exported range
    bool soundAsked = false;      // sound was exported into a container that carries it
    bool injected = false;        // a fault fired: a host fault, a damaged record, an encoder fault
    std::string limit;            // a known limit the settings pass (see KnownLimit)
    bool userCancelled = false;   // the host answered the user's cancel to the plug-in
    bool logsAsked = false;       // the settings ask for the session log of every export
    bool lastStepFailed = false;  // the last step (the mux) was made to fail
    // The movie asked for, as ffprobe names it; an empty text or a 0 is not checked.
    std::string container;   // "mov", "mp4" or "gif"
    std::string videoCodec;  // "h264", "hevc", "prores", "hap", "gif"
    int width = 0;
    int height = 0;
    double framesPerSecond = 0;
    bool aac = false;  // the sound is AAC; PCM otherwise
    int soundRate = 0;
    std::vector<TrackAsked> tracks;  // when sound is asked
    // Answered.
    Answer answer = Answer::Failure;
    std::vector<std::string> errors;    // error events or reports the plug-in posted
    std::vector<std::string> warnings;  // warning events, or reports on a finished movie
    // The answer is an error code the host words itself (a suite missing, no memory): the
    // plug-in had no export of its own to post an error from or to log.
    bool answerTells = false;
    // The host refused the plug-in the suite it posts errors with, so a failure may go untold.
    bool cannotTell = false;
    // On disk afterwards (see ReadDisk). The output folder holds nothing the export did not make,
    // apart from the file at the movie's path before it.
    std::string folder;
    std::string movieName;
    bool hadOld = false;             // a file was at the movie's path before the export
    std::string oldContent;          // and this was in it
    bool pathTaken = false;          // something is at the movie's path now
    bool oldKept = false;            // and it is the old file, byte for byte
    MovieReading movie;              // what the file at the path reads as
    std::vector<std::string> names;  // what the output folder holds
    // The export wrote the settings folder's LastLog.txt: the log of a failure caught before the
    // export started, when the log beside the movie was not yet its log.
    bool lastLogWritten = false;
};

// Fills the on-disk part of `o` from `o.folder`, `o.movieName` and the old file; the movie's
// sound is measured against the tones of `o.tracks` over the range, `o.seconds`.
void ReadDisk(ExportOutcome* o);

// Sample frames a finished sound track may run past the range: a compressed track ends on a
// whole packet (1024 sample frames in AAC).
constexpr long long kSoundPacket = 1024;

// The verdict: a success is a complete movie at the path, the container, codec, size, rate and
// every frame asked, and when asked its whole sound, each track with its channels, layout and
// tones sounding to the end; a failure or a cancel leaves the path as it was; a cancel is answered
// as a cancel and posts no error; a run with nothing injected and within the known limits
// succeeds, and a failure that a fault or a limit excuses is told to the user (unless the host
// refused the plug-in the means to). The session log is there when the export owes it: beside the
// movie after a success with logs asked, and after a failure beside the movie or, for one caught
// before the export started, in LastLog.txt; a message saying it could not be written at its path
// stands in for it.
void CheckVerdict(const ExportOutcome& o, Findings* f);
// What the export left in the output folder: its movie, the session log only after a failure or
// when the settings ask for logs, a private folder only when the last step failed and the error
// names it.
void CheckLeftovers(const ExportOutcome& o, Findings* f);

// Memory the process lost, found by LeakSanitizer in a program built with it (nothing otherwise):
// a chaos child ends with _exit, which skips the check at exit, so it asks for one itself.
void CheckLeaks(Findings* f);

// What a chaos mode counts over its runs, for its summary line.
struct ChaosTally {
    long runs = 0;
    long faults = 0;   // runs in which a fault drawn fired
    long unfired = 0;  // runs in which a fault drawn never came to pass
    long cancels = 0;  // runs in which the user's cancel reached the plug-in
    long wrong = 0;
    long imbalances = 0;
    long leftovers = 0;
    long crashes = 0;  // runs that ended without their findings

    void Add(const Findings& f);
    void AddCrash();
    bool Clean() const { return wrong == 0 && imbalances == 0 && leftovers == 0 && crashes == 0; }
    // "runs=N faults=F unfired=U cancels=K wrong=W imbalances=I leftovers=L crashes=C"
    std::string Line() const;
};

// The findings as the record a run's child hands its parent. It ends with a line of its own, so
// that a child that ended before its checks is told from one whose checks found nothing.
std::string FindingsRecord(const Findings& f);
// The findings of a child from its wait status and record. False, with why, when the child
// crashed: a signal, an exit code other than 0, or no complete record.
bool ReadFindingsRecord(int waitStatus, const std::string& record, Findings* f, std::string* why);

}  // namespace standin
