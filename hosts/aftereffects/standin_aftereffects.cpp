// standin-aftereffects: plays After Effects for an output-module plug-in from a shell. Loads the
// plug-in, registers it, puts one composition in the render queue with one output module, and
// does what the options ask (options dialog, menu commands, project save and reopen, render).
// Prints what happened and what the plug-in left unbalanced.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <csignal>
#include <ctime>

#include "bvStopSignals.h"
#include "saeChaos.h"
#include "saeHost.h"

namespace {

const char kUsage[] =
    "usage: standin-aftereffects --plugin <ovelta-outmod.so> [options]\n"
    "  --api <major>[.<minor>]     API version handed to the entry point (124.0)\n"
    "  --module mov|mp4            output module (mov)\n"
    "  --comp <W>x<H>@<rate>       composition size, each side 1 to 30000, and frame rate, 1 to\n"
    "                              999: 24, 29.97, 30000/1001 ... (320x180@24)\n"
    "  --seconds <s> | --frames <n>  length of the render (12 frames)\n"
    "  --display-start <s>         composition display start in seconds (0)\n"
    "  --drop-frame                composition shows drop-frame time code\n"
    "  --depth 24|32|48|64         bits per pixel of the output; 32 and 64 carry alpha (24)\n"
    "  --premultiplied             alpha labelled premultiplied (straight otherwise)\n"
    "  --audio <rate>:<channels>:<bytes>:<encoding>  sound: 8000 to 96000 Hz, 1 to 8 channels,\n"
    "                              1, 2 or 4 bytes, encoding u, s or f (48000:2:2:s)\n"
    "  --no-audio                  no sound\n"
    "  --float-frames              frames in a 32-bit float project's depth\n"
    "  --row-padding <bytes>       extra bytes after each frame row (0)\n"
    "  --audio-chunk <frames>      video frames of sound per audio chunk, 1 to 1000 (1)\n"
    "  --placeholder               make an empty file at the output path before the render\n"
    "  --fault <fault>             a host fault: fail:NAME[=ERROR][@N] (a suite function fails,\n"
    "                              always or at its N-th call), missing:SUITE, alloc-limit:BYTES;\n"
    "                              may be given more than once\n"
    "  --chaos <runs> [--seed <s>] random renders with random host faults, each checked\n"
    "  --options <Base64>          options record to start from, as the desktop tools print it\n"
    "  --open <project>            open a project instead of making the queue\n"
    "  --dialog                    run the output module's options dialog\n"
    "  --settings                  run Composition > Ovelta Settings\n"
    "  --describe                  run Composition > Describe Codecs in RQ Comments\n"
    "  --render <movie>            render the queue's first item into <movie>\n"
    "  --save <project>            save the project\n"
    "  --help                      print this and stop\n"
    "Ctrl-C, SIGTERM, SIGHUP or SIGQUIT during a render is the user's cancel (one the host was\n"
    "started with ignored stays ignored).\n"
    "exit status: 0 done, 1 a step failed (or a render asked for could not run), 2 usage,\n"
    "3 handles, locks or suites left unbalanced, 128 + the signal when one cancelled the render\n";

bool Usage(const std::string& why)
{
    std::fprintf(stderr, "standin-aftereffects: %s\n%s", why.c_str(), kUsage);
    return false;
}

// After Effects makes compositions of at most 30000 pixels a side, at 1 to 999 frames a second.
constexpr long long kMaxSide = 30000;
constexpr double kLowestRate = 1.0, kHighestRate = 999.0;
// Each term of a rate written as a fraction.
constexpr long long kMaxRateTerm = 1000000;

// A whole decimal number from `lowest` to `highest` (neither negative), written with digits only.
bool ParseWhole(const std::string& text, long long lowest, long long highest, long long* out)
{
    unsigned long long value = 0;
    if (!sae::ParseDigits(text, static_cast<unsigned long long>(highest), &value) ||
        value < static_cast<unsigned long long>(lowest))
        return false;
    *out = static_cast<long long>(value);
    return true;
}

bool ParseIntIn(const std::string& text, long lowest, long highest, int* out)
{
    long long value = 0;
    if (!ParseWhole(text, lowest, highest, &value) || value < INT_MIN || value > INT_MAX)
        return false;
    *out = static_cast<int>(value);
    return true;
}

// A finite decimal number from `lowest` to `highest`, with no blank before or after it.
bool ParseRealIn(const std::string& text, double lowest, double highest, double* out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (*end || errno != 0 || !std::isfinite(value) || value < lowest || value > highest)
        return false;
    *out = value;
    return true;
}

// "24", "29.97", "30000/1001": NTSC decimals become their exact fractions; the fraction is kept in
// lowest terms, so that a long render's duration still fits the host's time value.
bool ParseRate(const std::string& text, long long* num, long long* den)
{
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        if (!ParseWhole(text.substr(0, slash), 1, kMaxRateTerm, num) ||
            !ParseWhole(text.substr(slash + 1), 1, kMaxRateTerm, den))
            return false;
        const double rate = static_cast<double>(*num) / static_cast<double>(*den);
        if (rate < kLowestRate || rate > kHighestRate)
            return false;
    } else {
        double rate = 0;
        if (!ParseRealIn(text, kLowestRate, kHighestRate, &rate))
            return false;
        const double ntsc = std::round(rate * 1.001);
        if (std::fabs(rate - ntsc / 1.001) < 0.005 && std::fabs(rate - std::round(rate)) > 0.001) {
            *num = static_cast<long long>(ntsc) * 1000;
            *den = 1001;
        } else {
            *num = std::llround(rate * 1000.0);
            *den = 1000;
        }
    }
    const long long common = std::gcd(*num, *den);
    *num /= common;
    *den /= common;
    return true;
}

bool ParseComp(const std::string& text, sae::Composition* comp)
{
    const size_t x = text.find('x');
    const size_t at = text.find('@');
    if (x == std::string::npos || at == std::string::npos || at < x)
        return false;
    long long w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), 1, kMaxSide, &w) ||
        !ParseWhole(text.substr(x + 1, at - x - 1), 1, kMaxSide, &h) ||
        !ParseRate(text.substr(at + 1), &comp->rateNum, &comp->rateDen))
        return false;
    comp->width = static_cast<int>(w);
    comp->height = static_cast<int>(h);
    return true;
}

// The sound formats an output module of After Effects can be set to: 8 to 96 kHz, up to 8
// channels of 1, 2 or 4 bytes (more than two are still offered, for the module to refuse).
bool ParseAudio(const std::string& text, sae::OutputSettings* s)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1)
        fields.push_back(text.substr(from, colon - from));
    fields.push_back(text.substr(from));
    long long rate = 0, channels = 0, bytes = 0;
    if (fields.size() != 4 || !ParseWhole(fields[0], 8000, 96000, &rate) ||
        !ParseWhole(fields[1], 1, 8, &channels) || !ParseWhole(fields[2], 1, 4, &bytes) ||
        bytes == 3 || fields[3].size() != 1)
        return false;
    const char encoding = fields[3][0];
    if (encoding != 'u' && encoding != 's' && encoding != 'f')
        return false;
    s->soundRate = static_cast<double>(rate);
    s->channels = static_cast<A_long>(channels);
    s->sampleSize = static_cast<A_long>(bytes);
    s->encoding = encoding == 'u'   ? AEIO_E_UNSIGNED_PCM
                  : encoding == 'f' ? AEIO_E_SIGNED_FLOAT
                                    : AEIO_E_SIGNED_PCM;
    return true;
}

bool DecodeBase64(const std::string& text, std::vector<unsigned char>* out)
{
    out->clear();
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            return false;
        value = (value << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out->push_back(static_cast<unsigned char>((value >> bits) & 0xFF));
        }
    }
    return !out->empty();
}

struct Options {
    std::string plugin, module = "mov", options, open, render, save;
    std::vector<std::string> faults;
    bool placeholder = false;
    long chaosRuns = 0;
    unsigned long long seed = 0;
    bool seedGiven = false;
    long long major = 124, minor = 0;
    sae::Composition comp;
    sae::OutputSettings settings;
    bool dialog = false, settingsCommand = false, describe = false;
    double seconds = -1;
    std::string secondsText;
    bool help = false;
};

bool Parse(int argc, char** argv, Options* o)
{
    const std::map<std::string, bool> takesValue = {
        {"--plugin", true},         {"--api", true},          {"--module", true},
        {"--comp", true},           {"--seconds", true},      {"--frames", true},
        {"--display-start", true},  {"--drop-frame", false},  {"--depth", true},
        {"--premultiplied", false}, {"--audio", true},        {"--no-audio", false},
        {"--options", true},        {"--open", true},         {"--dialog", false},
        {"--settings", false},      {"--describe", false},    {"--render", true},
        {"--save", true},           {"--row-padding", true},  {"--audio-chunk", true},
        {"--placeholder", false},   {"--fault", true},        {"--chaos", true},
        {"--seed", true},           {"--float-frames", false}};
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        // Asked for, the usage is the answer, whatever else the line holds.
        if (key == "--help" || key == "-h") {
            o->help = true;
            return true;
        }
        auto it = takesValue.find(key);
        if (it == takesValue.end())
            return Usage("unknown option " + key);
        std::string value;
        if (it->second) {
            if (i + 1 >= argc)
                return Usage(key + " needs a value");
            value = argv[++i];
        }
        // A file or record named by an option is never empty.
        const bool named = key == "--plugin" || key == "--render" || key == "--open" ||
                           key == "--save" || key == "--options";
        if (named && value.empty())
            return Usage(key + " needs a non-empty value");
        if (key == "--plugin") {
            o->plugin = value;
        } else if (key == "--api") {
            // <major>[.<minor>], each a whole number that fits the host's version numbers.
            const size_t dot = value.find('.');
            o->minor = 0;
            if (!ParseWhole(value.substr(0, dot), 0, INT_MAX, &o->major) ||
                (dot != std::string::npos &&
                 !ParseWhole(value.substr(dot + 1), 0, INT_MAX, &o->minor)))
                return Usage("bad API version " + value +
                             ": <major>[.<minor>], each a whole number from 0 to 2147483647");
        } else if (key == "--module") {
            if (value != "mov" && value != "mp4")
                return Usage("the module is mov or mp4");
            o->module = value;
        } else if (key == "--comp") {
            if (!ParseComp(value, &o->comp))
                return Usage("bad composition " + value +
                             ": <W>x<H>@<rate>, each side 1 to 30000 pixels, the rate 1 to 999 "
                             "frames a second (each term of a fraction 1 to 1000000)");
        } else if (key == "--seconds") {
            // The frames it makes are checked once the rate is known.
            if (!ParseRealIn(value, 0.0, 1e12, &o->seconds) || !(o->seconds > 0))
                return Usage("bad length " + value + ": a number of seconds above 0");
            o->secondsText = value;
        } else if (key == "--frames") {
            if (!ParseIntIn(value, 1, INT_MAX, &o->comp.frames))
                return Usage("bad frame count " + value + ": 1 to 2147483647");
        } else if (key == "--display-start") {
            // In milliseconds, as the host's time value holds them.
            double s = 0;
            if (!ParseRealIn(value, 0.0, INT_MAX / 1000.0, &s))
                return Usage("bad display start " + value + ": 0 to 2147483.647 seconds");
            o->comp.displayStart = A_Time{static_cast<A_long>(std::llround(s * 1000)), 1000};
        } else if (key == "--drop-frame") {
            o->comp.dropFrame = true;
        } else if (key == "--depth") {
            if (!ParseIntIn(value, 24, 64, &o->settings.depth) ||
                (o->settings.depth != 24 && o->settings.depth != 32 && o->settings.depth != 48 &&
                 o->settings.depth != 64))
                return Usage("the depth is 24, 32, 48 or 64");
        } else if (key == "--premultiplied") {
            o->settings.premultiplied = true;
        } else if (key == "--audio") {
            if (!ParseAudio(value, &o->settings))
                return Usage("bad audio format " + value +
                             ": <rate>:<channels>:<bytes>:<encoding>, the rate 8000 to 96000, "
                             "1 to 8 channels, 1, 2 or 4 bytes, encoding u, s or f");
        } else if (key == "--no-audio") {
            o->settings.soundRate = 0;
        } else if (key == "--options") {
            o->options = value;
        } else if (key == "--open") {
            o->open = value;
        } else if (key == "--dialog") {
            o->dialog = true;
        } else if (key == "--settings") {
            o->settingsCommand = true;
        } else if (key == "--describe") {
            o->describe = true;
        } else if (key == "--render") {
            o->render = value;
        } else if (key == "--save") {
            o->save = value;
        } else if (key == "--row-padding") {
            if (!ParseIntIn(value, 0, 4096, &o->settings.rowPadding))
                return Usage("bad row padding " + value + ": 0 to 4096 bytes");
        } else if (key == "--audio-chunk") {
            // The host makes each chunk's samples in memory at once.
            if (!ParseIntIn(value, 1, 1000, &o->settings.audioChunkFrames))
                return Usage("bad audio chunk " + value + ": 1 to 1000 frames");
        } else if (key == "--float-frames") {
            o->settings.projectBitsPerChannel = 32;
        } else if (key == "--placeholder") {
            o->placeholder = true;
        } else if (key == "--fault") {
            o->faults.push_back(value);
        } else if (key == "--chaos") {
            long long runs = 0;
            if (!ParseWhole(value, 1, INT_MAX, &runs))
                return Usage("bad run count " + value + ": 1 to 2147483647");
            o->chaosRuns = static_cast<long>(runs);
        } else if (key == "--seed") {
            if (!sae::ParseDigits(value, ULLONG_MAX, &o->seed))
                return Usage("bad seed " + value + ": 0 to 18446744073709551615");
            o->seedGiven = true;
        }
    }
    if (o->plugin.empty())
        return Usage("--plugin is required");
    // The host hands the path on as UTF-16: bytes that are not UTF-8 would become another name.
    if (!o->render.empty() && !sae::ValidUtf8(o->render))
        return Usage("the output path is not valid UTF-8: " + o->render);
    // The host tells the render's length as a time value of 32 bits in units of the frame
    // duration's denominator: a render longer than that holds is refused, not wrapped.
    const long long mostFrames = INT_MAX / o->comp.rateDen;
    if (o->seconds > 0) {
        const long double frames =
            std::round(static_cast<long double>(o->seconds) * o->comp.rateNum / o->comp.rateDen);
        if (!(frames >= 1 && frames <= mostFrames))
            return Usage("bad length " + o->secondsText + ": a render at this rate is 1 to " +
                         std::to_string(mostFrames) + " frames");
        o->comp.frames = static_cast<int>(frames);
    } else if (o->comp.frames > mostFrames) {
        return Usage("bad frame count " + std::to_string(o->comp.frames) +
                     ": a render at this rate is at most " + std::to_string(mostFrames) +
                     " frames");
    }
    return true;
}

volatile std::sig_atomic_t g_cancel = 0;  // the stop signal caught, 0 for none

void OnCancelSignal(int signalNumber) { g_cancel = signalNumber; }

// Ctrl-C and SIGTERM, and SIGHUP (the terminal went) and SIGQUIT, are the user's cancel: the
// render in progress is stopped as the host stops it. One the host was started with ignored
// (`nohup`) stays ignored.
void CatchCancelSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    for (int stop : bvStopSignalsToTake())
        sigaction(stop, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, &o))
        return 2;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.chaosRuns > 0) {
        sae::ChaosOptions chaos;
        chaos.plugin = o.plugin;
        chaos.runs = o.chaosRuns;
        chaos.seed = o.seedGiven ? o.seed : static_cast<unsigned long long>(std::time(nullptr));
        return sae::RunChaos(chaos);
    }

    sae::Host host;
    std::string why;
    for (const std::string& fault : o.faults) {
        if (!host.AddFault(fault, &why)) {
            Usage(why);
            return 2;
        }
    }
    host.createPlaceholder = o.placeholder;
    CatchCancelSignals();
    host.cancelRequested = []() { return g_cancel != 0; };
    if (!host.Load(o.plugin, &why)) {
        std::fprintf(stderr, "standin-aftereffects: cannot load %s: %s\n", o.plugin.c_str(),
                     why.c_str());
        return 1;
    }
    bool failed = false;
    bool stoppedBySignal = false;  // a stop signal cancelled the render
    A_Err err = host.Register(static_cast<A_long>(o.major), static_cast<A_long>(o.minor));
    std::printf("entry point: %d; output modules:", static_cast<int>(err));
    for (const sae::IOModule& m : host.ioModules())
        std::printf(" \"%s\"", m.info.name);
    std::printf("; menu:");
    for (const sae::MenuEntry& m : host.menu())
        std::printf(" \"%s\"", m.name.c_str());
    std::printf("\n");
    failed |= err != A_Err_NONE;

    sae::RenderQueueItem* item = nullptr;
    sae::OutputModule* module = nullptr;
    if (!o.open.empty()) {
        if (!host.OpenProject(o.open, &why)) {
            std::fprintf(stderr, "standin-aftereffects: %s\n", why.c_str());
            return 1;
        }
        if (!host.queue().empty() && !host.queue()[0]->modules.empty()) {
            item = host.queue()[0].get();
            module = item->modules[0].get();
        }
    } else {
        const int index = host.FindModule(o.module == "mp4" ? "Ovelta .mp4" : "Ovelta .mov");
        if (index < 0) {
            std::fprintf(stderr, "standin-aftereffects: the plug-in registered no %s module\n",
                         o.module.c_str());
        } else {
            item = host.AddItem(o.comp);
            module = host.AddOutputModule(item, index, o.settings);
            if (!o.options.empty()) {
                std::vector<unsigned char> bytes;
                if (!DecodeBase64(o.options, &bytes)) {
                    std::fprintf(stderr, "standin-aftereffects: --options is not Base64\n");
                    return 2;
                }
                // As a project keeps them: the record followed by an empty session pointer.
                bytes.resize(bytes.size() + 8, 0);
                host.SetOptionsBytes(module, bytes);
            }
        }
    }
    if (module && module->ioIndex >= 0)
        std::printf("output module: %s\n  %s\n", module->formatText.c_str(),
                    module->infoText.c_str());

    if (o.dialog && module) {
        A_Boolean interacted = 0;
        err = host.OptionsDialog(module, &interacted);
        std::printf("options dialog: %d, %s\n  %s\n", static_cast<int>(err),
                    interacted ? "options changed" : "options unchanged", module->infoText.c_str());
        failed |= err != A_Err_NONE;
    }
    if (o.settingsCommand) {
        A_Boolean handled = 0;
        err = host.RunMenu("Ovelta Settings", &handled);
        std::printf("Ovelta Settings: %d, %s\n", static_cast<int>(err),
                    handled ? "handled" : "not handled");
        failed |= err != A_Err_NONE;
    }
    if (o.describe) {
        A_Boolean handled = 0;
        err = host.RunMenu("Describe Codecs in RQ Comments", &handled);
        std::printf("Describe Codecs in RQ Comments: %d\n", static_cast<int>(err));
        for (size_t i = 0; i < host.queue().size(); ++i)
            std::printf("  item %zu comment: %s\n", i + 1, host.queue()[i]->comment.c_str());
        failed |= err != A_Err_NONE;
    }
    if (!o.render.empty() && item && module && module->ioIndex >= 0) {
        const sae::RenderResult r = host.Render(item, module, o.render);
        if (!r.hostFailure.empty())
            std::fprintf(stderr, "standin-aftereffects: no render: %s\n", r.hostFailure.c_str());
        std::printf("render: start %d, frames %d, samples %llu, first failure %d, end %d%s\n",
                    static_cast<int>(r.startAdding), r.framesDelivered,
                    static_cast<unsigned long long>(r.samplesDelivered),
                    static_cast<int>(r.firstFailure), static_cast<int>(r.endAdding),
                    r.cancelled ? ", cancelled" : "");
        failed |= !r.ok();
        stoppedBySignal = r.cancelled && g_cancel != 0;
    } else if (!o.render.empty()) {
        // Asked for, a render that could not even start is a failed step.
        std::fprintf(stderr, "standin-aftereffects: no output module of the plug-in to render\n");
        failed = true;
    }
    if (!o.save.empty()) {
        if (!host.SaveProject(o.save, &why)) {
            std::fprintf(stderr, "standin-aftereffects: %s\n", why.c_str());
            failed = true;
        } else {
            std::printf("project saved: %s\n", o.save.c_str());
        }
    }
    for (const std::string& report : host.reports())
        std::printf("reported: %s\n", report.c_str());

    host.CloseProject();
    std::printf("%s\n", host.BalanceText().c_str());
    // Stopped by a signal: the shell's usual answer for it (a signal after the render finished
    // stopped nothing).
    if (stoppedBySignal)
        return 128 + g_cancel;
    if (failed)
        return 1;
    return host.Balanced() ? 0 : 3;
}
