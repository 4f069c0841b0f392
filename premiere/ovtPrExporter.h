// The exporter's handlers and helpers, shared by its source files (and by the tests that drive the
// pieces directly). The host reaches them only through xSDKExport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ExportSettings.h"
#include "ovtTypes.h"

class wxCodec;
class wxCodecInfo;
class wxString;
class ovtHost;
struct ovtExportResult;

// Host kind of the process as an OVT_HOST value: 2 until startup reads it, refreshed at every end
// of instance. Decides whether ending an instance ends the GUI library.
extern int currentHostVersion;

// ---- Host text ----
// Wide text into a host field of kPrMaxTextUnits UTF-16 units: never past the field, surrogate
// pairs for characters beyond U+FFFF (a pair that does not fit whole is left out), always
// terminated.
void copyConvertStringLiteralIntoUTF16(const wchar_t* text, prUTF16Char* destination);
// The same into a field of `units` units (terminator included).
void copyConvertStringIntoUTF16(const wchar_t* text, prUTF16Char* destination, size_t units);
// Narrow copy bounded by size (terminator included); returns destination.
char* safeStrCpy(char* destination, size_t size, const char* source);
// Host UTF-16 text (zero-terminated) as a wide string.
std::wstring ovtPrWide(const prUTF16Char* text);

// ---- Registration and instances ----
prSuiteError exSDKStartup(exportStdParms* stdParms, exExporterInfoRec* info);
prSuiteError exSDKShutdown(exportStdParms* stdParms, void* record);
prSuiteError exSDKBeginInstance(exportStdParms* stdParms, exExporterInstanceRec* instance);
prSuiteError exSDKEndInstance(exportStdParms* stdParms, exExporterInstanceRec* instance);
OVT_HOST GetHost_PPro_From_Suite(PrSDKAppInfoSuite* suite);
double GetAdobeVersion_PPro_From_Suite(PrSDKAppInfoSuite* suite);
OVT_HOST GetHostPP(ExportSettings* settings);
double GetAdobeVersion(ExportSettings* settings);
// The host version as the session log shows it ("%.6f").
std::wstring ovtPrHostVersionText(ExportSettings* settings);

// ---- Queries ----
prSuiteError exSDKQueryOutputSettings(exportStdParms* stdParms, exQueryOutputSettingsRec* rec);
prSuiteError exSDKFileExtension(exportStdParms* stdParms, exQueryExportFileExtensionRec* rec);

// ---- Parameters ----
prSuiteError exSDKGenerateDefaultParams(exportStdParms* stdParms, exGenerateDefaultParamRec* rec);
prSuiteError exSDKPostProcessParams(exportStdParms* stdParms, exPostProcessParamsRec* rec);
prSuiteError exSDKValidateParamChanged(exportStdParms* stdParms, exParamChangedRec* rec);
prSuiteError exSDKGetParamSummary(exportStdParms* stdParms, exParamSummaryRec* rec);
prSuiteError exSDKParamButton(exportStdParms* stdParms, exParamButtonRec* rec);

// Reads a parameter's values (zeroed first, so a parameter the host does not know reads as 0).
exParamValues ovtPrGetParam(ExportSettings* settings, uint32_t exporterID, int32_t group,
                            const char* identifier, prSuiteError* result = nullptr);
// Ticks per second from the Time suite; 0 when it cannot be had.
int64_t ovtPrTicksPerSecond(ExportSettings* settings);
// The "Custom" entry of the frame-rate list: ticks per second / value is exactly 1.
bool ovtPrIsCustomRate(int64_t ticksPerSecond, int64_t frameTicks);
// The custom rate parameter made usable: at most 999, at least 1.
int64_t ovtPrClampCustomRate(int64_t value);
// The options record stored with a button parameter, as the host keeps it, into `record` (room for
// one ovtOptionsSealed; a longer stored record is cut to it, a shorter one or none leaves zeros).
// Answers the stored size, 0 when there is none.
csSDK_int32 ovtPrReadStoredOptions(ExportSettings* settings, uint32_t exporterID,
                                   const char* identifier, void* record);
// The default options record for this host: defaults, MOV, host kind, sealed.
void ovtPrDefaultOptions(ExportSettings* settings, ovtOptionsSealed* record);
// What the summary and a refused export tell when the stored options fail their check.
extern const wchar_t* const kOvtPrDamagedOptionsSummary;
extern const wchar_t* const kOvtPrDamagedOptionsText;

// Reads every parameter and the stored options into a fresh wxCodecInfo of the instance's host
// session. 0, exportReturn_ErrNoParamSuite, or the result of storing the options back.
prSuiteError FillExportInfos(ExportSettings* settings, uint32_t exporterID, bool exportVideo,
                             bool exportAudio, bool storeBack);
prSuiteError UpdateParams(ExportSettings* settings, uint32_t exporterID, int32_t group,
                          bool freeAfterwards, bool storeBack, bool exportVideo, bool exportAudio);
prSuiteError FreeExportInfos(ExportSettings* settings);
ovtHost* bvNewHostPP(ExportSettings* settings);
// Disables "Export Alpha Channel" when the chosen codec cannot carry alpha.
void ovtPrRefreshAlphaParam(ExportSettings* settings, uint32_t exporterID, int32_t group,
                            const wxCodecInfo* info);

// ---- Export ----
// The most audio channels an export carries (the audio pass's channel-buffer table).
constexpr int kOvtPrMaxAudioChannels = 32;

prSuiteError exSDKExport(exportStdParms* stdParms, exDoExportRec* rec);
void ExportSettingsUpdateCodecAndInfo(ExportSettings* settings);
// Exports [start, end) as one session: 0, exportReturn_ErrReported when the export failed (the
// host was told why), or the host's own result of the audio renderer or of the export loop.
prSuiteError ExportFromStartToEnd(ExportSettings* settings, int64_t start, int64_t end, bool isPart,
                                  const std::string& partName);
// All sound of the range, before the first frame; settings->run is the range's export run.
prSuiteError RenderSound(ExportSettings* settings, wxCodec* codec, wxCodecInfo* info);
// Tells the host the progress of the export (waiting out a suspension); true when the host answers
// that the user cancelled, which cancels settings->run.
bool ovtPrReportProgress(ExportSettings* settings, float fraction);
// Gives `run` the host's cancel as its cancel check: the progress update asked again, at most once
// a second, while the export waits.
void ovtPrWatchForCancel(ExportSettings* settings, ovtExportRun* run);
// Posts an event through the Error suite; the texts are converted to UTF-16.
prSuiteError LogRenderError(ExportSettings* settings, uint32_t eventType, const wxString& title,
                            const wxString& text);
// Tells the host why a range failed: the message naming the session log (when one was
// written), then the cause.
void ovtPrReportFailure(ExportSettings* settings, const wxCodec* codec,
                        const ovtExportResult& verdict);
// Posts a warning event: something the user should know of an export that it does not fail (the
// settings file that was not used, a session log that could not follow a finished movie).
// Nothing for an empty text.
void ovtPrPostWarning(ExportSettings* settings, const std::wstring& text);
// Why the export described by `info` and `settings` cannot start (empty when it can): times that
// would divide by zero, channel counts the audio road cannot carry.
std::wstring ovtPrExportRefusal(const ExportSettings* settings, const wxCodecInfo* info);
// VR metadata from the sequence's projection when the options ask for it automatically.
void ovtPrApplyVrProjection(ExportSettings* settings, wxCodec* codec, wxCodecInfo* info);
// Part names made distinct once cleaned for a file name: a later part whose cleaned name is
// already taken gets "_2", "_3", ... appended.
void ovtPrMakePartNamesDistinct(MultiRenderParts& parts);
// The part name as it reaches the file name: forbidden characters removed, line breaks as blanks.
std::string ovtPrCleanPartName(const std::string& name);

// ---- Frames ----
// The one pixel format the export asks the host for; sets exportAlpha and deepOutput.
PrPixelFormat ovtPrChooseRequestedPixelFormat(wxCodecInfo* info);
// The session's layout for a host pixel format, with the conversion flags.
struct ovtPrPixelMapping {
    PIXEL_FORMAT format = PIXEL_FORMAT_NONE;
    bool flip = false;
    bool letEncoderFlip = false;
};
ovtPrPixelMapping ovtPrMapPixelFormat(PrPixelFormat format, const wxCodecInfo* info);
// A planar 4:2:0 frame of the host: its three planes with their row bytes.
struct ovtPrPlanarFrame {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int64_t yRowBytes = 0;
    int64_t uRowBytes = 0;
    int64_t vRowBytes = 0;
    int width = 0;
    int height = 0;
};
// Whether a frame the host sent in `delivered` for a request of `requested` is brought to BT.601
// before the session reads it: a planar BT.709 frame answering a packed BT.601 request.
bool ovtPrConvertsToBt601(PrPixelFormat requested, PrPixelFormat delivered);
// The planar BT.709 frame as packed Y0,Cb,Y1,Cr rows of BT.601 in `out`, each chroma row of the
// frame serving two rows; answers the row bytes (4 bytes for every pair of pixels, an odd width
// rounded up). Reads half the width and height, rounded up, of each chroma plane.
int64_t ovtPrPlanar709ToYuyv601(const ovtPrPlanarFrame& frame, std::vector<uint8_t>* out);
prSuiteError MultipassExportFrame(csSDK_uint32 pass, csSDK_uint32 frameNumber,
                                  csSDK_uint32 repeatCount, PPixHand frame, void* callbackData);
// Checks, converts and writes one frame of the export loop through settings->run: 0,
// exportReturn_ErrExport on a refused frame, a launch or write failure or a stopped export, -1
// without a frame.
prSuiteError RenderFrame(ExportSettings* settings, PPixHand frame, csSDK_uint32 repeatCount);

// ---- MultiRender ----
void ParseMarkersForRenderingPartsOfVideo(exDoExportRec* exportRecord, ExportSettings* settings,
                                          bool unique);
