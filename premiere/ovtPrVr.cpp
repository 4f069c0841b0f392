// VR metadata chosen automatically: the exported sequence's projection decides what the movie
// is tagged with.
#include <wx/string.h>

#include "ovtPrExporter.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

void ovtPrApplyVrProjection(ExportSettings* s, wxCodec* codec, wxCodecInfo* info)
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
