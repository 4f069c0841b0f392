// Linked into every GUI test program: before the first test, waits until the X display accepts a
// connection and keeps that connection open until the program ends.
//
// The X server resets itself whenever its last client leaves, and a client that connects during
// the reset is refused. With one process per test case, a parallel run passes through such
// moments all the time, and the GUI library then finds no display. Holding a connection of our own
// from the start means the server cannot reset while this program runs; waiting for it means a
// program that starts during a reset waits for the display instead of failing without one.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "ovtTestWait.h"

namespace {

class DisplayHold : public ::testing::EmptyTestEventListener {
public:
    ~DisplayHold() override
    {
        if (display_)
            XCloseDisplay(display_);
    }

    // Runs once before any environment or test; not at all when tests are only listed.
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            return;  // the tests that need a display report its absence themselves
        ovttest::WaitUntil([this] { return (display_ = XOpenDisplay(nullptr)) != nullptr; });
        if (!display_)
            std::fprintf(stderr, "the display %s never accepted a connection\n", name);
    }

private:
    Display* display_ = nullptr;
};

// The listener list owns and deletes the hold when the program ends.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DisplayHold);
    return true;
}();

}  // namespace
