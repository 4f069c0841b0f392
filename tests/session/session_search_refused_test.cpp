// An export whose encoder search could not start the encoder for want of a process: it ends
// saying so, not that the encoder is missing, and the next export searches again. A program of
// its own, since the encoder search runs once per process.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "SessionTestSupport.h"
#include "TestFFmpeg.h"
#include "bvSystemError.h"
#include "ovtHost.h"
#include "ovtTestStarts.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

using namespace sessiontest;

TEST(SessionSearchRefused, EndsSayingWhatCouldNotStartAndSearchesAgainNextTime)
{
    ScopedTempHome home;
    TempDir work("ovt-session");
    const std::string dir = work.path();
    ovtHost host(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
    const std::string encoder =
        wxString(host.GetFFmpegFolder()).ToStdString(wxConvUTF8) + "fftorlin";
    ASSERT_TRUE(Exists(encoder));
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "no process to spare" : "the next export");
        wxCodecInfo info;
        wxCodecInfo_SetInfo(&info);
        info.hasVideo = 1;
        wxCodec codec(nullptr);
        codec.SetHost(&host);
        codec.info = &info;
        wxString out = wxString::FromUTF8((dir + "/clip.mov").c_str()), project;
        ASSERT_EQ(codec.ValidateFilePath(&info, out, project), 0);
        std::unique_ptr<RefusedStart> noProcess;
        if (refused)
            noProcess.reset(new RefusedStart(bvStartKind::Process));
        const bool failed = codec.Launch();
        noProcess.reset();
        if (refused) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(codec.FailureText().ToStdString(wxConvUTF8),
                      "The encoder " + encoder +
                          " could not be checked: no process for it: too many processes or "
                          "threads (" +
                          bvSystemErrorText(EAGAIN) + ")");
            for (const ListenFFmpegThread* p : codec.processes)
                EXPECT_TRUE(p == nullptr || !p->launched);
        } else {
            EXPECT_FALSE(failed) << codec.FailureText();
            EXPECT_TRUE(codec.locator && codec.locator->found);
        }
        codec.EndCompression();
    }
}
