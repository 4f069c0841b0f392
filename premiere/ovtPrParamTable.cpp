/*
 * Holds the exporter's parameter groups, parameters and selectable values as constant tables, with
 * lookups over them. A position in the parameter table is the index that ovtPrValueList and
 * ovtPrDescription switch on, so table and enum must keep the same order. ovtPrValueList turns the
 * typed choice tables into host value records, and only the frame rates depend on the ticks per
 * second passed in. The lookups keep no state between calls, and an index or identifier they do
 * not know gives an empty list, null or 0.
 */
#include "ovtPrParamTable.h"

#include <cstring>

// Each parent stands above its children, so a walk from the top meets a group only after the one
// it belongs to. Two names occur twice; the identifiers are what tell the groups apart.
const ovtPrGroupDef kOvtGroups[kOvtGroupCount] = {
    {ADBEVideoTabGroup, ADBETopParamGroup, L"Video Settings", false, false},
    {ADBEVideoCodecGroup, ADBEVideoTabGroup, L"Ovelta Settings", false, true},
    {ADBEBasicVideoGroup, ADBEVideoTabGroup, L"Video Settings", false, true},
    {ADBEBvVideoSubResolutionsButtons, ADBEVideoTabGroup, L"Quick Sub Resolutions", true, false},
    {ADBEAudioTabGroup, ADBETopParamGroup, L"Audio Settings", false, false},
    {ADBEBasicAudioGroup, ADBEAudioTabGroup, L"Audio Settings", false, true},
};

// Rows follow ovtPrParamIndex one for one: ADBEVideoFPS is row 10, the value of kParamFrameRate. A
// row added, removed or moved here needs the same change in the enum and in kOvtParamCount, or
// values and descriptions land on the wrong parameter.
const ovtPrParamDef kOvtParams[kOvtParamCount] = {
    {ADBEVideoCodecPrefsButton, ADBEVideoCodecGroup, exParamType_button, L"Open Ovelta Settings"},
    {ADBEVideoCodec, ADBEVideoCodecGroup, exParamType_int, L"Format"},
    {ADBEBvRenderExtExtension, ADBEVideoCodecGroup, exParamType_bool,
     L"Rename from *.ext (no overwriting warning dialog)"},
    {ADBEBvRenderAlpha, ADBEVideoCodecGroup, exParamType_bool, L"Export Alpha Channel"},
    {ADBEVideoWidth, ADBEBasicVideoGroup, exParamType_int, L"Width"},
    {ADBEVideoHeight, ADBEBasicVideoGroup, exParamType_int, L"Height"},
    {ADBEBvVideoResolutionButton1, ADBEBvVideoSubResolutionsButtons, exParamType_button,
     L"Set Resolution to Full 1/1"},
    {ADBEBvVideoResolutionButton2, ADBEBvVideoSubResolutionsButtons, exParamType_button,
     L"Set Resolution to One Half 1/2"},
    {ADBEBvVideoResolutionButton4, ADBEBvVideoSubResolutionsButtons, exParamType_button,
     L"Set Resolution to One Quarter 1/4"},
    {ADBEBvVideoResolutionButton8, ADBEBvVideoSubResolutionsButtons, exParamType_button,
     L"Set Resolution to One Eighth 1/8"},
    {ADBEVideoFPS, ADBEBasicVideoGroup, exParamType_ticksFrameRate, L"Frame Rate (fps)"},
    {ADBEBvCustomFPS, ADBEBasicVideoGroup, exParamType_int, L"Custom (fps)"},
    {ADBEVideoAspect, ADBEBasicVideoGroup, exParamType_ratio, L"Pixel Aspect Ratio"},
    {ADBEVideoFieldType, ADBEBasicVideoGroup, exParamType_int, L"Field Type"},
    {ADBEAudioNumChannels, ADBEBasicAudioGroup, exParamType_int, L"Channels Layout"},
    {ADBEBvAudioDepth, ADBEBasicAudioGroup, exParamType_int, L"Bit Depth"},
    {ADBEAudioRatePerSecond, ADBEBasicAudioGroup, exParamType_float, L"Sample Rate"},
};

// Compares the text, not the pointers, since the identifier may be a copy of the constant. Test
// the result for 0 before dividing a width or height by it.
int ovtPrResolutionDivisor(const char* identifier)
{
    static const struct {
        const char* identifier;
        int divisor;
    } buttons[] = {{ADBEBvVideoResolutionButton1, 1},
                   {ADBEBvVideoResolutionButton2, 2},
                   {ADBEBvVideoResolutionButton4, 4},
                   {ADBEBvVideoResolutionButton8, 8}};
    if (!identifier)
        return 0;
    for (const auto& b : buttons)
        if (std::strcmp(identifier, b.identifier) == 0)
            return b.divisor;
    return 0;
}

namespace {

struct IntChoice {
    const wchar_t* label;
    int32_t value;
};
struct FloatChoice {
    const wchar_t* label;
    double value;
};
struct RatioChoice {
    const wchar_t* label;
    int32_t numerator;
    int32_t denominator;
};
// Ticks per frame = (ticks per second / divisor) * multiplier, in integer arithmetic.
struct RateChoice {
    const wchar_t* label;
    int64_t divisor;
    int64_t multiplier;
};

const IntChoice kContainers[] = {{L"MP4", 1}, {L"MOV (Quicktime)", 2}};

// The ratios are stored as written, not reduced: 768 / 702 is 1.0940 and 1024 / 702 is 1.4587.
// Code that looks up an entry by numerator and denominator has to use these exact pairs.
const RatioChoice kAspects[] = {
    {L"1.0 - Square pixels", 1, 1},
    {L"0.9091 - D1/DV NTSC", 10, 11},
    {L"1.2121 - D1/DV NTSC Widescreen 16:9", 40, 33},
    {L"1.0940 - D1/DV PAL", 768, 702},
    {L"1.4587 - D1/DV PAL Widescreen 16:9", 1024, 702},
    {L"2.0 - Anamorphic 2:1", 2, 1},
    {L"1.3333 - HD Anamorphic 1080", 4, 3},
    {L"1.5 - DVCPRO HD", 3, 2},
};

const FloatChoice kSampleRates[] = {
    {L"8000 Hz", 8000.0},   {L"16000 Hz", 16000.0}, {L"32000 Hz", 32000.0},
    {L"44100 Hz", 44100.0}, {L"48000 Hz", 48000.0}, {L"96000 Hz", 96000.0},
};

const IntChoice kChannelLayouts[] = {
    {L"Mono", kPrAudioChannelType_Mono},
    {L"Stereo", kPrAudioChannelType_Stereo},
    {L"4.0 Ambisonic (WYXZ)", kPrAudioChannelType_Ambisonic_WYXZ},
    {L"4.0 Ambisonic (WYZX)", kPrAudioChannelType_Ambisonic_WYZX},
    {L"5.1 Default SMPTE (L R C LFE Ls Rs)", kPrAudioChannelType_51},
    {L"5.1 Film (L C R Ls Rs LFE)", kPrAudioChannelType_51_Film},
    {L"All : One Multi-Channel Track", kPrAudioChannelType_AllMultiChannel},
    {L"All : Individuals Mono Tracks", kPrAudioChannelType_AllMonoTracks},
    {L"All : Individuals Stereo Tracks", kPrAudioChannelType_AllStereoTracks},
};

// The values are codes for the choices, not bit counts: 24 bit is stored as 2.
const IntChoice kAudioDepths[] = {{L"16 bit", 1}, {L"24 bit", 2}, {L"32 bit (Float)", 3}};

// "Custom" gives a frame as long as a second, the mark that ovtPrIsCustomRate looks for; the rate
// itself is held by the separate kParamCustomRate parameter. A real rate of 1 fps in this list
// would be taken for "Custom".
const RateChoice kFrameRates[] = {
    {L"Custom", 1, 1}, {L"10", 10, 1},       {L"15", 15, 1},
    {L"16", 16, 1},    {L"18", 18, 1},       {L"23.976", 24000, 1001},
    {L"24", 24, 1},    {L"25 (PAL)", 25, 1}, {L"29.97 (NTSC)", 30000, 1001},
    {L"30", 30, 1},    {L"50", 50, 1},       {L"59.94", 60000, 1001},
    {L"60", 60, 1},
};

const IntChoice kFieldTypes[] = {
    {L"None (Progressive)", 0}, {L"Upper First", 1}, {L"Lower First", 2}};

// Takes the array by reference so that the compiler supplies its length, and a table can grow
// without a count to update.
template <size_t N>
std::vector<ovtPrChoice> Ints(const IntChoice (&list)[N])
{
    std::vector<ovtPrChoice> out;
    for (const IntChoice& c : list) {
        exOneParamValueRec v;
        // Clears the whole record, so that bytes outside the member set next do not carry
        // leftovers into the list.
        std::memset(&v, 0, sizeof v);
        v.intValue = c.value;
        out.push_back({c.label, v});
    }
    return out;
}

}  // namespace

// Returns a new list on each call. The labels point to string literals and stay valid after the
// list is gone. Each case writes the one member of the value record that fits the parameter's type
// in kOvtParams: integer, ratio, float or time.
std::vector<ovtPrChoice> ovtPrValueList(int paramIndex, int64_t ticksPerSecond)
{
    std::vector<ovtPrChoice> out;
    exOneParamValueRec v;
    switch (paramIndex) {
    case kParamContainer:
        return Ints(kContainers);
    case kParamChannels:
        return Ints(kChannelLayouts);
    case kParamAudioDepth:
        return Ints(kAudioDepths);
    case kParamFieldType:
        return Ints(kFieldTypes);
    case kParamAspect:
        for (const RatioChoice& c : kAspects) {
            std::memset(&v, 0, sizeof v);
            v.ratioValue.numerator = c.numerator;
            v.ratioValue.denominator = c.denominator;
            out.push_back({c.label, v});
        }
        return out;
    case kParamSampleRate:
        for (const FloatChoice& c : kSampleRates) {
            std::memset(&v, 0, sizeof v);
            v.floatValue = c.value;
            out.push_back({c.label, v});
        }
        return out;
    case kParamFrameRate:
        for (const RateChoice& c : kFrameRates) {
            std::memset(&v, 0, sizeof v);
            // Dividing first drops any remainder before the multiplication, so the result is exact
            // only if the divisor goes evenly into the ticks per second. With 254016000000 ticks,
            // 23.976 gives 10584000 * 1001 = 10594584000. If ovtPrTicksPerSecond returned 0, every
            // entry becomes 0 and the rates can no longer be told apart.
            v.timeValue = (ticksPerSecond / c.divisor) * c.multiplier;
            out.push_back({c.label, v});
        }
        return out;
    default:
        return out;
    }
}

// The text is a literal, so the caller must not free it, and it has to expect null for most
// parameters.
const wchar_t* ovtPrDescription(int paramIndex)
{
    switch (paramIndex) {
    case kParamContainer:
        return L"Container format, MP4 is for MPEG, MOV for Quicktime compatible files "
               L"(independent from Quicktime Player !)";
    case kParamCodecButton:
        return L"Opens the Ovelta settings window to configure every codec parameter, change the "
               L"global Ovelta settings and read more in its About tab.";
    default:
        return nullptr;
    }
}
