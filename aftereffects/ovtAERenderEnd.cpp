// End of a render: the movie finished (or the failure settled), everything the render made given
// back, and the verdict told to After Effects.
#include <string>

#include <wx/string.h>

#include "bvHostSession.h"
#include "ovtAE.h"
#include "ovtAERender.h"
#include "ovtAESessions.h"
#include "wxCodec.h"

namespace {

// Ends the render kept for the session: finished, or failed with the cause told to the host. The
// render's encoding session, its buffer and the session of the handle go together. Answers the
// verdict for After Effects.
A_Err EndRenderOf(bvHostSession* session, AEGP_MemHandle handle, ovtAEData* rec,
                  const AEGP_SuiteHandler& suites)
{
    bool failed = false;
    bool cancelled = false;
    std::string report;
    if (ovtAERender* render = ovtAE_RenderOf(session)) {
        ovtAERenderBinding binding(render, suites, rec, 0);
        const ovtExportResult& result = render->Finish();
        failed = result.failed;
        cancelled = result.cancelled;
        report =
            failed ? ovtAE_FailureReport(result, render->hostPath()) : ovtAE_WarningReport(result);
    }
    if (handle && rec)
        ovtAE_DeleteSession(handle, rec, suites);
    else
        ovtAE_ForgetSession(session, suites);
    // A movie that was not written must not pass for one: the host hears of it, with the cause
    // and the session log. A render the user cancelled needs no error: the host stopped it. A
    // finished movie is a finished render; what the user should know of it all the same (a
    // session log that could not follow it) is told without failing it.
    if (cancelled)
        return A_Err_NONE;
    if (!report.empty())
        suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id, report.c_str());
    return failed ? A_Err_GENERIC : A_Err_NONE;
}

// The options handle could not be had at the end, but a render of this output runs: it fails
// with that cause, its encoders stop and nothing of it stays, rather than running on unseen.
A_Err EndRenderWithoutHandle(AEIO_InData* in, AEIO_OutSpecH out, A_Err cause)
{
    ovtAERender* render = ovtAE_RenderOfSpec(out);
    if (!render)
        return cause;
    render->codec()->ShowErrorIfEmpty(
        cause != A_Err_NONE
            ? wxString::Format("After Effects failed a call at the end of the render (error %d).",
                               static_cast<int>(cause))
            : wxString("After Effects handed over no options at the end of the render."));
    bvHostSession* session = render->session();
    const A_Err ended = ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        return EndRenderOf(session, nullptr, nullptr, suites);
    });
    // Without the suites to end it properly, the render still must not outlive its end.
    if (ovtAE_RenderOfSpec(out) == render)
        ovtAE_AbandonSession(session);
    return ended != A_Err_NONE ? ended : A_Err_GENERIC;
}

}  // namespace

A_Err My_EndAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long)
{
    AEGPEnterFunction(OVTAE_EndAdding);
    A_Err cause = A_Err_NONE;
    const A_Err result = ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        ovtAERenderState state(suites.MemorySuite1());
        cause = state.Open(suites, out);
        if (cause != A_Err_NONE || !state.handle || !state.session)
            return A_Err_NONE;
        const A_Err verdict = EndRenderOf(state.session, state.handle, state.rec, suites);
        state.lock.Unlock();
        return verdict;
    });
    if (result != A_Err_NONE && result != A_Err_GENERIC && cause == A_Err_NONE)
        cause = result;
    if (ovtAE_RenderOfSpec(out))
        return EndRenderWithoutHandle(in, out, cause);
    return result;
}
