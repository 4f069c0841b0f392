// The three summary lines the host shows under the preset: video, audio and codec.
#include <cmath>

#include <wx/string.h>

#include "bvHostSession.h"
#include "ovtAudioLayout.h"
#include "ovtHost.h"
#include "ovtPrExporter.h"
#include "wxCodecInfo.h"

namespace {

// Summary names of the "Channels Layout" choices; all channels in one track are told by their
// count and the layout they are written with.
wxString ChannelText(uint32_t choice, const wxCodecInfo& info)
{
    if (choice == kPrAudioChannelType_AllMultiChannel) {
        wxString text =
            wxString::Format(info.channels == 1 ? "%d Channel" : "%d Channels", info.channels);
        if (const char* layout = ovtTrackChannelLayout(info))
            text += wxString::Format(" (%s)", layout);
        return text;
    }
    static const struct {
        uint32_t choice;
        const wchar_t* text;
    } kTexts[] = {
        {kPrAudioChannelType_Mono, L"Mono"},
        {kPrAudioChannelType_Stereo, L"Stereo"},
        {kPrAudioChannelType_51, L"5.1"},
        {kPrAudioChannelType_Ambisonic_WYXZ, L"4.0 WYXZ"},
        {kPrAudioChannelType_71, L"7.1"},
        {kPrAudioChannelType_AllStereoTracks, L"Stereo(s)"},
        {kPrAudioChannelType_AllMonoTracks, L"Mono(s)"},
        {kPrAudioChannelType_Ambisonic_WYZX, L"4.0 WYZX"},
        {kPrAudioChannelType_51_Film, L"5.1 (Film)"},
    };
    for (const auto& t : kTexts)
        if (t.choice == choice)
            return t.text;
    return L"Unknown channel type";
}

const wchar_t* DepthText(uint32_t choice)
{
    switch (choice) {
    case 2:
        return L"24 bit";
    case 3:
        return L"32 bit (Float)";
    default:
        return L"16 bit";
    }
}

bool NearWhole(double value, double tolerance)
{
    return std::fabs(value - std::round(value)) < tolerance;
}

}  // namespace

prSuiteError exSDKGetParamSummary(exportStdParms*, exParamSummaryRec* rec)
{
    ExportSettings* s = rec ? static_cast<ExportSettings*>(rec->privateData) : nullptr;
    if (!s || !s->exportParamSuite)
        return exportReturn_ErrNone;
    FillExportInfos(s, rec->exporterPluginID, true, rec->exportAudio == 1, false);
    const wxCodecInfo* info = s->session ? s->session->info : nullptr;
    if (!info) {
        FreeExportInfos(s);
        return exportReturn_ErrNone;
    }

    const double fps = info->fps;
    const wxString rate = wxString::Format(NearWhole(fps, 0.00001) ? "%.0f" : "%.2f", fps);
    const double aspect = info->pixelAspect;
    const wxString par = wxString::Format(NearWhole(aspect, 0.001) ? "%.1f" : "%.2f", aspect);
    const wxString video = wxString::Format("%i x %i %s @ %s fps (%s) ", info->width, info->height,
                                            info->fieldOrder != 0 ? "i" : "p", rate, par);

    const bool premierePro = s->session->host && s->session->host->host == OVT_HOST_PPRO;
    wxString audio = wxString::Format("%s %s %.1f kHz ", premierePro ? "Audio : " : "",
                                      wxString(info->audioDescription), info->sampleRate / 1000.0);
    audio += ChannelText(s->channelChoice, *info) + " " + DepthText(s->audioDepthChoice);

    wxString codec(info->shortCodecText);
    if (info->exportAlpha)
        codec += " + Alpha";
    if (info->bt709Tags)
        codec += ", BT709";
    // The defaults read in place of damaged settings are not what an export would write.
    if (s->storedOptionsDamaged)
        codec = kOvtPrDamagedOptionsSummary;

    copyConvertStringLiteralIntoUTF16(video.wc_str(), rec->videoSummary);
    copyConvertStringLiteralIntoUTF16(audio.wc_str(), rec->audioSummary);
    copyConvertStringLiteralIntoUTF16(codec.wc_str(), rec->bitrateSummary);
    FreeExportInfos(s);
    return exportReturn_ErrNone;
}
