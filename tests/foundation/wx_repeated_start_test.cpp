// Starting and stopping the GUI library again and again inside one process, as a host that runs
// exports all day does (every export loads the settings, which starts and stops the library):
// nothing a start sets up may be lost. Checked by the leak checker of the sanitizer build, in a
// child process without a display, where the toolkit refuses to start after the library has set
// up part of itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>

#include "bvWXUtils.h"
#include "ovtTestEnv.h"

// The leak checker's own entry: reports what is unreachable now and answers 1 when anything is.
extern "C" int __lsan_do_recoverable_leak_check();

namespace {

[[noreturn]] void RepeatedStartsWithDisplay(const char* display)
{
    ovttest::UseDisplay(display);
    for (int i = 0; i < 10; ++i) {
        wxStart(false, false, true, true, "Ovelta", "Brenvik");
        wxEnd();
    }
    const bool stopped = wxApp::GetInstance() == nullptr;
    std::_Exit(stopped && __lsan_do_recoverable_leak_check() == 0 ? 0 : 1);
}

class WxRepeatedStart : public ovttest::TempHomeTest {};

TEST_F(WxRepeatedStart, StartsThatFindNoDisplayLoseNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No display named at all, and one nobody serves.
    EXPECT_EXIT(RepeatedStartsWithDisplay(nullptr), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RepeatedStartsWithDisplay(":987"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
