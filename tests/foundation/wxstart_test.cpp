// Starting and stopping the GUI library as the plug-ins and the desktop tool do. Needs a display
// (runs under xvfb-run) except for the no-display road, which runs in child processes.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "bvWXUtils.h"
#include "ovtTestEnv.h"

namespace {

class WxLifetime : public ovttest::TempHomeTest {
protected:
    void TearDown() override { wxEnd(); }
};

// Child process body: no display at all, or one that cannot be reached.
[[noreturn]] void startWithout(const char* display)
{
    ovttest::UseDisplay(display);
    const bool answered = wxStart(true, true, true, true, "Ovelta", "Brenvik");
    const bool noApp = wxApp::GetInstance() == nullptr;
    wxEnd();
    std::_Exit(answered && noApp ? 0 : 1);
}

}  // namespace

TEST_F(WxLifetime, StartCreatesAPlainAppWithNames)
{
    ASSERT_EQ(wxApp::GetInstance(), nullptr);
    EXPECT_TRUE(wxStart(true, true, true, true, "Ovelta", "Brenvik"));
    ASSERT_NE(wxGetApp(), nullptr);
    EXPECT_EQ(wxGetApp(), wxApp::GetInstance());
    EXPECT_EQ(wxTheApp->GetAppName(), L"Ovelta");
    EXPECT_EQ(wxTheApp->GetVendorName(), L"Brenvik");
    // Per-user files go to the maker's folder, not a folder per product.
    const wxString dataDir = wxStandardPaths::Get().GetUserDataDir();
    EXPECT_TRUE(dataDir.EndsWith(L"Brenvik")) << dataDir;
    EXPECT_FALSE(dataDir.Contains(L"Ovelta")) << dataDir;
}

TEST_F(WxLifetime, StartWithoutForceLeavesARunningAppAlone)
{
    ASSERT_TRUE(wxStart(false, false, true, false, "Ovelta", "Brenvik"));
    wxAppConsole* app = wxApp::GetInstance();
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(wxStart(false, false, true, true, "Other", "Other"));
    EXPECT_EQ(wxApp::GetInstance(), app);
    EXPECT_EQ(app->GetAppName(), L"Ovelta");

    // Forced without restart: the library is initialised again on the same object.
    EXPECT_TRUE(wxStart(true, false, true, true, "Ovelta", "Brenvik"));
    EXPECT_EQ(wxApp::GetInstance(), app);
}

TEST_F(WxLifetime, RepeatedCyclesAndDoubleEnd)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(wxStart(true, true, true, true, "Ovelta", "Brenvik"));
        EXPECT_NE(wxApp::GetInstance(), nullptr);
        // A restart replaces the running application.
        EXPECT_TRUE(wxStart(true, true, true, true, "Ovelta", "Brenvik"));
        EXPECT_NE(wxApp::GetInstance(), nullptr);
        EXPECT_TRUE(wxEnd());
        EXPECT_EQ(wxApp::GetInstance(), nullptr);
        EXPECT_TRUE(wxEnd());
    }
}

TEST_F(WxLifetime, EndGivesBackTheLoggingStateItFound)
{
    // A plug-in stops the library inside a host: logging must come back as the host had it.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        ASSERT_TRUE(wxStart(true, true, true, true, "Ovelta", "Brenvik"));
        wxLog::EnableLogging(enabled);
        EXPECT_TRUE(wxEnd());
        EXPECT_EQ(wxLog::IsEnabled(), enabled);
    }
    wxLog::EnableLogging(true);
}

TEST_F(WxLifetime, WithoutInitNamesAreNotSet)
{
    EXPECT_TRUE(wxStart(true, true, false, true, "Named", "Maker"));
    ASSERT_NE(wxApp::GetInstance(), nullptr);
    EXPECT_NE(wxTheApp->GetVendorName(), L"Maker");
}

class WxNoDisplay : public ovttest::TempHomeTest {};

TEST_F(WxNoDisplay, StartAnswersTrueWithoutCrashing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithout(nullptr), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(startWithout(":987"), ::testing::ExitedWithCode(0), "");
}
