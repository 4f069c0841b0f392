// standin-aftereffects: plays After Effects for an output-module plug-in from a shell. Loads the
// plug-in, registers it, puts one composition in the render queue with one output module, and
// does what the options ask (options dialog, menu commands, project save and reopen, render).
// Prints what happened and what the plug-in left unbalanced.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <csignal>
#include <ctime>

#include "saeChaos.h"
#include "saeHost.h"

namespace {

const char kUsage[] =
    "usage: standin-aftereffects --plugin <ovelta-outmod.so> [options]\n"
    "  --api <major>[.<minor>]     API version handed to the entry point (124.0)\n"
    "  --module mov|mp4            output module (mov)\n"
    "  --comp <W>x<H>@<rate>       composition size and frame rate: 24, 29.97, 30000/1001 ...\n"
    "                              (320x180@24)\n"
    "  --seconds <s> | --frames <n>  length of the render (12 frames)\n"
    "  --display-start <s>         composition display start in seconds (0)\n"
    "  --drop-frame                composition shows drop-frame time code\n"
    "  --depth 24|32|48|64         bits per pixel of the output; 32 and 64 carry alpha (24)\n"
    "  --premultiplied             alpha labelled premultiplied (straight otherwise)\n"
    "  --audio <rate>:<channels>:<bytes>:<encoding>  sound; encoding u, s or f (48000:2:2:s)\n"
    "  --no-audio                  no sound\n"
    "  --float-frames              frames in a 32-bit float project's depth\n"
    "  --row-padding <bytes>       extra bytes after each frame row (0)\n"
    "  --audio-chunk <frames>      video frames of sound per audio chunk (1)\n"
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
    "Ctrl-C or SIGTERM during a render is the user's cancel.\n"
    "exit status: 0 done, 1 a step failed (or a render asked for could not run), 2 usage,\n"
    "3 handles, locks or suites left unbalanced\n";

bool Usage(const std::string& why)
{
    std::fprintf(stderr, "standin-aftereffects: %s\n%s", why.c_str(), kUsage);
    return false;
}

// "24", "29.97", "30000/1001": NTSC decimals become their exact fractions.
// A whole decimal number from `lowest` to `highest`; anything else (a tail, an overflow) is refused.
bool ParseIntIn(const std::string& text, long lowest, long highest, int* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno != 0 || value < lowest || value > highest)
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool ParseRate(const std::string& text, long long* num, long long* den)
{
    const size_t slash = text.find('/');
    char* end = nullptr;
    if (slash != std::string::npos) {
        *num = std::strtoll(text.c_str(), &end, 10);
        if (end != text.c_str() + slash)
            return false;
        *den = std::strtoll(text.c_str() + slash + 1, &end, 10);
        return *end == '\0' && *num > 0 && *den > 0;
    }
    const double rate = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(rate > 0.0) || rate > 1000.0)
        return false;
    const double ntsc = std::round(rate * 1.001);
    if (std::fabs(rate - ntsc / 1.001) < 0.005 && std::fabs(rate - std::round(rate)) > 0.001) {
        *num = static_cast<long long>(ntsc) * 1000;
        *den = 1001;
    } else {
        *num = std::llround(rate * 1000.0);
        *den = 1000;
    }
    return true;
}

bool ParseComp(const std::string& text, sae::Composition* comp)
{
    int w = 0, h = 0, used = 0;
    if (std::sscanf(text.c_str(), "%dx%d@%n", &w, &h, &used) < 2 || used == 0 || w <= 0 || h <= 0)
        return false;
    comp->width = w;
    comp->height = h;
    return ParseRate(text.substr(static_cast<size_t>(used)), &comp->rateNum, &comp->rateDen);
}

bool ParseAudio(const std::string& text, sae::OutputSettings* s)
{
    double rate = 0;
    int channels = 0, bytes = 0;
    char encoding = 0;
    if (std::sscanf(text.c_str(), "%lf:%d:%d:%c", &rate, &channels, &bytes, &encoding) != 4 ||
        rate <= 0)
        return false;
    s->soundRate = rate;
    s->channels = channels;
    s->sampleSize = bytes;
    s->encoding = encoding == 'u'   ? AEIO_E_UNSIGNED_PCM
                  : encoding == 'f' ? AEIO_E_SIGNED_FLOAT
                  : encoding == 's' ? AEIO_E_SIGNED_PCM
                                    : 0;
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
    long major = 124, minor = 0;
    sae::Composition comp;
    sae::OutputSettings settings;
    bool dialog = false, settingsCommand = false, describe = false;
    double seconds = -1;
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
        auto it = takesValue.find(key);
        if (it == takesValue.end())
            return Usage("unknown option " + key);
        std::string value;
        if (it->second) {
            if (i + 1 >= argc)
                return Usage(key + " needs a value");
            value = argv[++i];
        }
        char* end = nullptr;
        if (key == "--plugin") {
            o->plugin = value;
        } else if (key == "--api") {
            o->major = std::strtol(value.c_str(), &end, 10);
            if (*end == '.')
                o->minor = std::strtol(end + 1, &end, 10);
            if (*end)
                return Usage("bad API version " + value);
        } else if (key == "--module") {
            if (value != "mov" && value != "mp4")
                return Usage("the module is mov or mp4");
            o->module = value;
        } else if (key == "--comp") {
            if (!ParseComp(value, &o->comp))
                return Usage("bad composition " + value);
        } else if (key == "--seconds") {
            o->seconds = std::strtod(value.c_str(), &end);
            if (*end || !(o->seconds > 0))
                return Usage("bad length " + value);
        } else if (key == "--frames") {
            if (!ParseIntIn(value, 1, INT_MAX, &o->comp.frames))
                return Usage("bad frame count " + value);
        } else if (key == "--display-start") {
            const double s = std::strtod(value.c_str(), &end);
            if (*end || s < 0)
                return Usage("bad display start " + value);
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
                return Usage("bad audio format " + value);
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
                return Usage("bad row padding " + value);
        } else if (key == "--audio-chunk") {
            if (!ParseIntIn(value, 1, INT_MAX, &o->settings.audioChunkFrames))
                return Usage("bad audio chunk " + value);
        } else if (key == "--float-frames") {
            o->settings.projectBitsPerChannel = 32;
        } else if (key == "--placeholder") {
            o->placeholder = true;
        } else if (key == "--fault") {
            o->faults.push_back(value);
        } else if (key == "--chaos") {
            o->chaosRuns = std::strtol(value.c_str(), &end, 10);
            if (*end || o->chaosRuns <= 0)
                return Usage("bad run count " + value);
        } else if (key == "--seed") {
            o->seed = std::strtoull(value.c_str(), &end, 10);
            o->seedGiven = true;
            if (*end || value.empty())
                return Usage("bad seed " + value);
        }
    }
    if (o->plugin.empty())
        return Usage("--plugin is required");
    // The host hands the path on as UTF-16: bytes that are not UTF-8 would become another name.
    if (!o->render.empty() && !sae::ValidUtf8(o->render))
        return Usage("the output path is not valid UTF-8: " + o->render);
    if (o->seconds > 0)
        o->comp.frames = static_cast<int>(
            std::llround(o->seconds * static_cast<double>(o->comp.rateNum) / o->comp.rateDen));
    return true;
}

volatile std::sig_atomic_t g_cancel = 0;

void OnCancelSignal(int) { g_cancel = 1; }

// Ctrl-C and SIGTERM are the user's cancel: the render in progress is stopped as the host stops it.
void CatchCancelSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnCancelSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, &o))
        return 2;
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
        std::printf("render: start %d, frames %d, samples %llu, first failure %d, end %d%s\n",
                    static_cast<int>(r.startAdding), r.framesDelivered,
                    static_cast<unsigned long long>(r.samplesDelivered),
                    static_cast<int>(r.firstFailure), static_cast<int>(r.endAdding),
                    r.cancelled ? ", cancelled" : "");
        failed |= !r.ok();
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
    if (failed)
        return 1;
    return host.Balanced() ? 0 : 3;
}
