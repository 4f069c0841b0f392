// The general host suites the exporter acquires: memory, time, window, errors, application
// identity, markers and sequence description, plus the names of the suites it holds without
// calling. Written for this project; function orders and records are fixed here, after the
// descriptions of the host's published SDK guide (the sequence-info function the exporter calls is
// the eighth of its suite, as there).
#pragma once

#include "PrSDKPixels.h"
#include "PrSDKTypes.h"

// ---- "Premiere Memory Manager Suite" version 4 ----
constexpr const char kPrSDKMemoryManagerSuite[] = "Premiere Memory Manager Suite";
constexpr csSDK_int32 kPrSDKMemoryManagerSuiteVersion = 4;

struct PrSDKMemoryManagerSuite {
    PrMemoryPtr (*NewPtr)(csSDK_uint32 byteCount);
    PrMemoryPtr (*NewPtrClear)(csSDK_uint32 byteCount);
    void (*DisposePtr)(PrMemoryPtr ptr);
};

// ---- "Premiere Time Suite" version 1 ----
constexpr const char kPrSDKTimeSuite[] = "Premiere Time Suite";
constexpr csSDK_int32 kPrSDKTimeSuiteVersion = 1;

struct PrSDKTimeSuite {
    prSuiteError (*GetTicksPerSecond)(PrTime* ticksPerSecond);
    prSuiteError (*GetTicksPerAudioSample)(float sampleRate, PrTime* ticksPerSample);
};

// ---- "Premiere Window Suite" version 1 ----
constexpr const char kPrSDKWindowSuite[] = "Premiere Window Suite";
constexpr csSDK_int32 kPrSDKWindowSuiteVersion = 1;

struct PrSDKWindowSuite {
    prWnd (*GetMainWindow)();
};

// ---- "Premiere Error Suite" version 3: events shown in the host's events panel ----
constexpr const char kPrSDKErrorSuite[] = "Premiere Error Suite";
constexpr csSDK_int32 kPrSDKErrorSuiteVersion = 3;

enum : csSDK_uint32 {
    kEventTypeInformational = 1,
    kEventTypeWarning = 2,
    kEventTypeError = 3,
};

struct PrSDKErrorSuite {
    prSuiteError (*SetEventStringUnicode)(csSDK_uint32 eventType, const prUTF16Char* title,
                                          const prUTF16Char* description);
};

// ---- "MediaCore App Info Suite" version 3 ----
constexpr const char kPrSDKAppInfoSuite[] = "MediaCore App Info Suite";
constexpr csSDK_int32 kPrSDKAppInfoSuiteVersion = 3;

enum : csSDK_int32 {
    kAppInfo_AppFourCC = 0,  // out: csSDK_uint32
    kAppInfo_Version = 1,    // out: PrAppVersionRec
};

// Application codes (most significant byte first).
constexpr csSDK_uint32 kAppMediaEncoder = PrFourCC('A', 'M', 'E', ' ');
constexpr csSDK_uint32 kAppPremierePro = PrFourCC('P', 'P', 'r', 'o');
constexpr csSDK_uint32 kAppPremiereElements = PrFourCC('P', 'r', 'E', 'l');
constexpr csSDK_uint32 kAppAfterEffects = PrFourCC('F', 'X', 'T', 'C');

struct PrAppVersionRec {
    csSDK_uint32 major;
    csSDK_uint32 minor;
    csSDK_uint32 patch;
};

struct PrSDKAppInfoSuite {
    prSuiteError (*GetAppInfo)(csSDK_int32 selector, void* out);
};

// ---- "Marker Suite" version 3 ----
constexpr const char kPrSDKMarkerSuite[] = "Marker Suite";
constexpr csSDK_int32 kPrSDKMarkerSuiteVersion = 3;

using PrMarkerID = csSDK_int32;
constexpr PrMarkerID kPrNoMarker = -1;

// Data types of GetMarkerData and what `value` points at.
enum : csSDK_int32 {
    kMarkerData_Name = 3,       // const char*: zero-terminated text owned by the host, or null
    kMarkerData_Type = 16,      // csSDK_int64
    kMarkerData_Start = 17,     // PrTime
    kMarkerData_Duration = 18,  // PrTime
};

struct PrSDKMarkerSuite {
    csSDK_int32 (*GetMarkerCount)(PrTimelineID timeline);
    PrMarkerID (*GetFirstMarker)(PrTimelineID timeline);
    PrMarkerID (*GetNextMarker)(PrTimelineID timeline, PrMarkerID marker);
    // Below 0: failure.
    csSDK_int32 (*GetMarkerData)(PrTimelineID timeline, PrMarkerID marker, csSDK_int32 dataType,
                                 void* value);
};

// ---- "MediaCore Sequence Info Suite" version 6 ----
constexpr const char kPrSDKSequenceInfoSuite[] = "MediaCore Sequence Info Suite";
constexpr csSDK_int32 kPrSDKSequenceInfoSuiteVersion = 6;

enum : csSDK_uint32 {
    kVRProjectionNone = 0,
    kVRProjectionEquirectangular = 1,
};
enum : csSDK_uint32 {
    kVRLayoutMonoscopic = 0,
    kVRLayoutStereoOverUnder = 1,
    kVRLayoutStereoSideBySide = 2,
};

struct PrSDKSequenceInfoSuite {
    // The seven functions before the VR query are not used by the exporter.
    void* unused[7];
    prSuiteError (*GetImmersiveVideoVRConfiguration)(PrTimelineID timeline,
                                                     csSDK_uint32* projection, csSDK_uint32* layout,
                                                     csSDK_uint32* horizontalView,
                                                     csSDK_uint32* verticalView);
};

// ---- "MediaCore Sequence Render Suite" version 6: only its render request record is used ----
constexpr const char kPrSDKSequenceRenderSuite[] = "MediaCore Sequence Render Suite";
constexpr csSDK_int32 kPrSDKSequenceRenderSuiteVersion = 6;

struct SequenceRender_ParamsRec {
    const PrPixelFormat* inRequestedPixelFormatArray;
    csSDK_int32 inRequestedPixelFormatArrayCount;
    csSDK_int32 inWidth;
    csSDK_int32 inHeight;
    csSDK_int32 inPixelAspectRatioNumerator;
    csSDK_int32 inPixelAspectRatioDenominator;
    csSDK_int32 inRenderQuality;
    csSDK_int32 inFieldType;
    csSDK_int32 inDeinterlace;
    csSDK_int32 inDeinterlaceQuality;
    csSDK_int32 inCompositeOnBlack;
};

// Suites the exporter holds for its instance without calling them.
constexpr const char kPrSDKClipRenderSuite[] = "Premiere Clip Render Suite";
constexpr csSDK_int32 kPrSDKClipRenderSuiteVersion = 3;
constexpr const char kPrSDKApplicationSettingsSuite[] = "MediaCore Application Settings Suite";
constexpr csSDK_int32 kPrSDKApplicationSettingsSuiteVersion = 1;
constexpr const char kPrSDKStringSuite[] = "MediaCore StringSuite";
constexpr csSDK_int32 kPrSDKStringSuiteVersion = 1;
