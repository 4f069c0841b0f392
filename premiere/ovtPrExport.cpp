// The export call: a working copy of the instance record, MultiRender parts or the whole range,
// and the export of one range from launch to the error report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/string.h>

#include "Fraction64.h"
#include "bvHostSession.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

constexpr int kMaxAudioChannels = 32;

// The output path of the export's file object, from the Export File suite; empty when the host
// gives none.
wxString OutputPathOfFileObject(ExportSettings* s)
{
    if (!s->exportFileSuite || !s->exportFileSuite->GetPlatformPath)
        return wxString();
    csSDK_int32 length = 0;
    s->exportFileSuite->GetPlatformPath(s->fileObject, &length, nullptr);
    if (length <= 0)
        return wxString();
    // Room for the length the host reports and a terminator.
    std::vector<prUTF16Char> path(static_cast<size_t>(length) + 1, 0);
    csSDK_int32 got = length;
    s->exportFileSuite->GetPlatformPath(s->fileObject, &got, path.data());
    path[static_cast<size_t>(length)] = 0;
    return UTF16UShorttoWXString(path.data());
}

void PostEvent(ExportSettings* s, uint32_t type, const wxString& title, const wxString& text)
{
    LogRenderError(s, type, title, text);
}

void ReportSessionErrors(ExportSettings* s, wxCodec* codec)
{
    kzErrorHandler* handler = codec->errorHandler;
    // The message that names the session log: the handler's log path, or the title the launch
    // gives it.
    const wxString logText = !handler->logFilePath.empty() ? handler->logFilePath : handler->title;
    if (!logText.empty())
        PostEvent(s, kEventTypeError, "Ovelta Log File", logText);
    const wxString last = handler->lastError.Get();
    if (!last.empty())
        PostEvent(s, kEventTypeError, "Ovelta Error", last);
}

void AddVrMetadata(ExportSettings* s, wxCodec* codec, wxCodecInfo* info)
{
    if (info->vrMeta != 2)
        return;
    const wxString notCompatible =
        "\nPPro / AME version not compatible with VR360 Auto ! No metadata will be written.\n";
    PrSDKSequenceInfoSuite* suite = s->sequenceInfoSuite;
    if (!suite || !suite->GetImmersiveVideoVRConfiguration) {
        codec->AddLog(notCompatible);
        return;
    }
    csSDK_uint32 projection = 0, layout = 0, horizontal = 0, vertical = 0;
    suite->GetImmersiveVideoVRConfiguration(static_cast<PrTimelineID>(s->timelineID), &projection,
                                            &layout, &horizontal, &vertical);
    if (projection == kVRProjectionEquirectangular && horizontal == 360 && vertical == 180) {
        if (layout == kVRLayoutMonoscopic)
            info->vrMeta = 3;
        else if (layout == kVRLayoutStereoOverUnder)
            info->vrMeta = 5;
        else if (layout == kVRLayoutStereoSideBySide)
            info->vrMeta = 4;
        wxCodecInfo_SetInfo(codec->info);
    } else if (projection == kVRProjectionEquirectangular) {
        codec->AddLog("Error, VR Mode unsuppported : Horizontal Captured View is not 360 or "
                      "Vertical Captured View is not 180 !\n");
    } else {
        codec->AddLog(notCompatible);
    }
}

}  // namespace

prSuiteError LogRenderError(ExportSettings* s, uint32_t eventType, const wxString& title,
                            const wxString& text)
{
    if (!s || !s->errorSuite || !s->errorSuite->SetEventStringUnicode)
        return suiteError_Fail;
    prUTF16Char title16[kPrMaxTextUnits];
    // Messages may be long (they name the session log); the whole text goes to the host.
    std::vector<prUTF16Char> text16(text.length() * 2 + 1, 0);
    copyConvertStringLiteralIntoUTF16(title.wc_str(), title16);
    copyConvertStringIntoUTF16(text.wc_str(), text16.data(), text16.size());
    return s->errorSuite->SetEventStringUnicode(eventType, title16, text16.data());
}

std::wstring ovtPrExportRefusal(const ExportSettings* s, const wxCodecInfo* info)
{
    wchar_t text[512];
    if (s->ticksPerSecond <= 0) {
        std::swprintf(text, 512, L"The host reports %lld ticks per second; nothing can be timed.",
                      static_cast<long long>(s->ticksPerSecond));
        return text;
    }
    if (s->frameTicks <= 0) {
        std::swprintf(text, 512,
                      L"The frame rate gives %lld ticks per frame; choose a frame rate for the "
                      L"export.",
                      static_cast<long long>(s->frameTicks));
        return text;
    }
    if (s->duration <= 0) {
        std::swprintf(text, 512, L"The range to export is empty (from %lld to %lld).",
                      static_cast<long long>(s->startTime), static_cast<long long>(s->endTime));
        return text;
    }
    if (info->audioRequested) {
        if (s->ticksPerSample <= 0) {
            std::swprintf(text, 512,
                          L"The host reports %lld ticks per audio sample at %d Hz; the sound "
                          L"cannot be rendered.",
                          static_cast<long long>(s->ticksPerSample), info->sampleRate);
            return text;
        }
        if (info->channels < 1) {
            return L"The sequence has no audio channels to export with this channel layout.";
        }
        if (info->channels > kMaxAudioChannels) {
            std::swprintf(text, 512,
                          L"The sequence has %d audio channels; Ovelta exports at most %d. Choose "
                          L"a layout with fewer channels.",
                          info->channels, kMaxAudioChannels);
            return text;
        }
    }
    return std::wstring();
}

void ExportSettingsUpdateCodecAndInfo(ExportSettings* s)
{
    FillExportInfos(s, s->exporterPluginID, s->exportVideo == 1, s->exportAudio == 1, false);
    if (!s->session || !s->session->host)
        return;
    ovtHost* host = s->session->host;
    host->LoadSettingsINI();
    prWnd window =
        s->windowSuite && s->windowSuite->GetMainWindow ? s->windowSuite->GetMainWindow() : nullptr;
    wxCodec* codec = new wxCodec(window);
    delete host->currentCodec;
    host->currentCodec = codec;
    codec->SetHost(host);
    char version[64];
    std::snprintf(version, sizeof version, "%.6f", GetAdobeVersion(s));
    host->hostVersionText = std::wstring(version, version + std::strlen(version));
    wxCodecInfo_SetInfo(s->session->info);
}

prSuiteError ExportFromStartToEnd(ExportSettings* s, int64_t start, int64_t end, bool isPart,
                                  const std::string& partName)
{
    s->startTime = start;
    s->endTime = end;
    s->duration = end - start;
    ExportSettingsUpdateCodecAndInfo(s);
    bvHostSession* session = s->session;
    if (!session || !session->host || !session->host->currentCodec || !session->info || !s->options)
        return exportReturn_ErrNoParamSuite;
    ovtOptionsSealed* options = s->options;
    wxCodecInfo* info = session->info;
    wxCodec* codec = session->host->currentCodec;

    s->requestedPixelFormat = ovtPrChooseRequestedPixelFormat(info);
    SequenceRender_ParamsRec& rp = s->renderParams;
    rp.inRequestedPixelFormatArray = &s->requestedPixelFormat;
    rp.inRequestedPixelFormatArrayCount = 1;
    rp.inWidth = info->width;
    rp.inHeight = info->height;
    rp.inPixelAspectRatioNumerator = static_cast<csSDK_int32>(info->parNum);
    rp.inPixelAspectRatioDenominator = static_cast<csSDK_int32>(info->parDen);
    rp.inRenderQuality = 3;
    rp.inFieldType = info->fieldType;
    rp.inDeinterlace = info->fieldType == 0 ? 1 : 0;
    rp.inDeinterlaceQuality = 3;
    rp.inCompositeOnBlack = info->exportAlpha ? 0 : 1;

    if (info->audioRequested)
        info->audioFirst = 1;

    std::wstring refusal = ovtPrExportRefusal(s, info);
    if (refusal.empty()) {
        const int64_t frameTicks = s->frameTicks;
        info->frameCount =
            static_cast<int32_t>(std::floor(double(s->duration) / double(frameTicks)));
        *info->duration = Fraction64(static_cast<long long>(s->duration),
                                     static_cast<unsigned long long>(frameTicks));
        info->duration->Simplify();
        Fraction64 startFrames = info->multiRender
                                     ? Fraction64(static_cast<long long>(start),
                                                  static_cast<unsigned long long>(frameTicks))
                                     : Fraction64(*info->sourceTimecode);
        startFrames /= *info->timecodeRate;
        startFrames.Simplify();
        *info->timecodeStart = startFrames;
    }

    // Output path: the file object's path cut after its last dot, with the container's extension
    // (the session applies the codec's own extension when it builds its paths).
    const wxString hostPath = OutputPathOfFileObject(s);
    wxString outputPath;
    if (hostPath.empty()) {
        if (refusal.empty())
            refusal = L"The host gave no output file for this export.";
    } else {
        if (!PurifyPathString(hostPath, outputPath, ".", false, nullptr))
            outputPath += ".";
        outputPath += ovtOS_GetPluginExt(options) == OVT_PLUGIN_MP4 ? "mp4" : "mov";
    }

    info->nameSuffix.clear();
    if (isPart)
        info->nameSuffix = ovtPrCleanPartName(partName);

    wxString projectPath;
    codec->ValidateFilePath(info, outputPath, projectPath);
    ovtOS_ToCodecInfo(options, info);
    codec->info = info;

    prSuiteError result = exportReturn_ErrNone;
    bool launched = false;
    if (!refusal.empty()) {
        codec->ShowError(refusal);
        result = exportReturn_ErrExport;
    } else if (codec->Launch()) {
        codec->ShowErrorIfEmpty("Launch export error");
        result = exportReturn_ErrExport;
    } else {
        launched = true;
    }

    AddVrMetadata(s, codec, info);
    codec->AddLog(wxString::Format("footagePxFormatStr : \t %s\r\npixelFormats : \t %llu",
                                   wxString(info->hostPixelFormats),
                                   static_cast<unsigned long long>(s->requestedPixelFormat)));
    codec->framesWritten = 0;
    codec->AddLog(wxString(wxConvLibc.cMB2WC(session->reportText.c_str())));

    if (info->hasAudio && launched)
        result = RenderSound(s, codec, info);

    if (info->hasVideo && launched && result == exportReturn_ErrNone) {
        if (s->exportProgressSuite) {
            prUTF16Char empty[1] = {0};
            s->exportProgressSuite->SetProgressString(s->exporterPluginID, empty);
        }
        ExportLoopRenderParams loop;
        std::memset(&loop, 0, sizeof loop);
        loop.inRenderParamsSize = 37;
        loop.inRenderParamsVersion = 1;
        loop.inFinalPixelFormat = s->requestedPixelFormat;
        loop.inStartTime = start;
        loop.inEndTime = end;
        // The audio pass has moved the progress bar up to its share in Premiere Pro.
        const bool audioShare = info->hasAudio && session->host->host == OVT_HOST_PPRO;
        loop.inReservedProgressPreRender = audioShare ? s->audioProgressShare : 0.f;
        loop.inReservedProgressPostRender = 0.04f;
        if (s->exporterUtilitySuite && s->exporterUtilitySuite->DoMultiPassExportLoop)
            result = s->exporterUtilitySuite->DoMultiPassExportLoop(s->exporterPluginID, &loop, 1,
                                                                    MultipassExportFrame, s);
        else
            codec->ShowErrorIfEmpty("The host's export loop is not available.");
        codec->AddLog(wxString::Format("DMPEL : %d\r\nstartTime : %lld\r\nendTime : %lld", result,
                                       static_cast<long long>(start), static_cast<long long>(end)));
        if (result == suiteError_ExporterSuspended) {
            if (s->exportProgressSuite)
                s->exportProgressSuite->WaitForResume(s->exporterPluginID);
            result = exportReturn_ErrNone;
        } else if (result != exportReturn_ErrNone) {
            // The movie lacks frames: it must not end as a success.
            codec->ShowErrorIfEmpty(
                wxString::Format("The host stopped the frame rendering (result %d).", result));
        }
    }

    codec->EndCompression();
    std::free(session->pixBuffer);
    session->pixBuffer = nullptr;
    s->pixBufferCapacity = 0;

    if (codec->HasError()) {
        ReportSessionErrors(s, codec);
        result = exportReturn_ErrReported;
    }
    return result;
}

prSuiteError exSDKExport(exportStdParms*, exDoExportRec* rec)
{
    ExportSettings* instance = rec ? static_cast<ExportSettings*>(rec->privateData) : nullptr;
    // Without an instance record (no memory at begin instance) nothing can be exported.
    if (!instance)
        return exportReturn_ErrMemory;
    ExportSettings* copy = static_cast<ExportSettings*>(std::malloc(sizeof(ExportSettings)));
    if (!copy)
        return exportReturn_ErrMemory;
    std::memcpy(copy, instance, sizeof *copy);
    copy->parts = nullptr;
    copy->buttonIdentifier = nullptr;
    copy->options = nullptr;
    copy->session = nullptr;
    copy->exporterPluginID = rec->exporterPluginID;
    copy->exportAudio = static_cast<uint32_t>(rec->exportAudio);
    copy->exportVideo = static_cast<uint32_t>(rec->exportVideo);
    copy->startTime = -1;
    copy->endTime = -1;
    copy->fileObject = rec->fileObject;
    copy->timelineID = static_cast<uint32_t>(rec->timelineData);
    copy->pixBufferCapacity = 0;

    ExportSettingsUpdateCodecAndInfo(copy);
    const wxCodecInfo* info = copy->session ? copy->session->info : nullptr;
    const bool multiRender = info && info->multiRender;
    if (copy->session && copy->markerSuite && multiRender)
        ParseMarkersForRenderingPartsOfVideo(rec, copy, info->multiRenderUnique != 0);

    prSuiteError result = exportReturn_ErrNone;
    if (copy->session && copy->parts && copy->partsReady && multiRender) {
        MultiRenderParts& parts = *copy->parts;
        ovtPrMakePartNamesDistinct(parts);
        prSuiteError failed = exportReturn_ErrNone;
        for (MultiRenderPart*& part : parts) {
            if (!part)
                continue;
            const prSuiteError r =
                ExportFromStartToEnd(copy, part->start, part->end, true, part->name);
            if (r != exportReturn_ErrNone)
                failed = r;
            delete part;
            part = nullptr;
        }
        // One failed part fails the export, whichever it was.
        result = failed;
    } else {
        result = ExportFromStartToEnd(copy, rec->startTime, rec->endTime, false, std::string());
    }

    FreeExportInfos(copy);
    std::free(copy);
    return result;
}
