// What a render is made of: the composition's timing recorded before the render, and the export
// description read from the output spec.
#include <cmath>
#include <cstdint>

#include "Fraction64.h"
#include "ovtAE.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

A_Time LastRenderStartTime = {0, 1};
A_Time LastRenderStartTime_WorkArea = {0, 1};
A_Time LastRenderDuration_WorkArea = {0, 1};
unsigned char LastRender_DropFrame = 0;
A_long LastRender_CompID = -1;

namespace {

Fraction64 TimeFraction(const A_Time& t)
{
    return Fraction64(static_cast<long long>(t.value), static_cast<unsigned long long>(t.scale));
}

}  // namespace

A_Err My_SetOutputFile(AEIO_InData* in, AEIO_OutSpecH out, const A_UTF16Char*)
{
    LastRenderStartTime = {0, 1};
    AEGPEnterFunction(OVTAE_SetOutputFile);
    const A_Err result = ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        AEGP_RQItemRefH item = nullptr;
        AEGP_OutputModuleRefH module = nullptr;
        AEGP_CompH comp = nullptr;
        A_Err err = suites.IOOutSuite7()->AEGP_GetOutSpecOutputModule(out, &item, &module);
        if (err == A_Err_NONE)
            err = suites.RQItemSuite4()->AEGP_GetCompFromRQItem(item, &comp);

        // Each value is taken only when its call succeeded; the first failure ends the reading.
        const AEGP_CompSuite21* comps = err == A_Err_NONE ? suites.CompSuite21() : nullptr;
        A_Time t = {0, 1};
        if (err == A_Err_NONE &&
            (err = comps->AEGP_GetCompDisplayStartTime(comp, &t)) == A_Err_NONE)
            LastRenderStartTime = t;
        if (err == A_Err_NONE && (err = comps->AEGP_GetCompWorkAreaStart(comp, &t)) == A_Err_NONE)
            LastRenderStartTime_WorkArea = t;
        if (err == A_Err_NONE &&
            (err = comps->AEGP_GetCompWorkAreaDuration(comp, &t)) == A_Err_NONE)
            LastRenderDuration_WorkArea = t;
        A_Boolean dropFrame = 0;
        if (err == A_Err_NONE &&
            (err = comps->AEGP_GetCompDisplayDropFrame(comp, &dropFrame)) == A_Err_NONE)
            LastRender_DropFrame = dropFrame ? 1 : 0;

        LastRender_CompID = -1;
        AEGP_ItemH compItem = nullptr;
        A_long id = -1;
        if (err == A_Err_NONE)
            err = comps->AEGP_GetItemFromComp(comp, &compItem);
        if (err == A_Err_NONE &&
            (err = suites.ItemSuite13()->AEGP_GetItemID(compItem, &id)) == A_Err_NONE)
            LastRender_CompID = id;
        if (err != A_Err_NONE)
            LastRender_CompID = -1;
        return AEIO_Err_USE_DFLT_CALLBACK;
    });
    return result;
}

A_Err My_GetSizes(AEIO_InData*, AEIO_OutSpecH, A_u_longlong*, A_u_longlong*)
{
    AEGPEnterFunction(OVTAE_GetSizes);
    return AEIO_Err_USE_DFLT_CALLBACK;
}

A_Err SetupCodecInformation(AEGP_SuiteHandler& suites, wxCodec* codec, AEIO_OutSpecH out,
                            ovtOptionsSealed*)
{
    wxCodecInfo* info = new wxCodecInfo();
    codec->info = info;
    const AEGP_IOOutSuite7* io = suites.IOOutSuite7();

    A_Time duration = {0, 1};
    A_long width = 0, height = 0;
    A_short depth = 0;
    A_Fixed fps = 0;
    AEIO_AlphaLabel alpha = {};
    A_Ratio hsf = {0, 1};
    FIEL_Label interlace = {};
    A_Err err = io->AEGP_GetOutSpecDuration(out, &duration);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecDimensions(out, &width, &height);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecDepth(out, &depth);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecFPS(out, &fps);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecAlphaLabel(out, &alpha);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecHSF(out, &hsf);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecInterlaceLabel(out, &interlace);

    info->hasVideo = width > 0 && height > 0;
    if (interlace.type == FIEL_Type_FRAME_RENDERED)
        info->fieldOrder = 0;
    else if (interlace.type == FIEL_Type_INTERLACED)
        info->fieldOrder = interlace.order == FIEL_Order_UPPER_FIRST ? 1 : 2;
    else
        info->fieldOrder = 3;
    if (err != A_Err_NONE)
        return err;

    if (info->hasVideo) {
        info->deepHost = depth >= 33;
        const bool withAlpha = depth == 32 || depth == 64;
        info->exportAlpha = withAlpha;
        if (withAlpha) {
            info->matteColor[0] = alpha.red;
            info->matteColor[1] = alpha.green;
            info->matteColor[2] = alpha.blue;
            info->alphaType = (alpha.flags & AEIO_Alpha_PREMUL) ? 2 : 1;
            info->alphaInverted = (alpha.flags & AEIO_Alpha_INVERTED) ? 1 : 0;
        }
        info->width = width;
        info->height = height;
        info->fps = static_cast<float>(fps / 65536.0);
        *info->frameRate = Fraction64(static_cast<long long>(fps), 65536ULL);
        info->parNum = static_cast<uint64_t>(static_cast<int64_t>(hsf.num));
        info->parDen = hsf.den;
        const double seconds =
            duration.scale ? static_cast<double>(duration.value) / duration.scale : 0.0;
        // The frames After Effects delivers: the duration at the 16.16 rate, to the nearest frame.
        // The rate is rounded down to 16 bits of fraction (NTSC rates cannot be written exactly),
        // so the product falls a hair short of the whole number of frames: cut down, it would lose
        // a frame, and the session would drop the sound of that last frame as past the end.
        const long double frames = duration.scale
                                       ? static_cast<long double>(fps) * duration.value /
                                             (65536.0L * static_cast<long double>(duration.scale))
                                       : 0.0L;
        info->frameCount = frames > 0 ? static_cast<int64_t>(std::llround(frames)) : 0;
        info->durationSeconds = seconds;
        *info->duration = TimeFraction(duration);
        *info->compStart = TimeFraction(LastRenderStartTime);
        *info->workAreaStart = TimeFraction(LastRenderStartTime_WorkArea);
        *info->workAreaDuration = TimeFraction(LastRenderDuration_WorkArea);
        info->dropFrame = LastRender_DropFrame == 1;
    }

    AEIO_SndChannels channels = 0;
    AEIO_SndSampleSize sampleSize = 0;
    AEIO_SndEncoding encoding = 0;
    err = io->AEGP_GetOutSpecSoundChannels(out, &channels);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecSoundSampleSize(out, &sampleSize);
    if (err == A_Err_NONE)
        err = io->AEGP_GetOutSpecSoundEncoding(out, &encoding);
    if (err != A_Err_NONE) {
        info->hasAudio = 0;
        return err;
    }
    A_FpLong rate = 0.0;
    err = io->AEGP_GetOutSpecSoundRate(out, &rate);
    info->hasAudio = rate > 0.0;
    if (err != A_Err_NONE || !info->hasAudio)
        return err;

    info->bytesPerSample = sampleSize == 1 || sampleSize == 2 || sampleSize == 4
                               ? static_cast<uint32_t>(sampleSize)
                               : static_cast<uint32_t>(-1);
    // Mono and stereo are what the module writes; any other count is kept so that the start of
    // the render refuses it instead of reading the samples as mono.
    info->channels = channels > 0 ? static_cast<int32_t>(channels) : 1;
    info->sampleType = encoding >= 1 && encoding <= 3 ? encoding : 0;
    info->sampleRate = static_cast<int32_t>(rate);
    info->allChannels = 0;
    return A_Err_NONE;
}
