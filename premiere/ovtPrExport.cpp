// The export call: a working copy of the instance record, then each MultiRender part or the
// whole range exported as its own session.
#include <cstdlib>
#include <cstring>

#include "bvHostSession.h"
#include "ovtExportRun.h"
#include "ovtHost.h"
#include "ovtPrExporter.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

void ExportSettingsUpdateCodecAndInfo(ExportSettings* s)
{
    FillExportInfos(s, s->exporterPluginID, s->exportVideo == 1, s->exportAudio == 1, false);
    if (!s->session || !s->session->host)
        return;
    ovtHost* host = s->session->host;
    host->LoadSettingsINI();
    prWnd window =
        s->windowSuite && s->windowSuite->GetMainWindow ? s->windowSuite->GetMainWindow() : nullptr;
    (void)ovtExportRun::NewSession(host, window);
    host->hostVersionText = ovtPrHostVersionText(s);
    wxCodecInfo_SetInfo(s->session->info);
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
    copy->run = nullptr;
    copy->exporterPluginID = rec->exporterPluginID;
    copy->exportAudio = static_cast<uint32_t>(rec->exportAudio);
    copy->exportVideo = static_cast<uint32_t>(rec->exportVideo);
    copy->startTime = -1;
    copy->endTime = -1;
    copy->fileObject = rec->fileObject;
    copy->timelineID = static_cast<uint32_t>(rec->timelineData);

    ExportSettingsUpdateCodecAndInfo(copy);
    // Told once for the whole export, however many parts it has.
    if (copy->session && copy->session->host)
        ovtPrPostWarning(copy, copy->session->host->settingsProblem);
    const wxCodecInfo* info = copy->session ? copy->session->info : nullptr;
    const bool multiRender = info && info->multiRender;
    if (copy->session && copy->markerSuite && multiRender)
        ParseMarkersForRenderingPartsOfVideo(rec, copy, info->multiRenderUnique != 0);

    prSuiteError result = exportReturn_ErrNone;
    if (copy->session && copy->parts && copy->partsReady && multiRender) {
        MultiRenderParts& parts = *copy->parts;
        ovtPrMakePartNamesDistinct(parts);
        for (MultiRenderPart*& part : parts) {
            if (!part)
                continue;
            // After the user's cancel no later part starts.
            const prSuiteError r =
                result == exportReturn_Abort
                    ? exportReturn_Abort
                    : ExportFromStartToEnd(copy, part->start, part->end, true, part->name);
            // One failed part fails the export, whichever it was; a cancel is the last word.
            if (r != exportReturn_ErrNone && result != exportReturn_Abort)
                result = r;
            delete part;
            part = nullptr;
        }
    } else {
        result = ExportFromStartToEnd(copy, rec->startTime, rec->endTime, false, std::string());
    }

    FreeExportInfos(copy);
    std::free(copy);
    return result;
}
