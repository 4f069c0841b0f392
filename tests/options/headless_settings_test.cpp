// Exports run without a display: loading the settings must still read the file, show nothing
// and keep the process alive. This program removes its display before anything starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <wx/app.h>

#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtTestEnv.h"

// Starting the GUI toolkit (or failing to, without a display) leaves allocations inside the
// toolkit's own libraries that the leak checker would otherwise report against this program.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:wxInitializeStockLists\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libfontconfig.so\nleak:libatk-bridge-2.0.so\n";
}

namespace {

const bool kNoDisplay = [] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    return true;
}();

class HeadlessSettings : public ovttest::TempHomeTest {};

TEST_F(HeadlessSettings, SettingsAreReadAndTheMissingDisplayNoted)
{
    ASSERT_TRUE(kNoDisplay);
    const std::string local = tempHome.configHome() + "/Brenvik/Ovelta/";
    mkdir(tempHome.configHome().c_str(), 0755);
    mkdir((tempHome.configHome() + "/Brenvik").c_str(), 0755);
    mkdir(local.c_str(), 0755);
    std::ofstream(local + "Config.ini") << "version=11102\nwriteLog=1\nffmpegDir=/opt/enc\n";

    ovtHost host(BV_PLUGIN_PPRO, OVT_HOST_AME, true, true, true);
    EXPECT_EQ(wxTheApp, nullptr);
    EXPECT_TRUE(host.writeLog);
    EXPECT_EQ(host.ffmpegDir, L"/opt/enc");
    EXPECT_EQ(host.firstRun, 0);
    ASSERT_NE(host.errorHandler, nullptr);
    // Nothing failed: the missing display is a note, which stops no export.
    EXPECT_EQ(host.errorHandler->errorOccurred, 0);
    EXPECT_NE(host.errorHandler->lastNote.Get().Find("settings were read without it"), wxNOT_FOUND);

    // A first run without a display still creates the file.
    std::remove((local + "Config.ini").c_str());
    host.LoadSettingsINI();
    EXPECT_EQ(host.configCreated, 1);
    EXPECT_TRUE(std::ifstream(local + "Config.ini").good());
}

}  // namespace
