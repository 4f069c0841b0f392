// The chaos mode: each run is a child process that plays a random but legal host session with
// random host failures against a freshly loaded plug-in, then judges what it sees and writes its
// findings into its run folder. The parent only counts: a child that dies, hangs or ends without
// its complete findings is a crash.
#include "PrStandInChaos.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PrStandInHost.h"
#include "PrStandInLayouts.h"
#include "StandInChecks.h"
#include "StandInEncoderFaults.h"
#include "StandInFiles.h"
#include "StandInFork.h"
#include "StandInSettings.h"

namespace prhost {

namespace {

using standin::Answer;
using standin::Codec;
using standin::EncoderFault;
using standin::ExportOutcome;
using standin::Findings;
using standin::Listing;
using standin::ReadAll;
using standin::RemoveTree;

// Where a run's child leaves its findings, in its run folder.
const char kFindingsFile[] = "/findings";

// Sealed option records of this layout version, one per kind of export, as the settings dialog
// stores them with the codec button.
struct CodecRecord {
    // Told among the run's draws, so a finding names the kind of export it came from. Nothing is
    // decided by it: the expected container and stream follow from the codec field.
    const char* name;
    Codec codec;
    bool aac;  // its sound is AAC
    const char* base64;
};
// The draw in ChaosChild is even over the entries, so a codec with several entries comes up more
// often: ProRes has four of the twelve, a third of the runs, while H.265 and GIF have one each.
// Adding an entry shifts what every seed plays.
const CodecRecord kRecords[] = {
    {"H.264", Codec::H264, true,
     "pLXa4EUGrM8WAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"H.264 PCM", Codec::H264, false,
     "afAYewEsHtEWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"H.264 RGB", Codec::H264Rgb, true,
     "JhCmvF8I1dQWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAIAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"H.265", Codec::H265, true,
     "GtX7REsP/c8WAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAMAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAIAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"ProRes Proxy", Codec::ProRes, false,
     "S0ddgQSh6M0WAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"ProRes 422 HQ", Codec::ProRes, false,
     "vrJ1/DvHeMsWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"ProRes 4444", Codec::ProRes, false,
     "nMa0Qn9FgdMWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"ProRes AAC", Codec::ProRes, true,
     "iPUlO1I0kcwWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAUAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAIAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"Hap", Codec::Hap, false,
     "9Le3pew+EMgWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAkAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"Hap Q", Codec::Hap, false,
     "wZ+Cwq+81MoWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAMAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"GIF", Codec::Gif, false,
     "oKK1wo+lYMkWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAA8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    {"H.264 streaming", Codec::H264, false,
     "pF9GGPwOndEWAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAACAAAAAAAAAA4AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAARgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAGZmZmZmZuY/AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAAEgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
};

// A pure function of its argument, so a whole chaos session follows from its first seed. Run 0
// uses that seed itself and run 1 uses NextSeed of it. A seed printed with a finding can therefore
// be handed to RunChaos with one run to draw the same session again.
uint64_t NextSeed(uint64_t seed)
{
    // splitmix64: every run's seed follows from the one before.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    // Each step can be undone (adding a constant, folding in shifted bits, multiplying by an odd
    // number, all modulo 2^64), so two different seeds never lead to the same next seed. The
    // unsigned type matters: the products are meant to wrap.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool DecodeRecord(const char* base64, std::vector<unsigned char>* out)
{
    return DecodeBase64(base64, out);
}

// Processes this one started and has not collected (running or not).
std::vector<pid_t> Children()
{
    // Reads the process table instead of keeping a list, so it also finds processes that the
    // plug-in started by itself. A process that has ended but was not waited for keeps its entry
    // there and is found too.
    std::vector<pid_t> found;
    const pid_t me = getpid();
    for (const std::string& name : Listing("/proc")) {
        // Process folders are named by their number alone; names such as "self" or "meminfo" are
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadAll("/proc/" + name + "/stat");
        // The second field is the command name in parentheses, and that name may itself hold
        // spaces or a closing parenthesis. Searching from the end finds the real end of it: in "71
        // (a) b) S 40" the scan starts after the second one and reads state S and parent 40.
        const size_t close = stat.rfind(')');
        // A process can end between the listing and the reading of its entry; text without the
        // parenthesis is skipped.
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == me)
            found.push_back(static_cast<pid_t>(std::atoi(name.c_str())));
    }
    return found;
}

// An encoder the run started that still runs (or was never collected).
bool EncoderAlive(pid_t pid) { return kill(pid, 0) == 0; }

// The one source of chance in a run. Its draws are taken in sequence from a single generator, so
// inserting, removing or reordering a draw changes everything drawn after it, and an old seed then
// plays a different session.
struct Run {
    std::mt19937_64 rng;
    explicit Run(uint64_t seed) : rng(seed) {}
    // Both ends are included, and lo must not exceed hi. How the numbers map to the range is left
    // to the standard library, so a seed is only sure to replay with the same one.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }
    // The vector must not be empty, or the range would be 0 to -1. A value listed twice is drawn
    // twice as often. The result refers into the vector, so a caller that passes a temporary has
    // to copy the value within the same statement, as the callers here do.
    template <typename T> const T& OneOf(const std::vector<T>& v)
    {
        return v[static_cast<size_t>(Pick(0, static_cast<int>(v.size()) - 1))];
    }
};

const std::vector<PrTime>& FrameDurations()
{
    // Ticks per frame, so a longer duration is a slower rate. The two entries with 1001 are the
    // broadcast rates: 1001/24000 of a second per frame is about 23.976 frames a second, and
    // 1001/30000 is about 29.97.
    static const std::vector<PrTime> d = {
        kTicksPerSecond / 24, kTicksPerSecond / 25, kTicksPerSecond / 30,
        kTicksPerSecond / 50, kTicksPerSecond / 60, kTicksPerSecond / 24000 * 1001,
        kTicksPerSecond / 30000 * 1001, kTicksPerSecond / 15};
    return d;
}

// A fault the run drew: its name (a fault switch's, "record" or "encoder") and what was drawn.
struct Drawn {
    // Except for "record" and "encoder", this is the key looked up in the host's faultsFired after
    // the session, so it must be spelled exactly as the host records it. A mismatch would make the
    // fault count as unfired.
    std::string name;
    // The name with the drawn value, as it is told in the findings.
    std::string note;
};

// In runs that export, the user cancels this often: with the runs that other faults stop before
// the cancel comes, about one run in ten sees it.
constexpr double kCancelChance = 0.45;
// In runs that export, an encoder is killed or fails this often.
constexpr double kEncoderChance = 0.3;

// One random session, judged. Each reason ends with what the run drew.
Findings ChaosChild(const std::string& pluginPath, uint64_t seed, const std::string& folder)
{
    Run r(seed);
    std::vector<std::string> notes;  // what was drawn, told with a finding
    auto note = [&](const std::string& n) { notes.push_back(n); };
    std::vector<Drawn> drawn;
    Findings findings;

    Host host;
    std::string error;
    // Nothing has been drawn yet at this point, so this finding carries the path and the loader's
    // error alone.
    if (!host.Load(pluginPath, &error)) {
        findings.Wrong("cannot load " + pluginPath + ": " + error);
        return findings;
    }

    // The sequence.
    Sequence& q = host.sequence;
    // Half the sequences have sides in fours, which every codec takes, so that half the runs or
    // more get as far as an export; the others try the limits of the codecs.
    const bool inFours = r.Chance(0.5);
    // In fours this gives 8 to 72: a pick of 5 makes 20. Otherwise one run in three gets a tiny
    // side of 1 to 9 and the rest 8 to 72, odd values included. Width and height choose
    // separately, so a tiny side can meet a normal one.
    q.width = inFours ? 4 * r.Pick(2, 18) : r.Pick(1, 3) == 1 ? r.Pick(1, 9) : r.Pick(8, 72);
    q.height = inFours ? 4 * r.Pick(2, 14) : r.Pick(1, 3) == 1 ? r.Pick(1, 9) : r.Pick(8, 56);
    q.frameTicks = r.OneOf(FrameDurations());
    // Zero stands for progressive pictures; the other two values make the request interlaced when
    // the codec's limits are looked up below.
    q.fieldType = r.Chance(0.15) ? r.Pick(1, 2) : 0;
    q.audioRate = r.OneOf(std::vector<double>{48000, 44100, 32000, 22050, 96000});
    q.channelCount = r.Chance(0.05) ? r.Pick(33, 40) : r.Pick(1, 12);
    // With a hold of 2 or 3, one rendered picture serves that many frames in a row, which is why
    // the faults below count pictures and not frames.
    q.holdFrames = r.Chance(0.2) ? r.Pick(2, 3) : 1;
    const int frames = r.Pick(1, 6);
    const bool audio = r.Chance(0.7);
    const int padding = r.Chance(0.3) ? r.OneOf(std::vector<int>{4, 13, 64}) : 0;
    // Told among the notes but not entered in `drawn`: row padding does not count as an injected
    // fault, so it excuses no failure.
    host.faults.rowPadding = padding;
    // The rate is a whole-number division here, so 23.976 is told as 23 and 29.97 as 29. The
    // judgement uses the exact rate in `outcome`.
    note(std::to_string(q.width) + "x" + std::to_string(q.height) + "@" +
         std::to_string(kTicksPerSecond / q.frameTicks) + " frames=" + std::to_string(frames) +
         (audio ? " audio@" + std::to_string(static_cast<int>(q.audioRate)) : "") +
         " hold=" + std::to_string(q.holdFrames) + " field=" + std::to_string(q.fieldType) +
         " padding=" + std::to_string(padding));

    // The codec record, sometimes damaged.
    const auto& chosen = kRecords[r.Pick(0, int(sizeof kRecords / sizeof kRecords[0]) - 1)];
    std::vector<unsigned char> record;
    DecodeRecord(chosen.base64, &record);
    note(chosen.name);
    // Kept beyond this block, because a damaged record also rules out the faults that need an
    // export to start.
    const bool damaged = r.Chance(0.08);
    if (damaged) {
        if (r.Chance(0.5)) {
            // XOR with a nonzero value changes the byte whatever it held, so the damage is never a
            // no-op: 0x01 becomes 0x5B.
            record[static_cast<size_t>(r.Pick(0, int(record.size()) - 1))] ^= 0x5A;
            drawn.push_back({"record", "record:flipped-byte"});
        } else {
            record.resize(10);
            drawn.push_back({"record", "record:10-bytes"});
        }
    }

    // The export settings, and what the export must write with them.
    const bool mp4 = r.Chance(0.2);
    const bool alpha = r.Chance(0.3);
    // Both stay 0 without audio, and in that case neither is set on the host later, which leaves
    // the plug-in's own defaults in place.
    int layout = 0, depth = 0;
    if (audio) {
        // The 5.1 layouts, whose channels the exporter reorders, twice as often as the others.
        layout = r.OneOf(std::vector<int>{1, 2, 2, 3, 3, 4, 5, 14, 15, 16, 17, 18, 18});
        depth = r.Pick(1, 3);
        note("channels=" + std::to_string(q.channelCount) + " as " + std::to_string(layout) +
             " depth=" + std::to_string(depth));
    }
    // Filled in two stages: here with what the settings call for, before the plug-in has done
    // anything, and after the export with what was seen. CheckVerdict then compares the two, so
    // nothing expected may be taken from the plug-in's answers.
    ExportOutcome outcome;
    outcome.frames = frames;
    // The length in seconds is ticks over ticks per second: 6 frames at 24 a second make 0.25. The
    // product is turned into a double before the division, which would otherwise drop the
    // fraction.
    outcome.seconds = static_cast<double>(frames * q.frameTicks) / kTicksPerSecond;
    outcome.framesPerSecond =
        static_cast<double>(kTicksPerSecond) / static_cast<double>(q.frameTicks);
    outcome.container = standin::ContainerName(chosen.codec, mp4);
    outcome.videoCodec = standin::VideoCodecName(chosen.codec);
    outcome.width = q.width;
    outcome.height = q.height;
    // A GIF carries no sound; an MP4 carries its sound as AAC, whatever the options chose.
    outcome.soundAsked = audio && chosen.codec != Codec::Gif;
    // Decides both the expected tracks and the request for the limits, so it has to be settled
    // before either.
    outcome.aac = chosen.aac || mp4;
    outcome.soundRate = static_cast<int>(q.audioRate);
    if (outcome.soundAsked)
        outcome.tracks = TracksAsked(layout, q.channelCount, outcome.aac);
    standin::Request asked;
    asked.codec = chosen.codec;
    asked.mp4 = mp4;
    asked.width = q.width;
    asked.height = q.height;
    asked.interlaced = q.fieldType != 0;
    asked.channels = audio ? q.channelCount : 0;
    asked.aac = outcome.aac;
    // Only the layout that puts all channels together gives a count here: 12 channels in it ask
    // for one track of 12. Other layouts pass 0.
    asked.channelsInATrack = layout == kPrAudioChannelType_AllMultiChannel ? q.channelCount : 0;
    asked.framesPerSecond = outcome.framesPerSecond;
    // An empty text means that no limit is known for this request. Otherwise the text says which
    // one applies, and the run is then not expected to reach an encoder.
    outcome.limit = standin::KnownLimit(asked);
    if (!outcome.limit.empty())
        note("limit: " + outcome.limit);
    // Faults are drawn among what the run will reach: frames, encoders and cancels only where
    // an export will start.
    const bool exports = outcome.limit.empty() && !damaged;

    // Host failures.
    Faults& f = host.faults;
    static const std::vector<std::string> suites = {
        kPrSDKExportProgressSuite, kPrSDKExportFileSuite,     kPrSDKExportInfoSuite,
        kPrSDKErrorSuite,          kPrSDKMarkerSuite,         kPrSDKPPixSuite,
        kPrSDKSequenceAudioSuite,  kPrSDKTimeSuite,           kPrSDKWindowSuite,
        kPrSDKAudioSuite,          kPrSDKExporterUtilitySuite, kPrSDKPPix2Suite,
        kPrSDKAppInfoSuite,        kPrSDKSequenceInfoSuite,   kPrSDKMemoryManagerSuite,
        kPrSDKExportParamSuite};
    // The pictures the export loop renders: one for each held run of frames from frame 0.
    const int pictures = (frames + q.holdFrames - 1) / q.holdFrames;
    // More than half the runs get no fault from this list, so that plain success is tested as
    // well.
    const int count = r.Chance(0.45) ? r.Pick(1, 2) : 0;
    // A fault that does not suit the run uses up its turn through `continue`, so a run may end
    // with fewer faults than `count`. Sound faults need sound that will be written, and the loop
    // fault needs an export.
    for (int k = 0; k < count; ++k) {
        // The last number, 13, has no case of its own and lands in `default`; a new case needs the
        // upper bound raised with it.
        switch (r.Pick(0, 13)) {
        case 0:
            // The range is a guess at how far a session gets. When the drawn position is not
            // reached, the fault is reported as unfired and does not count as injected.
            f.failAllocationAt = r.Pick(0, 30);
            drawn.push_back(
                {"fail-allocation", "fail-allocation=" + std::to_string(f.failAllocationAt)});
            break;
        case 1:
            f.failAcquireAt = r.Pick(0, 24);
            drawn.push_back({"fail-acquire", "fail-acquire=" + std::to_string(f.failAcquireAt)});
            break;
        case 2: {
            const std::string suite = r.OneOf(suites);
            f.missingSuites.insert(suite);
            drawn.push_back({"missing-suite", "missing-suite=" + suite});
            break;
        }
        case 3:
            if (!outcome.soundAsked)
                continue;
            f.failAudioRendererAt = 0;
            drawn.push_back({"fail-audio-renderer", "fail-audio-renderer=0"});
            break;
        case 4:
            if (!outcome.soundAsked)
                continue;
            f.failGetAudioAtChunk = r.Pick(0, 3);
            drawn.push_back(
                {"fail-get-audio", "fail-get-audio=" + std::to_string(f.failGetAudioAtChunk)});
            break;
        case 5:
            if (!outcome.soundAsked)
                continue;
            f.maxBlipOverride = r.OneOf(std::vector<int>{0, 1, 7, 100000});
            drawn.push_back({"max-blip", "max-blip=" + std::to_string(f.maxBlipOverride)});
            break;
        case 6:
            if (!exports)
                continue;
            // Counts rendered pictures: 6 frames held by 3 make two of them, so 0 or 1 is drawn.
            // Drawing from the frames would often name one that never comes.
            f.loopFailsAtFrame = r.Pick(0, pictures - 1);
            drawn.push_back({"loop-fails-at-frame",
                             "loop-fails-at-frame=" + std::to_string(f.loopFailsAtFrame)});
            break;
        case 7:
            f.progressSuspendedAtCall = 0;
            drawn.push_back({"progress-suspended", "progress-suspended=0"});
            // The loop's own answer is a separate entry in `drawn`, so each of the two is checked
            // for having fired on its own.
            if (r.Chance(0.5)) {
                f.loopAnswersSuspended = true;
                drawn.push_back({"loop-suspended", "loop-suspended"});
            }
            break;
        case 8:
            f.deliverFormat = r.OneOf(std::vector<PrPixelFormat>{
                PrPixelFormat_BGRA_8u, PrPixelFormat_YUYV_8u_709, PrPixelFormat_BGRX_8u,
                PrPixelFormat_YUV420_Planar_8u_709});
            drawn.push_back({"deliver-format", "deliver-format=" + FourCCText(f.deliverFormat)});
            break;
        case 9:
            f.frameWidthDelta = r.Chance(0.5) ? -1 : 2;
            drawn.push_back(
                {"frame-width-delta", "frame-width-delta=" + std::to_string(f.frameWidthDelta)});
            break;
        case 10:
            f.rowBytesShortBy = r.Pick(1, 8);
            drawn.push_back(
                {"row-bytes-short", "row-bytes-short=" + std::to_string(f.rowBytesShortBy)});
            break;
        case 11:
            f.emptyOutputPath = true;
            drawn.push_back({"empty-output-path", "empty-output-path"});
            break;
        case 12:
            f.failSetArbData = true;
            drawn.push_back({"fail-set-arb-data", "fail-set-arb-data"});
            break;
        default:
            if (!outcome.soundAsked)
                continue;
            f.ticksPerSampleOverride = 0;
            drawn.push_back({"ticks-per-sample", "ticks-per-sample=0"});
            break;
        }
    }
    // An encoder the road starts: the video encoder, and the audio encoder when there is sound
    // (this road muxes the sound in the video encoder, with no pass of its own).
    EncoderFault encoder;
    // The condition is tested from the left, so a run that will not export takes no random number
    // here. The same holds for the choice of role, which draws only when there is sound.
    if (exports && r.Chance(kEncoderChance)) {
        encoder.role = outcome.soundAsked && r.Chance(0.5) ? "audio" : "video";
        if (r.Chance(0.7)) {
            encoder.kind = EncoderFault::FailsAfterPart;
        } else {
            encoder.kind = EncoderFault::Killed;
            encoder.signal = r.Chance(0.5) ? "KILL" : "TERM";
            // From 0.001 to 0.4, so that the signal can fall early in the encoder's work or later:
            // a pick of 250 gives 0.25.
            encoder.after = r.Pick(1, 400) / 1000.0;
        }
        drawn.push_back({"encoder", "encoder: " + standin::Describe(encoder)});
    }
    // The user's cancel, before a picture the loop will render or at a progress update. Not in a
    // run whose encoder fails, which it would mostly forestall.
    if (exports && encoder.kind == EncoderFault::None && r.Chance(kCancelChance)) {
        if (r.Chance(0.7)) {
            f.cancelAtFrame = r.Pick(0, pictures - 1);
            drawn.push_back(
                {"cancel-at-frame", "cancel-at-frame=" + std::to_string(f.cancelAtFrame)});
        } else {
            f.cancelAtProgressCall = r.Pick(0, 2);
            drawn.push_back({"cancel-at-progress",
                             "cancel-at-progress=" + std::to_string(f.cancelAtProgressCall)});
        }
    }
    // Done in every run, also with no encoder fault drawn, because the encoders' process numbers
    // are later read back from this folder. It has to come before the plug-in can start an
    // encoder.
    if (!standin::ArmEncoders(folder, encoder)) {
        findings.Wrong("cannot write the stock program's script into " + folder);
        return findings;
    }
    // A damaged record takes effect once the plug-in reads it.
    bool recordRead = false;
    // The flag only ever goes from false to true here; it is cleared once below, when the drawn
    // record is in place.
    host.onParamCall = [&](const std::string& function, const std::string& identifier) {
        recordRead |= function == "GetArbData" && identifier == "ADBEVideoCodecPrefsButton";
    };

    // The session, in the host's order.
    exExporterInfoRec info;
    // Zeroed so that a field the plug-in does not fill reads as zero and not as leftover stack
    // content.
    std::memset(&info, 0, sizeof info);
    host.Startup(&info);
    const prSuiteError begun = host.BeginInstance();
    const std::string outFolder = folder + "/out";
    // The export gets a folder apart from the settings and logs, so that whatever is listed in it
    // afterwards was put there by the export or is the old file placed below.
    mkdir(outFolder.c_str(), 0777);
    // Must be the same path that RunChaos puts into XDG_CONFIG_HOME for this child; the log
    // settings are written and looked for here.
    const std::string configHome = folder + "/home/.config";
    outcome.folder = outFolder;
    bool exported = false;
    if (begun == 0 && host.privateData) {
        // The defaults come first, since they create the parameters that the record and the
        // settings then overwrite. The record goes in before PostProcessParams, so the plug-in
        // meets the drawn one, damaged or not, at that step.
        host.GenerateDefaultParams();
        host.SetData("ADBEVideoCodecPrefsButton", record);
        // Reads made while the defaults were set up did not see the drawn record. Only a later
        // read can let its damage take effect.
        recordRead = false;
        host.PostProcessParams();
        host.SetInt("ADBEVideoCodec", mp4 ? 1 : 2);
        host.SetInt("ADBEBvRenderAlpha", alpha ? 1 : 0);
        if (audio) {
            host.SetInt("ADBEAudioNumChannels", layout);
            host.SetInt("ADBEBvAudioDepth", depth);
        }
        std::string lines[3];
        // The text is not judged; the call is made because a host session includes it, and a crash
        // in it ends the run.
        host.Summary(lines, audio);
        std::string extension;
        host.FileExtension(&extension);
        // The plug-in chooses the extension, for instance "clip.mp4" when it answers "mp4". An
        // empty answer falls back to "mov" so that the export still gets a usable name.
        outcome.movieName = "clip." + (extension.empty() ? std::string("mov") : extension);
        const std::string path = outFolder + "/" + outcome.movieName;
        outcome.hadOld = r.Chance(0.4);
        // The known content lets the checks tell an old file that was kept from one that was
        // replaced. The stream is a temporary, closed at the end of its statement, so the text is
        // on disk before the export starts.
        if (outcome.hadOld) {
            outcome.oldContent = "OLD FILE";
            std::ofstream(path) << outcome.oldContent;
        }
        // Some runs keep the session log of every export.
        if (r.Chance(0.2) && !standin::AskSessionLogs(configHome)) {
            findings.Wrong("cannot write the settings under " + configHome);
            return findings;
        }
        // Removed before the export, so that finding the file afterwards proves that this export
        // wrote it.
        const std::string lastLog = standin::SettingsFolder(configHome) + "LastLog.txt";
        ::unlink(lastLog.c_str());
        // Marks where the export's events begin; what the plug-in told during the set-up is not
        // counted as an answer to this export.
        const size_t eventsBefore = host.events.size();
        const prSuiteError result = host.Export(path, 0, frames * q.frameTicks, true, audio);
        exported = true;
        note("result=" + std::to_string(result));
        // Three outcomes from the result code: zero is success, the abort code is a cancel, and
        // everything else is a failure.
        outcome.answer = result == 0                    ? Answer::Success
                         : result == exportReturn_Abort ? Answer::Cancel
                                                        : Answer::Failure;
        // Taken from the host's own count of cancel answers and not from the plug-in's result, so
        // that a cancel reported without one, or one that was ignored, can be noticed.
        outcome.userCancelled = host.cancelAnswers > 0;
        // The host tells a suite or memory it could not give with words of its own.
        outcome.answerTells = result == exportReturn_ErrNoParamSuite ||
                              result == exportReturn_ErrMissingSuite ||
                              result == exportReturn_ErrMemory;
        for (size_t k = eventsBefore; k < host.events.size(); ++k) {
            const Event& e = host.events[k];
            if (e.type == kEventTypeError)
                outcome.errors.push_back(e.title + ": " + e.text);
            else if (e.type == kEventTypeWarning)
                outcome.warnings.push_back(e.title + ": " + e.text);
        }
        outcome.lastLogWritten = ::access(lastLog.c_str(), F_OK) == 0;
    }

    // Which of the faults drawn came to pass.
    bool fired = false, unfired = false;
    for (Drawn& d : drawn) {
        // There are three sources of proof: the parameter callback for the record, the run folder
        // for the encoder, and the host's own list for the rest. The line after this sets
        // whichever of the two flags fits.
        const bool hit = d.name == "record"    ? recordRead
                         : d.name == "encoder" ? standin::EncoderFaultFired(folder)
                                               : host.faultsFired.count(d.name) > 0;
        (hit ? fired : unfired) = true;
        note(d.note + (hit ? "" : " (unfired)"));
    }
    // Only faults that took effect count. A failure in a run whose faults all stayed unfired is
    // judged as if none had been drawn.
    outcome.injected = fired;
    // Without the error suite the plug-in has no way to show a message, so the judge is told not
    // to expect one.
    outcome.cannotTell = host.suitesRefused.count(kPrSDKErrorSuite) > 0;
    // The log setting and the state of the disk complete `outcome`, so both are read before the
    // verdict.
    if (exported) {
        outcome.logsAsked = standin::SessionLogsAsked(configHome);
        standin::ReadDisk(&outcome);
        standin::CheckVerdict(outcome, &findings);
    } else if (!fired) {
        findings.Wrong("the instance did not begin (" + std::to_string(begun) +
                       ") with nothing injected");
    }
    // Both calls are made even when the instance did not begin, and before the counts below are
    // read, so that what the plug-in releases at its end is not taken for a leak.
    host.EndInstance();
    host.Shutdown();

    // A balanced session has given back what it took: zero for suites, blocks and audio renderers.
    // The two other counts catch releases of things the host had not handed out or had already
    // taken back, which would not show in the totals.
    if (host.SuiteBalanceTotal() != 0 || host.liveBlocks != 0 || host.badDisposals != 0 ||
        host.LiveRenderers() != 0 || host.badRendererReleases != 0)
        findings.Imbalance("suites " + std::to_string(host.SuiteBalanceTotal()) + ", blocks " +
                           std::to_string(host.liveBlocks) + ", bad disposals " +
                           std::to_string(host.badDisposals) + ", audio renderers " +
                           std::to_string(host.LiveRenderers()) + " not released, " +
                           std::to_string(host.badRendererReleases) + " bad releases");
    // What the session left, after its end: the plug-in may tidy up until then.
    outcome.names = Listing(outFolder);
    standin::CheckLeftovers(outcome, &findings);
    // The host is shut down by now, so a child still in the process table was left behind by the
    // plug-in.
    for (pid_t pid : Children())
        findings.Leftover("process " + std::to_string(pid) + " left running or uncollected");
    // Children sees direct children only. An encoder whose parent has ended belongs to another
    // process by now, and is found through the numbers noted in the run folder.
    for (pid_t pid : standin::EncoderPids(folder))
        if (EncoderAlive(pid))
            findings.Leftover("encoder " + std::to_string(pid) + " still running");

    findings.faulted = fired;
    findings.unfired = unfired;
    findings.cancelled = outcome.userCancelled;
    std::string told;
    // Comes after the checks above, so that the reasons they added get the draws as well. A tail
    // may read "[20x12@23 frames=5 hold=2 field=0 padding=0 Hap]", followed by the faults and the
    // result.
    for (const std::string& n : notes)
        told += (told.empty() ? "" : " ") + n;
    for (std::string& why : findings.reasons)
        why += " [" + told + "]";
    return findings;
}

// What the parent remembers of a child until it is collected, kept in a map by process number. The
// seed is what makes a finding repeatable, and the start time serves the hang limit.
struct Running {
    long index;
    uint64_t seed;
    std::chrono::steady_clock::time_point started;
    std::string folder;
};

}  // namespace

// For sessions started without a chosen seed. The process number goes into the upper half, so two
// processes that start at the same instant still get different seeds.
uint64_t ChaosSeed()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return NextSeed(static_cast<uint64_t>(now.tv_sec) * 1000000007ull ^
                    static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32));
}

// Answers 0 when the tally is clean, 1 when runs crashed or failed their checks, and 2 when the
// chaos session could not be carried out. The judging happens in the children; here they are
// started, timed, collected and counted.
int RunChaos(const std::string& pluginPath, long runs, uint64_t seed, int jobs)
{
    if (runs < 0 || jobs < 1) {
        std::fprintf(stderr, "chaos: runs and jobs must be positive\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ovt-chaos-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer and
    // cannot take the string's constant text.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        std::fprintf(stderr, "chaos: cannot make a work folder under %s\n", pattern.c_str());
        return 2;
    }
    const std::string top = buffer.data();
    std::printf("chaos: seed %llu, %ld runs\n", static_cast<unsigned long long>(seed), runs);
    std::fflush(stdout);

    // A child that takes longer than this hangs: it is killed and counted as a crash.
    const std::chrono::seconds limit(std::getenv("OVT_CHAOS_LIMIT")
                                         ? std::atoi(std::getenv("OVT_CHAOS_LIMIT"))
                                         : 120);
    standin::ChaosTally tally;
    std::map<pid_t, Running> running;
    long next = 0;
    uint64_t nextSeed = seed;
    // Goes on after the last run has started, until each child still in the map has been
    // collected.
    while (next < runs || !running.empty()) {
        while (next < runs && static_cast<int>(running.size()) < jobs) {
            const std::string folder = top + "/run-" + std::to_string(next);
            mkdir(folder.c_str(), 0777);
            // The child inherits a copy of unwritten output and flushes its streams before it
            // ends, so text still buffered here would be printed twice.
            std::fflush(nullptr);
            const pid_t pid = standin::ForkRun();
            if (pid < 0) {
                std::fprintf(stderr, "chaos: cannot start a run\n");
                return 2;
            }
            if (pid == 0) {
                // The child leads a process group of its own, which the encoders it starts join by
                // default. The parent can then end them together by signalling the negative
                // process number.
                setpgid(0, 0);
                // Each run's settings and logs of its own: what one run writes there (the
                // settings it draws, the log of a failure) is no other's.
                const std::string home = folder + "/home";
                mkdir(home.c_str(), 0777);
                setenv("HOME", home.c_str(), 1);
                setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
                Findings found = ChaosChild(pluginPath, nextSeed, folder);
                // Called after ChaosChild has returned, when its host and other locals are
                // destroyed and no longer hold memory.
                standin::CheckLeaks(&found);
                // Written as the last step, so a child that dies earlier leaves no record and is
                // counted as a crash. The temporary stream closes the file within this statement.
                std::ofstream(folder + kFindingsFile) << standin::FindingsRecord(found);
                std::fflush(nullptr);
                // Ends without exit handlers or static destructors, which were partly inherited
                // from the parent. That also skips the usual flush of the streams, hence the one
                // just before.
                _exit(0);
            }
            running[pid] = Running{next, nextSeed, std::chrono::steady_clock::now(), folder};
            ++next;
            // Advanced in the parent as runs are started, so the seed of a run depends on its
            // index alone, not on the number of jobs or on which child ends first.
            nextSeed = NextSeed(nextSeed);
        }
        int status = 0;
        // Does not wait: with a blocking call, one hung child could stop the parent from ever
        // reaching the time limit below.
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done <= 0) {
            // Nothing ended yet: a hung child is ended after its limit.
            for (auto& entry : running)
                if (std::chrono::steady_clock::now() - entry.second.started > limit) {
                    std::printf("  seed %llu: hung, killed\n",
                                static_cast<unsigned long long>(entry.second.seed));
                    // The negative number reaches the child's whole group, so encoders it started
                    // do not outlive it. The entry stays in the map until waitpid hands the child
                    // over, and the missing findings then make it a crash.
                    kill(-entry.first, SIGKILL);
                    // A start this far in the future makes the elapsed time negative, so the child
                    // is not reported and killed again while it waits to be collected. Subtracting
                    // the limit keeps the value off the very end of the clock's range.
                    entry.second.started = std::chrono::steady_clock::time_point::max() - limit;
                }
            // Five milliseconds, so that the parent does not use up a processor while it polls.
            struct timespec pause = {0, 5 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        auto it = running.find(done);
        if (it == running.end())
            continue;
        // A copy, because erasing the entry ends the life of what the iterator points to.
        const Running run = it->second;
        running.erase(it);
        Findings found;
        std::string why;
        // Needs both the exit status and the record; when either is not as it should be, `why`
        // says what to print.
        if (!standin::ReadFindingsRecord(status, ReadAll(run.folder + kFindingsFile), &found,
                                         &why)) {
            tally.AddCrash();
            std::printf("  seed %llu: %s\n", static_cast<unsigned long long>(run.seed),
                        why.c_str());
            // Whatever the dead run started goes with it.
            kill(-done, SIGKILL);
        } else {
            tally.Add(found);
            for (const std::string& reason : found.reasons)
                std::printf("  seed %llu: %s\n", static_cast<unsigned long long>(run.seed),
                            reason.c_str());
            if (!found.Clean())
                std::printf("  seed %llu: run %ld failed its checks\n",
                            static_cast<unsigned long long>(run.seed), run.index);
        }
        std::fflush(stdout);
        // Only after the findings are read, since they lie in this folder.
        RemoveTree(run.folder);
    }
    RemoveTree(top);
    std::printf("chaos: %s\n", tally.Line().c_str());
    std::fflush(stdout);
    return tally.Clean() ? 0 : 1;
}

}  // namespace prhost
