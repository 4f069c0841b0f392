// The exporter's instance record: handed to the host as the instance's private data at begin
// instance and passed back with every later call. Allocated zero-filled through the host's memory
// manager, so it holds plain data only; an export works on a plain heap copy of it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "PrSDKAudio.h"
#include "PrSDKBasicSuite.h"
#include "PrSDKExport.h"
#include "PrSDKExportParamSuite.h"
#include "PrSDKExportSuites.h"
#include "PrSDKHostSuites.h"
#include "PrSDKPixels.h"

class bvHostSession;
class ovtExportRun;
struct ovtOptionsSealed;

// One MultiRender part: a marker's span and the name its file gets.
struct MultiRenderPart {
    int64_t start = 0;  // ticks
    int64_t end = 0;    // ticks, start + duration
    std::string name;
    std::string markerName;
    uint64_t suffixCount = 0;
};
using MultiRenderParts = std::vector<MultiRenderPart*>;

// The exporter's parameters, in creation order; their records live in ExportSettings.
constexpr int kOvtParamCount = 17;

struct ExportSettings {
    ovtOptionsSealed* options;  // unsealed copy of the codec button's record; owned
    bvHostSession* session;     // owned
    uint8_t dialogOpen;
    int32_t sourceFieldType;
    int64_t sourceFrameTicks;
    uint32_t exporterPluginID;
    SequenceRender_ParamsRec renderParams;
    const char* buttonIdentifier;
    uint8_t partsReady;
    MultiRenderParts* parts;  // owned (the vector; the export frees its elements)
    int32_t sequenceWidth;
    int32_t sequenceHeight;
    uint32_t exportAudio;
    uint32_t exportVideo;
    int64_t startTime;
    int64_t endTime;
    uint32_t fileObject;
    uint32_t timelineID;
    uint32_t channelLayout;
    int64_t duration;
    int64_t frameTicks;  // effective frame duration (the custom rate's for "Custom")
    int64_t ticksPerSample;
    uint32_t sourceChannels;
    float audioProgressShare;
    int64_t ticksPerSecond;
    uint32_t audioDepthChoice;
    uint32_t channelChoice;
    // The options stored with the codec button fail their check: the defaults read in their place
    // are not the user's choice, so the summary says so and an export refuses them.
    uint8_t storedOptionsDamaged;

    SPBasicSuite* basicSuite;
    PrSDKExportParamSuite* exportParamSuite;
    PrSDKExportProgressSuite* exportProgressSuite;
    PrSDKExportInfoSuite* exportInfoSuite;
    PrSDKExportFileSuite* exportFileSuite;
    PrSDKErrorSuite* errorSuite;
    const void* clipRenderSuite;
    PrSDKMarkerSuite* markerSuite;
    PrSDKPPixSuite* ppixSuite;
    PrSDKTimeSuite* timeSuite;
    PrSDKMemoryManagerSuite* memorySuite;
    PrSDKSequenceAudioSuite1* sequenceAudioSuite1;
    const void* sequenceRenderSuite;
    PrSDKWindowSuite* windowSuite;
    const void* applicationSettingsSuite;
    PrSDKAudioSuite* audioSuite;
    PrSDKExporterUtilitySuite* exporterUtilitySuite;
    PrSDKPPix2Suite* ppix2Suite;
    const void* stringSuite;
    PrSDKAppInfoSuite* appInfoSuite;
    PrSDKSequenceAudioSuite2* sequenceAudioSuite2;
    PrSDKSequenceInfoSuite* sequenceInfoSuite;

    // For each parameter: the record handed to the host and the values that fill it.
    exNewParamInfo paramInfos[kOvtParamCount];
    exParamValues paramValues[kOvtParamCount];

    // The one pixel format an export asks the host for (renderParams points at it).
    PrPixelFormat requestedPixelFormat;
    // The range being exported, while its sound and frames arrive (not owned); null otherwise.
    ovtExportRun* run;
    // The range's frame as the exporter converted it for the session (not owned); set and
    // cleared with run.
    std::vector<uint8_t>* convertedFrame;
    // The progress fraction last told to the host; asking it again for the user's cancel repeats
    // it.
    float lastProgress;
};

static_assert(std::is_trivially_copyable<ExportSettings>::value,
              "the host allocates the record and exports copy it byte for byte");
