/*
 * Runs the update worker thread against a loopback HTTP server and checks the result it reports
 * and the files it leaves behind. A test sets the answer for a path, then starts a worker that
 * downloads into the fixture's folder, reads a build number from the archive and, unless stopped,
 * queues a completion event to the recorder. Recorded values are read after the worker has been
 * joined, so the tests take no lock. The last test calls the archive reader directly, without
 * thread or server.
 */
#include "ovtUpdateCheck.h"

#include "bvWXUtils.h"
#include "ovtHost.h"
#include "ovtTestEnv.h"
#include "uiHttpServer.h"
#include "uiZip.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

using uitest::HttpAnswer;
using uitest::MakeZip;

// Stands in for the dialog: records the completion events the worker queues.
class EventRecorder : public wxEvtHandler {
public:
    // Called on the worker's thread. QueueEvent() takes ownership of the event, so this override
    // has to free it.
    void QueueEvent(wxEvent* event) override
    {
        // Owned before the first check: a failing ASSERT_NE returns from the function, and the
        // event is freed on that path too.
        std::unique_ptr<wxEvent> owned(event);
        std::lock_guard<std::mutex> lock(mutex_);
        const wxCommandEvent* done = dynamic_cast<wxCommandEvent*>(event);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->GetEventType(), ID_DOWNLOADTHREAD_END);
        EXPECT_EQ(done->GetId(), 0);
        ints.push_back(done->GetInt());
        texts.push_back(done->GetString().ToStdString());
    }
    std::vector<int> ints;
    std::vector<std::string> texts;

private:
    std::mutex mutex_;
};

class UpdateCheckTest : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        folder_ = tempHome.path() + "/maker/";
        mkdir(folder_.c_str(), 0755);
    }

    // Runs one worker to its end against `path` of the loopback server.
    void RunWorker(const std::string& path)
    {
        // The thread has to be joinable: a detached wxThread deletes itself and can be neither
        // waited for nor deleted here.
        MyThread* worker = new MyThread(&recorder, "Ovelta.txt", server.Base() + path, folder_,
                                        "Changelog_Ovelta.zip");
        ASSERT_EQ(worker->Create(), wxTHREAD_NO_ERROR);
        ASSERT_EQ(worker->Run(), wxTHREAD_NO_ERROR);
        worker->Wait();
        delete worker;
    }

    // wxDir's default flags include subfolders and hidden files but not "." and "..", so 0 means
    // the folder is completely empty.
    size_t FilesLeft()
    {
        wxDir dir(folder_);
        wxString name;
        size_t count = 0;
        for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
            ++count;
        return count;
    }

    uitest::LoopbackHttpServer server;
    EventRecorder recorder;
    std::string folder_;
};

TEST_F(UpdateCheckTest, ArchiveOutcomesGiveTheBuildOrZero)
{
    struct Case {
        const char* name;
        HttpAnswer answer;
        int expectedBuild;
        bool expectError;
    };
    // The entry name must match exactly, in case and without a folder, and the number must follow
    // nothing but blanks: " \t\n 612 x" gives 612, "version 507" gives 0. Only the failed download
    // carries an error text; an unusable archive is reported as build 0 with an empty one.
    const Case cases[] = {
        {"newer build", {200, MakeZip({{"Ovelta.txt", "507\nchanges..."}})}, 507, false},
        {"leading blanks",
         {200, MakeZip({{"notes/", ""}, {"Ovelta.txt", " \t\n 612 x"}})},
         612,
         false},
        {"entry among others", {200, MakeZip({{"a.txt", "9"}, {"Ovelta.txt", "508"}})}, 508, false},
        {"entry in a folder", {200, MakeZip({{"docs/Ovelta.txt", "999"}})}, 0, false},
        {"name differs in case", {200, MakeZip({{"ovelta.txt", "999"}})}, 0, false},
        {"no digits", {200, MakeZip({{"Ovelta.txt", "version 507"}})}, 0, false},
        {"missing entry", {200, MakeZip({{"Other.txt", "507"}})}, 0, false},
        {"body is not a zip", {200, "<html>not here</html>"}, 0, false},
        {"not found", {404, "gone"}, 0, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = "/case" + std::to_string(index++) + ".zip";
        server.Set(path, c.answer);
        RunWorker(path);
        // `index` was already incremented, so it equals the number of runs so far: after
        // "/case0.zip" it is 1. Equality proves that each run queued exactly one event.
        ASSERT_EQ(recorder.ints.size(), static_cast<size_t>(index)) << c.name;
        EXPECT_EQ(recorder.ints.back(), c.expectedBuild) << c.name;
        EXPECT_EQ(!recorder.texts.back().empty(), c.expectError)
            << c.name << ": " << recorder.texts.back();
        EXPECT_EQ(FilesLeft(), 0u) << c.name << ": the download must always be deleted";
    }
    // Relies on the 404 case being the last in the table, since back() is the text of the final
    // run.
    EXPECT_NE(recorder.texts.back().find("Unable to download"), std::string::npos);
}

// Counts the log records that reach the active target.
class CountingLog : public wxLog {
public:
    std::vector<std::string> records;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        records.push_back(text.ToStdString());
    }
};

TEST_F(UpdateCheckTest, BrokenArchivesLogNothing)
{
    // In the host the active log target is a message box: a broken download must not raise one.
    CountingLog* counting = new CountingLog;
    wxLog* previous = wxLog::SetActiveTarget(counting);
    server.Set("/html.zip", {200, "<html>not here</html>"});
    // A zip entry starts with a 30-byte header and its name, here 10 bytes, so the first 40 bytes
    // hold none of the entry's data and no directory at the end.
    server.Set("/cut.zip", {200, MakeZip({{"Ovelta.txt", "507"}}).substr(0, 40)});
    server.Set("/gone.zip", {404, "gone"});
    for (const char* path : {"/html.zip", "/cut.zip", "/gone.zip"})
        RunWorker(path);
    // wxLog buffers what other threads log until the main thread flushes. This must come before
    // the target is switched back, or the worker's records would miss the counter.
    wxLog::FlushActive();
    wxLog::SetActiveTarget(previous);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(counting->records.empty()) << counting->records.front();
    delete counting;
    EXPECT_EQ(recorder.ints, (std::vector<int>{0, 0, 0}));
}

TEST_F(UpdateCheckTest, DownloadNeverTouchesAFileOfTheSameName)
{
    // Another dialog's download, or anything else the user keeps under that name.
    const std::string mine = folder_ + "Changelog_Ovelta.zip";
    FILE* f = std::fopen(mine.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("mine", f);
    std::fclose(f);
    server.Set("/log.zip", {200, MakeZip({{"Ovelta.txt", "507"}})});
    RunWorker("/log.zip");
    ASSERT_EQ(recorder.ints.size(), 1u);
    EXPECT_EQ(recorder.ints[0], 507);
    EXPECT_EQ(FilesLeft(), 1u) << "only the file that was there before remains";
    // Reading at most 15 of the 16 zeroed bytes keeps a terminator for the string comparison, and
    // a file longer than "mine" would show up as a count above 4.
    char text[16] = {0};
    f = std::fopen(mine.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(text, "mine");
}

TEST_F(UpdateCheckTest, OversizedBodyIsRefusedAndRemoved)
{
    // Announced size above the cap, then a body that never ends without announcing its size.
    server.Set("/big.zip", {200, std::string(kUpdateMaxDownloadBytes + 1, 'z')});
    server.Set("/endless.zip", {200, "", HttpAnswer::Endless});
    for (const char* path : {"/big.zip", "/endless.zip"}) {
        RunWorker(path);
        ASSERT_FALSE(recorder.ints.empty());
        EXPECT_EQ(recorder.ints.back(), 0) << path;
        EXPECT_NE(recorder.texts.back().find("Unable to download"), std::string::npos) << path;
        EXPECT_EQ(FilesLeft(), 0u) << path;
    }
}

TEST_F(UpdateCheckTest, StopRequestEndsAStalledDownloadPromptlyAndPostsNothing)
{
    server.Set("/stall.zip", {200, "", HttpAnswer::NeverAnswer});
    MyThread* worker = new MyThread(&recorder, "Ovelta.txt", server.Base() + "/stall.zip", folder_,
                                    "Changelog_Ovelta.zip");
    ASSERT_EQ(worker->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(worker->Run(), wxTHREAD_NO_ERROR);
    // Waits until the server has seen the request, so that the stop hits a worker already stuck in
    // its download and not one that has yet to connect.
    while (server.Requests("/stall.zip") == 0)
        wxMilliSleep(10);

    const auto start = std::chrono::steady_clock::now();
    worker->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
    worker->Wait();
    const auto waited = std::chrono::steady_clock::now() - start;
    delete worker;

    // A generous bound: a close that waited for the server would wait for ever.
    EXPECT_LT(waited, std::chrono::seconds(30)) << "closing must not wait for the server";
    // The worker has been joined, so an empty recorder means that no event was queued, not that
    // one is still on its way.
    EXPECT_TRUE(recorder.ints.empty());
    EXPECT_EQ(FilesLeft(), 0u);
}

TEST_F(UpdateCheckTest, ReadsOnlyTheStartOfTheEntry)
{
    // In the first case the digits fill the last three bytes within the cap, so an off-by-one in
    // the limit would lose the 7. The last case has its number at the start, and the 4 MiB behind
    // it must neither change the result nor raise an error.
    struct Case {
        std::string text;
        unsigned long expected;
    } cases[] = {
        {std::string(kUpdateMaxEntryBytes - 3, ' ') + "507", 507},
        // Digits that begin beyond the read cap are never looked at.
        {std::string(kUpdateMaxEntryBytes, ' ') + "507", 0},
        {"508" + std::string(4 * 1024 * 1024, '\n'), 508},
    };
    const std::string path = tempHome.path() + "/entry.zip";
    for (const Case& c : cases) {
        const std::string zip = MakeZip({{"Ovelta.txt", c.text}});
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(zip.data(), 1, zip.size(), f);
        std::fclose(f);
        wxString error;
        EXPECT_EQ(MyThread::ReadBuildFromArchive(path, "Ovelta.txt", error), c.expected);
        EXPECT_TRUE(error.empty());
    }
}

}  // namespace
