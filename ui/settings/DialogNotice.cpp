/*
 * Shows a notice through a replaceable function, or in a message box when none is set.
 */
#include "DialogNotice.h"

#include <mutex>
#include <utility>

#include <wx/msgdlg.h>

namespace {

std::mutex g_noticeMutex;
ovtDialogNotice g_notice;

}  // namespace

ovtDialogNotice ovtSetDialogNotice(ovtDialogNotice notice)
{
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    ovtDialogNotice previous = std::move(g_notice);
    g_notice = std::move(notice);
    return previous;
}

void ovtShowDialogNotice(wxWindow* parent, const wxString& text)
{
    // Copied under the lock but called after its release: a notice may block for long or replace
    // the function itself, which would deadlock on this mutex.
    ovtDialogNotice notice;
    {
        std::lock_guard<std::mutex> lock(g_noticeMutex);
        notice = g_notice;
    }
    if (notice)
        notice(parent, text);
    else
        wxMessageBox(text, "Ovelta", wxOK | wxICON_WARNING, parent);
}
