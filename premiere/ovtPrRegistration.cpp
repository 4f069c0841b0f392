// Registration at host start-up and identification of the host application.
#include <cstdio>

#include "ovtPrExporter.h"

int currentHostVersion = OVT_HOST_PPRO;

namespace {

// Host versions from this one on, and After Effects, get the exporter hidden.
constexpr double kFirstUnsupportedVersion = 25.0;

}  // namespace

OVT_HOST GetHost_PPro_From_Suite(PrSDKAppInfoSuite* suite)
{
    if (!suite || !suite->GetAppInfo)
        return OVT_HOST_NONE;
    csSDK_uint32 code = 0xFFFFFFFFu;
    suite->GetAppInfo(kAppInfo_AppFourCC, &code);
    switch (code) {
    case kAppMediaEncoder:
        return OVT_HOST_AME;
    case kAppPremierePro:
    case kAppPremiereElements:
        return OVT_HOST_PPRO;
    case kAppAfterEffects:
        return OVT_HOST_AE;
    default:
        return OVT_HOST_NONE;
    }
}

double GetAdobeVersion_PPro_From_Suite(PrSDKAppInfoSuite* suite)
{
    if (!suite || !suite->GetAppInfo)
        return 0.0;
    PrAppVersionRec version = {0, 0, 0};
    suite->GetAppInfo(kAppInfo_Version, &version);
    return double(version.major) + double(version.minor) / 100.0 + double(version.patch) / 10000.0;
}

OVT_HOST GetHostPP(ExportSettings* settings)
{
    if (!settings || !settings->appInfoSuite)
        return OVT_HOST_NONE;
    return GetHost_PPro_From_Suite(settings->appInfoSuite);
}

double GetAdobeVersion(ExportSettings* settings)
{
    return settings ? GetAdobeVersion_PPro_From_Suite(settings->appInfoSuite) : 0.0;
}

std::wstring ovtPrHostVersionText(ExportSettings* settings)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", GetAdobeVersion(settings));
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

prSuiteError exSDKStartup(exportStdParms* stdParms, exExporterInfoRec* info)
{
    if (!info)
        return exportReturn_ErrNone;
    SPBasicSuite* basic =
        stdParms && stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
    const void* appInfo = nullptr;
    if (basic)
        basic->AcquireSuite(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, &appInfo);
    if (appInfo) {
        auto* suite = static_cast<PrSDKAppInfoSuite*>(const_cast<void*>(appInfo));
        currentHostVersion = GetHost_PPro_From_Suite(suite);
        const double version = GetAdobeVersion_PPro_From_Suite(suite);
        basic->ReleaseSuite(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion);
        if (version >= kFirstUnsupportedVersion || currentHostVersion == OVT_HOST_AE) {
            copyConvertStringLiteralIntoUTF16(L"Ovelta [Not Supported]", info->fileTypeName);
            info->hideInUI = 1;
            return exportReturn_ErrNone;
        }
    }
    info->fileType = PrFourCC('S', 'D', 'K', '_');
    copyConvertStringLiteralIntoUTF16(L"Ovelta", info->fileTypeName);
    copyConvertStringLiteralIntoUTF16(L"mov", info->fileTypeDefaultExtension);
    info->classID = PrFourCC('O', 'V', 'T', 'P');
    info->exportReqIndex = 0;
    info->wantsNoProgressBar = 0;
    info->hideInUI = 0;
    info->doesNotSupportAudioOnly = 1;
    info->canExportVideo = 1;
    info->canExportAudio = 1;
    info->interfaceVersion = 10;
    info->canConformToMatchParams = 1;
    info->canEmbedCaptions = 0;
    return exportReturn_ErrNone;
}

prSuiteError exSDKShutdown(exportStdParms*, void*) { return exportReturn_ErrNone; }
