// End of a render: the movie finished (or the failure settled), everything the render made given
// back, and the verdict told to After Effects.
#include <string>

#include "bvHostSession.h"
#include "ovtAE.h"
#include "ovtAERender.h"
#include "ovtAESessions.h"

A_Err My_EndAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long)
{
    AEGPEnterFunction(OVTAE_EndAdding);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        ovtAERenderState state(suites.MemorySuite1());
        if (state.Open(suites, out) != A_Err_NONE || !state.handle || !state.session)
            return A_Err_NONE;

        bool failed = false;
        std::string report;
        if (ovtAERender* render = state.render) {
            ovtAERenderBinding binding(render, suites, state.rec, 0);
            const ovtExportResult& result = render->Finish();
            failed = result.failed;
            if (failed)
                report = ovtAE_FailureReport(result);
        }
        // The render's encoding session, its buffer and the session of the handle go together.
        ovtAE_DeleteSession(state.handle, state.rec, suites);
        state.lock.Unlock();

        // A movie that was not written must not pass for one: the host hears of it, with the
        // cause and the session log.
        if (!failed)
            return A_Err_NONE;
        suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id, report.c_str());
        return A_Err_GENERIC;
    });
}
