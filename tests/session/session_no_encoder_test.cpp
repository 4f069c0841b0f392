// An export without any usable encoder: Launch fails with the not-found texts and the log says so.
// A program of its own, since the encoder search runs once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/log.h>

#include "SessionTestSupport.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

using namespace sessiontest;

namespace {

// Collects what the error handlers hand to the GUI library's log.
class CaptureLog : public wxLog {
public:
    std::string text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override
    {
        text += msg.ToStdString(wxConvUTF8) + "\n";
    }
};

}  // namespace

TEST(SessionWithoutEncoder, LaunchFailsWithTheNotFoundTexts)
{
    ScopedTempHome home;
    TempDir work("ovt-session");
    const std::string dir = work.path();
    // Nothing to find next to the program, in PATH or in the shared folder.
    setenv("PATH", (dir + "/empty-path").c_str(), 1);
    for (bool warnOnly : {false, true}) {
        SCOPED_TRACE(warnOnly ? "warn-only" : "normal");
        auto* capture = new CaptureLog;
        wxLog* previous = wxLog::SetActiveTarget(capture);
        ovtHost host(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        host.pluginFolder = wxString::FromUTF8((dir + "/").c_str()).ToStdWstring();
        host.errorHandler->warnOnly = warnOnly;
        host.errorHandler->showMessages = 1;
        wxCodecInfo info;
        wxCodecInfo_SetInfo(&info);
        info.hasVideo = 1;
        wxCodec codec(nullptr);
        codec.SetHost(&host);
        codec.info = &info;
        wxString out = wxString::FromUTF8((dir + "/clip.mov").c_str()), project;
        EXPECT_EQ(codec.ValidateFilePath(&info, out, project), 0);

        EXPECT_TRUE(codec.Launch());
        EXPECT_TRUE(codec.HasError());
        EXPECT_EQ(codec.errorHandler->lastError.Get(), "Warning : ffmpeg wasn't found !");
        ASSERT_FALSE(codec.logLines.empty());
        EXPECT_EQ(codec.logLines[0], "Warning : ffmpeg wasn't found !\n");
        // The error wrote the session log next to the output at once.
        const std::string log = ReadFile(dir + "/clip.mp4.log");
        EXPECT_NE(log.find("\nWarning : ffmpeg wasn't found !\n"), std::string::npos) << log;
        // Nothing was started.
        for (const ListenFFmpegThread* p : codec.processes)
            EXPECT_TRUE(p == nullptr || !p->launched);
        // The long explanation is recorded only outside warn-only mode; the warning always.
        wxLog::FlushActive();
        const bool longText =
            capture->text.find("Ovelta didn't find some of ffmpeg binaries please download them in "
                               "Ovelta Settings ! Try to continue the render anyway ?\r\n0\r\n"
                               "fftorlin should be local to the plugin\r\n") != std::string::npos;
        EXPECT_EQ(longText, !warnOnly) << capture->text;
        EXPECT_NE(capture->text.find("Warning : ffmpeg wasn't found !"), std::string::npos);
        // Every message starts with the title that points to the session log.
        EXPECT_NE(capture->text.find("Error occured while encoding, log file avalaible at : \n" +
                                     dir + "/clip.mp4.log"),
                  std::string::npos);
        delete wxLog::SetActiveTarget(previous);
        std::remove((dir + "/clip.mp4.log").c_str());
    }
}
