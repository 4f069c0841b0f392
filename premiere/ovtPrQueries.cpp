// The host's queries about an export's result: output settings and file extension.
#include <cstring>

#include "bvHostSession.h"
#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "ovtPrParamTable.h"
#include "wxCodecInfo.h"

prSuiteError exSDKQueryOutputSettings(exportStdParms*, exQueryOutputSettingsRec* rec)
{
    ExportSettings* s = rec ? static_cast<ExportSettings*>(rec->privateData) : nullptr;
    if (!s || !s->exportParamSuite)
        return exportReturn_ErrNoParamSuite;
    const uint32_t id = rec->exporterPluginID;

    const int32_t width = ovtPrGetParam(s, id, 0, ADBEVideoWidth).value.intValue;
    const int32_t height = ovtPrGetParam(s, id, 0, ADBEVideoHeight).value.intValue;
    PrTime frameTicks = ovtPrGetParam(s, id, 0, ADBEVideoFPS).value.timeValue;
    const int32_t customValue = ovtPrGetParam(s, id, 0, ADBEBvCustomFPS).value.intValue;
    const int64_t ticksPerSecond = ovtPrTicksPerSecond(s);
    if (ovtPrIsCustomRate(ticksPerSecond, frameTicks))
        frameTicks = ticksPerSecond / ovtPrClampCustomRate(customValue);
    rec->outVideoWidth = width;
    rec->outVideoHeight = height;
    rec->outVideoFrameRate = frameTicks;

    const exParamValues aspect = ovtPrGetParam(s, id, 0, ADBEVideoAspect);
    rec->outVideoAspectNum = aspect.value.ratioValue.numerator;
    rec->outVideoAspectDen = aspect.value.ratioValue.denominator;
    rec->outVideoFieldType = ovtPrGetParam(s, id, 0, ADBEVideoFieldType).value.intValue;
    const bool alpha = ovtPrGetParam(s, id, 0, ADBEBvRenderAlpha).value.intValue == 1;

    const bool audio = rec->inExportAudio != 0;
    if (audio) {
        rec->outAudioSampleRate = ovtPrGetParam(s, id, 0, ADBEAudioRatePerSecond).value.floatValue;
        rec->outAudioSampleType = kPrAudioSampleType_32BitFloat;
        rec->outAudioChannelType = ovtPrGetParam(s, id, 0, ADBEAudioNumChannels).value.intValue;
    }

    ovtOptionsSealed record;
    ovtPrReadStoredOptions(s, id, ADBEVideoCodecPrefsButton, &record);
    ovtOS_Unseal(&record);
    wxCodecInfo* info = new wxCodecInfo();
    ovtOS_ToCodecInfo(&record, info);
    wxCodecInfo_SetInfo(info);

    const double audioKbps = audio ? info->audioKbps : 0.0;
    double videoKbps = info->videoKbpsEstimate;
    if (videoKbps == 0.0 && info->rateConstant != 0.0 && frameTicks > 0) {
        const double fps = double(ticksPerSecond) / double(frameTicks);
        const double factor = alpha && info->alphaCapable ? info->alphaRateFactor : 1.0;
        videoKbps = info->rateConstant * width * height * fps * factor;
    }
    if (videoKbps != 0.0)
        rec->outBitratePerSecond = static_cast<csSDK_uint32>(audioKbps + videoKbps);
    delete info;
    return exportReturn_ErrNone;
}

prSuiteError exSDKFileExtension(exportStdParms*, exQueryExportFileExtensionRec* rec)
{
    ExportSettings* s = rec ? static_cast<ExportSettings*>(rec->privateData) : nullptr;
    if (!s || !s->exportParamSuite)
        return exportReturn_ErrNoParamSuite;
    const uint32_t id = rec->exporterPluginID;
    // The host names the file with this extension: it is the one the export writes, the
    // container's, or the codec's own where the codec makes its own kind of file (GIF).
    ovtOptionsSealed record;
    ovtPrReadStoredOptions(s, id, ADBEVideoCodecPrefsButton, &record);
    ovtOS_Unseal(&record);
    const int32_t container = ovtPrGetParam(s, id, 0, ADBEVideoCodec).value.intValue;
    ovtOS_ChangePluginExt(&record, container == 1 ? OVT_PLUGIN_MP4 : OVT_PLUGIN_MOV);
    wxCodecInfo info;
    ovtOS_ToCodecInfo(&record, &info);
    wxCodecInfo_SetInfo(&info);
    prSuiteError result = exportReturn_ErrNone;
    const int32_t rename =
        ovtPrGetParam(s, id, 0, ADBEBvRenderExtExtension, &result).value.intValue;
    const wchar_t* extension = rename == 1                ? L"ext"
                               : info.extension == L"gif" ? L"gif"
                               : container == 1           ? L"mp4"
                                                          : L"mov";
    copyConvertStringLiteralIntoUTF16(extension, rec->outFileExtension);
    return result;
}
