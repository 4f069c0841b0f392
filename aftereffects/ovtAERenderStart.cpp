// Start of a render: the render's copy of the options handle, the host object and encoding
// session, the export description, and the launch.
#include <cstring>
#include <string>

#include <wx/string.h>

#include "bvHostSession.h"
#include "bvPathUtils.h"
#include "ovtAE.h"
#include "ovtAEHandles.h"
#include "ovtAERender.h"
#include "ovtAESessions.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

// Sample formats the encoder takes; anything else stops the render before an encoder starts.
bool AudioFormatAccepted(wxCodec* codec)
{
    const wxCodecInfo* info = codec->info;
    if (!info->hasAudio)
        return true;
    // Read as one or two channels, any other layout would come out as noise.
    if (info->channels != 1 && info->channels != 2) {
        codec->ShowError(wxString::Format(
            "The output module's sound has %d channels; Ovelta writes mono or stereo sound from "
            "After Effects. Choose mono or stereo in the output module settings.",
            static_cast<int>(info->channels)));
        return false;
    }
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

// The movie must land where After Effects looks for it: a codec whose container or name rules
// would make another file than the one the host named is refused before an encoder starts.
bool OutputLandsAtTheHostsPath(wxCodec* codec, const wxString& hostPath)
{
    wxString asked = hostPath;
    ExpandHomeDirectory(asked);
    if (codec->outputPath == asked)
        return true;
    const wxString real = codec->outputPath;
    const wxString ext = real.AfterLast('.');
    const bool otherKind = !asked.Lower().EndsWith("." + ext.Lower());
    // No output module writes GIF files, so no other module is there to choose.
    if (otherKind && codec->info->videoCodec == OVT_CODEC_GIF)
        codec->ShowError("GIF cannot be rendered from After Effects: Ovelta has no GIF output "
                         "module, and After Effects renders this output to " +
                         hostPath + ". Choose another codec in the output module settings.");
    else if (otherKind)
        codec->ShowError("The codec chosen, " + wxString(codec->info->longCodecName) +
                         ", writes ." + ext + " files, but After Effects renders this output to " +
                         hostPath +
                         ". Choose a codec that writes that kind of file, or the Ovelta output "
                         "module of its container.");
    else
        codec->ShowError("Ovelta would write " + real +
                         " where After Effects renders this output "
                         "to " +
                         hostPath +
                         " (a name suffix or the encoding options added to the "
                         "name in Ovelta Settings). Turn them off or rename the output.");
    return false;
}

// The render of `session` writing to `out`, with its host object and encoding session.
ovtAERender* NewRender(AEGP_SuiteHandler& suites, AEIO_OutSpecH out, bvHostSession* session)
{
    ovtHost* host = ovtAE_NewHost(session, suites);
    SetupHostAppearance(host, &suites, false);
    // The new encoding session becomes the host's current one, which the render takes up.
    [[maybe_unused]] wxCodec* codec = ovtExportRun::NewSession(host, nullptr);
    return ovtAE_BeginRender(session, out);
}

// Builds the render for the copy `rec`, describes the export and launches it. False when the
// render cannot go on; the session holds the reason.
bool PrepareAndLaunch(AEGP_SuiteHandler& suites, AEIO_OutSpecH out, bvHostSession* session,
                      ovtAEData* rec, bool optionsIntact, wxString outputPath, wxString projectPath)
{
    ovtAERender* render = NewRender(suites, out, session);
    wxCodec* codec = render->codec();
    render->SetHostPath(outputPath.ToStdWstring());

    ovtOS_Unseal(&rec->options);
    const A_Err setupErr = SetupCodecInformation(suites, codec, out, &rec->options);
    codec->compId = LastRender_CompID;
    ovtOS_ToCodecInfo(&rec->options, codec->info, false);
    wxCodecInfo_SetInfo(codec->info);

    // A render that cannot be described starts no encoder.
    if (setupErr != A_Err_NONE) {
        codec->ShowError(
            wxString::Format("After Effects could not describe the output to render (error %d).",
                             static_cast<int>(setupErr)));
        return false;
    }
    // Damaged options are not the user's choice: rendering the defaults instead would make
    // another movie, possibly in another container, than the one the user asked for.
    if (!optionsIntact) {
        codec->ShowError(kOvtAEDamagedOptionsText);
        return false;
    }
    if (!AudioFormatAccepted(codec))
        return false;
    // The paths the codec would write are known before anything starts: a file other than the
    // one the host named is refused, and the run then starts nothing.
    const wxString hostPath = outputPath;
    // A path naming a folder is refused as such by the run's beginning.
    if (codec->ValidateFilePath(codec->info, outputPath, projectPath) == 0 &&
        codec->PathProblem().empty())
        OutputLandsAtTheHostsPath(codec, hostPath);
    return render->run().Begin(outputPath, projectPath);
}

// What the start of a render takes from the host before the render exists: the project's and
// the output's paths and the options handle with the render's copy of it, each locked. Every one
// is given back on every way out of the callback.
struct StartHandles {
    explicit StartHandles(const AEGP_MemorySuite1* memory)
        : projectPath(memory), outputPath(memory), copy(memory), projectLock(memory),
          outputLock(memory), optionsLock(memory), copyLock(memory)
    {
    }
    ovtAEOwnedHandle projectPath, outputPath, copy;
    ovtAELock projectLock, outputLock, optionsLock, copyLock;
    AEGP_MemHandle original = nullptr;
    AEGP_MemSize projectBytes = 0, outputBytes = 0, optionsBytes = 0;
};

// Asks the host for what the render starts from, in order; the first failing call ends the
// asking, and its error is the answer, with the call's name in `failed`.
A_Err GatherStart(const AEGP_SuiteHandler& suites, AEIO_OutSpecH out, AEGP_PluginID memId,
                  StartHandles& h, const char** failed)
{
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
    A_Err err = A_Err_NONE;
    const auto failedAt = [&](const char* call, A_Err answer) {
        err = answer;
        *failed = call;
        return err != A_Err_NONE;
    };
    AEGP_ProjectH project = nullptr;
    if (failedAt("AEGP_GetProjectByIndex",
                 suites.ProjSuite9()->AEGP_GetProjectByIndex(0, &project)) ||
        failedAt("AEGP_GetProjectPath",
                 suites.ProjSuite9()->AEGP_GetProjectPath(project, h.projectPath.receive())))
        return err;
    if (h.projectPath.get() &&
        (failedAt("AEGP_GetMemHandleSize",
                  memory->AEGP_GetMemHandleSize(h.projectPath.get(), &h.projectBytes)) ||
         failedAt("AEGP_LockMemHandle", h.projectLock.Lock(h.projectPath.get()))))
        return err;
    A_Boolean reserved = 0;
    if (failedAt("AEGP_GetOutSpecFilePath",
                 io->AEGP_GetOutSpecFilePath(out, h.outputPath.receive(), &reserved)))
        return err;
    if (h.outputPath.get() &&
        (failedAt("AEGP_GetMemHandleSize",
                  memory->AEGP_GetMemHandleSize(h.outputPath.get(), &h.outputBytes)) ||
         failedAt("AEGP_LockMemHandle", h.outputLock.Lock(h.outputPath.get()))))
        return err;
    void* options = nullptr;
    if (failedAt("AEGP_GetOutSpecOptionsHandle", io->AEGP_GetOutSpecOptionsHandle(out, &options)) ||
        failedAt("AEGP_GetOutSpecOptionsHandle", options ? A_Err_NONE : A_Err_PARAMETER))
        return err;
    h.original = static_cast<AEGP_MemHandle>(options);
    if (failedAt("AEGP_NewMemHandle",
                 memory->AEGP_NewMemHandle(memId, "InitOutputSpec options", OVTAE_DATA_SIZE,
                                           AEGP_MemFlag_CLEAR, h.copy.receive())) ||
        failedAt("AEGP_NewMemHandle", h.copy.get() ? A_Err_NONE : A_Err_ALLOC) ||
        failedAt("AEGP_GetMemHandleSize",
                 memory->AEGP_GetMemHandleSize(h.original, &h.optionsBytes)) ||
        failedAt("AEGP_LockMemHandle", h.optionsLock.Lock(h.original)) ||
        failedAt("AEGP_LockMemHandle", h.copyLock.Lock(h.copy.get())))
        return err;
    return A_Err_NONE;
}

// Ends a render in the callback that started it, when no options handle is left to end it: its
// cause goes into its session log and is told to the host with the log's path, as at any end.
void EndRenderNow(bvHostSession* session, ovtAERender* render, const AEGP_SuiteHandler& suites,
                  AEGP_PluginID memId)
{
    {
        ovtAERenderBinding binding(render, suites, nullptr, memId);
        const std::string report = ovtAE_FailureReport(render->Finish(), render->hostPath());
        try {
            suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id, report.c_str());
        } catch (const AEGP_SuiteError&) {
            // Without the Utility suite nothing can be told; the start's error still fails it.
        }
    }
    ovtAE_ForgetSession(session, suites);
}

// A start that failed before the render had a session of its own: a render is made for the
// failure alone, with the default options and no encoder, so that it ends on the road every failed
// render takes (the cause in the session log, told to the host with the log's path).
A_Err FailStart(const AEGP_SuiteHandler& suites, AEIO_OutSpecH out, AEGP_PluginID memId,
                const wxString& cause)
{
    ovtAEData scratch;
    std::memset(&scratch, 0, sizeof scratch);
    ovtOS_Default(&scratch.options);
    bvHostSession* session = ovtAE_NewSession(nullptr, &scratch);
    ovtAERender* render = NewRender(const_cast<AEGP_SuiteHandler&>(suites), out, session);
    wxCodec* codec = render->codec();
    codec->info = new wxCodecInfo();
    ovtOS_ToCodecInfo(&scratch.options, codec->info, false);
    codec->ShowError(cause);
    EndRenderNow(session, render, suites, memId);
    return A_Err_GENERIC;
}

wxString StartCallFailed(A_Err err, const char* call)
{
    return wxString::Format("After Effects failed a call at the start of the render (error %d "
                            "from %s).",
                            static_cast<int>(err), call);
}

wxString StartSuiteMissing(A_Err err)
{
    return wxString::Format("After Effects could not provide a suite the render needs (error %d).",
                            static_cast<int>(err));
}

}  // namespace

A_Err My_StartAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long, AEGP_PluginID memId)
{
    AEGPEnterFunction(OVTAE_StartAdding);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        // Whatever fails before the render exists fails it all the same, with the cause told.
        const AEGP_MemorySuite1* memory = nullptr;
        const AEGP_IOOutSuite7* io = nullptr;
        try {
            memory = suites.MemorySuite1();
            io = suites.IOOutSuite7();
        } catch (const AEGP_SuiteError& e) {
            return FailStart(suites, out, memId, StartSuiteMissing(e.err));
        }
        StartHandles h(memory);
        const char* failedCall = "";
        A_Err gathered = A_Err_NONE;
        try {
            gathered = GatherStart(suites, out, memId, h, &failedCall);
        } catch (const AEGP_SuiteError& e) {
            return FailStart(suites, out, memId, StartSuiteMissing(e.err));
        }
        if (gathered != A_Err_NONE)
            return FailStart(suites, out, memId, StartCallFailed(gathered, failedCall));

        // The copy takes the options and the session of the handle it replaces; a handle
        // without a session of its own (reopened, copied by the host) gets a fresh one.
        ovtAEData* source = static_cast<ovtAEData*>(h.optionsLock.data());
        ovtAEData* rec = static_cast<ovtAEData*>(h.copyLock.data());
        bvHostSession* session =
            h.optionsBytes == OVTAE_DATA_SIZE ? ovtAE_OwnSession(h.original, source) : nullptr;
        const bool optionsIntact = ovtAE_LoadOptions(source, h.optionsBytes, &rec->options);
        const bool sessionIsNew = session == nullptr;
        if (sessionIsNew)
            session = ovtAE_NewSession(h.copy.get(), rec);
        else
            rec->session = session;
        session->optionsDialogOpened = 0;

        const bool launched =
            PrepareAndLaunch(suites, out, session, rec, optionsIntact,
                             ovtAE_WidenUTF16(h.outputLock.data(), h.outputBytes),
                             ovtAE_WidenUTF16(h.projectLock.data(), h.projectBytes));
        A_Err hostErr = h.outputLock.Unlock();
        const auto keep = [&hostErr](A_Err e) {
            if (hostErr == A_Err_NONE)
                hostErr = e;
        };
        keep(h.outputPath.Free());
        keep(h.projectLock.Unlock());
        keep(h.projectPath.Free());
        keep(h.optionsLock.Unlock());
        keep(h.copyLock.Unlock());

        void* replaced = nullptr;
        const A_Err installErr = io->AEGP_SetOutSpecOptionsHandle(out, h.copy.get(), &replaced);
        keep(installErr);
        if (installErr == A_Err_NONE) {
            AEGP_MemHandle installed = h.copy.Release();
            ovtAE_MoveSession(session, installed);
            if (replaced && replaced != installed)
                keep(ovtAE_FreeHandle(memory, static_cast<AEGP_MemHandle>(replaced)));
        }

        // A host failure stops the render with that cause, told at its end like any other.
        ovtAERender* render = ovtAE_RenderOf(session);
        if (hostErr != A_Err_NONE)
            render->codec()->ShowErrorIfEmpty(wxString::Format(
                "After Effects failed a call at the start of the render (error %d).",
                static_cast<int>(hostErr)));
        // Not installed, the copy is gone: the handle that held the session before stays and
        // ends the render. A session made for the copy has no handle left, so its render ends
        // now and says why.
        if (installErr != A_Err_NONE && sessionIsNew) {
            EndRenderNow(session, render, suites, memId);
            return A_Err_GENERIC;
        }
        return launched && !render->codec()->HasError() ? A_Err_NONE : A_Err_GENERIC;
    });
}
