// The non-window tests need the library's base (threads, streams, logging) but no display: they
// run with a console application object.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

namespace {

wxAppConsole* CreateConsoleApp() { return new wxAppConsole; }

class ConsoleAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        wxApp::SetInitializerFunction(CreateConsoleApp);
        ASSERT_TRUE(wxInitialize());
    }
    void TearDown() override { wxUninitialize(); }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ConsoleAppEnvironment);

}  // namespace
