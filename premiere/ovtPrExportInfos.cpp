// Reading the parameters and the stored options into the codec settings record of the instance's
// host session, and freeing them again.
#include <cstring>

#include "Fraction64.h"
#include "bvHostSession.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "ovtPrParamTable.h"
#include "ovtPrSource.h"
#include "wxCodecInfo.h"

namespace {

constexpr csSDK_int32 kRecordSize = static_cast<csSDK_int32>(sizeof(ovtOptionsSealed));

// "a, b, c" of the first `count` codes, or nothing when the count is out of range.
std::wstring FormatList(const PrPixelFormat* codes, csSDK_uint32 count)
{
    std::wstring text;
    if (count < 1 || count > static_cast<csSDK_uint32>(kPrPixelFormatListCapacity))
        return text;
    for (csSDK_uint32 i = 0; i < count; ++i) {
        if (i)
            text += L", ";
        text += std::to_wstring(static_cast<unsigned long long>(codes[i]));
    }
    return text;
}

void ReadHostPixelFormats(ExportSettings* s, uint32_t id, wxCodecInfo* info)
{
    info->hostPixelFormats.clear();
    PrMemoryPtr block = ovtPrSourceBlock(s, id, kExportInfo_PixelFormatLists);
    if (!block)
        return;
    PrPixelFormatListsRec lists;
    std::memcpy(&lists, block, sizeof lists);
    info->hostPixelFormats = FormatList(lists.first, lists.firstCount);
    if (lists.firstCount >= 1)
        info->hostPixelFormats += L" | ";
    info->hostPixelFormats += FormatList(lists.second, lists.secondCount);
    ovtPrDisposeBlock(s, block);
}

void ReadSourceTimecode(ExportSettings* s, uint32_t id, wxCodecInfo* info)
{
    *info->sourceTimecode = Fraction64(0, 1);
    PrMemoryPtr block = ovtPrSourceBlock(s, id, kExportInfo_SourceTimecode);
    if (!block)
        return;
    PrSourceTimecodeRec tc;
    std::memcpy(&tc, block, sizeof tc);
    info->sourceDropFrame = tc.dropFrame;
    *info->sourceTimecode = Fraction64(static_cast<long long>(tc.numerator),
                                       static_cast<unsigned long long>(tc.denominator));
    info->sourceTimecode->Simplify();
    ovtPrDisposeBlock(s, block);
}

// Audio layout from the "Channels Layout" choice: channel count, track split and the layout code
// handed to the host's audio renderer.
void ReadAudio(ExportSettings* s, uint32_t id, wxCodecInfo* info)
{
    const double rate = ovtPrGetParam(s, id, 0, ADBEAudioRatePerSecond).value.floatValue;
    PrTime ticksPerSample = 0;
    if (s->timeSuite && s->timeSuite->GetTicksPerAudioSample)
        s->timeSuite->GetTicksPerAudioSample(static_cast<float>(rate), &ticksPerSample);
    s->ticksPerSample = ticksPerSample;
    const int32_t choice = ovtPrGetParam(s, id, 0, ADBEAudioNumChannels).value.intValue;
    const int32_t depth = ovtPrGetParam(s, id, 0, ADBEBvAudioDepth).value.intValue;
    s->audioDepthChoice = static_cast<uint32_t>(depth);
    s->channelChoice = static_cast<uint32_t>(choice);
    info->channels = -1;
    info->allChannels = 0;
    uint32_t layout = 0;
    switch (choice) {
    case kPrAudioChannelType_Mono:
        info->channels = 1;
        layout = kPrAudioChannelType_Mono;
        break;
    case kPrAudioChannelType_Stereo:
        info->channels = 2;
        layout = kPrAudioChannelType_Stereo;
        break;
    case kPrAudioChannelType_51:
        info->channels = 6;
        layout = kPrAudioChannelType_51;
        break;
    default:
        info->allChannels = (choice == kPrAudioChannelType_AllMultiChannel ||
                             choice == kPrAudioChannelType_AllStereoTracks ||
                             choice == kPrAudioChannelType_AllMonoTracks)
                                ? 1
                                : 0;
        info->stereoTracks = choice == kPrAudioChannelType_AllStereoTracks ? 1 : 0;
        info->monoTracks = choice == kPrAudioChannelType_AllMonoTracks ? 1 : 0;
        s->sourceChannels =
            static_cast<uint32_t>(ovtPrSourceInt(s, id, kExportInfo_NumAudioChannels));
        info->channels = static_cast<int32_t>(s->sourceChannels);
        if (choice == kPrAudioChannelType_Ambisonic_WYXZ ||
            choice == kPrAudioChannelType_Ambisonic_WYZX) {
            info->channels = 4;
            info->ambisonicOrder = choice == kPrAudioChannelType_Ambisonic_WYXZ ? 1 : 0;
        } else if (choice == kPrAudioChannelType_71) {
            info->channels = 8;
        } else if (choice == kPrAudioChannelType_51_Film) {
            info->channels = 6;
        }
        layout = static_cast<uint32_t>(choice);
        break;
    }
    s->channelLayout = layout;
    info->bytesPerSample = 2;
    info->sampleType = 2;
    if (depth == 2) {
        info->bytesPerSample = 3;
    } else if (depth == 3) {
        info->bytesPerSample = 4;
        info->sampleType = 3;
    }
    info->sampleRate = static_cast<int32_t>(rate);
}

}  // namespace

ovtHost* bvNewHostPP(ExportSettings* settings)
{
    ovtHost* host = new ovtHost(BV_PLUGIN_PPRO, GetHost_PPro_From_Suite(settings->appInfoSuite),
                                true, false, true);
    host->hostVersionText = ovtPrHostVersionText(settings);
    return host;
}

prSuiteError FillExportInfos(ExportSettings* s, uint32_t id, bool exportVideo, bool exportAudio,
                             bool storeBack)
{
    if (!s || !s->exportParamSuite)
        return exportReturn_ErrNoParamSuite;
    PrSDKExportParamSuite* params = s->exportParamSuite;

    // The stored options, exactly as the host keeps them.
    unsigned char stored[sizeof(ovtOptionsSealed)];
    const csSDK_int32 storedSize = ovtPrReadStoredOptions(s, id, ADBEVideoCodecPrefsButton, stored);

    if (!s->session)
        s->session = new bvHostSession();
    bvHostSession* session = s->session;
    if (!session->host) {
        session->host = bvNewHostPP(s);
        session->host->UpdateColors();
    }
    s->audioProgressShare = session->host->host == OVT_HOST_AME ? 0.9f : 0.03f;

    delete session->info;
    session->info = new wxCodecInfo();
    wxCodecInfo* info = session->info;
    info->hasVideo = exportVideo ? 1 : 0;
    info->audioRequested = info->hasAudio = exportAudio ? 1 : 0;

    delete s->options;
    s->options = new ovtOptionsSealed;
    std::memset(s->options, 0, sizeof *s->options);
    s->storedOptionsDamaged = 0;
    if (storedSize > 0) {
        // A record of an older layout is read as it was stored; one that fails its check reads
        // as the defaults, which are not the user's choice.
        const unsigned long length =
            static_cast<unsigned long>(storedSize < kRecordSize ? storedSize : kRecordSize);
        unsigned long migratedSize = 0;
        s->storedOptionsDamaged =
            ovtOS_DecodeMemory(stored, length, s->options, &migratedSize) ? 0 : 1;
    } else {
        ovtOS_Unseal(s->options);
    }

    const int32_t container = ovtPrGetParam(s, id, 0, ADBEVideoCodec).value.intValue;
    ovtOS_ChangePluginExt(s->options, container == 2 ? OVT_PLUGIN_MOV : OVT_PLUGIN_MP4);
    ovtOS_ToCodecInfo(s->options, info);
    wxCodecInfo_SetInfo(info);

    // Frame rate: the list value, or the custom rate when the list says "Custom". Counts and
    // durations use the custom rate's frame duration too, the one the host was told.
    const int64_t rateTicks = ovtPrGetParam(s, id, 0, ADBEVideoFPS).value.timeValue;
    const int64_t ticksPerSecond = ovtPrTicksPerSecond(s);
    const bool custom = ovtPrIsCustomRate(ticksPerSecond, rateTicks);
    const int64_t customRate =
        ovtPrClampCustomRate(ovtPrGetParam(s, id, 0, ADBEBvCustomFPS).value.intValue);
    s->frameTicks = custom ? ticksPerSecond / customRate : rateTicks;

    const exParamValues width = ovtPrGetParam(s, id, 0, ADBEVideoWidth);
    const exParamValues height = ovtPrGetParam(s, id, 0, ADBEVideoHeight);
    const exParamValues aspect = ovtPrGetParam(s, id, 0, ADBEVideoAspect);
    const exParamValues alpha = ovtPrGetParam(s, id, 0, ADBEBvRenderAlpha);
    ovtPrGetParam(s, id, 0, ADBEBvRenderExtExtension);
    const exParamValues fieldType = ovtPrGetParam(s, id, 0, ADBEVideoFieldType);
    const exParamValues alphaType = ovtPrGetParam(s, id, 0, ADBEVideoAlphaType);
    const exParamValues matte = ovtPrGetParam(s, id, 0, ADBEVideoAlphaMatteColor);
    const exParamValues invert = ovtPrGetParam(s, id, 0, ADBEVideoAlphaInvert);

    const int32_t parNum = aspect.value.ratioValue.numerator;
    const int32_t parDen = aspect.value.ratioValue.denominator;
    info->parNum = static_cast<uint64_t>(static_cast<int64_t>(parNum));
    info->parDen = static_cast<uint64_t>(static_cast<int64_t>(parDen));
    info->pixelAspect = parDen != 0 ? static_cast<float>(parNum) / static_cast<float>(parDen) : 0.f;

    s->ticksPerSecond = ticksPerSecond;
    s->sequenceWidth = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_VideoWidth));
    s->sequenceHeight = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_VideoHeight));

    ReadHostPixelFormats(s, id, info);
    ReadSourceTimecode(s, id, info);

    info->width = width.value.intValue;
    info->height = height.value.intValue;
    if (custom)
        info->fps = static_cast<float>(customRate);
    else
        info->fps =
            rateTicks > 0 ? static_cast<float>(double(ticksPerSecond) / double(rateTicks)) : 0.f;
    if (custom) {
        *info->frameRate = Fraction64(static_cast<long long>(customRate), 1ULL);
    } else if (rateTicks > 0 && ticksPerSecond > 0) {
        *info->frameRate = Fraction64(static_cast<long long>(ticksPerSecond),
                                      static_cast<unsigned long long>(rateTicks));
        info->frameRate->Simplify();
    } else {
        *info->frameRate = Fraction64(0, 1);
    }
    *info->timecodeRate = *info->frameRate;

    info->fieldType = fieldType.value.intValue;
    info->alphaRequested = alpha.value.intValue == 1 ? 1 : 0;
    info->exportAlpha = info->alphaRequested && info->alphaCapable ? 1 : 0;
    if (info->exportAlpha) {
        info->alphaInverted = invert.value.intValue != 0 ? 1 : 0;
        const uint32_t colour = static_cast<uint32_t>(matte.value.intValue);
        info->matteColor[0] = static_cast<unsigned char>((colour >> 16) & 0xFF);
        info->matteColor[1] = static_cast<unsigned char>((colour >> 8) & 0xFF);
        info->matteColor[2] = static_cast<unsigned char>(colour & 0xFF);
        info->alphaType = alphaType.value.intValue == 0 ? 1 : 2;
    }
    info->fieldOrder = (info->fieldType == 1 || info->fieldType == 2) && info->interlaceCapable
                           ? info->fieldType
                           : 0;

    if (exportAudio)
        ReadAudio(s, id, info);

    prSuiteError result = exportReturn_ErrNone;
    if (storeBack)
        result = params->SetArbData(
            id, 0, s->buttonIdentifier ? s->buttonIdentifier : ADBEVideoCodecPrefsButton,
            kRecordSize, stored);
    wxCodecInfo_SetInfo(info);
    return result;
}

void ovtPrRefreshAlphaParam(ExportSettings* s, uint32_t id, int32_t group, const wxCodecInfo* info)
{
    if (!s || !s->exportParamSuite || !info)
        return;
    exParamValues alpha = ovtPrGetParam(s, id, group, ADBEBvRenderAlpha);
    alpha.disabled = info->alphaCapable ? 0 : 1;
    s->exportParamSuite->ChangeParam(id, group, ADBEBvRenderAlpha, &alpha);
    prUTF16Char name[kPrMaxTextUnits];
    copyConvertStringLiteralIntoUTF16(L"Export Alpha Channel", name);
    s->exportParamSuite->SetParamName(id, 0, ADBEBvRenderAlpha, name);
}

prSuiteError UpdateParams(ExportSettings* s, uint32_t id, int32_t group, bool freeAfterwards,
                          bool storeBack, bool exportVideo, bool exportAudio)
{
    FillExportInfos(s, id, exportVideo, exportAudio, storeBack);
    if (s && s->session)
        ovtPrRefreshAlphaParam(s, id, group, s->session->info);
    if (freeAfterwards)
        FreeExportInfos(s);
    return exportReturn_ErrNone;
}

prSuiteError FreeExportInfos(ExportSettings* s)
{
    if (!s)
        return exportReturn_ErrNone;
    delete s->options;
    s->options = nullptr;
    delete s->session;
    s->session = nullptr;
    delete s->parts;
    s->parts = nullptr;
    return exportReturn_ErrNone;
}
