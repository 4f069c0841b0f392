// Window tests: a private home with a pinned dialog font (DejaVu Sans), then the GUI library.
#include "bvWXUtils.h"
#include "ovtTestEnv.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

// A failed wxWidgets check would open a message box and hang the run; make it a test failure.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "wx assertion " << cond.ToStdString() << " (" << msg.ToStdString() << ") in "
                << func.ToStdString() << " at " << file.ToStdString() << ":" << line;
}

class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<ovttest::ScopedTempHome>();
    // GTK reads its settings from XDG_CONFIG_HOME, which now points into the temporary home.
    const std::string gtkDir = home_->configHome() + "/gtk-3.0";
    mkdir(home_->configHome().c_str(), 0755);
    mkdir(gtkDir.c_str(), 0755);
    FILE* f = std::fopen((gtkDir + "/settings.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[Settings]\ngtk-font-name=DejaVu Sans 10\ngtk-theme-name=Adwaita\n", f);
    std::fclose(f);
    setenv("NO_AT_BRIDGE", "1", 1);
    // The maker's site is a closed loopback port unless a test starts its own server.
    setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);

    wxStart(true, false, true, false, "Ovelta", "Brenvik");
    ASSERT_NE(wxApp::GetInstance(), nullptr) << "no display: run under xvfb-run -a";
    wxSetAssertHandler(FailOnAssert);
    // GTK loads its settings on first use: make that happen now, while XDG_CONFIG_HOME still
    // points at the folder with the pinned font (test fixtures move it later).
    wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Log records go to the test output, never into message boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);
  }
  void TearDown() override {
    wxEnd();
    home_.reset();
  }

 private:
  std::unique_ptr<ovttest::ScopedTempHome> home_;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
