// A stand-in for Premiere Pro and Media Encoder: loads an exporter plug-in with dlopen, serves the
// suites it asks for, keeps its parameters and presets, describes a sequence, renders test frames
// and sound, and records what the plug-in asked (suite and memory balance, error events).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PrSDKAudio.h"
#include "PrSDKExport.h"
#include "PrSDKExportParamSuite.h"
#include "PrSDKExportSuites.h"
#include "PrSDKHostSuites.h"
#include "PrSDKPixels.h"

namespace prhost {

// Ticks per second of the host's time base.
constexpr PrTime kTicksPerSecond = 254016000000LL;

struct Marker {
    std::string name;
    bool hasName = true;
    PrTime start = 0;
    PrTime duration = 0;
    bool unreadable = false;  // its data calls fail
};

// The sequence being exported.
struct Sequence {
    int width = 1920;
    int height = 1080;
    PrTime frameTicks = kTicksPerSecond / 25;
    int fieldType = 0;  // 0 progressive, 1 upper first, 2 lower first
    int parNum = 1;
    int parDen = 1;
    bool hasTimecode = true;
    int64_t timecodeFrames = 0;  // start time code, counted in frames, as a fraction
    uint64_t timecodeDen = 1;
    bool dropFrame = false;
    double audioRate = 48000.0;
    int channelType = kPrAudioChannelType_Stereo;
    int channelCount = 2;
    std::vector<Marker> markers;
    csSDK_uint32 vrProjection = 0, vrLayout = 0, vrHorizontal = 0, vrVertical = 0;
    std::vector<PrPixelFormat> formatsFirst = {PrPixelFormat_BGRA_8u, PrPixelFormat_YUYV_8u_709};
    std::vector<PrPixelFormat> formatsSecond = {PrPixelFormat_BGRX_8u};
    // Each picture is held this many frames (counted from frame 0): the export loop renders it
    // once, with the frames it stands for as its repeat count.
    int holdFrames = 1;
};

// Deliberate misbehaviour, for tests.
struct Faults {
    std::set<std::string> missingSuites;  // suite names served as missing (every version)
    std::set<std::string> missingSuiteVersions;  // "name v<version>" served as missing
    PrTime ticksPerSampleOverride = -1;   // -1: ticks per second / rate
    csSDK_int32 maxBlipOverride = -1;     // -1: the samples of one frame
    int failAudioRendererAt = -1;         // this renderer (counted from 0) cannot be made
    int failGetAudioAtChunk = -1;
    PrPixelFormat deliverFormat = 0;  // frames in this format instead of the one asked for
    int frameWidthDelta = 0;
    int frameHeightDelta = 0;
    int rowBytesShortBy = 0;
    bool planarWithoutChroma = false;
    int rowPadding = 0;  // extra bytes at the end of every row
    bool loopAnswersSuspended = false;
    int loopFailsAtFrame = -1;  // the export loop stops with an error before this frame
    int progressSuspendedAtCall = -1;
    bool emptyOutputPath = false;
    bool failSetArbData = false;
    bool noBasicSuite = false;  // the standard parameters hand out no basic suite
    // The user cancels at this progress update (counted from 0 over the export) or before this
    // frame of the export loop (counted from 0 in each loop); the host then answers the cancel to
    // every later progress update and loop.
    int cancelAtProgressCall = -1;
    int cancelAtFrame = -1;
    // The plug-in's allocation (through the memory manager) or suite acquisition with this number
    // (counted from 0 over the host's life) fails.
    int failAllocationAt = -1;
    int failAcquireAt = -1;
};

// A fault switch from text, as the command line and fault files give it: "NAME" for a switch,
// "NAME=VALUE" for a number, a four-character code or a suite name. False (with why) when the
// name is unknown or the value unreadable.
bool ApplyFault(Faults* faults, const std::string& text, std::string* error);
// Every fault name with what its value is, one a line, for the usage text.
std::string FaultUsage();

struct Event {
    csSDK_uint32 type = 0;
    std::string title;
    std::string text;
};

struct Param {
    std::string identifier;
    std::string group;
    exParamType type = exParamType_undefined;
    exParamFlags flags = 0;
    exParamValues values = {};  // arbData always null here; the data lives in `data`
    std::string name;
    std::string description;
    std::vector<std::pair<exOneParamValueRec, std::string>> choices;
    std::vector<unsigned char> data;
};

struct Group {
    std::string identifier;
    std::string parent;
    std::string name;
    prBool hidden = 0, optional = 0, lastFlag = 0;
};

// What one audio renderer was made with.
struct RendererRecord {
    int suiteVersion = 0;
    csSDK_int32 channelsOrType = 0;
    std::vector<PrAudioChannelLabel> labels;
    float sampleRate = 0.f;
    PrTime start = 0;
    int chunks = 0;
    bool released = false;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the plug-in and finds its entry point.
    bool Load(const std::string& pluginPath, std::string* error);

    // ---- Host calls (each answers the plug-in's result) ----
    prSuiteError Call(csSDK_int32 selector, void* record);
    prSuiteError Startup(exExporterInfoRec* info);
    prSuiteError Shutdown();
    prSuiteError BeginInstance();
    prSuiteError EndInstance();
    prSuiteError GenerateDefaultParams();
    prSuiteError PostProcessParams();
    prSuiteError ParamChanged(const std::string& identifier);
    prSuiteError Summary(std::string lines[3], bool exportAudio = true);
    prSuiteError Button(const std::string& identifier, bool exportAudio = true);
    prSuiteError QueryOutputSettings(exQueryOutputSettingsRec* out, bool video = true,
                                     bool audio = true);
    prSuiteError FileExtension(std::string* extension);
    prSuiteError ValidateOutputSettings();
    // Exports [start, end) into outputPath (UTF-8) as the host would: asks the file extension and
    // the output settings, has the settings validated, then calls the export selector (not when
    // the validation refused them).
    prSuiteError Export(const std::string& outputPath, PrTime start, PrTime end, bool video = true,
                        bool audio = true);

    // ---- Parameters and presets ----
    Param* Find(const std::string& identifier);
    const std::vector<Param>& Params() const { return params_; }
    const std::vector<Group>& Groups() const { return groups_; }
    bool SetValue(const std::string& identifier, const exOneParamValueRec& value);
    bool SetInt(const std::string& identifier, csSDK_int32 value);
    bool SetData(const std::string& identifier, const std::vector<unsigned char>& data);
    // A parameter's value as text ("2", "48000", "1/1", ...).
    std::string ValueText(const Param& p) const;
    // Whether the parameter offers `v`: one of its listed values when it has a list, else a value
    // within the range the plug-in gave it (0 or 1 for a switch; a button takes none).
    bool Offers(const Param& p, const exOneParamValueRec& v) const;
    // What the parameter offers, as text for a refusal ("16 to 16384", "one of 1 (MP4), ...").
    std::string ValuesTaken(const Param& p) const;
    // Parameter from "IDENTIFIER=VALUE" (ratios as "n/d"); false, with the reason, when the
    // parameter is unknown or the value unreadable or not one the parameter offers.
    bool SetFromText(const std::string& assignment, std::string* error);
    bool SavePreset(const std::string& path, std::string* error) const;
    // Applies a saved preset to the parameters: values of known parameters and attached data.
    bool LoadPreset(const std::string& path, std::string* error);

    // ---- Application ----
    csSDK_uint32 appCode = kAppPremierePro;
    PrAppVersionRec version = {24, 1, 2};
    PrTime ticksPerSecond = kTicksPerSecond;
    csSDK_uint32 exporterID = 1;
    Sequence sequence;
    Faults faults;
    // Called at the start of every export-param suite call, with the function and identifier;
    // lets a test call back into the plug-in while it is inside a call.
    std::function<void(const std::string&, const std::string&)> onParamCall;

    // ---- What the plug-in asked ----
    std::map<std::string, int> suiteBalance;  // "name v<version>" -> acquired - released
    std::vector<std::string> suiteLog;        // every acquire and release, in order
    int SuiteBalanceTotal() const;
    int64_t liveBlocks = 0;
    int allocations = 0;  // the plug-in's, counted for failAllocationAt
    int acquisitions = 0;
    int badDisposals = 0;
    std::vector<Event> events;
    std::vector<std::string> progressTexts;
    std::vector<float> progressFractions;
    int waitForResumeCalls = 0;
    // The user cancelled the export (a fault switch or a signal, see RequestCancel).
    bool Cancelled() const;
    // Called from a signal handler: the user's cancel of the export under way.
    static void RequestCancel();
    bool cancelled = false;
    int cancelAnswers = 0;  // how many times the host answered the cancel
    int paramsVersion = 0;
    int paramsCompleteCalls = 0;
    int multiGroups = 0;
    std::vector<PrPixelFormat> deliveredFormats;
    std::vector<int64_t> renderedFrames;  // absolute output frame numbers
    ExportLoopRenderParams lastLoop = {};
    int loopCalls = 0;
    std::string lastExtension;  // what the exporter answered before the last export
    prSuiteError lastValidation = 0;
    std::vector<RendererRecord> renderers;
    int rendererAttempts = 0;
    // Audio renderers the plug-in made and has not released; releases of a renderer it did not
    // hold (never made, made by another host or released before).
    int LiveRenderers() const;
    int badRendererReleases = 0;
    // The fault switches (by their names, see ApplyFault) that came to pass: a failure served, a
    // suite refused, a frame delivered otherwise than asked, a cancel answered.
    std::set<std::string> faultsFired;
    // The suites (by name) a fault switch refused the plug-in.
    std::set<std::string> suitesRefused;
    void* privateData = nullptr;
    bool loaded() const { return entry_ != nullptr; }
    // Tells this host from every other one of the process, also one made where it was.
    const unsigned serial;

    // ---- Test media (also used by tests to compare what was encoded) ----
    // 8-bit R, G, B, A of output frame `frame`, top row first.
    static std::vector<uint8_t> TestPicture(int64_t frame, int width, int height);
    // Sample `index` (counted from time 0) of tone number `tone`, a sine of ToneFrequency(tone).
    static float TestSample(int tone, int64_t index, double rate);
    static double ToneFrequency(int tone);
    // The tone of a rendered channel: by speaker for a labelled one (front left 0, front right 1,
    // centre 2, LFE 3, back left 4, back right 5, side left 6, side right 7, ambisonic W 8, Y 9,
    // X 10, Z 11), by its place `index` for a discrete one.
    static int Tone(PrAudioChannelLabel label, int index);

    // ---- Served to the plug-in (used by the suite functions) ----
    static Host* current;
    void* memoryNew(csSDK_uint32 size, bool clear);
    void memoryDispose(void* p);
    std::u16string outputPath16;
    std::set<void*> blocks;
    int progressCalls = 0;
    int renderWidth = 0;
    int renderHeight = 0;
    PrTime renderFrameTicks = 0;
    Param* FindOrNull(const char* identifier, size_t maxLength);
    std::vector<Param> params_;
    std::vector<Group> groups_;

private:
    PrExportEntryFunc entry_ = nullptr;
    void* handle_ = nullptr;
};

// UTF-8 <-> UTF-16 for host text.
std::u16string Utf16(const std::string& utf8);
std::string Utf8(const prUTF16Char* text, size_t maxUnits = SIZE_MAX);
std::string FourCCText(PrPixelFormat format);
// Standard Base64 to bytes; false on a character outside the alphabet.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>* out);

// The basic suite handed to the plug-in.
SPBasicSuite* BasicSuite();
// Whether the host serves a suite of that name (any version), or that "NAME vN" version of one:
// only a suite it serves can be made to go missing.
bool ServesSuite(const std::string& name);
bool ServesSuiteVersion(const std::string& nameAndVersion);

}  // namespace prhost
