// The export of one time range: the range described to the session, the output path, then one
// export run: launch, all sound first, the host's frame loop, and the verdict told to the host.
#include <cmath>
#include <cstring>
#include <vector>

#include <wx/string.h>

#include "Fraction64.h"
#include "bvHostSession.h"
#include "bvPathUtils.h"
#include "ovtExportRun.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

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

// The file object's path cut after its last dot, with the container's extension (the session
// applies the codec's own extension when it builds its paths); empty when the host gave none.
wxString BaseOutputPath(ExportSettings* s, ovtOptionsSealed* options)
{
    const wxString hostPath = OutputPathOfFileObject(s);
    if (hostPath.empty())
        return wxString();
    // A path naming a folder ("dir/", "dir/.", an existing folder) stays as it is, for the
    // beginning of the session to refuse: giving it an extension would write beside the folder.
    if (PathNamesFolder(hostPath))
        return hostPath;
    wxString path;
    if (!PurifyPathString(hostPath, path, ".", false, nullptr))
        path += ".";
    path += ovtOS_GetPluginExt(options) == OVT_PLUGIN_MP4 ? "mp4" : "mov";
    return path;
}

// What the host renders for the export: size, aspect, fields and whether alpha is kept.
void FillRenderParams(ExportSettings* s, const wxCodecInfo* info)
{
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
}

// Frame count, duration and start time code of the range; the times were checked before.
void TimeTheRange(ExportSettings* s, wxCodecInfo* info, int64_t start)
{
    const int64_t frameTicks = s->frameTicks;
    info->frameCount = static_cast<int32_t>(std::floor(double(s->duration) / double(frameTicks)));
    *info->duration = Fraction64(static_cast<long long>(s->duration),
                                 static_cast<unsigned long long>(frameTicks));
    info->duration->Simplify();
    Fraction64 startFrames =
        info->multiRender
            ? Fraction64(static_cast<long long>(start), static_cast<unsigned long long>(frameTicks))
            : Fraction64(*info->sourceTimecode);
    startFrames /= *info->timecodeRate;
    startFrames.Simplify();
    *info->timecodeStart = startFrames;
}

// The host's multi-pass export loop over the range, each frame through MultipassExportFrame.
prSuiteError RenderVideo(ExportSettings* s, wxCodec* codec, const wxCodecInfo* info, int64_t start,
                         int64_t end)
{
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
    const bool audioShare = info->hasAudio && s->session->host->host == OVT_HOST_PPRO;
    loop.inReservedProgressPreRender = audioShare ? s->audioProgressShare : 0.f;
    loop.inReservedProgressPostRender = 0.04f;
    prSuiteError result = exportReturn_ErrExport;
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
    } else if (result == exportReturn_Abort) {
        // The user cancelled: the run stops its encoders, and nothing of it is an error.
        s->run->Cancel();
    } else if (result != exportReturn_ErrNone) {
        // The movie lacks frames: it must not end as a success.
        codec->ShowErrorIfEmpty(
            wxString::Format("The host stopped the frame rendering (result %d).", result));
    }
    return result;
}

}  // namespace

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
    FillRenderParams(s, info);
    if (info->audioRequested)
        info->audioFirst = 1;

    std::wstring refusal = ovtPrExportRefusal(s, info);
    if (refusal.empty())
        TimeTheRange(s, info, start);
    wxString outputPath = BaseOutputPath(s, options);
    if (outputPath.empty() && refusal.empty())
        refusal = L"The host gave no output file for this export.";

    info->nameSuffix.clear();
    if (isPart)
        info->nameSuffix = ovtPrCleanPartName(partName);
    ovtOS_ToCodecInfo(options, info);
    codec->info = info;

    ovtExportRun run(session->host, codec);
    s->run = &run;
    std::vector<uint8_t> convertedFrame;
    s->convertedFrame = &convertedFrame;
    s->lastProgress = 0.f;
    ovtPrWatchForCancel(s, &run);
    if (!refusal.empty())
        codec->ShowError(refusal);
    const bool launched = run.Begin(outputPath, wxString());
    if (!launched)
        codec->ShowErrorIfEmpty("Launch export error");

    ovtPrApplyVrProjection(s, codec, info);
    codec->AddLog(wxString::Format("footagePxFormatStr : \t %s\r\npixelFormats : \t %llu",
                                   wxString(info->hostPixelFormats),
                                   static_cast<unsigned long long>(s->requestedPixelFormat)));
    codec->framesWritten = 0;
    codec->AddLog(wxString(wxConvLibc.cMB2WC(session->reportText.c_str())));

    prSuiteError result = launched ? exportReturn_ErrNone : exportReturn_ErrExport;
    if (info->hasAudio && launched)
        result = RenderSound(s, codec, info);
    if (info->hasVideo && launched && result == exportReturn_ErrNone)
        result = RenderVideo(s, codec, info, start, end);

    const ovtExportResult verdict = run.Finish();
    s->run = nullptr;
    s->convertedFrame = nullptr;
    // A cancelled export leaves nothing behind and is no error: the host hears its own cancel.
    if (verdict.cancelled)
        return exportReturn_Abort;
    if (verdict.failed) {
        ovtPrReportFailure(s, codec, verdict);
        result = exportReturn_ErrReported;
    } else {
        // The movie is complete at its path: a log that could not follow it fails nothing.
        ovtPrPostWarning(s, verdict.logProblem);
    }
    return result;
}
