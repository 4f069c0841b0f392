// The dialog's only entry point.
#include "MyDialog.h"

#include "DialogScript.h"
#include "SettingsDialog.h"
#include "ovtHost.h"

#include <wx/socket.h>

#include <climits>
#include <memory>

namespace {

int WindowExtent(std::int64_t stored)
{
    if (stored < INT_MIN || stored > INT_MAX)
        return -1;
    return static_cast<int>(stored);
}

}  // namespace

int UpdateOptions(ovtHost* host, void*, wxCodecInfo* info, bool openOnSettings)
{
    // Without a running GUI library (no display) there is no dialog to show; nothing changes.
    if (!host || !info || !wxTheApp)
        return OVT_DIALOG_CANCEL;

    if (!wxSocketBase::IsInitialized())
        wxSocketBase::Initialize();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Deleting the dialog must never end the caller's main loop.
    if (wxApp* app = dynamic_cast<wxApp*>(wxTheApp))
        app->SetExitOnFrameDelete(false);

    host->UpdatePopupTitle();
    MyDialog* dialog = new MyDialog(
        nullptr, wxString(host->popupTitle), wxPoint(0, 0),
        wxSize(WindowExtent(host->windowWidth), WindowExtent(host->windowHeight)), info, host,
        wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT,
        openOnSettings);

    std::unique_ptr<DialogScriptRunner> script = DialogScriptFromEnvironment(dialog);
    if (script)
        script->Start(150);

    dialog->Show(true);
    const int result = dialog->ShowModal();
    script.reset();
    delete dialog;
    return result;
}
