#include "saeChaos.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "ovtOptionsSealed.h"
#include "StandInChecks.h"
#include "StandInEncoderFaults.h"
#include "StandInFiles.h"
#include "StandInFork.h"
#include "StandInSettings.h"
#include "saeHost.h"

namespace sae {

namespace {

using standin::Answer;
using standin::EncoderFault;
using standin::ExportOutcome;
using standin::Findings;
using standin::ReadAll;
using standin::RemoveTree;

// Suite functions a fault may hit; release-type calls (unlock, free) are left alone, as no
// plug-in can give back what the host refuses to take.
const char* const kFailingCalls[] = {
    "AEGP_GetOutSpecOptionsHandle", "AEGP_LockMemHandle",
    "AEGP_GetMemHandleSize",        "AEGP_NewMemHandle",
    "AEGP_GetOutSpecFilePath",      "AEGP_GetProjectPath",
    "AEGP_GetOutSpecDuration",      "AEGP_GetOutSpecSoundRate",
    "AEGP_SetOutSpecOptionsHandle", "AEGP_GetCompFromRQItem",
    "AEGP_GetOutSpecDimensions",    "AEGP_GetOutSpecDepth",
};
const char* const kSuites[] = {"AEGP Memory Suite", "AEGP IO Out Suite", "AEGP Utility Suite",
                               "AEGP Comp Suite", "PF AE App Suite"};

// An encoder process of the run still there (a zombie counts: nobody waited for it).
bool EncoderLeft(const std::string& work, std::string* which)
{
    for (pid_t pid : standin::EncoderPids(work)) {
        if (::kill(pid, 0) == 0) {
            *which = std::to_string(pid);
            return true;
        }
    }
    return false;
}

std::vector<unsigned char> RecordBytes(std::mt19937_64& rng, bool mp4Module, bool* damaged,
                                       int* codecOut)
{
    // A record as a project keeps it: the sealed options and an empty session pointer.
    static const int kCodecs[] = {OVT_CODEC_H264,      OVT_CODEC_PRORES_PROXY,
                                  OVT_CODEC_PRORES_HQ, OVT_CODEC_PRORES_4444,
                                  OVT_CODEC_HAP,       OVT_CODEC_GIF};
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_Default(&record);
    const int codec = kCodecs[rng() % (sizeof kCodecs / sizeof kCodecs[0])];
    *codecOut = codec;
    ovtOS_SetSlot(&record, OVT_OS_VIDEO_CODEC, static_cast<uint64_t>(codec));
    ovtOS_ChangePluginExt(&record, mp4Module ? OVT_PLUGIN_MP4 : OVT_PLUGIN_MOV);
    ovtOS_ChangeHost(&record, OVT_HOST_AE);
    ovtOS_SetSlot(&record, OVT_OS_INITIALISED, 1);
    ovtOS_Seal(&record);
    std::vector<unsigned char> bytes(272, 0);
    std::memcpy(bytes.data(), &record, sizeof record);
    const unsigned kind = static_cast<unsigned>(rng() % 10);
    if (kind == 0) {
        bytes[8 + rng() % 256] ^= static_cast<unsigned char>(1u << (rng() % 8));
        *damaged = true;
    } else if (kind == 1) {
        bytes.assign(10, static_cast<unsigned char>(rng()));
        *damaged = true;
    }
    return bytes;
}

// Of the runs that render, this many in a hundred have an encoder killed or failing, and the
// next this many the user's cancel: with the runs that host faults stop first, about one run in
// ten sees a cancel.
constexpr unsigned kEncoderPercent = 65;
constexpr unsigned kCancelPercent = 27;

standin::Codec CodecOf(int codec)
{
    return codec == OVT_CODEC_HAP    ? standin::Codec::Hap
           : codec == OVT_CODEC_GIF  ? standin::Codec::Gif
           : codec == OVT_CODEC_H264 ? standin::Codec::H264
                                     : standin::Codec::ProRes;
}

// One run, in the child: a random composition, output, record and faults, one render, checks.
// Each reason ends with what the run did.
Findings RunOne(const std::string& plugin, unsigned long long seed, const std::string& work)
{
    std::mt19937_64 rng(seed);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    const auto chance = [&](unsigned percent) { return pick(100) < percent; };
    Findings v;
    std::ostringstream plan;  // what this run did, told with a failing verdict

    const std::string home = work + "/home", out = work + "/out";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(out.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

    Composition comp;
    // Half the compositions have sides in fours, which every codec takes, so that more runs get
    // as far as a render; the others try the limits of the codecs.
    const bool inFours = chance(50);
    comp.width = inFours ? 4 * (1 + static_cast<int>(pick(16))) : 2 + static_cast<int>(pick(63));
    comp.height = inFours ? 4 * (1 + static_cast<int>(pick(12))) : 2 + static_cast<int>(pick(47));
    static const long long kRates[][2] = {{24, 1},       {25, 1}, {30000, 1001},
                                          {24000, 1001}, {60, 1}, {12, 1}};
    const auto& rate = kRates[pick(6)];
    comp.rateNum = rate[0];
    comp.rateDen = rate[1];
    comp.frames = 1 + static_cast<int>(pick(5));
    OutputSettings settings;
    static const int kDepths[] = {24, 32, 48, 64};
    settings.depth = kDepths[pick(4)];
    settings.projectBitsPerChannel = chance(25) ? 32 : 0;
    settings.rowPadding = chance(40) ? static_cast<int>(pick(48)) : 0;
    settings.audioChunkFrames = 1 + static_cast<int>(pick(4));
    if (chance(15)) {
        settings.soundRate = 0;
    } else {
        static const double kSoundRates[] = {48000, 44100, 32000, 22050};
        settings.soundRate = kSoundRates[pick(4)];
        settings.channels = chance(8) ? 6 : 1 + static_cast<int>(pick(2));
        static const int kFormats[][2] = {{1, AEIO_E_UNSIGNED_PCM},
                                          {2, AEIO_E_SIGNED_PCM},
                                          {4, AEIO_E_SIGNED_PCM},
                                          {4, AEIO_E_SIGNED_FLOAT}};
        const auto& format = kFormats[pick(4)];
        settings.sampleSize = format[0];
        settings.encoding = format[1];
    }

    Host host;
    std::string why;
    if (!host.Load(plugin, &why) || host.Register(124, 0) != A_Err_NONE) {
        v.Wrong("the plug-in did not load: " + why);
        return v;
    }
    const bool mp4 = chance(40);
    const int index = host.FindModule(mp4 ? "Ovelta .mp4" : "Ovelta .mov");
    RenderQueueItem* item = host.AddItem(comp);
    OutputModule* module = host.AddOutputModule(item, index, settings);
    bool damaged = false;
    int codec = OVT_CODEC_H264;  // of the default settings, when no record is set
    if (chance(85))
        host.SetOptionsBytes(module, RecordBytes(rng, mp4, &damaged, &codec));
    // A damaged record leaves the default codec.
    if (damaged)
        codec = OVT_CODEC_H264;

    ExportOutcome outcome;
    outcome.folder = out;
    outcome.movieName = std::string("movie.") + (mp4 ? "mp4" : "mov");
    const std::string path = out + "/" + outcome.movieName;
    outcome.hadOld = chance(50);
    if (outcome.hadOld) {
        outcome.oldContent = "OLD MOVIE";
        std::ofstream(path) << outcome.oldContent;
    }
    host.createPlaceholder = chance(30);

    // What the render must write, and the known limits it may meet instead.
    outcome.frames = comp.frames;
    outcome.seconds = static_cast<double>(comp.frames) * comp.rateDen / comp.rateNum;
    outcome.framesPerSecond = static_cast<double>(comp.rateNum) / comp.rateDen;
    outcome.width = comp.width;
    outcome.height = comp.height;
    outcome.container = standin::ContainerName(CodecOf(codec), mp4);
    outcome.videoCodec = standin::VideoCodecName(CodecOf(codec));
    outcome.soundAsked = settings.soundRate > 0 && codec != OVT_CODEC_GIF;
    outcome.aac = mp4 || codec == OVT_CODEC_H264;
    outcome.soundRate = static_cast<int>(settings.soundRate);
    if (outcome.soundAsked) {
        standin::TrackAsked track;
        track.channels = settings.channels;
        track.layout = settings.channels == 2 ? "stereo" : "";
        for (int c = 0; c < settings.channels; ++c)
            track.tones.push_back(ToneOf(c));
        outcome.tracks.push_back(track);
    }
    standin::Request asked;
    asked.codec = CodecOf(codec);
    asked.mp4 = mp4;
    asked.width = comp.width;
    asked.height = comp.height;
    asked.channels = settings.soundRate > 0 ? settings.channels : 0;
    asked.framesPerSecond = outcome.framesPerSecond;
    outcome.limit = standin::KnownLimit(asked);
    // What the module takes from this host: sound in mono or stereo, and a GIF only at a path
    // of its own kind, which neither module renders to.
    if (outcome.limit.empty() && asked.channels > 2)
        outcome.limit = "more than two channels";
    if (outcome.limit.empty() && asked.codec == standin::Codec::Gif)
        outcome.limit = "GIF into a movie path";
    if (!outcome.limit.empty())
        plan << "limit: " << outcome.limit << "; ";
    // Encoders and cancels are drawn only where a render will start.
    const bool renders = outcome.limit.empty() && !damaged;

    // The encoders: the video encoder, and with sound the audio encoder and the mux after them.
    // A rendering run has an encoder fault or the user's cancel, or neither: a cancel would
    // mostly forestall the fault.
    const unsigned event = renders ? pick(100) : 100;
    EncoderFault encoder;
    static const char* const kSignals[] = {"KILL", "TERM", "PIPE", "SEGV"};
    if (event < kEncoderPercent) {
        // The mux and the audio encoder most often: the steps whose failure is apt to be taken
        // for done, as the video's file or the movie looks complete without them.
        static const char* const kRoles[] = {"mux", "mux", "mux", "audio", "audio", "video"};
        encoder.role = outcome.soundAsked ? kRoles[pick(6)] : "video";
        if (chance(80)) {
            encoder.kind = EncoderFault::FailsAfterPart;
        } else {
            // The mux of a short render is done in a few tens of milliseconds.
            encoder.kind = EncoderFault::Killed;
            encoder.signal = kSignals[pick(4)];
            encoder.after = pick(encoder.role == "mux" ? 60 : 400) / 1000.0;
        }
    }
    if (!standin::ArmEncoders(work, encoder)) {
        v.Wrong("cannot write the stock program's script into " + work);
        return v;
    }

    // Host faults at random moments of the render.
    long calls = 0;
    long faultAt = chance(35) ? 1 + static_cast<long>(pick(60)) : 0;
    const bool missing = faultAt > 0 && chance(35);
    const std::string failing = kFailingCalls[pick(sizeof kFailingCalls / sizeof kFailingCalls[0])];
    const std::string suite = kSuites[pick(sizeof kSuites / sizeof kSuites[0])];
    host.onCall = [&](const std::string&) {
        if (++calls != faultAt)
            return;
        if (missing)
            host.missingSuitesThisCallback.insert(suite);
        else
            host.failingNthCall[failing] = {A_Err_PARAMETER, host.CallCount(failing) + 1};
    };
    const bool limited = chance(8);
    AEGP_MemSize limit = 0;
    if (limited) {
        limit = pick(20000);
        host.memory().SetAllocationLimit(limit);
    }
    // The user's cancel, before a frame (and its sound) or while the module adds it; it stays.
    const int cancelFrame = event >= kEncoderPercent && event < kEncoderPercent + kCancelPercent
                                ? static_cast<int>(pick(comp.frames))
                                : -1;
    const bool cancelWithin = chance(50);
    bool cancelled = false;
    int asksSinceFrame = -1;  // the host's and the module's asks since that frame began
    host.beforeFrame = [&](int frame) {
        if (frame != cancelFrame)
            return;
        cancelled = !cancelWithin;
        asksSinceFrame = cancelWithin ? 0 : -1;
    };
    // The host asks once before it hands a frame over; the next ask is the module's own abort
    // check inside the frame (or, when it makes none, the host's before the next frame).
    host.cancelRequested = [&]() {
        if (asksSinceFrame >= 0 && asksSinceFrame++ >= 1)
            cancelled = true;
        return cancelled;
    };

    // Some runs keep the session log of every render.
    const std::string configHome = home + "/.config";
    if (chance(20) && !standin::AskSessionLogs(configHome)) {
        v.Wrong("cannot write the settings under " + configHome);
        return v;
    }
    const std::string lastLog = standin::SettingsFolder(configHome) + "LastLog.txt";
    ::unlink(lastLog.c_str());
    const size_t reportsBefore = host.reports().size();
    const RenderResult r = host.Render(item, module, path);
    host.onCall = nullptr;
    host.beforeFrame = nullptr;
    host.cancelRequested = nullptr;
    // What the module reports of a finished movie can only warn.
    (r.ok() ? outcome.warnings : outcome.errors)
        .assign(host.reports().begin() + static_cast<long>(reportsBefore), host.reports().end());
    outcome.lastLogWritten = ::access(lastLog.c_str(), F_OK) == 0;
    host.CloseProject();

    // Which of the faults drawn came to pass.
    bool fired = false, unfired = false;
    const auto told = [&](bool drawnOne, bool hit, const std::string& what) {
        if (!drawnOne)
            return;
        (hit ? fired : unfired) = true;
        plan << what << (hit ? "" : " (unfired)") << "; ";
    };
    const std::vector<std::string>& hits = host.faultsFired();
    const std::string hitName = missing ? "missing:" + suite : "fail:" + failing;
    told(damaged, r.ran, "damaged record");
    told(encoder.kind != EncoderFault::None, standin::EncoderFaultFired(work),
         "encoder " + standin::Describe(encoder));
    told(faultAt > 0, std::find(hits.begin(), hits.end(), hitName) != hits.end(),
         (missing ? "suite " + suite + " missing" : failing + " failing") + " at call " +
             std::to_string(faultAt));
    told(limited, host.memory().refused() > 0,
         "handles above " + std::to_string(limit) + " bytes refused");
    told(cancelFrame >= 0, r.cancelled,
         std::string("cancel ") + (cancelWithin ? "while adding" : "before") + " frame " +
             std::to_string(cancelFrame));

    outcome.injected = fired;
    // The module reports through the Utility suite.
    outcome.cannotTell =
        std::find(hits.begin(), hits.end(), "missing:AEGP Utility Suite") != hits.end();
    outcome.lastStepFailed = encoder.role == "mux" && standin::EncoderFaultFired(work);
    outcome.userCancelled = r.cancelled;
    outcome.logsAsked = standin::SessionLogsAsked(configHome);
    outcome.answer = r.cancelled ? Answer::Cancel : r.ok() ? Answer::Success : Answer::Failure;
    standin::ReadDisk(&outcome);
    standin::CheckVerdict(outcome, &v);
    if (!host.Balanced())
        v.Imbalance(host.BalanceText());
    std::string encoderLeft;
    if (EncoderLeft(work, &encoderLeft))
        v.Leftover("encoder " + encoderLeft + " still runs");
    standin::CheckLeftovers(outcome, &v);
    v.faulted = fired;
    v.unfired = unfired;
    v.cancelled = r.cancelled;
    plan << comp.width << "x" << comp.height << "@" << comp.rateNum << "/" << comp.rateDen << ", "
         << comp.frames << " frames, depth " << settings.depth
         << (settings.projectBitsPerChannel == 32 ? " (float frames)" : "") << ", padding "
         << settings.rowPadding << ", sound " << settings.soundRate << "/" << settings.channels
         << "/" << settings.sampleSize << ", codec " << codec << ", " << (mp4 ? "mp4" : "mov")
         << " module; render: start " << r.startAdding << ", frames " << r.firstFailure << ", end "
         << r.endAdding << (r.cancelled ? ", cancelled" : "");
    for (std::string& reason : v.reasons)
        reason += " [" + plan.str() + "]";
    return v;
}

}  // namespace

int RunChaos(const ChaosOptions& options)
{
    standin::ChaosTally tally;
    const char* tmp = std::getenv("TMPDIR");
    for (long i = 0; i < options.runs; ++i) {
        const unsigned long long seed = options.seed + static_cast<unsigned long long>(i);
        std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/sae-chaos-XXXXXX";
        if (!mkdtemp(&work[0])) {
            std::perror("standin-aftereffects: mkdtemp");
            return 1;
        }
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("standin-aftereffects: pipe");
            return 1;
        }
        std::fflush(nullptr);
        const pid_t child = standin::ForkRun();
        if (child == 0) {
            close(channel[0]);
            // A run that hangs is a crash too: nothing must wait for ever.
            alarm(300);
            Findings found = RunOne(options.plugin, seed, work);
            standin::CheckLeaks(&found);
            const std::string record = standin::FindingsRecord(found);
            const char* left = record.data();
            for (size_t n = record.size(); n > 0;) {
                const ssize_t written = write(channel[1], left, n);
                if (written <= 0)
                    break;
                left += written;
                n -= static_cast<size_t>(written);
            }
            close(channel[1]);
            std::fflush(nullptr);
            _exit(0);
        }
        close(channel[1]);
        const std::string record = standin::ReadToEnd(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        Findings found;
        std::string why;
        if (!standin::ReadFindingsRecord(status, record, &found, &why)) {
            tally.AddCrash();
            std::printf("chaos: seed %llu %s\n", seed, why.c_str());
        } else {
            tally.Add(found);
            for (const std::string& reason : found.reasons)
                std::printf("chaos: seed %llu failed: %s\n", seed, reason.c_str());
        }
        RemoveTree(work);
        // A long run tells how far it got, so that a run cut short still has its figures.
        if ((i + 1) % 250 == 0 && i + 1 < options.runs)
            std::printf("chaos: after %s\n", tally.Line().c_str());
        std::fflush(stdout);
    }
    std::printf("chaos: %s\n", tally.Line().c_str());
    return tally.Clean() ? 0 : 1;
}

}  // namespace sae
