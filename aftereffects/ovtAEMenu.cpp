// The two Composition-menu commands: the global settings dialog and the codec descriptions in the
// render-queue comments, with the hooks that run and enable them.
#include <memory>

#include <wx/app.h>

#include "MyDialog.h"
#include "bvWXUtils.h"
#include "ovtAE.h"
#include "ovtHost.h"
#include "wxCodecInfo.h"

namespace {

// The global settings dialog on its Settings tab. The codec choices made in it are dropped;
// what the dialog saves itself on OK (the global settings) is all this command stores.
void RunSettingsDialog(AEGP_SuiteHandler& suites)
{
    struct Open {
        Open()
        {
            S_settings_dialog_open = 1;
            wxStart(true, true, true, true, "Ovelta", "Brenvik");
        }
        ~Open()
        {
            wxEnd();
            S_settings_dialog_open = 0;
        }
    } open;
    std::unique_ptr<ovtHost> host(new ovtHost(BV_PLUGIN_AE, OVT_HOST_AE, true, true, true));
    std::unique_ptr<wxCodecInfo> info(new wxCodecInfo());
    wxCodecInfo_Default(info.get(), true);
    SetupHostAppearance(host.get(), &suites, true);
    // Without a display the GUI library does not start, and no dialog can be shown.
    if (wxApp::GetInstance() &&
        UpdateOptions(host.get(), nullptr, info.get(), true) == OVT_DIALOG_OK)
        ovtAE_ReportUnsavedSettings(suites, host.get());
}

}  // namespace

A_Err CommandHook(AEGP_GlobalRefcon, AEGP_CommandRefcon, AEGP_Command command, AEGP_HookPriority,
                  A_Boolean, A_Boolean* handled)
{
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(S_basic_suite);
        // Another dialog of the module runs while the GUI library does.
        if (command == S_settings_command && !S_settings_dialog_open && !wxApp::GetInstance()) {
            RunSettingsDialog(suites);
            if (handled)
                *handled = 1;
            return A_Err_NONE;
        }
        if (command == S_describe_command && command != 0)
            return DescribeCodecsInComments(suites);
        if (handled)
            *handled = 0;
        return A_Err_NONE;
    });
}

A_Err UpdateMenuHook(AEGP_GlobalRefcon, AEGP_UpdateMenuRefcon, AEGP_WindowType)
{
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(S_basic_suite);
        const AEGP_CommandSuite1* commands = suites.CommandSuite1();
        A_Err err = commands->AEGP_EnableCommand(S_describe_command);
        if (err == A_Err_NONE)
            err = S_settings_dialog_open ? commands->AEGP_DisableCommand(S_settings_command)
                                         : commands->AEGP_EnableCommand(S_settings_command);
        return err;
    });
}
