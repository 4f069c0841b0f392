// The stand-in's fault switches by name, one table for the command line, fault files and the
// chaos mode.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "PrStandInHost.h"
#include "StandInNumbers.h"

namespace prhost {

namespace {

// A suite fault names a suite the host serves (Suite) or one version of it (SuiteVersion).
enum class Kind { Switch, Number, FourCC, Suite, SuiteVersion };

// One row of the table. The setter receives both the parsed number and the raw text and uses the
// one its kind fills: the number stays 0 for switches and suites, and the text is empty for a
// switch.
struct FaultEntry {
    const char* name;
    Kind kind;
    const char* meaning;
    std::function<void(Faults&, long long, const std::string&)> set;
    // The values a number may take: what the host can serve without failing itself.
    long long lowest = 0;
    // Only rows of kind Number are tested against these bounds. The other kinds leave both at 0.
    long long highest = 0;
};

// Counts from 0 of calls, frames, chunks or allocations.
constexpr long long kAnyCount = INT_MAX;

// The one list behind parsing and usage text, so a new fault needs only a row here, and FaultUsage
// prints the rows in this order. Most number setters narrow to int, so the bounds of such a row
// must fit an int; ticks-per-sample goes unnarrowed into a PrTime and may reach kTicksPerSecond.
const std::vector<FaultEntry>& Table()
{
    static const std::vector<FaultEntry> table = {
        {"missing-suite", Kind::Suite, "a suite served as missing, every version (repeatable)",
         [](Faults& f, long long, const std::string& v) { f.missingSuites.insert(v); }},
        {"missing-suite-version", Kind::SuiteVersion, "\"NAME vN\": one version served as missing",
         [](Faults& f, long long, const std::string& v) { f.missingSuiteVersions.insert(v); }},
        {"ticks-per-sample", Kind::Number, "the Time suite's ticks per audio sample",
         [](Faults& f, long long n, const std::string&) { f.ticksPerSampleOverride = n; }, 0,
         kTicksPerSecond},
        {"max-blip", Kind::Number, "the audio renderer's largest chunk",
         [](Faults& f, long long n, const std::string&) { f.maxBlipOverride = int(n); }, 0,
         1 << 20},
        {"fail-audio-renderer", Kind::Number, "this audio renderer (from 0) cannot be made",
         [](Faults& f, long long n, const std::string&) { f.failAudioRendererAt = int(n); }, 0,
         kAnyCount},
        {"fail-get-audio", Kind::Number, "GetAudio fails at this chunk (from 0)",
         [](Faults& f, long long n, const std::string&) { f.failGetAudioAtChunk = int(n); }, 0,
         kAnyCount},
        {"deliver-format", Kind::FourCC, "frames in this pixel format, whatever was asked",
         [](Faults& f, long long n, const std::string&) {
             // The number holds the four characters packed by ApplyFault, first character in the
             // lowest byte.
             f.deliverFormat = static_cast<PrPixelFormat>(n);
         }},
        {"frame-width-delta", Kind::Number, "frames this much wider than asked",
         [](Faults& f, long long n, const std::string&) { f.frameWidthDelta = int(n); }, -16, 16},
        {"frame-height-delta", Kind::Number, "frames this much higher than asked",
         [](Faults& f, long long n, const std::string&) { f.frameHeightDelta = int(n); }, -16, 16},
        {"row-bytes-short", Kind::Number, "row bytes reported this much too small",
         [](Faults& f, long long n, const std::string&) { f.rowBytesShortBy = int(n); }, 0, 65536},
        {"planar-without-chroma", Kind::Switch, "planar frames without their chroma planes",
         [](Faults& f, long long, const std::string&) { f.planarWithoutChroma = true; }},
        {"row-padding", Kind::Number, "extra bytes at the end of every row (legal)",
         [](Faults& f, long long n, const std::string&) { f.rowPadding = int(n); }, 0, 4096},
        {"loop-suspended", Kind::Switch, "the export loop answers 'suspended'",
         [](Faults& f, long long, const std::string&) { f.loopAnswersSuspended = true; }},
        {"loop-fails-at-frame", Kind::Number, "the export loop fails before this frame",
         [](Faults& f, long long n, const std::string&) { f.loopFailsAtFrame = int(n); }, 0,
         kAnyCount},
        {"progress-suspended", Kind::Number, "this progress update answers 'suspended'",
         [](Faults& f, long long n, const std::string&) { f.progressSuspendedAtCall = int(n); }, 0,
         kAnyCount},
        {"empty-output-path", Kind::Switch, "the file object has no path",
         [](Faults& f, long long, const std::string&) { f.emptyOutputPath = true; }},
        {"fail-set-arb-data", Kind::Switch, "storing a parameter's data fails",
         [](Faults& f, long long, const std::string&) { f.failSetArbData = true; }},
        {"no-basic-suite", Kind::Switch, "the standard parameters hand out no basic suite",
         [](Faults& f, long long, const std::string&) { f.noBasicSuite = true; }},
        {"cancel-at-progress", Kind::Number, "the user cancels at this progress update",
         [](Faults& f, long long n, const std::string&) { f.cancelAtProgressCall = int(n); }, 0,
         kAnyCount},
        {"cancel-at-frame", Kind::Number, "the user cancels before this frame of the loop",
         [](Faults& f, long long n, const std::string&) { f.cancelAtFrame = int(n); }, 0,
         kAnyCount},
        {"fail-allocation", Kind::Number, "the plug-in's allocation with this number fails",
         [](Faults& f, long long n, const std::string&) { f.failAllocationAt = int(n); }, 0,
         kAnyCount},
        {"fail-acquire", Kind::Number, "the suite acquisition with this number fails",
         [](Faults& f, long long n, const std::string&) { f.failAcquireAt = int(n); }, 0,
         kAnyCount},
    };
    return table;
}

}  // namespace

// Checks the whole text before it touches `faults`, so a refused text leaves the switches as they
// were. `faults` must not be null; `error` may be. Calls add up: suite names gather in their sets,
// while a number given twice keeps the later value.
bool ApplyFault(Faults* faults, const std::string& text, std::string* error)
{
    // The first '=' splits the text, and later ones stay in the value. Without one, `eq` is npos
    // and substr takes the whole text as the name.
    const size_t eq = text.find('=');
    const std::string name = text.substr(0, eq);
    // Tells "NAME" from "NAME=", which both give an empty value: "loop-suspended" is accepted,
    // "loop-suspended=" is refused because a switch takes no value.
    const bool hasValue = eq != std::string::npos;
    const std::string value = hasValue ? text.substr(eq + 1) : std::string();
    for (const FaultEntry& e : Table()) {
        if (name != e.name)
            continue;
        long long number = 0;
        bool readable = true;
        switch (e.kind) {
        case Kind::Switch:
            readable = !hasValue;
            break;
        case Kind::Number:
            // Reading takes the full range of long long and the row's own range is tested after
            // it, so "row-padding=5000" is answered with the limits 0 to 4096 instead of the plain
            // "unreadable fault".
            readable = hasValue && standin::ReadWhole(value, LLONG_MIN, LLONG_MAX, &number);
            if (readable && (number < e.lowest || number > e.highest)) {
                if (error)
                    *error = "fault " + text + " out of range: " + e.name + " takes " +
                             std::to_string(e.lowest) + " to " + std::to_string(e.highest);
                return false;
            }
            break;
        case Kind::FourCC:
            // A missing value needs no test of its own here: it is empty, so its size is not 4.
            readable = value.size() == 4;
            // Packs the characters lowest byte first: "BGRA" (42 47 52 41 in hex) becomes
            // 0x41524742. The cast to unsigned char matters for bytes above 127, which could
            // otherwise be sign-extended and overwrite the higher bytes with ones.
            for (size_t i = 0; readable && i < 4; ++i)
                number |= static_cast<long long>(static_cast<unsigned char>(value[i])) << (8 * i);
            break;
        case Kind::Suite:
        case Kind::SuiteVersion:
            // For a version fault the value is the whole "NAME vN", space included, and it is
            // stored in that form.
            readable = hasValue && !value.empty();
            // A suite the host never serves could not go missing: the fault would test nothing.
            if (readable &&
                !(e.kind == Kind::Suite ? ServesSuite(value) : ServesSuiteVersion(value))) {
                if (error)
                    *error = "fault " + text + ": the host serves no suite " +
                             (e.kind == Kind::Suite ? "named " : "version ") + value;
                return false;
            }
            break;
        }
        if (!readable) {
            if (error)
                *error = "unreadable fault " + text;
            return false;
        }
        // Reached only with a value that passed the checks of its kind; this is the only place
        // where `faults` changes.
        e.set(*faults, number, value);
        return true;
    }
    if (error)
        *error = "unknown fault " + name;
    return false;
}

// Builds one line per row: four spaces, the name with the form of its value, padding, the meaning
// and, for numbers, the range.
std::string FaultUsage()
{
    std::string text;
    for (const FaultEntry& e : Table()) {
        std::string head = std::string("    ") + e.name;
        switch (e.kind) {
        case Kind::Number:
            head += "=N";
            break;
        case Kind::FourCC:
            head += "=CODE";
            break;
        case Kind::Suite:
        case Kind::SuiteVersion:
            head += "=SUITE";
            break;
        case Kind::Switch:
            break;
        }
        // Meanings start at column 34: "    row-padding=N" has 17 characters and gets 17 spaces.
        // The longest head, missing-suite-version with "=SUITE", has 31. The test also keeps the
        // unsigned subtraction from wrapping to a huge count if a longer name is added.
        if (head.size() < 34)
            head.append(34 - head.size(), ' ');
        text += head + e.meaning;
        // Other kinds have no range, and their bounds would print as a misleading "(0 to 0)".
        if (e.kind == Kind::Number)
            text += " (" + std::to_string(e.lowest) + " to " + std::to_string(e.highest) + ")";
        text += "\n";
    }
    return text;
}

}  // namespace prhost
