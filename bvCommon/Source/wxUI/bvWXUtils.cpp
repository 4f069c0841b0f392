#include "bvWXUtils.h"

#include <wx/gdicmn.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

namespace {

// Starting the library creates a plain wxApp through wxCreateApp.
struct AppCreatorRegistration {
    AppCreatorRegistration()
    {
        if (!wxApp::GetInitializerFunction())
            wxApp::SetInitializerFunction(wxCreateApp);
    }
};
const AppCreatorRegistration appCreatorRegistration;

// Every initialisation of the library sets these up afresh, and only the clean-up of a running
// application frees them: the stock pen, brush and font lists and the colour database.
void FreeStockObjects()
{
    wxDeleteStockLists();
    wxDELETE(wxTheColourDatabase);
}

}  // namespace

wxAppConsole* wxCreateApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Ovelta");
    return new wxApp;
}

wxApp* wxGetApp() { return wxDynamicCast(wxApp::GetInstance(), wxApp); }

bool wxStart(bool force, bool restart, bool init, bool skipOnInit, const char* appName,
             const char* vendorName)
{
    if (wxApp::GetInstance() && !force)
        return false;
    if (wxApp::GetInstance() && restart)
        wxEnd();
    if (!wxApp::GetInitializerFunction())
        wxApp::SetInitializerFunction(wxCreateApp);

    // Initialising again an application that runs would lose the stock objects of its first
    // start: let them go first.
    if (wxApp::GetInstance())
        FreeStockObjects();

    int argc = 0;
    bool started;
    {
        // Without a display the toolkit refuses to start and would report it through a GUI log
        // target that cannot be shown; the caller sees the failure as a missing application.
        wxLogNull quiet;
        started = wxEntryStart(argc, static_cast<wxChar**>(nullptr));
    }
    if (!started) {
        // The refused start had already set up the stock objects and undoes nothing: without
        // this, each export a host runs without a display would leave them behind.
        FreeStockObjects();
        return true;
    }

    wxAppConsole* app = wxApp::GetInstance();
    if (!app || !init)
        return true;
    if (!skipOnInit && !app->CallOnInit())
        return true;
    if (appName)
        app->SetAppName(wxString::FromUTF8(appName));
    if (vendorName)
        app->SetVendorName(wxString::FromUTF8(vendorName));
    // Per-user files go into the maker's folder, shared by all of its products.
    wxStandardPaths::Get().UseAppInfo(wxStandardPaths::AppInfo_VendorName);
    return true;
}

bool wxEnd()
{
    wxAppConsole* app = wxApp::GetInstance();
    if (!app)
        return true;
    // EnableLogging switches the global flag on the main thread and the calling thread's own flag
    // on any other thread.
    const bool previous = wxLog::EnableLogging(false);
    app->OnExit();
    wxEntryCleanup();
    wxLog::EnableLogging(previous);
    return true;
}
