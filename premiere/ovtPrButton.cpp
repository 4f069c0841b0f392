// Parameter buttons: the quick sub-resolution buttons and the codec button that opens the codec
// settings dialog and stores the user's choices with the preset.
#include <cstring>

#include "MyDialog.h"
#include "bvHostSession.h"
#include "bvWXUtils.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "ovtPrParamTable.h"
#include "wxCodecInfo.h"

namespace {

prSuiteError SubResolution(ExportSettings* s, exParamButtonRec* rec, int divisor)
{
    const uint32_t id = rec->exporterPluginID;
    const int32_t group = rec->multiGroupIndex;
    exParamValues width = ovtPrGetParam(s, id, group, ADBEVideoWidth);
    exParamValues height = ovtPrGetParam(s, id, group, ADBEVideoHeight);
    width.value.intValue = s->sequenceWidth / divisor;
    height.value.intValue = s->sequenceHeight / divisor;
    width.disabled = 0;
    height.disabled = 0;
    if (s->exportParamSuite) {
        s->exportParamSuite->ChangeParam(id, group, ADBEVideoWidth, &width);
        s->exportParamSuite->ChangeParam(id, group, ADBEVideoHeight, &height);
    }
    UpdateParams(s, id, group, true, false, true, rec->exportAudio == 1);
    return exportReturn_ParamsChanged;
}

// Ends the dialog's stay: export infos freed, GUI library ended, the button free again.
void CloseDialog(ExportSettings* s)
{
    FreeExportInfos(s);
    wxEnd();
    s->dialogOpen = 0;
}

prSuiteError CodecButton(ExportSettings* s, exParamButtonRec* rec)
{
    const uint32_t id = rec->exporterPluginID;
    const int32_t group = rec->multiGroupIndex;
    const bool audio = rec->exportAudio == 1;
    prWnd window =
        s->windowSuite && s->windowSuite->GetMainWindow ? s->windowSuite->GetMainWindow() : nullptr;
    if (s->dialogOpen)
        return exportReturn_ButtonCancelled;
    if (!s->exportParamSuite)
        return exportReturn_ButtonCancelled;
    PrSDKExportParamSuite* params = s->exportParamSuite;

    s->dialogOpen = 1;
    wxStart(true, true, true, true, "Ovelta", "Brenvik");

    FillExportInfos(s, id, true, audio, true);
    wxCodecInfo* info = s->session ? s->session->info : nullptr;
    ovtPrRefreshAlphaParam(s, id, group, info);

    ovtOptionsSealed record;
    ovtPrReadStoredOptions(s, id, s->buttonIdentifier, &record);

    int answer = OVT_DIALOG_CANCEL;
    if (info && s->session->host) {
        s->session->host->LoadSettingsINI();
        answer = UpdateOptions(s->session->host, window, info, false);
    }
    if (answer != OVT_DIALOG_OK) {
        CloseDialog(s);
        return exportReturn_ButtonCancelled;
    }
    // The choices are kept with the preset all the same; the event list tells what was not.
    ovtPrPostWarning(s, s->session->host->saveProblem);

    wxCodecInfo_SetInfo(info);
    ovtOS_FromCodecInfo(info, &record);
    ovtOS_Seal(&record);
    CloseDialog(s);
    // Always the whole record: a size taken from an older, shorter preset would cut it.
    if (params->SetArbData(id, 0, s->buttonIdentifier, static_cast<csSDK_int32>(sizeof record),
                           &record) != exportReturn_ErrNone)
        return exportReturn_ButtonCancelled;
    UpdateParams(s, id, group, true, false, true, audio);
    return exportReturn_ParamsChanged;
}

}  // namespace

prSuiteError exSDKParamButton(exportStdParms*, exParamButtonRec* rec)
{
    ExportSettings* s = rec ? static_cast<ExportSettings*>(rec->privateData) : nullptr;
    if (!s)
        return exportReturn_ButtonCancelled;
    // While the dialog is open its own press keeps the identifier: a press in that time is
    // refused, and its record is gone once it returns.
    if (!s->dialogOpen)
        s->buttonIdentifier = rec->buttonParamIdentifier;
    if (const int divisor = ovtPrResolutionDivisor(rec->buttonParamIdentifier))
        return SubResolution(s, rec, divisor);
    return CodecButton(s, rec);
}
