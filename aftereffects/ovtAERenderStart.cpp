// Start of a render: the render's copy of the options handle, the host object and encoding
// session, the export description, and the launch.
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
    if (!asked.Lower().EndsWith("." + ext.Lower()))
        codec->ShowError("The codec chosen (" + wxString(codec->info->productTag) + ") writes ." +
                         ext + " files, but After Effects renders this output to " + hostPath +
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

// Builds the render's host object and encoding session for the copy `rec`, describes the export
// and launches it. False when the render cannot go on; the session holds the reason.
bool PrepareAndLaunch(AEGP_SuiteHandler& suites, AEIO_OutSpecH out, bvHostSession* session,
                      ovtAEData* rec, bool optionsIntact, wxString outputPath, wxString projectPath)
{
    ovtHost* host = ovtAE_NewHost(session, suites);
    SetupHostAppearance(host, &suites, false);
    wxCodec* codec = ovtExportRun::NewSession(host, nullptr);
    ovtAERender* render = ovtAE_BeginRender(session, out);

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

}  // namespace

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
        const bool optionsIntact = ovtAE_LoadOptions(source, optionsBytes, &rec->options);
        const bool sessionIsNew = session == nullptr;
        if (sessionIsNew)
            session = ovtAE_NewSession(copy.get(), rec);
        else
            rec->session = session;
        session->optionsDialogOpened = 0;

        const bool launched = PrepareAndLaunch(suites, out, session, rec, optionsIntact,
                                               ovtAE_WidenUTF16(outputLock.data(), outputBytes),
                                               ovtAE_WidenUTF16(projectLock.data(), projectBytes));

        A_Err hostErr = outputLock.Unlock();
        const auto keep = [&hostErr](A_Err e) {
            if (hostErr == A_Err_NONE)
                hostErr = e;
        };
        keep(outputPath.Free());
        keep(projectLock.Unlock());
        keep(projectPath.Free());
        keep(optionsLock.Unlock());
        keep(copyLock.Unlock());

        void* replaced = nullptr;
        const A_Err installErr = io->AEGP_SetOutSpecOptionsHandle(out, copy.get(), &replaced);
        keep(installErr);
        if (installErr == A_Err_NONE) {
            AEGP_MemHandle installed = copy.Release();
            ovtAE_MoveSession(session, installed);
            if (replaced && replaced != installed)
                keep(memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(replaced)));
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
            {
                ovtAERenderBinding binding(render, suites, nullptr, memId);
                const std::string report = ovtAE_FailureReport(render->Finish());
                suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id, report.c_str());
            }
            ovtAE_ForgetSession(session, suites);
            return A_Err_GENERIC;
        }
        return launched && !render->codec()->HasError() ? A_Err_NONE : A_Err_GENERIC;
    });
}
