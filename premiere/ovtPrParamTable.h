// The exporter's parameters and groups: one table each, walked when the parameters are created,
// named and read.
#pragma once

#include <cstdint>
#include <vector>

#include "ExportSettings.h"

// Parameter identifiers.
constexpr char ADBEVideoCodecPrefsButton[] = "ADBEVideoCodecPrefsButton";
constexpr char ADBEVideoCodec[] = "ADBEVideoCodec";
constexpr char ADBEBvRenderExtExtension[] = "ADBEBvRenderExtExtension";
constexpr char ADBEBvRenderAlpha[] = "ADBEBvRenderAlpha";
constexpr char ADBEVideoWidth[] = "ADBEVideoWidth";
constexpr char ADBEVideoHeight[] = "ADBEVideoHeight";
constexpr char ADBEBvVideoResolutionButton1[] = "ADBEBvVideoResolutionButton1";
constexpr char ADBEBvVideoResolutionButton2[] = "ADBEBvVideoResolutionButton2";
constexpr char ADBEBvVideoResolutionButton4[] = "ADBEBvVideoResolutionButton4";
constexpr char ADBEBvVideoResolutionButton8[] = "ADBEBvVideoResolutionButton8";
constexpr char ADBEVideoFPS[] = "ADBEVideoFPS";
constexpr char ADBEBvCustomFPS[] = "ADBEBvCustomFPS";
constexpr char ADBEVideoAspect[] = "ADBEVideoAspect";
constexpr char ADBEVideoFieldType[] = "ADBEVideoFieldType";
constexpr char ADBEAudioNumChannels[] = "ADBEAudioNumChannels";
constexpr char ADBEBvAudioDepth[] = "ADBEBvAudioDepth";
constexpr char ADBEAudioRatePerSecond[] = "ADBEAudioRatePerSecond";
// Host parameters read without being created.
constexpr char ADBEVideoAlphaType[] = "ADBEVideoAlphaType";
constexpr char ADBEVideoAlphaMatteColor[] = "ADBEVideoAlphaMatteColor";
constexpr char ADBEVideoAlphaInvert[] = "ADBEVideoAlphaInvert";

// Group identifiers.
constexpr char ADBEVideoTabGroup[] = "ADBEVideoTabGroup";
constexpr char ADBEVideoCodecGroup[] = "ADBEVideoCodecGroup";
constexpr char ADBEBasicVideoGroup[] = "ADBEBasicVideoGroup";
constexpr char ADBEBvVideoSubResolutionsButtons[] = "ADBEBvVideoSubResolutionsButtons";
constexpr char ADBEAudioTabGroup[] = "ADBEAudioTabGroup";
constexpr char ADBEBasicAudioGroup[] = "ADBEBasicAudioGroup";

struct ovtPrGroupDef {
    const char* identifier;
    const char* parent;
    const wchar_t* name;
    bool lastFlag;    // the group's last creation flag
    bool namedAgain;  // its name is set again with the parameter names
};
constexpr int kOvtGroupCount = 6;
extern const ovtPrGroupDef kOvtGroups[kOvtGroupCount];

// Index of each parameter in kOvtParams and in the instance record's parameter records.
enum ovtPrParamIndex : int {
    kParamCodecButton,
    kParamContainer,
    kParamRenameExt,
    kParamAlpha,
    kParamWidth,
    kParamHeight,
    kParamResolution1,
    kParamResolution2,
    kParamResolution4,
    kParamResolution8,
    kParamFrameRate,
    kParamCustomRate,
    kParamAspect,
    kParamFieldType,
    kParamChannels,
    kParamAudioDepth,
    kParamSampleRate,
};

struct ovtPrParamDef {
    const char* identifier;
    const char* group;
    exParamType type;
    const wchar_t* displayName;
};
extern const ovtPrParamDef kOvtParams[kOvtParamCount];

// One entry of a parameter's value list.
struct ovtPrChoice {
    const wchar_t* label;
    exOneParamValueRec value;
};
// The value list of a parameter (empty for parameters without one); frame rates are computed
// from the host's ticks per second.
std::vector<ovtPrChoice> ovtPrValueList(int paramIndex, int64_t ticksPerSecond);
// Descriptions shown for a parameter (null for parameters without one).
const wchar_t* ovtPrDescription(int paramIndex);

// The sub-resolution buttons and their divisors; 0 for any other identifier.
int ovtPrResolutionDivisor(const char* identifier);
