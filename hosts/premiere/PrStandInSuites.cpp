// The suites the stand-in host serves. Suite functions carry no context, so they reach the host
// through Host::current (one host at a time).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "PrStandInFrames.h"
#include "PrStandInHost.h"

namespace prhost {

namespace {

Host& H() { return *Host::current; }

std::string Key(const char* name, csSDK_int32 version)
{
    return std::string(name ? name : "") + " v" + std::to_string(version);
}

// ---- Memory manager ----
// The plug-in's allocations; the host's own blocks (source descriptions) never fail.
PrMemoryPtr PluginAllocation(csSDK_uint32 size, bool clear)
{
    Host& h = H();
    if (h.allocations++ == h.faults.failAllocationAt) {
        h.faultsFired.insert("fail-allocation");
        return nullptr;
    }
    return static_cast<PrMemoryPtr>(h.memoryNew(size, clear));
}
PrMemoryPtr NewPtr(csSDK_uint32 size) { return PluginAllocation(size, false); }
PrMemoryPtr NewPtrClear(csSDK_uint32 size) { return PluginAllocation(size, true); }
void DisposePtr(PrMemoryPtr p) { H().memoryDispose(p); }
PrSDKMemoryManagerSuite memorySuite = {NewPtr, NewPtrClear, DisposePtr};

// ---- Time ----
prSuiteError TicksPerSecond(PrTime* out)
{
    *out = H().ticksPerSecond;
    return 0;
}
// The host's own answer, which its renderers use too.
prSuiteError TicksPerSampleServed(float rate, PrTime* out)
{
    if (H().faults.ticksPerSampleOverride >= 0) {
        *out = H().faults.ticksPerSampleOverride;
        return 0;
    }
    if (rate <= 0.f) {
        *out = 0;
        return suiteError_Fail;
    }
    *out = static_cast<PrTime>(double(H().ticksPerSecond) / double(rate));
    return 0;
}
prSuiteError TicksPerAudioSample(float rate, PrTime* out)
{
    if (H().faults.ticksPerSampleOverride >= 0)
        H().faultsFired.insert("ticks-per-sample");
    return TicksPerSampleServed(rate, out);
}
PrSDKTimeSuite timeSuite = {TicksPerSecond, TicksPerAudioSample};

// ---- Window ----
prWnd MainWindow() { return nullptr; }
PrSDKWindowSuite windowSuite = {MainWindow};

// ---- Errors ----
prSuiteError EventString(csSDK_uint32 type, const prUTF16Char* title, const prUTF16Char* text)
{
    H().events.push_back({type, Utf8(title), Utf8(text)});
    return 0;
}
PrSDKErrorSuite errorSuite = {EventString};

// ---- Application ----
prSuiteError AppInfo(csSDK_int32 selector, void* out)
{
    if (selector == kAppInfo_AppFourCC) {
        *static_cast<csSDK_uint32*>(out) = H().appCode;
        return 0;
    }
    if (selector == kAppInfo_Version) {
        *static_cast<PrAppVersionRec*>(out) = H().version;
        return 0;
    }
    return suiteError_Fail;
}
PrSDKAppInfoSuite appInfoSuite = {AppInfo};

// ---- Markers ----
csSDK_int32 MarkerCount(PrTimelineID)
{
    return static_cast<csSDK_int32>(H().sequence.markers.size());
}
PrMarkerID FirstMarker(PrTimelineID) { return H().sequence.markers.empty() ? kPrNoMarker : 0; }
PrMarkerID NextMarker(PrTimelineID, PrMarkerID m)
{
    return m >= 0 && size_t(m) + 1 < H().sequence.markers.size() ? m + 1 : kPrNoMarker;
}
csSDK_int32 MarkerData(PrTimelineID, PrMarkerID m, csSDK_int32 type, void* value)
{
    if (m < 0 || size_t(m) >= H().sequence.markers.size())
        return -1;
    const Marker& marker = H().sequence.markers[size_t(m)];
    if (marker.unreadable)
        return -1;
    switch (type) {
    case kMarkerData_Start:
        *static_cast<PrTime*>(value) = marker.start;
        return 0;
    case kMarkerData_Duration:
        *static_cast<PrTime*>(value) = marker.duration;
        return 0;
    case kMarkerData_Type:
        *static_cast<csSDK_int64*>(value) = 0;
        return 0;
    case kMarkerData_Name:
        *static_cast<const char**>(value) = marker.hasName ? marker.name.c_str() : nullptr;
        return 0;
    default:
        return -1;
    }
}
PrSDKMarkerSuite markerSuite = {MarkerCount, FirstMarker, NextMarker, MarkerData};

// ---- Sequence info ----
prSuiteError VrConfiguration(PrTimelineID, csSDK_uint32* projection, csSDK_uint32* layout,
                             csSDK_uint32* horizontal, csSDK_uint32* vertical)
{
    const Sequence& s = H().sequence;
    *projection = s.vrProjection;
    *layout = s.vrLayout;
    *horizontal = s.vrHorizontal;
    *vertical = s.vrVertical;
    return 0;
}
PrSDKSequenceInfoSuite sequenceInfoSuite = {{}, VrConfiguration};

// ---- Export param ----
void Notify(const char* function, const char* identifier)
{
    if (H().onParamCall)
        H().onParamCall(function, identifier ? identifier : "");
}

prSuiteError SetParamsVersion(csSDK_uint32, csSDK_int32 v)
{
    Notify("SetParamsVersion", nullptr);
    H().paramsVersion = v;
    return 0;
}
prSuiteError ParamsComplete(csSDK_uint32)
{
    Notify("ParamsComplete", nullptr);
    ++H().paramsCompleteCalls;
    return 0;
}
prSuiteError GetParamsVersion(csSDK_uint32, csSDK_int32* v)
{
    *v = H().paramsVersion;
    return 0;
}
prSuiteError AddMultiGroup(csSDK_uint32, csSDK_int32* index)
{
    Notify("AddMultiGroup", nullptr);
    *index = H().multiGroups++;
    return 0;
}
prSuiteError AddParamGroup(csSDK_uint32, csSDK_int32, const char* parent, const char* group,
                           const prUTF16Char* name, prBool hidden, prBool optional, prBool last)
{
    Notify("AddParamGroup", group);
    Group g;
    g.identifier = group ? group : "";
    g.parent = parent ? parent : "";
    g.name = Utf8(name, kPrMaxTextUnits);
    g.hidden = hidden;
    g.optional = optional;
    g.lastFlag = last;
    auto& groups = H().groups_;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& x) { return x.identifier == g.identifier; });
    if (it != groups.end())
        *it = g;
    else
        groups.push_back(g);
    return 0;
}
prSuiteError AddParam(csSDK_uint32, csSDK_int32, const char* group, const exNewParamInfo* info)
{
    Notify("AddParam", info ? info->identifier : nullptr);
    if (!info)
        return suiteError_Fail;
    Param p;
    p.identifier.assign(info->identifier, strnlen(info->identifier, sizeof info->identifier));
    p.group = group ? group : "";
    p.type = info->paramType;
    p.flags = info->flags;
    p.values = info->paramValues;
    if (p.values.arbData && p.values.arbDataSize > 0) {
        const auto* bytes = static_cast<const unsigned char*>(p.values.arbData);
        p.data.assign(bytes, bytes + p.values.arbDataSize);
    }
    p.values.arbData = nullptr;
    p.values.arbDataSize = 0;
    if (Param* existing = H().Find(p.identifier))
        *existing = p;
    else
        H().params_.push_back(p);
    return 0;
}
prSuiteError GetParamValue(csSDK_uint32, csSDK_int32, const char* id, exParamValues* values)
{
    Notify("GetParamValue", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (!p || !values)
        return suiteError_Fail;
    *values = p->values;
    return 0;
}
prSuiteError ChangeParam(csSDK_uint32, csSDK_int32, const char* id, const exParamValues* values)
{
    Notify("ChangeParam", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (!p || !values)
        return suiteError_Fail;
    p->values = *values;
    p->values.arbData = nullptr;
    p->values.arbDataSize = 0;
    return 0;
}
prSuiteError SetParamName(csSDK_uint32, csSDK_int32, const char* id, const prUTF16Char* name)
{
    Notify("SetParamName", id);
    if (Param* p = H().FindOrNull(id, kPrParamIdentifierSize)) {
        p->name = Utf8(name, kPrMaxTextUnits);
        return 0;
    }
    for (Group& g : H().groups_)
        if (id && g.identifier == id) {
            g.name = Utf8(name, kPrMaxTextUnits);
            return 0;
        }
    return suiteError_Fail;
}
prSuiteError SetParamDescription(csSDK_uint32, csSDK_int32, const char* id, const prUTF16Char* text)
{
    Notify("SetParamDescription", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (!p)
        return suiteError_Fail;
    p->description = Utf8(text, kPrMaxTextUnits);
    return 0;
}
prSuiteError ClearConstrainedValues(csSDK_uint32, csSDK_int32, const char* id)
{
    Notify("ClearConstrainedValues", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (!p)
        return suiteError_Fail;
    p->choices.clear();
    return 0;
}
prSuiteError AddConstrainedValuePair(csSDK_uint32, csSDK_int32, const char* id,
                                     const exOneParamValueRec* value, const prUTF16Char* label)
{
    Notify("AddConstrainedValuePair", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (!p || !value)
        return suiteError_Fail;
    p->choices.push_back({*value, Utf8(label, kPrMaxTextUnits)});
    return 0;
}
prSuiteError GetArbData(csSDK_uint32, csSDK_int32, const char* id, csSDK_int32* size, void* data)
{
    Notify("GetArbData", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (!p || !size)
        return suiteError_Fail;
    if (!data) {
        *size = static_cast<csSDK_int32>(p->data.size());
        return 0;
    }
    // As the host does: the whole data goes into the buffer, which the caller sized after asking
    // for the size first; *size tells nothing on the way in.
    if (!p->data.empty())
        std::memcpy(data, p->data.data(), p->data.size());
    *size = static_cast<csSDK_int32>(p->data.size());
    return 0;
}
prSuiteError SetArbData(csSDK_uint32, csSDK_int32, const char* id, csSDK_int32 size,
                        const void* data)
{
    Notify("SetArbData", id);
    Param* p = H().FindOrNull(id, kPrParamIdentifierSize);
    if (p && H().faults.failSetArbData)
        H().faultsFired.insert("fail-set-arb-data");
    if (!p || size < 0 || (size > 0 && !data) || H().faults.failSetArbData)
        return suiteError_Fail;
    const auto* bytes = static_cast<const unsigned char*>(data);
    p->data.assign(bytes, bytes + size);
    return 0;
}
PrSDKExportParamSuite paramSuite = {SetParamsVersion,
                                    ParamsComplete,
                                    GetParamsVersion,
                                    AddMultiGroup,
                                    AddParamGroup,
                                    AddParam,
                                    GetParamValue,
                                    ChangeParam,
                                    SetParamName,
                                    SetParamDescription,
                                    ClearConstrainedValues,
                                    AddConstrainedValuePair,
                                    GetArbData,
                                    SetArbData};

// ---- Export progress ----
prSuiteError SetProgressString(csSDK_uint32, const prUTF16Char* text)
{
    H().progressTexts.push_back(Utf8(text, kPrMaxTextUnits));
    return 0;
}
prSuiteError UpdateProgressPercent(csSDK_uint32, float fraction)
{
    Host& h = H();
    h.progressFractions.push_back(fraction);
    const int call = h.progressCalls++;
    if (call == h.faults.cancelAtProgressCall) {
        h.cancelled = true;
        h.faultsFired.insert("cancel-at-progress");
    }
    if (h.Cancelled()) {
        ++h.cancelAnswers;
        return exportReturn_Abort;
    }
    if (call != h.faults.progressSuspendedAtCall)
        return 0;
    h.faultsFired.insert("progress-suspended");
    return suiteError_ExporterSuspended;
}
prSuiteError EndProgress(csSDK_uint32) { return 0; }
prSuiteError WaitForResume(csSDK_uint32)
{
    ++H().waitForResumeCalls;
    return 0;
}
PrSDKExportProgressSuite progressSuite = {SetProgressString, UpdateProgressPercent, EndProgress,
                                          WaitForResume};

// ---- Export file ----
prSuiteError PlatformPath(csSDK_uint32, csSDK_int32* length, prUTF16Char* path)
{
    const std::u16string& p = H().outputPath16;
    if (!length)
        return suiteError_Fail;
    if (H().faults.emptyOutputPath)
        H().faultsFired.insert("empty-output-path");
    if (!path) {
        *length = static_cast<csSDK_int32>(p.size());
        return 0;
    }
    const size_t n = std::min<size_t>(p.size(), *length > 0 ? size_t(*length) : 0);
    std::copy(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n), path);
    path[n] = 0;
    *length = static_cast<csSDK_int32>(n);
    return 0;
}
PrSDKExportFileSuite fileSuite = {PlatformPath};

// ---- Export info ----
prSuiteError SourceInfo(csSDK_uint32, PrExportSourceInfoSelector which, PrParam* out)
{
    const Sequence& s = H().sequence;
    std::memset(out, 0, sizeof *out);
    auto i32 = [&](csSDK_int32 v) {
        out->mType = kPrParamType_Int32;
        out->mInt32 = v;
        return prSuiteError(0);
    };
    switch (which) {
    case kExportInfo_VideoWidth:
        return i32(s.width);
    case kExportInfo_VideoHeight:
        return i32(s.height);
    case kExportInfo_VideoFrameRate:
        out->mType = kPrParamType_Int64;
        out->mInt64 = s.frameTicks;
        return 0;
    case kExportInfo_VideoFieldType:
        return i32(s.fieldType);
    case kExportInfo_PixelAspectNumerator:
        return i32(s.parNum);
    case kExportInfo_PixelAspectDenominator:
        return i32(s.parDen);
    case kExportInfo_AudioChannelsType:
        return i32(s.channelType);
    case kExportInfo_AudioSampleRate:
        out->mType = kPrParamType_Float64;
        out->mFloat64 = s.audioRate;
        return 0;
    case kExportInfo_NumAudioChannels:
        return i32(s.channelCount);
    case kExportInfo_SourceTimecode: {
        out->mType = kPrParamType_MemoryPtr;
        if (!s.hasTimecode)
            return 0;
        auto* tc =
            static_cast<PrSourceTimecodeRec*>(H().memoryNew(sizeof(PrSourceTimecodeRec), true));
        tc->numerator = s.timecodeFrames;
        tc->denominator = s.timecodeDen;
        tc->dropFrame = s.dropFrame ? 1 : 0;
        out->mMemoryPtr = reinterpret_cast<PrMemoryPtr>(tc);
        return 0;
    }
    case kExportInfo_PixelFormatLists: {
        auto* lists =
            static_cast<PrPixelFormatListsRec*>(H().memoryNew(sizeof(PrPixelFormatListsRec), true));
        lists->firstCount = static_cast<csSDK_uint32>(s.formatsFirst.size());
        for (size_t i = 0; i < s.formatsFirst.size() && i < kPrPixelFormatListCapacity; ++i)
            lists->first[i] = s.formatsFirst[i];
        lists->secondCount = static_cast<csSDK_uint32>(s.formatsSecond.size());
        for (size_t i = 0; i < s.formatsSecond.size() && i < kPrPixelFormatListCapacity; ++i)
            lists->second[i] = s.formatsSecond[i];
        out->mType = kPrParamType_MemoryPtr;
        out->mMemoryPtr = reinterpret_cast<PrMemoryPtr>(lists);
        return 0;
    }
    default:
        return suiteError_Fail;
    }
}
PrSDKExportInfoSuite infoSuite = {SourceInfo};

// ---- Frames ----
prSuiteError PPixDispose(PPixHand frame)
{
    delete frame;
    return 0;
}
prSuiteError PPixPixels(PPixHand frame, PrPPixBufferAccess, char** pixels)
{
    *pixels = frame->pixels.empty() ? nullptr : reinterpret_cast<char*>(frame->pixels.data());
    return 0;
}
prSuiteError PPixBounds(PPixHand frame, prRect* bounds)
{
    *bounds = {0, 0, frame->width, frame->height};
    return 0;
}
prSuiteError PPixRowBytes(PPixHand frame, csSDK_int32* rowBytes)
{
    *rowBytes = frame->rowBytes;
    return 0;
}
prSuiteError PPixAspect(PPixHand, csSDK_uint32* num, csSDK_uint32* den)
{
    *num = static_cast<csSDK_uint32>(H().sequence.parNum);
    *den = static_cast<csSDK_uint32>(H().sequence.parDen);
    return 0;
}
prSuiteError PPixFormat(PPixHand frame, PrPixelFormat* format)
{
    *format = frame->format;
    return 0;
}
PrSDKPPixSuite ppixSuite = {PPixDispose,  PPixPixels, PPixBounds,
                            PPixRowBytes, PPixAspect, PPixFormat};

prSuiteError PPix2Size(PPixHand frame, size_t* size)
{
    *size = frame->pixels.size() + frame->u.size() + frame->v.size();
    return 0;
}
prSuiteError PPix2Planes(PPixHand frame, PrPPixBufferAccess, char** y, csSDK_uint32* yRow, char** u,
                         csSDK_uint32* uRow, char** v, csSDK_uint32* vRow)
{
    if (frame->format != PrPixelFormat_YUV420_Planar_8u_709)
        return suiteError_Fail;
    *y = reinterpret_cast<char*>(frame->pixels.data());
    *yRow = static_cast<csSDK_uint32>(std::max(frame->rowBytes, 0));
    *u = frame->withoutChroma ? nullptr : reinterpret_cast<char*>(frame->u.data());
    *v = frame->withoutChroma ? nullptr : reinterpret_cast<char*>(frame->v.data());
    *uRow = *vRow = frame->chromaRowBytes;
    return 0;
}
PrSDKPPix2Suite ppix2Suite = {PPix2Size, PPix2Planes};

// ---- Exporter utility: the multi-pass export loop ----
// The frame faults a delivered frame carried. A format delivered is a fault only where it is not
// the one asked for.
void NoteFrameFaults(Host& h, PrPixelFormat asked, PrPixelFormat format)
{
    const Faults& f = h.faults;
    if (f.deliverFormat && format != asked)
        h.faultsFired.insert("deliver-format");
    if (f.frameWidthDelta)
        h.faultsFired.insert("frame-width-delta");
    if (f.frameHeightDelta)
        h.faultsFired.insert("frame-height-delta");
    if (f.rowBytesShortBy)
        h.faultsFired.insert("row-bytes-short");
    if (f.planarWithoutChroma && format == PrPixelFormat_YUV420_Planar_8u_709)
        h.faultsFired.insert("planar-without-chroma");
}

prSuiteError ExportLoop(csSDK_uint32, const ExportLoopRenderParams* params, csSDK_uint32 passes,
                        PrSDKMultipassExportLoopFrameCompletionFunction callback, void* data)
{
    Host& h = H();
    ++h.loopCalls;
    h.lastLoop = *params;
    const PrTime ft = h.renderFrameTicks > 0 ? h.renderFrameTicks : h.sequence.frameTicks;
    if (ft <= 0)
        return suiteError_Fail;
    const Faults& f = h.faults;
    for (csSDK_uint32 pass = 0; pass < passes; ++pass) {
        csSDK_uint32 n = 0;
        // A picture held over several frames is rendered once, with its repeat count.
        const int64_t hold = std::max(h.sequence.holdFrames, 1);
        for (PrTime t = params->inStartTime, step = ft; t < params->inEndTime; t += step, ++n) {
            if (int(n) == f.loopFailsAtFrame) {
                h.faultsFired.insert("loop-fails-at-frame");
                return suiteError_Fail;
            }
            if (int(n) == f.cancelAtFrame) {
                h.cancelled = true;
                h.faultsFired.insert("cancel-at-frame");
            }
            if (h.Cancelled()) {
                ++h.cancelAnswers;
                return exportReturn_Abort;
            }
            const int64_t frame = t / ft;
            const int64_t left = (params->inEndTime - t + ft - 1) / ft;
            const int64_t repeat = std::min(hold - frame % hold, left);
            step = repeat * ft;
            const PrPixelFormat format =
                f.deliverFormat ? f.deliverFormat : params->inFinalPixelFormat;
            PPixHand ppix = MakeFrame(frame, h.renderWidth + f.frameWidthDelta,
                                      h.renderHeight + f.frameHeightDelta, format, f.rowPadding,
                                      f.rowBytesShortBy, f.planarWithoutChroma);
            h.deliveredFormats.push_back(format);
            h.renderedFrames.push_back(frame);
            NoteFrameFaults(h, params->inFinalPixelFormat, format);
            const prSuiteError r = callback(pass, n, static_cast<csSDK_uint32>(repeat), ppix, data);
            delete ppix;
            if (r != 0)
                return r;
        }
    }
    if (!f.loopAnswersSuspended)
        return 0;
    h.faultsFired.insert("loop-suspended");
    return suiteError_ExporterSuspended;
}
PrSDKExporterUtilitySuite utilitySuite = {ExportLoop};

// ---- Sequence audio ----
// A renderer fills one buffer per channel of its layout, in the layout's documented order, each
// channel with the tone of its speaker (Host::Tone), so a channel that lands elsewhere shows.
struct AudioRenderer {
    std::vector<PrAudioChannelLabel> labels;  // one per buffer the host fills
    int audible = 0;                          // buffers past this one are silent
    int64_t position = 0;                     // next sample, counted from time 0
    int chunks = 0;
    float rate = 0.f;
    unsigned host = 0;  // serial of the host that made it
    size_t record = 0;  // index in that host's renderer records
    bool released = false;
};
std::vector<AudioRenderer> audioRenderers;

bool IsAllChannelsType(csSDK_int32 type)
{
    return type == kPrAudioChannelType_AllMultiChannel ||
           type == kPrAudioChannelType_AllStereoTracks || type == kPrAudioChannelType_AllMonoTracks;
}

// The buffers a layout of the first suite version fills, in the guide's channel order; false for a
// layout that version does not know. The all-channels layouts are the "MaxChannel" request: every
// one of the 32 buffers is filled, the source's channels first, the rest silent.
bool LabelsOfType(csSDK_int32 type, std::vector<PrAudioChannelLabel>* labels, int* audible)
{
    using L = PrAudioChannelLabel;
    switch (type) {
    case kPrAudioChannelType_Mono:
        *labels = {L(kPrAudioChannelLabel_Discrete)};
        break;
    case kPrAudioChannelType_Stereo:
        *labels = {kPrAudioChannelLabel_FrontLeft, kPrAudioChannelLabel_FrontRight};
        break;
    case kPrAudioChannelType_51:
        *labels = {kPrAudioChannelLabel_FrontLeft,   kPrAudioChannelLabel_FrontRight,
                   kPrAudioChannelLabel_BackLeft,    kPrAudioChannelLabel_BackRight,
                   kPrAudioChannelLabel_FrontCenter, kPrAudioChannelLabel_LowFrequency};
        break;
    default:
        if (!IsAllChannelsType(type))
            return false;
        labels->assign(kPrMaxAudioChannels, kPrAudioChannelLabel_Discrete);
        *audible = std::min(std::max(H().sequence.channelCount, 0), kPrMaxAudioChannels);
        return true;
    }
    *audible = static_cast<int>(labels->size());
    return true;
}

PrTime TicksPerSample(float rate)
{
    PrTime t = 0;
    TicksPerSampleServed(rate, &t);
    return t;
}

prSuiteError NewRenderer(int version, csSDK_int32 channelsOrType,
                         std::vector<PrAudioChannelLabel> labels, int audible, float rate,
                         PrTime start, csSDK_uint32* id)
{
    Host& h = H();
    if (h.rendererAttempts++ == h.faults.failAudioRendererAt) {
        h.faultsFired.insert("fail-audio-renderer");
        return -2;
    }
    RendererRecord record;
    record.suiteVersion = version;
    record.channelsOrType = channelsOrType;
    if (version == 2)
        record.labels = labels;
    record.sampleRate = rate;
    record.start = start;
    h.renderers.push_back(record);
    AudioRenderer r;
    r.labels = std::move(labels);
    r.audible = audible;
    r.rate = rate;
    r.host = h.serial;
    r.record = h.renderers.size() - 1;
    const PrTime tps = TicksPerSample(rate);
    r.position = tps > 0 ? start / tps : 0;
    audioRenderers.push_back(r);
    *id = static_cast<csSDK_uint32>(audioRenderers.size() - 1);
    return 0;
}
prSuiteError MakeRenderer1(csSDK_uint32, PrTime start, csSDK_int32 type, csSDK_int32, float rate,
                           csSDK_uint32* id)
{
    std::vector<PrAudioChannelLabel> labels;
    int audible = 0;
    if (!LabelsOfType(type, &labels, &audible))
        return suiteError_Fail;
    return NewRenderer(1, type, std::move(labels), audible, rate, start, id);
}
prSuiteError MakeRenderer2(csSDK_uint32, PrTime start, csSDK_int32 channels,
                           const PrAudioChannelLabel* labels, csSDK_int32, float rate,
                           csSDK_uint32* id)
{
    if (channels < 1 || channels > kPrMaxAudioChannels || !labels)
        return suiteError_Fail;
    std::vector<PrAudioChannelLabel> asked(labels, labels + channels);
    return NewRenderer(2, channels, std::move(asked), channels, rate, start, id);
}
prSuiteError ReleaseRenderer(csSDK_uint32, csSDK_uint32 id)
{
    Host& h = H();
    if (id >= audioRenderers.size() || audioRenderers[id].host != h.serial ||
        audioRenderers[id].released) {
        ++h.badRendererReleases;
        return suiteError_Fail;
    }
    audioRenderers[id].released = true;
    h.renderers[audioRenderers[id].record].released = true;
    return 0;
}
prSuiteError GetAudio(csSDK_uint32 id, csSDK_uint32 frames, float** buffers, char)
{
    if (id >= audioRenderers.size())
        return -1;
    AudioRenderer& r = audioRenderers[id];
    Host& h = H();
    if (h.faults.failGetAudioAtChunk == r.chunks) {
        h.faultsFired.insert("fail-get-audio");
        return -3;
    }
    ++r.chunks;
    if (r.record < h.renderers.size())
        h.renderers[r.record].chunks = r.chunks;
    const double rate = r.rate;
    for (size_t c = 0; c < r.labels.size(); ++c) {
        const int channel = static_cast<int>(c);
        const int tone = Host::Tone(r.labels[c], channel);
        for (csSDK_uint32 i = 0; i < frames; ++i)
            buffers[c][i] =
                channel < r.audible ? Host::TestSample(tone, r.position + i, rate) : 0.f;
    }
    r.position += frames;
    return 0;
}
prSuiteError ResetAudio(csSDK_uint32) { return 0; }
prSuiteError MaxBlip(csSDK_uint32 id, PrTime ticksPerFrame, csSDK_int32* blip)
{
    Host& h = H();
    if (h.faults.maxBlipOverride >= 0) {
        h.faultsFired.insert("max-blip");
        *blip = h.faults.maxBlipOverride;
        return 0;
    }
    if (id >= audioRenderers.size())
        return suiteError_Fail;
    const PrTime tps = TicksPerSample(audioRenderers[id].rate);
    *blip = tps > 0 ? static_cast<csSDK_int32>((ticksPerFrame + tps - 1) / tps) : 0;
    return 0;
}
PrSDKSequenceAudioSuite1 audio1Suite = {MakeRenderer1, ReleaseRenderer, GetAudio, ResetAudio,
                                        MaxBlip};
PrSDKSequenceAudioSuite2 audio2Suite = {MakeRenderer2, ReleaseRenderer, GetAudio, ResetAudio,
                                        MaxBlip};

int32_t Clamp(double v, double lo, double hi)
{
    return static_cast<int32_t>(std::lround(std::min(hi, std::max(lo, v))));
}
prSuiteError To16(float** in, csSDK_int16* out, csSDK_uint32 channels, csSDK_uint32 frames)
{
    for (csSDK_uint32 i = 0; i < frames; ++i)
        for (csSDK_uint32 c = 0; c < channels; ++c)
            *out++ = static_cast<csSDK_int16>(Clamp(in[c][i] * 32767.0, -32768, 32767));
    return 0;
}
prSuiteError To24(float** in, char* out, csSDK_uint32 channels, csSDK_uint32 frames)
{
    for (csSDK_uint32 i = 0; i < frames; ++i)
        for (csSDK_uint32 c = 0; c < channels; ++c) {
            const int32_t v = Clamp(in[c][i] * 8388607.0, -8388608, 8388607);
            *out++ = static_cast<char>(v & 0xFF);
            *out++ = static_cast<char>((v >> 8) & 0xFF);
            *out++ = static_cast<char>((v >> 16) & 0xFF);
        }
    return 0;
}
PrSDKAudioSuite audioSuite = {To16, To24};

// Suites held but never called: any table will do.
struct Opaque {
    void* unused[4];
} opaqueSuite = {};

struct Served {
    const char* name;
    csSDK_int32 version;
    const void* suite;
};
const Served kServed[] = {
    {kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, &memorySuite},
    {kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, &paramSuite},
    {kPrSDKExportProgressSuite, kPrSDKExportProgressSuiteVersion, &progressSuite},
    {kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, &fileSuite},
    {kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, &infoSuite},
    {kPrSDKErrorSuite, kPrSDKErrorSuiteVersion, &errorSuite},
    {kPrSDKClipRenderSuite, kPrSDKClipRenderSuiteVersion, &opaqueSuite},
    {kPrSDKMarkerSuite, kPrSDKMarkerSuiteVersion, &markerSuite},
    {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &ppixSuite},
    {kPrSDKSequenceAudioSuite, kPrSDKSequenceAudioSuiteVersion1, &audio1Suite},
    {kPrSDKSequenceAudioSuite, kPrSDKSequenceAudioSuiteVersion2, &audio2Suite},
    {kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, &opaqueSuite},
    {kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, &timeSuite},
    {kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, &windowSuite},
    {kPrSDKApplicationSettingsSuite, kPrSDKApplicationSettingsSuiteVersion, &opaqueSuite},
    {kPrSDKAudioSuite, kPrSDKAudioSuiteVersion, &audioSuite},
    {kPrSDKExporterUtilitySuite, kPrSDKExporterUtilitySuiteVersion, &utilitySuite},
    {kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, &ppix2Suite},
    {kPrSDKStringSuite, kPrSDKStringSuiteVersion, &opaqueSuite},
    {kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, &appInfoSuite},
    {kPrSDKSequenceInfoSuite, kPrSDKSequenceInfoSuiteVersion, &sequenceInfoSuite},
};

prSuiteError Acquire(const char* name, csSDK_int32 version, const void** suite)
{
    Host& h = H();
    *suite = nullptr;
    const std::string key = Key(name, version);
    h.suiteLog.push_back("acquire " + key);
    if (name && h.faults.missingSuites.count(name)) {
        h.faultsFired.insert("missing-suite");
        h.suitesRefused.insert(name);
        return suiteError_Fail;
    }
    if (h.faults.missingSuiteVersions.count(key)) {
        h.faultsFired.insert("missing-suite-version");
        h.suitesRefused.insert(name);
        return suiteError_Fail;
    }
    if (!name)
        return suiteError_Fail;
    if (h.acquisitions++ == h.faults.failAcquireAt) {
        h.faultsFired.insert("fail-acquire");
        h.suitesRefused.insert(name);
        return suiteError_Fail;
    }
    for (const Served& s : kServed) {
        if (std::strcmp(s.name, name) == 0 && s.version == version) {
            *suite = s.suite;
            ++h.suiteBalance[key];
            return 0;
        }
    }
    return suiteError_Fail;
}

prSuiteError Release(const char* name, csSDK_int32 version)
{
    Host& h = H();
    const std::string key = Key(name, version);
    h.suiteLog.push_back("release " + key);
    --h.suiteBalance[key];
    return 0;
}

SPBasicSuite basicSuite = {Acquire, Release};

}  // namespace

SPBasicSuite* BasicSuite() { return &basicSuite; }

bool ServesSuite(const std::string& name)
{
    for (const Served& s : kServed)
        if (name == s.name)
            return true;
    return false;
}

bool ServesSuiteVersion(const std::string& nameAndVersion)
{
    for (const Served& s : kServed)
        if (nameAndVersion == Key(s.name, s.version))
            return true;
    return false;
}

}  // namespace prhost
