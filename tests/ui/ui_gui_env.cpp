// Window tests: a private home with a pinned dialog font (DejaVu Sans), then the GUI library.
#include "bvWXUtils.h"
#include "ovtTestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <dlfcn.h>
#include <memory>
#include <string>

namespace {

// A failed wxWidgets check would open a message box and hang the run; make it a test failure.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond.ToStdString() << " (" << msg.ToStdString() << ") in "
                  << func.ToStdString() << " at " << file.ToStdString() << ":" << line;
}

// Sets the dialog font on GTK's live settings object. A settings file in the temporary home is
// not enough: with no settings daemon and a fresh font cache GTK may fall back to its built-in
// "Sans" before reading it, and measured sizes then depend on the machine.
void PinDialogFont()
{
    using GetDefault = void* (*)();
    using SetProperty = void (*)(void*, const char*, ...);
    auto getDefault = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    auto setProperty = reinterpret_cast<SetProperty>(dlsym(RTLD_DEFAULT, "g_object_set"));
    ASSERT_NE(getDefault, nullptr);
    ASSERT_NE(setProperty, nullptr);
    void* settings = getDefault();
    ASSERT_NE(settings, nullptr);
    setProperty(settings, "gtk-font-name", "DejaVu Sans 10", static_cast<const char*>(nullptr));
}

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home_ = std::make_unique<ovttest::ScopedTempHome>();
        // Fixed theme for stable pictures; read from the environment when GTK starts.
        setenv("GTK_THEME", "Adwaita", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // The maker's site is a closed loopback port unless a test starts its own server.
        setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);

        wxStart(true, false, true, false, "Ovelta", "Brenvik");
        ASSERT_NE(wxApp::GetInstance(), nullptr) << "no display: run under xvfb-run -a";
        wxSetAssertHandler(FailOnAssert);
        PinDialogFont();
        // The GUI library caches the default font on first use: take it now, with the pinned face.
        ASSERT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName(), "DejaVu Sans");
        // Log records go to the test output, never into message boxes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
    }
    void TearDown() override
    {
        wxEnd();
        home_.reset();
    }

private:
    std::unique_ptr<ovttest::ScopedTempHome> home_;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
