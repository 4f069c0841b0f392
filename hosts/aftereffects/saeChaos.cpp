#include "saeChaos.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "ovtOptionsSealed.h"
#include "StandInChecks.h"
#include "StandInFiles.h"
#include "saeHost.h"

namespace sae {

namespace {

using standin::Answer;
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
bool EncoderLeft(const std::string& pidsFile, std::string* which)
{
    std::istringstream pids(ReadAll(pidsFile));
    long pid = 0;
    while (pids >> pid) {
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0) {
            *which = std::to_string(pid);
            return true;
        }
    }
    return false;
}

// The stock encoder program of a run: notes every process, and may kill the one of one role
// after a delay, as an encoder that dies at a random moment.
void WriteEncoderScript(const std::string& path)
{
    std::ofstream out(path);
    out << "#!/bin/sh\n"
           "echo $$ >> \"$CHAOS_PIDS\"\n"
           "case \"$1\" in -version) exec /usr/bin/ffmpeg \"$@\";; esac\n"
           "role=audio\n"
           "case \" $* \" in *\" -c:v copy \"*) role=mux;; esac\n"
           "case \" $* \" in *\" -f rawvideo \"*) role=video;; esac\n"
           "if [ \"$role\" = \"$CHAOS_DEATH_ROLE\" ]; then\n"
           "  ( sleep \"$CHAOS_DEATH_AFTER\"; kill -\"$CHAOS_DEATH_SIGNAL\" $$ 2>/dev/null ) "
           "</dev/null >/dev/null 2>&1 &\n"
           "fi\n"
           "exec /usr/bin/ffmpeg \"$@\"\n";
    out.close();
    ::chmod(path.c_str(), 0755);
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

// One run, in the child: a random composition, output, record and faults, one render, checks.
// Each reason ends with what the run did.
Findings RunOne(const std::string& plugin, unsigned long long seed, const std::string& work)
{
    std::mt19937_64 rng(seed);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    const auto chance = [&](unsigned percent) { return pick(100) < percent; };
    Findings v;
    std::ostringstream plan;  // what this run did, told with a failing verdict

    const std::string home = work + "/home", out = work + "/out", pids = work + "/pids";
    ::mkdir(home.c_str(), 0700);
    ::mkdir(out.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    const std::string encoder = work + "/ffmpeg";
    WriteEncoderScript(encoder);
    setenv("FFTORLIN_FFMPEG", encoder.c_str(), 1);
    setenv("CHAOS_PIDS", pids.c_str(), 1);
    static const char* const kRoles[] = {"video", "audio", "mux"};
    static const char* const kSignals[] = {"KILL", "TERM", "PIPE", "SEGV"};
    if (chance(12)) {
        v.faulted = true;
        setenv("CHAOS_DEATH_ROLE", kRoles[pick(3)], 1);
        setenv("CHAOS_DEATH_SIGNAL", kSignals[pick(4)], 1);
        setenv("CHAOS_DEATH_AFTER", std::to_string(pick(400) / 1000.0).c_str(), 1);
        plan << "encoder " << std::getenv("CHAOS_DEATH_ROLE") << " killed (SIG"
             << std::getenv("CHAOS_DEATH_SIGNAL") << ") after " << std::getenv("CHAOS_DEATH_AFTER")
             << " s; ";
    } else {
        setenv("CHAOS_DEATH_ROLE", "none", 1);
    }

    Composition comp;
    comp.width = 2 + static_cast<int>(pick(63));
    comp.height = 2 + static_cast<int>(pick(47));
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
    if (chance(25)) {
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
    v.faulted |= damaged;
    if (damaged)
        plan << "damaged record; ";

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

    // Host faults at random moments of the render.
    long calls = 0;
    long faultAt = chance(35) ? 1 + static_cast<long>(pick(60)) : 0;
    const bool missing = faultAt > 0 && chance(35);
    const std::string failing = kFailingCalls[pick(sizeof kFailingCalls / sizeof kFailingCalls[0])];
    const std::string suite = kSuites[pick(sizeof kSuites / sizeof kSuites[0])];
    v.faulted |= faultAt > 0;
    if (faultAt > 0)
        plan << (missing ? "suite " + suite + " missing" : failing + " failing") << " at call "
             << faultAt << "; ";
    // The user's cancel comes at a random moment of the render and stays.
    const long cancelAt = chance(10) ? 1 + static_cast<long>(pick(80)) : 0;
    bool cancelled = false;
    v.faulted |= cancelAt > 0;
    if (cancelAt > 0)
        plan << "cancel at call " << cancelAt << "; ";
    host.onCall = [&](const std::string&) {
        ++calls;
        if (calls == cancelAt)
            cancelled = true;
        if (calls != faultAt)
            return;
        if (missing)
            host.missingSuitesThisCallback.insert(suite);
        else
            host.failingNthCall[failing] = {A_Err_PARAMETER, host.CallCount(failing) + 1};
    };
    if (chance(8)) {
        v.faulted = true;
        const AEGP_MemSize limit = pick(20000);
        host.memory().SetAllocationLimit(limit);
        plan << "handles above " << limit << " bytes refused; ";
    }
    host.cancelRequested = [&]() { return cancelled; };

    const size_t reportsBefore = host.reports().size();
    const RenderResult r = host.Render(item, module, path);
    host.onCall = nullptr;
    host.cancelRequested = nullptr;
    outcome.errors.assign(host.reports().begin() + static_cast<long>(reportsBefore),
                          host.reports().end());
    host.CloseProject();

    outcome.frames = comp.frames;
    outcome.seconds = static_cast<double>(comp.frames) * comp.rateDen / comp.rateNum;
    // A GIF carries no sound; a damaged record leaves the default codec.
    outcome.soundAsked = settings.soundRate > 0 && (damaged || codec != OVT_CODEC_GIF);
    outcome.injected = v.faulted;
    standin::Request asked;
    asked.codec = codec == OVT_CODEC_HAP    ? standin::Codec::Hap
                  : codec == OVT_CODEC_GIF  ? standin::Codec::Gif
                  : codec == OVT_CODEC_H264 ? standin::Codec::H264
                                            : standin::Codec::ProRes;
    asked.mp4 = mp4;
    asked.width = comp.width;
    asked.height = comp.height;
    asked.channels = settings.soundRate > 0 ? settings.channels : 0;
    asked.framesPerSecond = static_cast<double>(comp.rateNum) / comp.rateDen;
    outcome.limit = standin::KnownLimit(asked);
    // What the module takes from this host: sound in mono or stereo, and a GIF only at a path
    // of its own kind, which neither module renders to.
    if (outcome.limit.empty() && asked.channels > 2)
        outcome.limit = "more than two channels";
    if (outcome.limit.empty() && asked.codec == standin::Codec::Gif)
        outcome.limit = "GIF into a movie path";
    if (!outcome.limit.empty())
        plan << "limit: " << outcome.limit << "; ";
    outcome.userCancelled = r.cancelled;
    outcome.logsAsked = standin::SessionLogsAsked(home + "/.config");
    outcome.answer = r.cancelled ? Answer::Cancel : r.ok() ? Answer::Success : Answer::Failure;
    standin::ReadDisk(&outcome);
    standin::CheckVerdict(outcome, &v);
    if (!host.Balanced())
        v.Imbalance(host.BalanceText());
    std::string encoderLeft;
    if (EncoderLeft(pids, &encoderLeft))
        v.Leftover("encoder " + encoderLeft + " still runs");
    standin::CheckLeftovers(outcome, &v);
    plan << comp.width << "x" << comp.height << ", " << comp.frames << " frames, depth "
         << settings.depth << (settings.projectBitsPerChannel == 32 ? " (float frames)" : "")
         << ", padding " << settings.rowPadding << ", sound " << settings.soundRate << "/"
         << settings.channels << "/" << settings.sampleSize << ", " << (mp4 ? "mp4" : "mov")
         << " module; render: start " << r.startAdding << ", frames " << r.firstFailure << ", end "
         << r.endAdding << (r.cancelled ? ", cancelled" : "");
    for (std::string& reason : v.reasons)
        reason += " [" + plan.str() + "]";
    return v;
}

}  // namespace

int RunChaos(const ChaosOptions& options)
{
    long faults = 0, wrong = 0, imbalances = 0, leftovers = 0, crashes = 0;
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
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            // A run that hangs is a crash too: nothing must wait for ever.
            alarm(300);
            const std::string record = standin::FindingsRecord(RunOne(options.plugin, seed, work));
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
            ++crashes;
            std::printf("chaos: seed %llu %s\n", seed, why.c_str());
        } else {
            faults += found.faulted;
            wrong += found.wrong;
            imbalances += found.imbalance;
            leftovers += found.leftover;
            for (const std::string& reason : found.reasons)
                std::printf("chaos: seed %llu failed: %s\n", seed, reason.c_str());
        }
        RemoveTree(work);
        // A long run tells how far it got, so that a run cut short still has its figures.
        if ((i + 1) % 250 == 0 && i + 1 < options.runs)
            std::printf("chaos: after %ld runs: faults=%ld wrong=%ld imbalances=%ld leftovers=%ld "
                        "crashes=%ld\n",
                        i + 1, faults, wrong, imbalances, leftovers, crashes);
        std::fflush(stdout);
    }
    std::printf("chaos: runs=%ld faults=%ld wrong=%ld imbalances=%ld leftovers=%ld crashes=%ld\n",
                options.runs, faults, wrong, imbalances, leftovers, crashes);
    return wrong || imbalances || leftovers || crashes ? 1 : 0;
}

}  // namespace sae
