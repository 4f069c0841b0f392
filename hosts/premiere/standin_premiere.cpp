// standin-premiere: plays Premiere Pro or Media Encoder for an exporter plug-in from a shell.
// Loads the plug-in, registers it, makes its parameters (from a preset when given), prints them
// and the three summary lines, presses buttons, exports, and prints the plug-in's error events and
// the suite and memory balance after the instance ends.
#include <clocale>
#include <cmath>
#include <csignal>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PrStandInChaos.h"
#include "PrStandInHost.h"
#include "StandInText.h"

using namespace prhost;

namespace {

void Usage()
{
    std::fprintf(
        stderr,
        "usage: standin-premiere --plugin FILE [options]\n"
        "  --host ppro|ame|elements|ae   application played (ppro)\n"
        "  --version MAJOR.MINOR.PATCH   its version (24.1.2)\n"
        "  --no-app-info                 serve no application info suite\n"
        "  --sequence WxH@RATE           sequence size and frame rate (1920x1080@25);\n"
        "                                RATE as 25, 29.97, 23.976 or N/D\n"
        "  --field progressive|upper|lower, --par N/D\n"
        "  --audio-rate HZ, --channels mono|stereo|5.1|COUNT\n"
        "  --seconds S | --frames N      length of the exported range (2 s)\n"
        "  --start S                     start of the range in seconds (0)\n"
        "  --marker NAME:START:DURATION  a sequence marker, times in seconds (repeatable)\n"
        "  --preset FILE                 parameters from a saved preset\n"
        "  --options BASE64              codec options record (as the settings tool prints it)\n"
        "  --set ID=VALUE                a parameter value (repeatable)\n"
        "  --button ID                   press a parameter button (repeatable)\n"
        "  --export FILE                 export the range into FILE (a UTF-8 path)\n"
        "  --no-audio                    export the picture alone\n"
        "  --hold N                      each picture held N frames (rendered once, repeated)\n"
        "  --save-preset FILE            save the parameters afterwards\n"
        "  --fault NAME[=VALUE]          a host fault (repeatable), one of:\n"
        "%s"
        "  --faults FILE                 faults from a file, one a line ('#' starts a comment)\n"
        "  --chaos N [--seed S] [--jobs J]  N random exports with random faults, each checked\n"
        "                                in a child process, J at a time\n"
        "Ctrl-C or SIGTERM during an export is the user's cancel.\n",
        FaultUsage().c_str());
}

// The user's cancel from the terminal: the host answers it to the plug-in's next progress update
// or frame, as it does for its own cancel button.
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void OnStopSignal(int signalNumber)
{
    stopSignal = signalNumber;
    Host::RequestCancel();
}

bool ReadFaultFile(const std::string& path, Faults* faults, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        if (!ApplyFault(faults, line, error))
            return false;
    }
    return true;
}

bool ParseRate(const std::string& text, PrTime* frameTicks)
{
    long long n = 0, d = 0;
    if (std::sscanf(text.c_str(), "%lld/%lld", &n, &d) == 2 && n > 0 && d > 0) {
        *frameTicks = kTicksPerSecond / n * d;
        return true;
    }
    const double rate = std::atof(text.c_str());
    if (rate <= 0)
        return false;
    const double ntsc[] = {23.976, 29.97, 59.94};
    for (double r : ntsc)
        if (std::fabs(rate - r) < 0.001) {
            *frameTicks = kTicksPerSecond / static_cast<PrTime>(std::lround(r * 1001.0)) * 1001;
            return true;
        }
    *frameTicks = static_cast<PrTime>(std::llround(double(kTicksPerSecond) / rate));
    return true;
}

const char* TypeName(exParamType t)
{
    switch (t) {
    case exParamType_bool:
        return "bool";
    case exParamType_int:
        return "int";
    case exParamType_float:
        return "float";
    case exParamType_ticksFrameRate:
        return "ticks";
    case exParamType_button:
        return "button";
    case exParamType_ratio:
        return "ratio";
    default:
        return "?";
    }
}

std::string ChoiceValue(const Host& host, const Param& p, const exOneParamValueRec& v)
{
    Param copy = p;
    copy.values.value = v;
    return host.ValueText(copy);
}

void PrintParams(Host& host)
{
    std::printf("params (version %d):\n", host.paramsVersion);
    for (const Param& p : host.Params()) {
        std::printf("  %s [%s] = %s \"%s\"", p.identifier.c_str(), TypeName(p.type),
                    host.ValueText(p).c_str(), p.name.c_str());
        if (p.values.disabled)
            std::printf(" disabled");
        if (p.values.hidden)
            std::printf(" hidden");
        if (!p.data.empty())
            std::printf(" data=%zu bytes", p.data.size());
        if (!p.choices.empty()) {
            std::printf(" {");
            for (size_t i = 0; i < p.choices.size(); ++i)
                std::printf("%s%s=%s", i ? ", " : "", p.choices[i].second.c_str(),
                            ChoiceValue(host, p, p.choices[i].first).c_str());
            std::printf("}");
        }
        std::printf("\n");
    }
}

const char* EventKind(csSDK_uint32 type)
{
    return type == kEventTypeError ? "error" : type == kEventTypeWarning ? "warning" : "info";
}

}  // namespace

int main(int argc, char** argv)
{
    // Text as the environment asks for it, as a host application runs: a plug-in must cope with
    // whatever locale it finds (the C locale included).
    std::setlocale(LC_CTYPE, "");
    std::string plugin, preset, savePreset, exportPath, options;
    std::vector<std::string> sets, buttons;
    double seconds = 2.0, start = 0.0;
    long frames = -1, chaosRuns = -1;
    int jobs = 1;
    unsigned long long seed = 0;
    bool seeded = false, audio = true;
    Host host;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--plugin") {
            plugin = next();
        } else if (a == "--host") {
            const std::string h = next();
            host.appCode = h == "ame"        ? kAppMediaEncoder
                           : h == "elements" ? kAppPremiereElements
                           : h == "ae"       ? kAppAfterEffects
                           : h == "ppro"     ? kAppPremierePro
                                             : PrFourCC('?', '?', '?', '?');
        } else if (a == "--version") {
            unsigned ma = 0, mi = 0, pa = 0;
            std::sscanf(next().c_str(), "%u.%u.%u", &ma, &mi, &pa);
            host.version = {ma, mi, pa};
        } else if (a == "--no-app-info") {
            host.faults.missingSuites.insert(kPrSDKAppInfoSuite);
        } else if (a == "--sequence") {
            const std::string s = next();
            int w = 0, h = 0;
            char rate[64] = {};
            if (std::sscanf(s.c_str(), "%dx%d@%63s", &w, &h, rate) != 3 ||
                !ParseRate(rate, &host.sequence.frameTicks)) {
                std::fprintf(stderr, "unreadable sequence %s\n", s.c_str());
                return 2;
            }
            host.sequence.width = w;
            host.sequence.height = h;
        } else if (a == "--field") {
            const std::string f = next();
            host.sequence.fieldType = f == "upper" ? 1 : f == "lower" ? 2 : 0;
        } else if (a == "--par") {
            std::sscanf(next().c_str(), "%d/%d", &host.sequence.parNum, &host.sequence.parDen);
        } else if (a == "--audio-rate") {
            host.sequence.audioRate = std::atof(next().c_str());
        } else if (a == "--channels") {
            const std::string c = next();
            if (c == "mono") {
                host.sequence.channelType = kPrAudioChannelType_Mono;
                host.sequence.channelCount = 1;
            } else if (c == "stereo") {
                host.sequence.channelType = kPrAudioChannelType_Stereo;
                host.sequence.channelCount = 2;
            } else if (c == "5.1") {
                host.sequence.channelType = kPrAudioChannelType_51;
                host.sequence.channelCount = 6;
            } else {
                host.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                host.sequence.channelCount = std::atoi(c.c_str());
            }
        } else if (a == "--seconds") {
            seconds = std::atof(next().c_str());
        } else if (a == "--frames") {
            frames = std::atol(next().c_str());
        } else if (a == "--start") {
            start = std::atof(next().c_str());
        } else if (a == "--marker") {
            const std::string m = next();
            const size_t c2 = m.rfind(':');
            const size_t c1 = c2 == std::string::npos ? c2 : m.rfind(':', c2 - 1);
            if (c1 == std::string::npos) {
                std::fprintf(stderr, "unreadable marker %s\n", m.c_str());
                return 2;
            }
            Marker marker;
            marker.name = m.substr(0, c1);
            marker.start =
                static_cast<PrTime>(std::atof(m.substr(c1 + 1).c_str()) * kTicksPerSecond);
            marker.duration =
                static_cast<PrTime>(std::atof(m.substr(c2 + 1).c_str()) * kTicksPerSecond);
            host.sequence.markers.push_back(marker);
        } else if (a == "--preset") {
            preset = next();
        } else if (a == "--save-preset") {
            savePreset = next();
        } else if (a == "--options") {
            options = next();
        } else if (a == "--set") {
            sets.push_back(next());
        } else if (a == "--button") {
            buttons.push_back(next());
        } else if (a == "--export") {
            exportPath = next();
        } else if (a == "--no-audio") {
            audio = false;
        } else if (a == "--hold") {
            host.sequence.holdFrames = std::atoi(next().c_str());
        } else if (a == "--fault") {
            std::string error;
            if (!ApplyFault(&host.faults, next(), &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
        } else if (a == "--faults") {
            std::string error;
            if (!ReadFaultFile(next(), &host.faults, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
        } else if (a == "--chaos") {
            chaosRuns = std::atol(next().c_str());
        } else if (a == "--jobs") {
            jobs = std::atoi(next().c_str());
        } else if (a == "--seed") {
            seed = std::strtoull(next().c_str(), nullptr, 10);
            seeded = true;
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (plugin.empty()) {
        Usage();
        return 2;
    }
    if (chaosRuns >= 0)
        return RunChaos(plugin, chaosRuns, seeded ? seed : ChaosSeed(), jobs);
    // The host hands the plug-in the path as UTF-16: bytes that are no UTF-8 text have no such
    // form, and another name must never be written in their place.
    if (!exportPath.empty() && !standin::IsUtf8(exportPath)) {
        std::fprintf(stderr, "the output path is not UTF-8 text: %s\n", exportPath.c_str());
        return 2;
    }
    struct sigaction stop = {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    std::string error;
    if (!host.Load(plugin, &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", plugin.c_str(), error.c_str());
        return 2;
    }
    int status = 0;
    exExporterInfoRec info;
    std::memset(&info, 0, sizeof info);
    host.Startup(&info);
    std::printf("startup: \"%s\" .%s hidden=%d\n", Utf8(info.fileTypeName, kPrMaxTextUnits).c_str(),
                Utf8(info.fileTypeDefaultExtension, kPrMaxTextUnits).c_str(), info.hideInUI);

    const prSuiteError begin = host.BeginInstance();
    if (begin != 0 || !host.privateData) {
        std::printf("begin instance: %d\n", begin);
        return 1;
    }
    host.GenerateDefaultParams();
    if (!preset.empty() && !host.LoadPreset(preset, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    }
    if (!options.empty()) {
        std::vector<unsigned char> bytes;
        if (!DecodeBase64(options, &bytes) || !host.SetData("ADBEVideoCodecPrefsButton", bytes)) {
            std::fprintf(stderr, "unreadable --options\n");
            status = 1;
        }
    }
    host.PostProcessParams();
    for (const std::string& s : sets) {
        if (!host.SetFromText(s, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
            continue;
        }
        host.ParamChanged(s.substr(0, s.find('=')));
    }
    for (const std::string& b : buttons)
        std::printf("button %s: %d\n", b.c_str(), host.Button(b));

    PrintParams(host);
    std::string summary[3];
    host.Summary(summary);
    std::printf("summary:\n  %s\n  %s\n  %s\n", summary[0].c_str(), summary[1].c_str(),
                summary[2].c_str());

    if (!exportPath.empty()) {
        exQueryOutputSettingsRec out;
        host.QueryOutputSettings(&out);
        const PrTime frameTicks =
            out.outVideoFrameRate > 0 ? out.outVideoFrameRate : host.sequence.frameTicks;
        const PrTime from = static_cast<PrTime>(start * kTicksPerSecond);
        const PrTime length =
            frames >= 0 ? frames * frameTicks : static_cast<PrTime>(seconds * kTicksPerSecond);
        const prSuiteError r = host.Export(exportPath, from, from + length, true, audio);
        std::printf("export %s: %d%s (%zu frames rendered)\n", exportPath.c_str(), r,
                    r == exportReturn_Abort ? " cancelled" : "", host.renderedFrames.size());
        if (r != 0)
            status = 1;
    }
    if (!savePreset.empty() && !host.SavePreset(savePreset, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    }

    host.EndInstance();
    host.Shutdown();
    std::printf("events:%s\n", host.events.empty() ? " none" : "");
    for (const Event& e : host.events)
        std::printf("  [%s] %s: %s\n", EventKind(e.type), e.title.c_str(), e.text.c_str());
    std::printf("balance: suites %d, memory blocks %lld, bad disposals %d\n",
                host.SuiteBalanceTotal(), static_cast<long long>(host.liveBlocks),
                host.badDisposals);
    if (host.SuiteBalanceTotal() != 0 || host.liveBlocks != 0 || host.badDisposals != 0)
        status = 1;
    std::fflush(stdout);
    // Stopped by a signal: the shell's usual answer for it.
    return stopSignal ? 128 + stopSignal : status;
}
