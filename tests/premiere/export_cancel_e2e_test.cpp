// The user's cancel, as the host tells it: the progress update and the export loop answer
// exportReturn_Abort. Wherever it comes, the export stops its encoders, leaves nothing of itself,
// not even a session log (an older file at the path stays as it was), and answers the host's own
// cancel, with no error event: the user knows why the export stopped.
#include <unistd.h>

#include <fstream>

#include "PremiereTestSupport.h"
#include "ovtTestProcess.h"

using namespace prtest;
using prhost::Host;

namespace {

struct CancelCase {
    const char* name;
    bool audio;
    int frames;
    std::function<void(Host&)> cancel;
    const char* fakeMode;  // how the video encoder behaves: "" as the stock one
};

std::ostream& operator<<(std::ostream& o, const CancelCase& c) { return o << c.name; }

class Cancels : public PremiereTest, public ::testing::WithParamInterface<CancelCase> {
protected:
    void TearDown() override
    {
        for (const char* name : {"FFTORLIN_FFMPEG", "FAKE_PIDS", "FAKE_ROLE", "FAKE_MODE"})
            unsetenv(name);
    }
};

TEST_P(Cancels, StopEverythingAndAnswerTheHostsCancel)
{
    const CancelCase& c = GetParam();
    const std::string pids = tempHome.path() + "/pids";
    setenv("FFTORLIN_FFMPEG", ovttest::FakeStockProgram().c_str(), 1);
    setenv("FAKE_PIDS", pids.c_str(), 1);
    setenv("FAKE_ROLE", *c.fakeMode ? "video" : "none", 1);
    setenv("FAKE_MODE", c.fakeMode, 1);
    c.cancel(host);
    OpenSmallProRes(true);
    const std::string movie = Out("clip.mov");
    std::ofstream(movie) << "OLD MOVIE";

    EXPECT_EQ(host.Export(movie, 0, c.frames * host.sequence.frameTicks, true, c.audio),
              exportReturn_Abort);
    EXPECT_GT(host.cancelAnswers, 0);
    EXPECT_TRUE(host.events.empty()) << EventText();
    EXPECT_EQ(ovttest::ReadFile(movie), "OLD MOVIE");
    EXPECT_EQ(Files(outDir), std::set<std::string>{"clip.mov"});
    ExpectNoEncoderRunning(pids);
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Cancels,
    ::testing::Values(
        CancelCase{"DuringTheAudioPass", true, 5,
                   [](Host& h) { h.faults.cancelAtProgressCall = 0; }, ""},
        CancelCase{"BeforeAFrame", true, 6, [](Host& h) { h.faults.cancelAtFrame = 3; }, ""},
        // The encoder stops reading: the export waits in a write, and asks the host meanwhile.
        CancelCase{"WhileTheEncoderStopsReading", false, 400,
                   [](Host& h) { h.faults.cancelAtProgressCall = 0; }, "hang"}),
    [](const ::testing::TestParamInfo<CancelCase>& i) { return std::string(i.param.name); });

// MultiRender: no part after the cancel starts.
TEST_F(PremiereTest, NoPartStartsAfterTheCancel)
{
    host.faults.cancelAtFrame = 1;
    const PrTime f = OpenForParts([](PrTime f) -> std::vector<prhost::Marker> {
        return {{"_one", true, 0, 3 * f}, {"_two", true, 3 * f, 3 * f}};
    });
    EXPECT_EQ(host.Export(Out("part.mov"), 0, 8 * f), exportReturn_Abort);
    EXPECT_EQ(host.loopCalls, 1);
    EXPECT_TRUE(host.events.empty()) << EventText();
    // Neither a movie nor the private folder of a part.
    for (const std::string& name : Files(outDir)) {
        EXPECT_NE(name.substr(name.size() - 4), ".mov") << name;
        EXPECT_NE(name.rfind(".ovelta", 0), 0u) << name;
    }
    ExpectBalancedClose();
}

}  // namespace
