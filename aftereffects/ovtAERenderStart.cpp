// Start of a render: the composition's timing, the export description read from the output
// specification, and the launch of the encoding session.
#include <cmath>
#include <cstring>

#include <wx/string.h>

#include "Fraction64.h"
#include "bvHostSession.h"
#include "ovtAE.h"
#include "ovtAEHandles.h"
#include "ovtAESessions.h"
#include "ovtHost.h"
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

// The encoding session of a render that never ended, with the record the render made for it.
void DropUnfinishedRender(ovtHost* host)
{
    if (host && host->currentCodec) {
        delete host->currentCodec->info;
        host->currentCodec->info = nullptr;
        deleteCodec(&host->currentCodec);
    }
}

// Sample formats the encoder takes; anything else stops the render before an encoder starts.
bool AudioFormatAccepted(wxCodec* codec)
{
    const wxCodecInfo* info = codec->info;
    if (!info->hasAudio)
        return true;
    const bool size =
        info->bytesPerSample == 1 || info->bytesPerSample == 2 || info->bytesPerSample == 4;
    const bool encoding = info->sampleType >= 1 && info->sampleType <= 3;
    const bool floatSize = info->sampleType != 3 || info->bytesPerSample == 4;
    if (size && encoding && floatSize)
        return true;
    codec->ShowError(
        "The output module's audio format cannot be encoded: Ovelta takes 8-bit or 16-bit integer "
        "samples or 32-bit float samples. Change the audio format in the output module settings.");
    return false;
}

}  // namespace

void deleteCodec(wxCodec** codec)
{
    if (!codec || !*codec)
        return;
    delete *codec;
    *codec = nullptr;
}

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
        info->frameCount =
            static_cast<int64_t>(std::floor(static_cast<double>(info->fps) * seconds));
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
    info->channels = channels == 2 ? 2 : 1;
    info->sampleType = encoding >= 1 && encoding <= 3 ? encoding : 0;
    info->sampleRate = static_cast<int32_t>(rate);
    info->allChannels = 0;
    return A_Err_NONE;
}

A_Err My_StartAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long, AEGP_PluginID memId)
{
    AEGPEnterFunction(OVTAE_StartAdding);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
        // Every handle this callback locks or is handed is given back on every way out.
        ovtAEOwnedHandle projectPath(memory), outputPath(memory), copy(memory);
        ovtAELock projectLock(memory), outputLock(memory), optionsLock(memory), copyLock(memory);

        AEGP_ProjectH project = nullptr;
        AEGP_MemSize projectBytes = 0, outputBytes = 0;
        A_Boolean reserved = 0;
        A_Err err = suites.ProjSuite9()->AEGP_GetProjectByIndex(0, &project);
        if (err == A_Err_NONE)
            err = suites.ProjSuite9()->AEGP_GetProjectPath(project, projectPath.receive());
        if (err == A_Err_NONE && projectPath.get() &&
            (err = memory->AEGP_GetMemHandleSize(projectPath.get(), &projectBytes)) == A_Err_NONE)
            err = projectLock.Lock(projectPath.get());
        if (err == A_Err_NONE)
            err = io->AEGP_GetOutSpecFilePath(out, outputPath.receive(), &reserved);
        if (err == A_Err_NONE && outputPath.get() &&
            (err = memory->AEGP_GetMemHandleSize(outputPath.get(), &outputBytes)) == A_Err_NONE)
            err = outputLock.Lock(outputPath.get());

        void* options = nullptr;
        AEGP_MemSize optionsBytes = 0;
        if (err == A_Err_NONE)
            err = io->AEGP_GetOutSpecOptionsHandle(out, &options);
        AEGP_MemHandle original = static_cast<AEGP_MemHandle>(options);
        if (err == A_Err_NONE && !original)
            err = A_Err_PARAMETER;
        if (err == A_Err_NONE)
            err = memory->AEGP_NewMemHandle(memId, "InitOutputSpec options", OVTAE_DATA_SIZE,
                                            AEGP_MemFlag_CLEAR, copy.receive());
        if (err == A_Err_NONE && !copy.get())
            err = A_Err_ALLOC;
        if (err == A_Err_NONE)
            err = memory->AEGP_GetMemHandleSize(original, &optionsBytes);
        if (err == A_Err_NONE)
            err = optionsLock.Lock(original);
        if (err == A_Err_NONE)
            err = copyLock.Lock(copy.get());
        if (err != A_Err_NONE)
            return A_Err_GENERIC;

        // The copy takes the options and the session of the handle it replaces; a handle
        // without a session of its own (reopened, copied by the host) gets a fresh one.
        ovtAEData* source = static_cast<ovtAEData*>(optionsLock.data());
        ovtAEData* rec = static_cast<ovtAEData*>(copyLock.data());
        bvHostSession* session =
            optionsBytes == OVTAE_DATA_SIZE ? ovtAE_OwnSession(original, source) : nullptr;
        ovtAE_LoadOptions(source, optionsBytes, &rec->options);
        const bool sessionIsNew = session == nullptr;
        if (sessionIsNew)
            session = ovtAE_NewSession(copy.get(), rec);
        else
            rec->session = session;

        session->optionsDialogOpened = 0;
        if (session->pixBuffer) {
            memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(session->pixBuffer));
            session->pixBuffer = nullptr;
        }
        if (session->host) {
            DropUnfinishedRender(session->host);
            delete session->host;
            session->host = nullptr;
        }
        ovtHost* host = new ovtHost(BV_PLUGIN_AE, OVT_HOST_AE, true, true, true);
        session->host = host;
        SetupHostAppearance(host, &suites, false);
        wxCodec* codec = new wxCodec(nullptr);
        host->currentCodec = codec;
        codec->SetHost(host);

        ovtOS_Unseal(&rec->options);
        const A_Err setupErr = SetupCodecInformation(suites, codec, out, &rec->options);
        wxString outputText = ovtAE_WidenUTF16(outputLock.data(), outputBytes);
        wxString projectText = ovtAE_WidenUTF16(projectLock.data(), projectBytes);
        codec->compId = LastRender_CompID;
        ovtOS_ToCodecInfo(&rec->options, codec->info, false);
        wxCodecInfo_SetInfo(codec->info);

        // A render that cannot be described starts no encoder.
        if (setupErr != A_Err_NONE)
            codec->ShowError(wxString::Format(
                "After Effects could not describe the output to render (error %d).",
                static_cast<int>(setupErr)));
        bool failed = setupErr != A_Err_NONE || !AudioFormatAccepted(codec);
        if (!failed)
            failed = codec->ValidateFilePath(codec->info, outputText, projectText) != 0 ||
                     codec->Launch();

        bool hostFailed = outputLock.Unlock() != A_Err_NONE;
        hostFailed |= outputPath.Free() != A_Err_NONE;
        hostFailed |= projectLock.Unlock() != A_Err_NONE;
        hostFailed |= projectPath.Free() != A_Err_NONE;
        hostFailed |= optionsLock.Unlock() != A_Err_NONE;
        hostFailed |= copyLock.Unlock() != A_Err_NONE;

        void* replaced = nullptr;
        if (io->AEGP_SetOutSpecOptionsHandle(out, copy.get(), &replaced) != A_Err_NONE) {
            // The handle that holds the session stays installed; a fresh session goes with the
            // copy.
            if (sessionIsNew) {
                DropUnfinishedRender(session->host);
                ovtAE_ForgetSession(session);
            }
            return A_Err_GENERIC;
        }
        AEGP_MemHandle installed = copy.Release();
        ovtAE_MoveSession(session, installed);
        if (replaced && replaced != installed)
            hostFailed |=
                memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(replaced)) != A_Err_NONE;
        return failed || hostFailed ? A_Err_GENERIC : A_Err_NONE;
    });
}
