// Fixture of the frame tests: a host object in a private home, the launcher captured, and a way
// to run a modal frame with an action inside its loop.
#pragma once

#include "bvWXUtils.h"
#include "ovtTestEnv.h"
#include "uiGuiSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// Every frame test gets a host object whose site addresses point at a closed loopback port, so
// nothing can reach outside even by mistake; tests that need a server replace them.
class PopupTest : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        host->UpdateColors();
        host->userGuideUrl = "about:blank";
        previousLauncher_ = bvSetLauncher([this](const bvLaunchRequest& request) {
            launched.push_back(request.target);
            return true;
        });
    }
    void TearDown() override
    {
        bvSetLauncher(previousLauncher_);
        host.reset();
        setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
    }

    // Shows `dialog` modally, runs `action` inside its loop and answers ShowModal's result. A
    // watchdog ends a loop that the action failed to end.
    static int RunModal(StubPopup* dialog, std::function<void()> action)
    {
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [dialog](wxTimerEvent&) {
            ADD_FAILURE() << "the dialog did not close";
            if (dialog->IsModal())
                dialog->EndModal(-1);
        });
        watchdog.StartOnce(kDialogLimitMs);
        dialog->CallAfter([action] { action(); });
        return dialog->ShowModal();
    }

    std::unique_ptr<ovtHost> host;
    std::vector<std::string> launched;

private:
    bvLauncher previousLauncher_;
};

}  // namespace uitest
