// standin-premiere: plays Premiere Pro or Media Encoder for an exporter plug-in from a shell.
// Loads the plug-in, registers it, makes its parameters (from a preset when given), prints them
// and the three summary lines, presses buttons, exports, and prints the plug-in's error events and
// the suite and memory balance after the instance ends.
#include <climits>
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
#include "StandInNumbers.h"
#include "StandInText.h"
#include "bvStopSignals.h"

using namespace prhost;

namespace {

// Goes to standard error even for --help, which leaves standard output to the report of a run.
// FaultUsage fills the %s with the list of faults.
void Usage()
{
    std::fprintf(
        stderr,
        "usage: standin-premiere --plugin FILE [options]\n"
        "  --host ppro|ame|elements|ae   application played (ppro)\n"
        "  --version MAJOR.MINOR.PATCH   its version (24.1.2)\n"
        "  --no-app-info                 serve no application info suite\n"
        "  --sequence WxH@RATE           sequence size (sides 1 to 16384) and frame rate\n"
        "                                (1920x1080@25); RATE 1 to 999 frames a second, as\n"
        "                                25, 29.97, 23.976 or N/D (terms 1 to 1000000)\n"
        "  --field progressive|upper|lower, --par N/D (terms 1 to 1000000)\n"
        "  --audio-rate HZ (8000 to 192000), --channels mono|stereo|5.1|COUNT (1 to 32)\n"
        "  --seconds S | --frames N      length of the exported range (2 s)\n"
        "  --start S                     start of the range in seconds (0); the range ends\n"
        "                                within 24 hours\n"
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
        "                                in a child process, J (1 to 256) at a time\n"
        "Ctrl-C, SIGTERM, SIGHUP or SIGQUIT during an export is the user's cancel (one the host\n"
        "was started with ignored stays ignored).\n",
        FaultUsage().c_str());
}

// The user's cancel from the terminal: the host answers it to the plug-in's next progress update
// or frame, as it does for its own cancel button.
volatile std::sig_atomic_t stopSignal = 0;
// Has C linkage because sigaction takes its address. It keeps the number as well as asking for the
// cancel, since main builds the exit code from it.
extern "C" void OnStopSignal(int signalNumber)
{
    stopSignal = signalNumber;
    Host::RequestCancel();
}

// Applies the faults line by line, so when one is refused those above it are already in `faults`.
// The caller has to give up on false rather than go on with half a file.
bool ReadFaultFile(const std::string& path, Faults* faults, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        // The comment sign cuts the line wherever it stands, also inside a value, so a fault's
        // value cannot contain '#'.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        // The search from the end must succeed, because `first` has already found a character to
        // keep. Trimming '\r' lets files with Windows line ends work.
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        if (!ApplyFault(faults, line, error))
            return false;
    }
    return true;
}

// Sequence time the exported range must end within: a day.
constexpr PrTime kLongestRange = 24LL * 3600 * kTicksPerSecond;
constexpr long long kLargestSide = 16384;
// Small enough that both terms fit an int when --par stores them, and that 999 * d in ParseRate
// stays far inside a long long.
constexpr long long kLargestTerm = 1000000;

// Refuses the command line: the reason on standard error, exit code 2.
[[noreturn]] void Refuse(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(2);
}

// Refuse does not return, so a caller gets a value only when the text was accepted. Callers that
// cast the result to int depend on `highest` fitting there.
long long Whole(const std::string& option, const std::string& text, long long lowest,
                long long highest)
{
    long long value = 0;
    if (!standin::ReadWhole(text, lowest, highest, &value))
        Refuse(option + " " + text + ": a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest) + " is expected");
    return value;
}

// The counterpart of Whole for fractions: text that is not accepted ends the program with the
// option's name and its range in the message.
double Decimal(const std::string& option, const std::string& text, double lowest, double highest)
{
    double value = 0;
    if (!standin::ReadDecimal(text, lowest, highest, &value)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", lowest, highest);
        Refuse(option + " " + text + ": " + range + " is expected");
    }
    return value;
}

// "N/D" with both terms from 1 to kLargestTerm.
bool ReadRatio(const std::string& text, long long* num, long long* den)
{
    const size_t slash = text.find('/');
    return slash != std::string::npos &&
           standin::ReadWhole(text.substr(0, slash), 1, kLargestTerm, num) &&
           standin::ReadWhole(text.substr(slash + 1), 1, kLargestTerm, den);
}

// A frame rate of 1 to 999 frames a second, as N/D or a number; NTSC decimals become their
// exact fractions.
bool ParseRate(const std::string& text, PrTime* frameTicks)
{
    long long n = 0, d = 0;
    if (text.find('/') != std::string::npos) {
        // Compares the terms instead of dividing them, so the limits are exact: n < d is a rate
        // under 1, n > 999 * d one over 999. 30000/1001 passes and gives kTicksPerSecond / 30000 *
        // 1001 ticks a frame.
        if (!ReadRatio(text, &n, &d) || n < d || n > 999 * d)
            return false;
        *frameTicks = kTicksPerSecond / n * d;
        return true;
    }
    double rate = 0;
    if (!standin::ReadDecimal(text, 1, 999, &rate))
        return false;
    // Each decimal stands for a whole number over 1001: 29.97 * 1001 is 29999.97, which rounds to
    // 30000, so the frame lasts 1001/30000 of a second. The tolerance is 0.001, so 23.98 does not
    // match 23.976 and is taken as the plain decimal it is.
    const double ntsc[] = {23.976, 29.97, 59.94};
    for (double r : ntsc)
        if (std::fabs(rate - r) < 0.001) {
            *frameTicks = kTicksPerSecond / static_cast<PrTime>(std::lround(r * 1001.0)) * 1001;
            return true;
        }
    *frameTicks = static_cast<PrTime>(std::llround(double(kTicksPerSecond) / rate));
    return true;
}

// Ticks of `seconds`, which ReadDecimal kept within a day.
PrTime Ticks(double seconds) { return static_cast<PrTime>(seconds * kTicksPerSecond); }

// Whether the range from `from`, `frames` long at `frameTicks` (or `seconds` long when no frame
// count was given), ends within a day.
bool EndsWithinADay(PrTime from, long long frames, double seconds, PrTime frameTicks)
{
    // A frame count is compared by division, because `frames` may be as large as INT_MAX and its
    // product with the ticks could overflow. At 25 frames a second from 0 the limit is 2160000
    // frames. `frameTicks` must be above zero, and `from` is at most a day, so the room left is
    // not negative.
    return frames >= 0 ? frames <= (kLongestRange - from) / frameTicks
                       : from + Ticks(seconds) <= kLongestRange;
}

// Shared by the check before the plug-in is loaded and the one made with the exporter's own frame
// rate.
const char kRangeTooLong[] = "the exported range must end within 24 hours of the sequence's start";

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

// Host::ValueText formats the value a parameter holds, so the choice is put into a copy and
// formatted there. The text follows the parameter's own rules and the host's parameter stays as it
// was.
std::string ChoiceValue(const Host& host, const Param& p, const exOneParamValueRec& v)
{
    Param copy = p;
    copy.values.value = v;
    return host.ValueText(copy);
}

// Prints one line a parameter, with flags, data size and choices only where there are some. Main
// calls it after the presets, --set values and buttons, so it shows the state an export starts
// from.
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

// Options are read first, and those about the sequence or the faults go straight into `host`; the
// ones that need the plug-in's parameters are kept until it has made them. Exit code 2 means the
// command line or the plug-in file was refused, 1 that something failed during the run, and 128
// plus the number that a signal stopped it.
int main(int argc, char** argv)
{
    // Text as the environment asks for it, as a host application runs: a plug-in must cope with
    // whatever locale it finds (the C locale included).
    std::setlocale(LC_CTYPE, "");
    std::string plugin, preset, savePreset, exportPath, options;
    std::vector<std::string> sets, buttons;
    double seconds = 2.0, start = 0.0;
    // -1 means the option was not given. A frame count of 0 or more takes precedence over
    // `seconds`, in whatever order the two options came, and --chaos 0 still counts as a chaos
    // run.
    long long frames = -1, chaosRuns = -1;
    int jobs = 1;
    unsigned long long seed = 0;
    // Needed beside `seed` because 0 is a seed the user may ask for.
    bool seeded = false, audio = true;
    Host host;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures the loop index by reference and moves it on, so the value is not read again as
        // an option. The next argument is taken as it stands, even when it begins with dashes.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Refuse(a + " needs a value");
            return argv[++i];
        };
        if (a == "--plugin") {
            plugin = next();
        } else if (a == "--host") {
            const std::string h = next();
            if (h != "ppro" && h != "ame" && h != "elements" && h != "ae")
                Refuse("--host " + h + ": one of ppro, ame, elements and ae is expected");
            host.appCode = h == "ame"        ? kAppMediaEncoder
                           : h == "elements" ? kAppPremiereElements
                           : h == "ae"       ? kAppAfterEffects
                                             : kAppPremierePro;
        } else if (a == "--version") {
            const std::string v = next();
            const size_t dot1 = v.find('.');
            // Passes a missing first dot on as npos, so the one test of `dot2` below covers both.
            // In "24.1.2" the dots are at 2 and 4, and the middle part is the single character
            // between them.
            const size_t dot2 = dot1 == std::string::npos ? dot1 : v.find('.', dot1 + 1);
            long long ma = 0, mi = 0, pa = 0;
            if (dot2 == std::string::npos || !standin::ReadWhole(v.substr(0, dot1), 0, 9999, &ma) ||
                !standin::ReadWhole(v.substr(dot1 + 1, dot2 - dot1 - 1), 0, 9999, &mi) ||
                !standin::ReadWhole(v.substr(dot2 + 1), 0, 9999, &pa))
                Refuse("--version " + v + ": MAJOR.MINOR.PATCH, each 0 to 9999, is expected");
            host.version = {static_cast<csSDK_uint32>(ma), static_cast<csSDK_uint32>(mi),
                            static_cast<csSDK_uint32>(pa)};
        } else if (a == "--no-app-info") {
            // Goes into the same fault settings that --fault and --faults fill, so the options add
            // up.
            host.faults.missingSuites.insert(kPrSDKAppInfoSuite);
        } else if (a == "--sequence") {
            const std::string s = next();
            // For "1920x1080@25" these are 4 and 9, so the height is the 4 characters from
            // position 5 and the rate is all that follows the '@'.
            const size_t x = s.find('x'), at = s.find('@');
            if (x == std::string::npos || at == std::string::npos || at < x)
                Refuse("unreadable sequence " + s + ": WIDTHxHEIGHT@RATE is expected");
            host.sequence.width =
                static_cast<int>(Whole("--sequence width", s.substr(0, x), 1, kLargestSide));
            host.sequence.height = static_cast<int>(
                Whole("--sequence height", s.substr(x + 1, at - x - 1), 1, kLargestSide));
            if (!ParseRate(s.substr(at + 1), &host.sequence.frameTicks))
                Refuse("--sequence rate " + s.substr(at + 1) +
                       ": 1 to 999 frames a second, as a number or N/D with terms from 1 to " +
                       std::to_string(kLargestTerm) + ", is expected");
        } else if (a == "--field") {
            const std::string f = next();
            if (f != "progressive" && f != "upper" && f != "lower")
                Refuse("--field " + f + ": one of progressive, upper and lower is expected");
            // The host's field type is 0 for progressive, 1 for upper and 2 for lower.
            host.sequence.fieldType = f == "upper" ? 1 : f == "lower" ? 2 : 0;
        } else if (a == "--par") {
            const std::string par = next();
            long long n = 0, d = 0;
            if (!ReadRatio(par, &n, &d))
                Refuse("--par " + par + ": N/D with terms from 1 to " +
                       std::to_string(kLargestTerm) + " is expected");
            host.sequence.parNum = static_cast<int>(n);
            host.sequence.parDen = static_cast<int>(d);
        } else if (a == "--audio-rate") {
            host.sequence.audioRate = Decimal("--audio-rate", next(), 8000, 192000);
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
                // A plain count selects the multichannel type whatever the number is, so "2" is
                // not the same layout as "stereo".
                host.sequence.channelType = kPrAudioChannelType_AllMultiChannel;
                host.sequence.channelCount =
                    static_cast<int>(Whole("--channels", c, 1, kPrMaxAudioChannels));
            }
        } else if (a == "--seconds") {
            // The lowest value is above zero, so an empty range cannot be asked for.
            seconds = Decimal("--seconds", next(), 1e-6, 24 * 3600);
        } else if (a == "--frames") {
            frames = Whole("--frames", next(), 1, INT_MAX);
        } else if (a == "--start") {
            start = Decimal("--start", next(), 0, 24 * 3600);
        } else if (a == "--marker") {
            const std::string m = next();
            // Splits from the right so that a name may contain colons: "a:b:1:2" is the marker
            // "a:b" that starts at 1 and lasts 2 seconds.
            const size_t c2 = m.rfind(':');
            const size_t c1 = c2 == std::string::npos ? c2 : m.rfind(':', c2 - 1);
            if (c1 == std::string::npos)
                Refuse("unreadable marker " + m + ": NAME:START:DURATION is expected");
            Marker marker;
            marker.name = m.substr(0, c1);
            marker.start =
                Ticks(Decimal("--marker start", m.substr(c1 + 1, c2 - c1 - 1), 0, 24 * 3600));
            marker.duration = Ticks(Decimal("--marker duration", m.substr(c2 + 1), 0, 24 * 3600));
            host.sequence.markers.push_back(marker);
        } else if (a == "--preset") {
            preset = next();
        } else if (a == "--save-preset") {
            savePreset = next();
        } else if (a == "--options") {
            options = next();
        } else if (a == "--set") {
            // Kept as ID=VALUE text, because the parameters it names exist only after the plug-in
            // has made them.
            sets.push_back(next());
        } else if (a == "--button") {
            buttons.push_back(next());
        } else if (a == "--export") {
            exportPath = next();
            // An empty path means further down that no export was asked for, so it is refused here
            // instead of skipping the export silently.
            if (exportPath.empty())
                Refuse("--export needs a file name");
        } else if (a == "--no-audio") {
            audio = false;
        } else if (a == "--hold") {
            host.sequence.holdFrames = static_cast<int>(Whole("--hold", next(), 1, INT_MAX));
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
            chaosRuns = Whole("--chaos", next(), 0, 100000000);
        } else if (a == "--jobs") {
            jobs = static_cast<int>(Whole("--jobs", next(), 1, 256));
        } else if (a == "--seed") {
            // Read apart from Whole, whose long long cannot hold the upper half of the seeds.
            const std::string text = next();
            if (!standin::ReadUnsigned(text, &seed))
                Refuse("--seed " + text + ": a whole number from 0 to " +
                       std::to_string(ULLONG_MAX) + " is expected");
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
    // Only the plug-in, the number of runs, the seed and the jobs are handed on; the sequence and
    // faults set in `host` above are not. This returns before any signal handler is installed
    // here.
    if (chaosRuns >= 0)
        return RunChaos(plugin, static_cast<long>(chaosRuns), seeded ? seed : ChaosSeed(), jobs);
    // The range ends within a day at the sequence's frame rate (and again at the exported one).
    const PrTime from = Ticks(start);
    if (!EndsWithinADay(from, frames, seconds, host.sequence.frameTicks))
        Refuse(kRangeTooLong);
    // The host hands the plug-in the path as UTF-16: bytes that are no UTF-8 text have no such
    // form, and another name must never be written in their place.
    if (!exportPath.empty() && !standin::IsUtf8(exportPath)) {
        std::fprintf(stderr, "the output path is not UTF-8 text: %s\n", exportPath.c_str());
        return 2;
    }
    // A stop signal the host was started with ignored (`nohup`) stays ignored: it cancels nothing.
    struct sigaction stop = {};
    // The rest of the structure stays zero, so no SA_RESTART is set and a blocking system call can
    // return early with EINTR. From here on these signals no longer end the process by themselves;
    // they are noted and turned into a cancel.
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int sig : bvStopSignalsToTake())
        sigaction(sig, &stop, nullptr);

    std::string error;
    if (!host.Load(plugin, &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", plugin.c_str(), error.c_str());
        return 2;
    }
    int status = 0;
    // Whether an export ran, and whether a stop signal is what ended it.
    bool exported = false;
    bool stoppedBySignal = false;
    exExporterInfoRec info;
    // Fields the plug-in leaves alone then print as empty text and 0 rather than as whatever was
    // on the stack.
    std::memset(&info, 0, sizeof info);
    host.Startup(&info);
    std::printf("startup: \"%s\" .%s hidden=%d\n", Utf8(info.fileTypeName, kPrMaxTextUnits).c_str(),
                Utf8(info.fileTypeDefaultExtension, kPrMaxTextUnits).c_str(), info.hideInUI);

    const prSuiteError begin = host.BeginInstance();
    // An instance without private data counts as failed even when the call itself reported
    // success, so the code printed can be 0.
    if (begin != 0 || !host.privateData) {
        std::printf("begin instance: %d\n", begin);
        return 1;
    }
    // The order matters from here: defaults create the parameters, then the preset and the options
    // record change them, and --set values come last.
    host.GenerateDefaultParams();
    // A preset that cannot be loaded marks the run as failed but does not end it: the parameters
    // are still printed and an export still runs.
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
    // Every --button and --set names what the exporter made, with a value its parameter offers:
    // anything else is refused before the exporter is asked to do anything with it.
    std::string refusal;
    // Buttons are only checked here and pressed after every --set has been applied. The first bad
    // one ends the search, so one refusal is reported.
    for (const std::string& b : buttons) {
        const Param* p = host.Find(b);
        if (!p || p->type != exParamType_button) {
            refusal = "--button " + b + ": the exporter has no button " + b;
            break;
        }
    }
    // A refused button keeps this loop from starting, so no value is set then. The plug-in hears
    // of each change before the next value is set, which means a later --set meets the parameters
    // as the earlier one left them.
    for (size_t i = 0; refusal.empty() && i < sets.size(); ++i) {
        if (!host.SetFromText(sets[i], &error))
            refusal = "--set " + sets[i] + ": " + error;
        else
            host.ParamChanged(sets[i].substr(0, sets[i].find('=')));
    }
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        // The instance is already open, so the plug-in is closed in the usual order before
        // leaving; the events and the balance are not printed.
        host.EndInstance();
        host.Shutdown();
        return 2;
    }
    // Pressed in the order given. The result is printed but does not change the exit code.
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
        // An exporter that reports no frame rate gets the sequence's, which also keeps the divisor
        // in EndsWithinADay above zero.
        const PrTime frameTicks =
            out.outVideoFrameRate > 0 ? out.outVideoFrameRate : host.sequence.frameTicks;
        if (!EndsWithinADay(from, frames, seconds, frameTicks)) {
            // The exporter's own frame rate makes the range longer than the sequence's did.
            std::fprintf(stderr, "%s\n", kRangeTooLong);
            status = 2;
        } else {
            // The check above has bounded the product to a day, so it cannot overflow. With
            // --frames the length follows the exported rate: 50 frames are 2 seconds at 25 but 1
            // second at 50. With --seconds it does not depend on the rate.
            const PrTime length = frames >= 0 ? frames * frameTicks : Ticks(seconds);
            const prSuiteError r = host.Export(exportPath, from, from + length, true, audio);
            std::printf("export %s: %d%s (%zu frames rendered)\n", exportPath.c_str(), r,
                        r == exportReturn_Abort ? " cancelled" : "", host.renderedFrames.size());
            if (r != 0)
                status = 1;
            exported = true;
            // Both conditions are needed: an export can be aborted without a signal, and a signal
            // can arrive too late to abort it.
            stoppedBySignal = r == exportReturn_Abort && stopSignal != 0;
        }
    }
    // Runs after a failed or cancelled export too, and saves the parameters as they are by then.
    if (!savePreset.empty() && !host.SavePreset(savePreset, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
    }

    // Both calls come before the balance is printed, so what the plug-in releases while it closes
    // is not counted as lost.
    host.EndInstance();
    host.Shutdown();
    std::printf("events:%s\n", host.events.empty() ? " none" : "");
    for (const Event& e : host.events)
        std::printf("  [%s] %s: %s\n", EventKind(e.type), e.title.c_str(), e.text.c_str());
    std::printf("balance: suites %d, memory blocks %lld, bad disposals %d\n",
                host.SuiteBalanceTotal(), static_cast<long long>(host.liveBlocks),
                host.badDisposals);
    // Anything still held, or disposed of wrongly, fails the run even when the export succeeded.
    // It also replaces a 2 set above for a range that was too long.
    if (host.SuiteBalanceTotal() != 0 || host.liveBlocks != 0 || host.badDisposals != 0)
        status = 1;
    std::fflush(stdout);
    // Stopped by a signal: the shell's usual answer for it. A signal that came once the export had
    // finished its movie stopped nothing: the export's own result stands.
    return stopSignal && (stoppedBySignal || !exported) ? 128 + stopSignal : status;
}
