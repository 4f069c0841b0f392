// The exporter's entry point, its selectors and the records the host passes with them.
// Written for this project. The records follow the field order of the host's published SDK guide
// as far as the exporter reads or fills them; fields the exporter never touches are left out at
// the end of a record.
#pragma once

#include "PrSDKBasicSuite.h"
#include "PrSDKTypes.h"

// Selectors of the entry point.
enum PrExportSelector : csSDK_int32 {
    exSelStartup = 0,
    exSelShutdown = 1,
    exSelBeginInstance = 2,
    exSelGenerateDefaultParams = 3,
    exSelPostProcessParams = 4,
    exSelValidateParamChanged = 5,
    exSelGetParamSummary = 6,
    exSelParamButton = 7,
    exSelEndInstance = 8,
    exSelExport = 9,
    exSelQueryExportFileExtension = 10,
    exSelQueryStillSequence = 11,
    exSelQueryOutputFileList = 12,
    exSelQueryOutputSettings = 13,
    exSelValidateOutputSettings = 14,
};

// The standard parameters of every call; the exporter only reaches the basic suite through them.
struct exportStdParms {
    csSDK_int32 interfaceVer;
    SPBasicSuite* (*getSPBasicSuite)();
};

// Parameter identifiers travel as zero-terminated narrow text in fixed fields.
constexpr int kPrParamIdentifierSize = 256;
using exParamIdentifier = char[kPrParamIdentifierSize];

// exSelStartup: the exporter describes itself.
struct exExporterInfoRec {
    csSDK_uint32 fileType;
    prUTF16Char fileTypeName[kPrMaxTextUnits];
    prUTF16Char fileTypeDefaultExtension[kPrMaxTextUnits];
    csSDK_uint32 classID;
    csSDK_int32 exportReqIndex;
    csSDK_int32 wantsNoProgressBar;
    csSDK_int32 hideInUI;
    csSDK_int32 doesNotSupportAudioOnly;
    csSDK_int32 canExportVideo;
    csSDK_int32 canExportAudio;
    csSDK_int32 singleFrameOnly;
    csSDK_int32 interfaceVersion;
    csSDK_int32 isCacheable;
    csSDK_int32 canConformToMatchParams;
    csSDK_int32 canEmbedCaptions;
};

// exSelBeginInstance and exSelEndInstance.
struct exExporterInstanceRec {
    csSDK_uint32 exporterPluginID;
    csSDK_uint32 fileType;
    void* privateData;
};

// exSelGenerateDefaultParams.
struct exGenerateDefaultParamRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
};

// exSelPostProcessParams.
struct exPostProcessParamsRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
    csSDK_int32 exportAudio;
    csSDK_int32 exportVideo;
};

// exSelValidateParamChanged.
struct exParamChangedRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
    csSDK_int32 exportAudio;
    csSDK_int32 exportVideo;
    csSDK_int32 multiGroupIndex;
    exParamIdentifier changedParamIdentifier;
    prBool rebuildAllParams;
};

// exSelGetParamSummary: three lines shown under the preset.
struct exParamSummaryRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_int32 exportAudio;
    csSDK_int32 exportVideo;
    prUTF16Char videoSummary[kPrMaxTextUnits];
    prUTF16Char audioSummary[kPrMaxTextUnits];
    prUTF16Char bitrateSummary[kPrMaxTextUnits];
};

// exSelParamButton.
struct exParamButtonRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
    csSDK_int32 exportAudio;
    csSDK_int32 exportVideo;
    csSDK_int32 multiGroupIndex;
    exParamIdentifier buttonParamIdentifier;
};

// exSelExport (layout as the guide documents it).
struct exDoExportRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
    csSDK_int32 exportAudio;
    csSDK_int32 exportVideo;
    PrTime startTime;
    PrTime endTime;  // not included in the range
    csSDK_uint32 fileObject;
    PrTimelineID timelineData;
    csSDK_int32 reserveMetaDataSpace;
    csSDK_int32 maximumRenderQuality;
    csSDK_int32 embedCaptions;
};

// exSelQueryExportFileExtension.
struct exQueryExportFileExtensionRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
    prUTF16Char outFileExtension[kPrMaxTextUnits];
};

// exSelValidateOutputSettings: the host asks, before an export, whether the settings can be
// exported; an answer other than 0 keeps the export from starting.
struct exValidateOutputSettingsRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
};

// exSelQueryOutputSettings: what the export will produce, for the host's display and checks.
struct exQueryOutputSettingsRec {
    csSDK_uint32 exporterPluginID;
    void* privateData;
    csSDK_uint32 fileType;
    csSDK_int32 inMultiGroupIndex;
    csSDK_int32 inExportVideo;
    csSDK_int32 inExportAudio;
    csSDK_int32 outVideoWidth;
    csSDK_int32 outVideoHeight;
    PrTime outVideoFrameRate;  // ticks per frame
    csSDK_int32 outVideoAspectNum;
    csSDK_int32 outVideoAspectDen;
    csSDK_int32 outVideoFieldType;
    double outAudioSampleRate;
    csSDK_int32 outAudioSampleType;
    csSDK_int32 outAudioChannelType;
    csSDK_uint32 outBitratePerSecond;  // kilobits per second
};

// The entry point every exporter exports.
using PrExportEntryFunc = prSuiteError (*)(csSDK_int32 selector, exportStdParms* stdParms,
                                           void* param1, void* param2);
constexpr const char kPrExportEntryName[] = "xSDKExport";
