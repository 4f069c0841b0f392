// The codec settings dialog for one output module's options.
#include <string>

#include <wx/app.h>

#include "MyDialog.h"
#include "bvHostSession.h"
#include "bvWXUtils.h"
#include "ovtAE.h"
#include "ovtAEHandles.h"
#include "ovtAESessions.h"
#include "ovtHost.h"
#include "wxCodecInfo.h"

namespace {

// The GUI library's lifetime around one dialog, and the session's dialog flag, on every way out.
class DialogRun {
public:
    explicit DialogRun(bvHostSession* session) : session_(session)
    {
        session_->optionsDialogOpened = 1;
        wxStart(true, true, true, true, "Ovelta", "Brenvik");
    }
    ~DialogRun()
    {
        wxEnd();
        session_->optionsDialogOpened = 0;
    }
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;

private:
    bvHostSession* session_;
};

}  // namespace

void ovtAE_ReportUnsavedSettings(const AEGP_SuiteHandler& suites, const ovtHost* host)
{
    if (!host || host->saveProblem.empty())
        return;
    const std::string text =
        std::string(wxString("Ovelta warning: " + host->saveProblem).utf8_str());
    suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id, text.c_str());
}

A_Err My_UserOptionsDialog(AEIO_InData* in, AEIO_OutSpecH out, const PF_LayerDef*,
                           A_Boolean* userInteracted)
{
    AEGPEnterFunction(OVTAE_UserOptionsDialog);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_IOOutSuite7* io = suites.IOOutSuite7();
        void* options = nullptr;
        A_Err err = io->AEGP_GetOutSpecOptionsHandle(out, &options);
        if (err != A_Err_NONE || !options)
            return err;
        AEGP_MemHandle handle = static_cast<AEGP_MemHandle>(options);
        // The dialog writes the options back: an older project's handle takes the current form.
        if ((err = ovtAE_NormalizeOptionsHandle(suites, handle)) != A_Err_NONE)
            return err;

        ovtAELock lock(suites.MemorySuite1());
        if ((err = lock.Lock(handle)) != A_Err_NONE)
            return err;
        ovtAEData* rec = static_cast<ovtAEData*>(lock.data());
        // A handle reopened from a project or copied by the host has no session of its own yet.
        bvHostSession* session = ovtAE_SessionFor(handle, rec);

        // Another dialog of the module runs when the GUI library does.
        if (!session->optionsDialogOpened && !wxApp::GetInstance()) {
            DialogRun run(session);
            ovtAE_NewHost(session, suites);
            SetupHostAppearance(session->host, &suites, true);
            ovtOS_ToCodecInfo(&rec->options, session->info, false);
            // Without a display the GUI library does not start, and no dialog can be shown.
            if (wxApp::GetInstance() &&
                UpdateOptions(session->host, nullptr, session->info, false) == OVT_DIALOG_OK) {
                ovtOS_FromCodecInfo(session->info, &rec->options);
                ovtOS_Seal(&rec->options);
                wxCodecInfo_SetInfo(session->info);
                if (userInteracted)
                    *userInteracted = 1;
                ovtAE_ReportUnsavedSettings(suites, session->host);
            }
        }

        if ((err = lock.Unlock()) != A_Err_NONE)
            return err;
        // Installing the same handle again tells the host the options may have changed.
        void* previous = nullptr;
        return io->AEGP_SetOutSpecOptionsHandle(out, handle, &previous);
    });
}
