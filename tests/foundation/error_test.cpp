/*
 * Checks how the error handler composes and keeps texts, what a reset or a child handler carries
 * over, how errno is reported, and how the log file is written. Each test builds its own handlers;
 * a non-empty path given to the constructor turns file logging on. Two things reach beyond a
 * single handler: errno, which must be set before the report that reads it, and the active wxLog
 * target, which the capturing test swaps and puts back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "kzErrorHandler.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"

namespace {

// Collects what reaches the GUI library's log.
class CaptureLog : public wxLog {
public:
    std::vector<wxString> messages;

protected:
    // Overriding at record level receives the text before wxLog adds a time stamp, which lets the
    // test compare it exactly.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Message)
            messages.push_back(msg);
    }
};

}  // namespace

TEST(ErrorHandler, ShownMessagesReachTheLogVerbatim)
{
    CaptureLog* capture = new CaptureLog;
    // SetActiveTarget hands back the old target without deleting it. It must be put back before
    // the capture is deleted, or later log calls would reach a dead object.
    wxLog* previous = wxLog::SetActiveTarget(capture);
    kzErrorHandler quiet(wxString(), "n");
    quiet.Error(L"not shown");
    kzErrorHandler shown(wxString(), "n");
    shown.showMessages = 1;
    shown.title = L"T";
    // The percent signs would be changed if the text were ever used as a format string on its way
    // to the log.
    shown.Error(L"50%s %d done");
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous);
    ASSERT_EQ(capture->messages.size(), 1u);
    EXPECT_EQ(capture->messages[0], L"T\n50%s %d done");
    delete capture;
}

TEST(ErrorHandler, ErrorComposesTitleAndKeepsLastText)
{
    kzErrorHandler h(wxString(), "Ovelta Error");
    EXPECT_EQ(h.logEnabled, 0);
    EXPECT_EQ(h.name, L"Ovelta Error");
    // With an empty title the line break stays, so the returned text starts with it, while
    // lastError keeps only the bare text.
    EXPECT_EQ(h.Error(L"x"), L"\nx");
    EXPECT_EQ(h.lastError.Get(), L"x");
    EXPECT_EQ(h.errorOccurred, 1);

    h.title = L"Export failed";
    EXPECT_EQ(h.Error(L"100% done?"), L"Export failed\n100% done?");
    EXPECT_EQ(static_cast<wxString>(h.lastError), L"100% done?");
}

TEST(ErrorHandler, ResetKeepsTextAndShowMessages)
{
    // Messages are switched on below, so this silences wxLog until the end of the test.
    wxLogNull quietLog;
    kzErrorHandler h(wxString(L"/tmp/none.log"), "n");
    h.showMessages = 1;
    h.warnOnly = 1;
    h.loggedCount = 3;
    h.Error(L"old");
    h.Reset();
    EXPECT_EQ(h.errorOccurred, 0);
    EXPECT_EQ(h.warnOnly, 0);
    EXPECT_EQ(h.loggedCount, 0u);
    EXPECT_EQ(h.showMessages, 1);
    EXPECT_EQ(h.logEnabled, 1);
    // The text outlives the reset, so errorOccurred, not a non-empty lastError, tells whether
    // there is a current error.
    EXPECT_EQ(h.lastError.Get(), L"old");
}

TEST(ErrorHandler, ChildInheritsModesButNotName)
{
    wxLogNull quietLog;
    kzErrorHandler parent(wxString(L"/tmp/p.log"), "parent");
    parent.title = L"T";
    parent.warnOnly = 1;
    parent.showMessages = 1;
    parent.Error(L"parent error");
    // The child takes over settings at construction but starts with a clean error state, even
    // though the parent has already failed.
    kzErrorHandler child(&parent, "child");
    EXPECT_EQ(child.logFilePath, L"/tmp/p.log");
    EXPECT_EQ(child.logEnabled, 1);
    EXPECT_EQ(child.title, L"T");
    EXPECT_EQ(child.warnOnly, 1);
    EXPECT_EQ(child.showMessages, 1);
    EXPECT_EQ(child.name, L"child");
    EXPECT_EQ(child.errorOccurred, 0);
    EXPECT_TRUE(child.lastError.IsEmpty());
}

TEST(ErrorHandler, SystemErrorReport)
{
    kzErrorHandler h(wxString(), "n");
    ASSERT_NE(access("/nonexistent/ovt", F_OK), 0);
    // Set after the assertion, right before the call, because the reported code is taken from
    // errno; 123 only fills the line field.
    errno = ENOENT;
    const wxString message = h.WindowsError(L"Thread Create", 123);
    const wxString report = wxString::Format(
        L"ERROR UNX    = Thread Create.\n   error code = %d.\n   message    = %s.\n   line = 123",
        ENOENT, wxString::FromUTF8(strerror(ENOENT)));
    EXPECT_EQ(message, L"\n" + report);
    EXPECT_EQ(h.lastError.Get(), report);
    EXPECT_EQ(h.errorOccurred, 1);

    errno = EACCES;
    const wxString retrieved = RetrieveWindowsError(L"Pipe", 7);
    EXPECT_TRUE(retrieved.StartsWith(L"ERROR UNX    = Pipe.\n"));
    EXPECT_TRUE(retrieved.EndsWith(L"   line = 7"));
}

// A failure is often reported in two steps (where it happened, then what it means to the caller):
// recording the first report must leave the error number for the second, shown or not.
TEST(ErrorHandler, ErrorNumberSurvivesItsReport)
{
    // Both modes are tried because showing a message runs through wxLog, whose own system calls
    // could change errno.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        kzErrorHandler h(wxString(), "n");
        h.showMessages = shown;
        errno = EAGAIN;
        h.WindowsError(L"Starting", 1);
        EXPECT_EQ(errno, EAGAIN);
        h.WindowsError(L"Started nothing", 2);
        EXPECT_NE(h.lastError.Get().Find(wxString::Format(L"error code = %d.", EAGAIN)),
                  wxNOT_FOUND)
            << h.lastError.Get();
    }
    wxLog::FlushActive();
}

TEST(ErrorHandler, ReaderThreadRecordsWhileOwnerReads)
{
    // Under the thread sanitizer this catches unguarded access to the shared text.
    kzErrorHandler h(wxString(), "n");
    std::thread writer([&h] {
        for (int i = 0; i < 2000; ++i)
            h.Error(wxString::Format(L"encoder error %d", i));
    });
    size_t seen = 0;
    // Waits for the first error, so the reads below find a text and can overlap with the remaining
    // writes.
    while (!h.errorOccurred)
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i)
        seen += h.lastError.Get().length();
    writer.join();
    EXPECT_GT(seen, 0u);
    // Only after the join is the last text certain to be the one from i = 1999.
    EXPECT_EQ(h.lastError.Get(), L"encoder error 1999");
}

class ErrorLog : public ovttest::TempHomeTest {};

TEST_F(ErrorLog, AddLogAppendsUtf8Lines)
{
    const std::string path = tempHome.path() + "/log.txt";
    kzErrorHandler h(wxString::FromUTF8(path.c_str()), "n");
    h.AddLog(L"first");
    h.AddLog(L"caf\u00E9");
    EXPECT_EQ(ovttest::ReadFile(path), "first\ncaf\xC3\xA9\n");

    kzErrorHandler off(wxString(), "n");
    off.AddLog(L"ignored");  // no path: nothing happens

    chmod(path.c_str(), 0444);
    if (access(path.c_str(), W_OK) != 0) {  // root may write anyway
        h.AddLog(L"not written");
        EXPECT_EQ(ovttest::ReadFile(path), "first\ncaf\xC3\xA9\n");
    }
}
