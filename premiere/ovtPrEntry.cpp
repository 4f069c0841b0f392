// The exporter's only exported symbol: the host calls it with a selector and that selector's
// record.
#include "bvExport.h"
#include "ovtPrExporter.h"

BV_PLUGIN_ENTRY prSuiteError xSDKExport(csSDK_int32 selector, exportStdParms* stdParms,
                                        void* param1, void* /*param2*/)
{
    switch (selector) {
    case exSelStartup:
        // Registration never fails: a hidden exporter is still a registered one.
        exSDKStartup(stdParms, static_cast<exExporterInfoRec*>(param1));
        return exportReturn_ErrNone;
    case exSelShutdown:
        return exSDKShutdown(stdParms, param1);
    case exSelBeginInstance:
        return exSDKBeginInstance(stdParms, static_cast<exExporterInstanceRec*>(param1));
    case exSelGenerateDefaultParams:
        return exSDKGenerateDefaultParams(stdParms,
                                          static_cast<exGenerateDefaultParamRec*>(param1));
    case exSelPostProcessParams:
        return exSDKPostProcessParams(stdParms, static_cast<exPostProcessParamsRec*>(param1));
    case exSelValidateParamChanged:
        return exSDKValidateParamChanged(stdParms, static_cast<exParamChangedRec*>(param1));
    case exSelGetParamSummary:
        return exSDKGetParamSummary(stdParms, static_cast<exParamSummaryRec*>(param1));
    case exSelParamButton:
        return exSDKParamButton(stdParms, static_cast<exParamButtonRec*>(param1));
    case exSelEndInstance:
        return exSDKEndInstance(stdParms, static_cast<exExporterInstanceRec*>(param1));
    case exSelExport:
        return exSDKExport(stdParms, static_cast<exDoExportRec*>(param1));
    case exSelQueryExportFileExtension:
        return exSDKFileExtension(stdParms, static_cast<exQueryExportFileExtensionRec*>(param1));
    case exSelQueryOutputSettings:
        return exSDKQueryOutputSettings(stdParms, static_cast<exQueryOutputSettingsRec*>(param1));
    case exSelValidateOutputSettings:
        return exportReturn_ErrNone;
    default:
        return exportReturn_Unsupported;
    }
}
