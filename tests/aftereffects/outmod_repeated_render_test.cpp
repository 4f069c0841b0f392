// Render after render in one host process, as After Effects works through a render queue all day:
// under the sanitizer build's leak checker, ten renders leave nothing unreachable behind. Runs in a
// child process without a display, as a render farm does (every render loads the settings, which
// tries to start the GUI library).
#include <cstdlib>

#include "OutmodTestSupport.h"

// The leak checker's own entry: reports what is unreachable now and answers 1 when anything is.
extern "C" int __lsan_do_recoverable_leak_check();

namespace {

using namespace outmod;

class RepeatedRenders : public OutmodTest {
protected:
    [[noreturn]] void RenderTenTimesWithoutDisplay()
    {
        ovttest::UseDisplay(nullptr);
        sae::Composition comp;
        comp.width = 64;
        comp.height = 48;
        comp.frames = 2;
        bool rendered = true;
        for (int i = 0; i < 10; ++i) {
            sae::OutputModule* module = AddModule(mov, comp);
            const std::string movie = outDir + "/render" + std::to_string(i) + ".mov";
            const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
            rendered = rendered && r.startAdding == A_Err_NONE && r.endAdding == A_Err_NONE &&
                       r.framesDelivered == comp.frames;
        }
        host.reset();
        std::_Exit(rendered && __lsan_do_recoverable_leak_check() == 0 ? 0 : 1);
    }
};

TEST_F(RepeatedRenders, TenRendersLoseNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RenderTenTimesWithoutDisplay(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
