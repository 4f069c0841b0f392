// The export-side suites: progress, output file, source description and the multi-pass export
// loop. Written for this project; records and function orders are fixed here, after the
// descriptions of the host's published SDK guide. Only what the exporter uses is declared.
#pragma once

#include "PrSDKPixels.h"
#include "PrSDKTypes.h"

// ---- "MediaCore Export Progress Suite" version 2 ----
constexpr const char kPrSDKExportProgressSuite[] = "MediaCore Export Progress Suite";
constexpr csSDK_int32 kPrSDKExportProgressSuiteVersion = 2;

struct PrSDKExportProgressSuite {
    prSuiteError (*SetProgressString)(csSDK_uint32 exporterID, const prUTF16Char* text);
    // Answers suiteError_ExporterSuspended while the host has paused the export.
    prSuiteError (*UpdateProgressPercent)(csSDK_uint32 exporterID, float fraction);
    prSuiteError (*EndProgress)(csSDK_uint32 exporterID);  // not used by the exporter
    // Returns once the host resumes a suspended export.
    prSuiteError (*WaitForResume)(csSDK_uint32 exporterID);
};

// ---- "MediaCore Export File Suite" version 2 ----
constexpr const char kPrSDKExportFileSuite[] = "MediaCore Export File Suite";
constexpr csSDK_int32 kPrSDKExportFileSuiteVersion = 2;

struct PrSDKExportFileSuite {
    // With path null: *pathLength becomes the path's length in code units, terminator excluded.
    // Otherwise copies at most *pathLength units and a terminator into path, which must hold
    // *pathLength + 1 units.
    prSuiteError (*GetPlatformPath)(csSDK_uint32 fileObject, csSDK_int32* pathLength,
                                    prUTF16Char* path);
};

// ---- "MediaCore Export Info Suite" version 1: what the source (sequence) is like ----
constexpr const char kPrSDKExportInfoSuite[] = "MediaCore Export Info Suite";
constexpr csSDK_int32 kPrSDKExportInfoSuiteVersion = 1;

enum PrExportSourceInfoSelector : csSDK_int32 {
    kExportInfo_VideoWidth = 0,
    kExportInfo_VideoHeight = 1,
    kExportInfo_VideoFrameRate = 2,  // ticks per frame
    kExportInfo_VideoFieldType = 3,
    kExportInfo_PixelAspectNumerator = 5,
    kExportInfo_PixelAspectDenominator = 6,
    kExportInfo_AudioChannelsType = 8,
    kExportInfo_AudioSampleRate = 9,
    kExportInfo_SourceTimecode = 19,  // block: PrSourceTimecodeRec, or null
    kExportInfo_NumAudioChannels = 21,
    kExportInfo_PixelFormatLists = 22,  // block: PrPixelFormatListsRec
};

enum PrParamType : csSDK_int32 {
    kPrParamType_Int32 = 1,
    kPrParamType_Int64 = 2,
    kPrParamType_Float64 = 3,
    kPrParamType_MemoryPtr = 4,
};

struct PrParam {
    PrParamType mType;
    union {
        csSDK_int32 mInt32;
        csSDK_int64 mInt64;
        double mFloat64;
        PrMemoryPtr mMemoryPtr;  // disposed of by the caller through the memory manager
    };
};

// Block of kExportInfo_SourceTimecode (layout fixed here): the sequence's start time code as a
// fraction of seconds.
struct PrSourceTimecodeRec {
    csSDK_int64 numerator;
    csSDK_uint64 denominator;
    csSDK_uint8 dropFrame;
};

// Block of kExportInfo_PixelFormatLists (layout fixed here): two lists of pixel formats the
// source offers, each with its count.
constexpr int kPrPixelFormatListCapacity = 16;
struct PrPixelFormatListsRec {
    csSDK_uint32 firstCount;
    PrPixelFormat first[kPrPixelFormatListCapacity];
    csSDK_uint32 secondCount;
    PrPixelFormat second[kPrPixelFormatListCapacity];
};

struct PrSDKExportInfoSuite {
    prSuiteError (*GetExportSourceInfo)(csSDK_uint32 exporterID, PrExportSourceInfoSelector which,
                                        PrParam* out);
};

// ---- "MediaCore Exporter Utility Suite" version 1: the host renders, the exporter writes ----
constexpr const char kPrSDKExporterUtilitySuite[] = "MediaCore Exporter Utility Suite";
constexpr csSDK_int32 kPrSDKExporterUtilitySuiteVersion = 1;

struct ExportLoopRenderParams {
    csSDK_int32 inRenderParamsSize;
    csSDK_int32 inRenderParamsVersion;
    PrPixelFormat inFinalPixelFormat;
    PrTime inStartTime;
    PrTime inEndTime;
    float inReservedProgressPreRender;
    float inReservedProgressPostRender;
};

// Called once per rendered frame; the host keeps (and later disposes of) the frame.
using PrSDKMultipassExportLoopFrameCompletionFunction = prSuiteError (*)(csSDK_uint32 whichPass,
                                                                         csSDK_uint32 frameNumber,
                                                                         csSDK_uint32 repeatCount,
                                                                         PPixHand renderedFrame,
                                                                         void* callbackData);

struct PrSDKExporterUtilitySuite {
    prSuiteError (*DoMultiPassExportLoop)(csSDK_uint32 exporterID,
                                          const ExportLoopRenderParams* params,
                                          csSDK_uint32 numberOfPasses,
                                          PrSDKMultipassExportLoopFrameCompletionFunction callback,
                                          void* callbackData);
};
