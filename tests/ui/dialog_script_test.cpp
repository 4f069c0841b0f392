// The dialog script: a file named by OVELTA_DIALOG_SCRIPT drives the real dialog that
// UpdateOptions opens, through its controls and their own handlers.
#include "uiDialogFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "ovtTestWait.h"

namespace {

using namespace uitest;

// Should the dialog open a named pipe as its script and wait there for a writer (which would hold
// the test for ever), this plays the writer after a while: the test fails, and the script it hands
// over cancels the dialog.
class MissingWriter {
public:
    // The thread sleeps until the destructor sets done_ or kDialogLimitMs passes. In the first
    // case it returns without touching the pipe; in the second it reports the failure and keeps
    // trying to hand over a script until that works or the test ends.
    explicit MissingWriter(const std::string& pipe)
        : thread_([this, pipe] {
              std::unique_lock<std::mutex> lock(mutex_);
              // The predicate is checked before sleeping and after each wake-up, so a destructor
              // that ran first is noticed and a spurious wake-up does not end the wait.
              if (ended_.wait_for(lock, std::chrono::milliseconds(kDialogLimitMs),
                                  [this] { return done_; }))
                  return;
              // Done() locks the same mutex, which is not recursive, and the destructor needs it
              // to set done_; keeping it here would deadlock.
              lock.unlock();
              ADD_FAILURE() << "the dialog waited for someone to write into " << pipe;
              ovttest::WaitUntil([&] {
                  // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it
                  // open for reading. A blocking open could keep the thread from noticing done_
                  // and the destructor's join from returning.
                  const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd < 0)
                      return Done();
                  // Seven is the length of "cancel\n" without its terminating zero. A shorter or
                  // failed write counts as not handed over, and the next round opens the pipe
                  // again.
                  const bool written = write(fd, "cancel\n", 7) == 7;
                  close(fd);
                  return written;
              });
          })
    {
    }
    ~MissingWriter()
    {
        {
            // The inner block releases the lock before the join: the thread must take the mutex
            // again to leave wait_for.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    bool Done()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    // Declared last so that the mutex, the condition variable and the flag are built before the
    // thread starts using them.
    std::thread thread_;
};

class DialogScriptTest : public DialogTest {
protected:
    // The variable belongs to the whole process, so it is removed before a later test can open a
    // dialog that would play this script.
    void TearDown() override
    {
        unsetenv("OVELTA_DIALOG_SCRIPT");
        DialogTest::TearDown();
    }

    // Runs UpdateOptions with `script` as the script file's text; answers its result and leaves
    // what the dialog wrote on standard error in `errors`.
    int RunScript(wxCodecInfo* info, const std::string& script, bool openOnSettings = false)
    {
        const std::string path = tempHome.path() + "/script.txt";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the dialog reads it.
        std::ofstream(path) << script;
        setenv("OVELTA_DIALOG_SCRIPT", path.c_str(), 1);
        return RunWithEnvironment(info, openOnSettings);
    }

    // Plays whatever OVELTA_DIALOG_SCRIPT already names, so a test can point it at things
    // RunScript would not write. UpdateOptions returns only once the dialog is closed; the timer,
    // which fires from the event loop, ends a dialog that the script leaves open.
    int RunWithEnvironment(wxCodecInfo* info, bool openOnSettings = false)
    {
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            ADD_FAILURE() << "the script did not close the dialog";
            if (MyDialog* dialog = OpenSettingsDialog())
                dialog->EndModal(-1);
        });
        watchdog.StartOnce(kDialogLimitMs);
        testing::internal::CaptureStderr();
        const int result = UpdateOptions(host.get(), nullptr, info, openOnSettings);
        errors = testing::internal::GetCapturedStderr();
        return result;
    }

    std::string errors;
};

TEST_F(DialogScriptTest, ScriptedUserChangesOptionsAndConfirms)
{
    MakeHost(OVT_HOST_DESKTOP);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
    // A step that names a hidden or disabled control ends the script, so a choice that brings up a
    // control must come before the step that uses it.
    const int result =
        RunScript(info.get(), "# a user who wants H.265 at a fixed rate\n"
                              "codec 3\n"
                              "radio 1003\n"
                              "value 1009 2.5\n"
                              "value 1014 3\n"
                              "radio 1039\n"
                              "value 1043 190\n"
                              "choice 1045 VR360 - Stereoscopic Top-Bottom (YouTube)\n"
                              "choice 1025 #1\n"
                              "check 1023 1\n"
                              "tab 1\n"
                              "check 1064 1\n"
                              "check 1071 0\n"
                              "ok\n");
    EXPECT_EQ(result, OVT_DIALOG_OK);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(info->videoCodec, OVT_CODEC_H265);
    EXPECT_EQ(info->tradeoff, 2u);
    EXPECT_EQ(info->bitrateMbps, 2.5);
    EXPECT_EQ(info->speed, 3u);
    EXPECT_EQ(info->audioCodec, 2u);
    // 190 is not a multiple of 8; the audio bitrate rounds up to the next one, 192.
    EXPECT_EQ(info->aacBitrate, 192u);
    EXPECT_EQ(info->vrMeta, 5u);
    EXPECT_EQ(info->bitDepth, 2u);
    EXPECT_EQ(info->fastStart, 1);
    EXPECT_TRUE(host->writeLog);
    EXPECT_FALSE(host->metadataTimecode);
}

TEST_F(DialogScriptTest, CodecNamesAreMatchedWholly)
{
    // "ProRes 4444" is also the start of "ProRes 4444 XQ" and part of the Light entry, yet it must
    // select its own codec. The last case shows that an entry may also be given with its feature
    // letters.
    const struct {
        const char* entry;
        OVTCODECS codec;
    } cases[] = {{"ProRes 4444", OVT_CODEC_PRORES_4444},
                 {"ProRes 4444 XQ", OVT_CODEC_PRORES_4444_XQ},
                 {"H.264 (x264)", OVT_CODEC_H264},
                 {"Hap / Hap Alpha", OVT_CODEC_HAP},
                 {"A I   ProRes 4444 Light (Unofficial)", OVT_CODEC_PRORES_4444_LIGHT}};
    for (const auto& c : cases) {
        MakeHost(OVT_HOST_AE);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_AE, OVT_PLUGIN_MOV));
        // Start from a codec that no case expects, so a step that does nothing cannot pass.
        info->videoCodec = OVT_CODEC_GIF;
        EXPECT_EQ(RunScript(info.get(), std::string("choice 1006 ") + c.entry + "\nok\n"),
                  OVT_DIALOG_OK)
            << c.entry << ": " << errors;
        EXPECT_EQ(info->videoCodec, c.codec) << c.entry;
    }
}

TEST_F(DialogScriptTest, EveryWayOutButOkLeavesTheRecord)
{
    for (const char* ending : {"cancel", "escape", "close"}) {
        MakeHost(OVT_HOST_PPRO);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_PPRO, OVT_PLUGIN_MOV));
        // The script makes two edits before it leaves, so equal bytes afterwards mean that the
        // edits were dropped, not that nothing was tried.
        const std::vector<unsigned char> before = Sealed(info.get());
        EXPECT_EQ(RunScript(info.get(), std::string("codec 10\ncheck 1073 1\n") + ending + "\n"),
                  OVT_DIALOG_CANCEL)
            << ending;
        EXPECT_EQ(Sealed(info.get()), before) << ending;
        EXPECT_EQ(errors, "") << ending;
    }
}

// A script that cannot be played never leaves an unattended dialog open: it says why on standard
// error and cancels.
TEST_F(DialogScriptTest, BrokenScriptsCancelAndSayWhy)
{
    // Each script still ends in "ok", so a cancelled result proves that the failing step stopped
    // the run. The number in the message is the failing step's line, counted from 1.
    const struct {
        const char* script;
        const char* message;
        // The container decides which codecs are on offer: "codec 8" reads as a valid step, but
        // the MP4 dialog refuses it.
        OVT_PLUGIN_TYPE container;
    } cases[] = {
        {"codec 3\nfly away\nok\n", ":2: unknown step \"fly\"", OVT_PLUGIN_MOV},
        {"value 1049 5\nok\n", ":1: control 1049 is hidden", OVT_PLUGIN_MOV},
        {"codec 9\ncheck 1034 1\nvalue 1036 4\nok\n", ":3: control 1036 is disabled",
         OVT_PLUGIN_MOV},
        {"choice 1045 VR720\nok\n", ":1: no entry \"VR720\"", OVT_PLUGIN_MOV},
        {"choice 1006 ProRes\nok\n", ":1: no entry \"ProRes\"", OVT_PLUGIN_MOV},
        {"choice 1006 Alpha\nok\n", ":1: more than one entry matches \"Alpha\"", OVT_PLUGIN_MOV},
        {"choice 1027 #4\nok\n", ":1: no entry #4", OVT_PLUGIN_MOV},
        {"check 1006 1\nok\n", ":1: no check box with id 1006", OVT_PLUGIN_MOV},
        {"value 1014 2.5\nok\n", ":1: spin-slider 1014 takes whole numbers", OVT_PLUGIN_MOV},
        {"tab 1\ncheck 1072 1\nok\n", ":2: no check box with id 1072", OVT_PLUGIN_MOV},
        {"codec 8\nok\n", ":1: codec 8 is not offered here", OVT_PLUGIN_MP4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        MakeHost(OVT_HOST_AME);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_AME, c.container));
        const std::vector<unsigned char> before = Sealed(info.get());
        EXPECT_EQ(RunScript(info.get(), c.script), OVT_DIALOG_CANCEL);
        EXPECT_EQ(Sealed(info.get()), before);
        EXPECT_NE(errors.find("ovelta dialog script: "), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }

    // Names that hold no script: nothing there, a folder, a named pipe nobody writes into, an
    // endless device, an empty one. None is waited on or read.
    const std::string folder = tempHome.path() + "/a-folder";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const std::string pipe = tempHome.path() + "/a-pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* message;
    } files[] = {{tempHome.path() + "/no-such-script", ":0: cannot be read"},
                 {folder, ":0: is a folder, not a file"},
                 {pipe, ":0: is a named pipe, not a file"},
                 {"/dev/zero", ":0: is a device, not a file"},
                 {"/dev/null", ":0: is a device, not a file"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        MakeHost(OVT_HOST_AME);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_AME, OVT_PLUGIN_MOV));
        setenv("OVELTA_DIALOG_SCRIPT", f.path.c_str(), 1);
        // The watchdog timer needs a running event loop, so it could not fire while the dialog is
        // blocked opening the pipe; only another thread can free it then. The writer is destroyed,
        // and its thread joined, at the end of each round.
        MissingWriter writer(pipe);
        EXPECT_EQ(RunWithEnvironment(info.get()), OVT_DIALOG_CANCEL);
        EXPECT_NE(errors.find(f.path + f.message), std::string::npos) << errors;
    }
}

// A number beyond a control's range, even beyond what an integer can hold, ends at the range's
// nearer end, as the control keeps what is typed into it.
TEST_F(DialogScriptTest, ValuesBeyondTheRangeClampAsTheControlDoes)
{
    // 1e20 is above the largest 64-bit integer, about 1.8e19, and converting an out-of-range
    // double to an integer is undefined in C++, so the clamp has to happen while the number is
    // still a double. 101 covers the plain case just past the end.
    const struct {
        const char* number;
        uint64_t quality;
    } cases[] = {{"1e20", 100}, {"-1e20", 0}, {"1e300", 100}, {"101", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        MakeHost(OVT_HOST_DESKTOP);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
        EXPECT_EQ(RunScript(info.get(), std::string("value 1008 ") + c.number + "\nok\n"),
                  OVT_DIALOG_OK);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(info->quality, c.quality);
    }
}

}  // namespace
