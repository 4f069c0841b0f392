/*
 * Asks the user about a newer build through two replaceable hooks, the question and the clock,
 * which share one mutex. A call must pass the build test and then the week test before it asks,
 * and a cancelled question starts a new week just as an accepted one does.
 */
#include "ovtUpdateCheck.h"

#include <cstdint>
#include <mutex>

#include <wx/msgdlg.h>

#include "bvWXUtils.h"
#include "ovtHost.h"

namespace {

constexpr std::int64_t kWeekSeconds = 604800;

std::mutex g_hooksMutex;
ovtUpdateQuestion g_question;
ovtUpdateClock g_clock;

}  // namespace

ovtUpdateQuestion ovtSetUpdateQuestion(ovtUpdateQuestion question)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    ovtUpdateQuestion old = std::move(g_question);
    g_question = std::move(question);
    return old;
}

ovtUpdateClock ovtSetUpdateClock(ovtUpdateClock clock)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    ovtUpdateClock old = std::move(g_clock);
    g_clock = std::move(clock);
    return old;
}

wxString ovtDownloadPageUrl()
{
    return wxString::FromUTF8(bksSiteBase().c_str()) + "/ovelta/download";
}

bool ovtAskForNewVersion(ovtHost* host, unsigned long build)
{
    if (!host)
        return false;
    if (static_cast<unsigned long long>(host->latestKnownBuild) >= build)
        return false;

    ovtUpdateQuestion question;
    ovtUpdateClock clock;
    {
        // Copying the hooks lets them run without the lock; a hook that called one of the setters
        // would otherwise block on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_hooksMutex);
        question = g_question;
        clock = g_clock;
    }
    const std::int64_t now =
        clock ? static_cast<std::int64_t>(clock()) : static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t last = host->onlineUpdateCheckLastTime;
    // Zero means no question yet. With last at 1000, a now of 605800 is still too early, and
    // 605801 asks.
    if (last != 0 && !(now - last > kWeekSeconds))
        return false;

    const wxString site = wxString::FromUTF8(bksSiteBase().c_str()) + "/";
    const wxString caption = "Update !";
    const wxString text = "A new version of Ovelta is available ! Download now on " + site +
                          " \n Please click OK to be redirected to our website";
    bool accepted;
    if (question) {
        accepted = question(caption, text);
    } else {
        accepted = wxMessageBox(text, caption, wxOK | wxCANCEL, nullptr) == wxOK;
    }
    if (accepted)
        bvOpenURL(ovtDownloadPageUrl());

    // The time is set after the load, so that loaded values can't replace it, and before the save.
    host->LoadSettingsINI();
    host->onlineUpdateCheckLastTime = now;
    host->SaveConfig();
    return true;
}
