// The encoder process slot: command-line splitting, and real child processes (fake encoders
// written as shell scripts) fed through the input pipe and heard on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <wx/log.h>

#include "EncoderTestSupport.h"
#include "ListenFFmpegThread.h"
#include "bvPipe.h"
#include "bvSystemError.h"
#include "kzErrorHandler.h"
#include "ovtTestStarts.h"
#include "ovtTestWait.h"

using namespace enctest;

namespace {

wxString Joined(const wxArrayString& chunks)
{
    wxString all;
    for (const wxString& c : chunks)
        all += c;
    return all;
}

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

TEST(EncoderCommandSplit, FollowsTheBlankAndBackslashRules)
{
    const SplitCase cases[] = {
        {"a\\ b c", {"a b", "c"}},
        {"a  b", {"a", "b"}},
        {"a\\  b", {"a b"}},           // runs of blanks after a backslash still join once
        {"   x    y   ", {"x", "y"}},  // leading, inner and trailing runs give no empty argument
        {"a\\ \\ b", {"a  b"}},        // two escaped blanks in a row
        {"\\ lead", {" lead"}},        // an escaped blank at the start
        {"a b\\", {"a"}},              // the open join at the end is dropped
        {"a\\ b\\", {}},               // ... with everything it had gathered
        {"", {}},
        {"/usr/bin/fftorlin -i - -y", {"/usr/bin/fftorlin", "-i", "-", "-y"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(SplitCommandLine(wxString(c.line)), c.args) << "line: [" << c.line << "]";
    }
}

TEST(EncoderCommandSplit, EscapedPathComesBackAsOneArgument)
{
    const std::string paths[] = {
        "/tmp/plain/file.mov",
        "/tmp/one blank/file.mov",
        "/tmp/two  blanks/a b.mov",
        " /leading blank",
        "/x/ / /y",
        "/tmp/a   b/ c",
    };
    for (const std::string& p : paths) {
        wxString line = Escaped("/bin/enc") + L" -i " + Escaped(p) + L" -y";
        std::vector<std::string> expected = {"/bin/enc", "-i", p, "-y"};
        EXPECT_EQ(SplitCommandLine(line), expected) << "path: [" << p << "]";
    }
}

TEST(EncoderCommandSplit, NonAsciiPathUsesTheCurrentLocale)
{
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    const std::string path = "/tmp/Fran\xC3\xA7ois \xE6\x98\xA0\xE5\x83\x8F/clip.mov";
    std::vector<std::string> args = SplitCommandLine(Escaped("/bin/enc") + L" " + Escaped(path));
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(args, (std::vector<std::string>{"/bin/enc", path}));
}

// A slot on its own root handler, launched on a script.
class EncoderProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        root = std::make_unique<kzErrorHandler>(wxString(), "Ovelta Error");
        slot = std::make_unique<ListenFFmpegThread>(root.get(), nullptr);
    }

    // Writes the script into a folder whose name holds blanks and launches it with args.
    void LaunchScript(const std::string& body, const wxString& args = wxString())
    {
        std::string folder = dir.sub("encoder  with blanks");
        std::string script = folder + "fake encoder";
        ASSERT_TRUE(WriteScript(script, body));
        slot->enabled = 1;
        slot->commandLine = Escaped(script) + (args.empty() ? wxString() : L" " + args);
        ASSERT_FALSE(slot->Launch()) << slot->errorHandler->lastError.Get();
        ASSERT_GT(slot->pid, 0);
    }

    TempDir dir;
    std::unique_ptr<kzErrorHandler> root;
    std::unique_ptr<ListenFFmpegThread> slot;
};

const char kEchoAndCount[] = "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >&2; done\n"
                             "n=$(wc -c | tr -d ' ')\n"
                             "echo \"bytes=$n\" >&2\n";

TEST_F(EncoderProcess, PassesArgumentsAndDeliversEveryInputByte)
{
    LaunchScript(kEchoAndCount, L"-f rawvideo two\\ words -i -");
    EXPECT_EQ(slot->launched, 1);
    EXPECT_EQ(slot->inputClosed, 0);

    std::vector<unsigned char> frame(100000);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i * 7);
    unsigned written = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(slot->WriteCompression_OS(frame.data(), frame.size(), &written));
        EXPECT_EQ(written, frame.size());
    }
    written = 99;
    EXPECT_TRUE(slot->WriteCompression_OS(frame.data(), 0, &written));
    EXPECT_EQ(written, 0u);

    ASSERT_TRUE(slot->Wait_());
    EXPECT_EQ(slot->finished, 1);
    EXPECT_EQ(slot->inputClosed, 1);
    EXPECT_EQ(slot->readerDone.load(), 1);
    EXPECT_EQ(Joined(slot->errorChunks),
              L"[-f]\n[rawvideo]\n[two words]\n[-i]\n[-]\nbytes=300000\n");
    EXPECT_FALSE(slot->errorHandler->errorOccurred);
    EXPECT_TRUE(Reaped(slot->pid));

    // A second wait does nothing.
    EXPECT_TRUE(slot->Wait_());
}

// Frames large enough to be lent to the pipe go straight in, between rows that pass through the
// stream's buffer; the writer's buffer takes other bytes as soon as each write has returned.
TEST_F(EncoderProcess, LargeFramesAndSmallRowsArriveInOrderThoughTheBufferChanges)
{
    const std::string out = dir.folder() + "received.raw";
    LaunchScript("cat > \"$1\"\n", Escaped(out));
    ASSERT_TRUE(bvPipeLends(3u << 20, slot->inputPipeBytes)) << slot->inputPipeBytes;

    const size_t sizes[] = {700, 3u << 20, 5000, 3u << 20, (3u << 20) + 123, 1};
    std::vector<unsigned char> buffer, expected;
    for (size_t n = 0; n < std::size(sizes); ++n) {
        buffer.resize(sizes[n]);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<unsigned char>(i * 13 + n * 29 + i / 4096);
        expected.insert(expected.end(), buffer.begin(), buffer.end());
        unsigned written = 0;
        ASSERT_TRUE(slot->WriteCompression_OS(buffer.data(), buffer.size(), &written));
        EXPECT_EQ(written, buffer.size());
        std::fill(buffer.begin(), buffer.end(), 0xEE);
    }
    ASSERT_TRUE(slot->Wait_()) << slot->errorHandler->lastError.Get();
    const std::string received = ReadFile(out);
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                           reinterpret_cast<const unsigned char*>(received.data())));
}

TEST_F(EncoderProcess, SilentEncoderLeavesNoChunk)
{
    LaunchScript("cat >/dev/null\n");
    ASSERT_TRUE(slot->Wait_());
    EXPECT_EQ(slot->errorChunks.size(), 0u);
    EXPECT_TRUE(Reaped(slot->pid));
}

TEST_F(EncoderProcess, OutputOfTwoFullChunksGivesExactlyTwo)
{
    LaunchScript("head -c 4094 /dev/zero | tr '\\0' 'x' >&2\n");
    ASSERT_TRUE(slot->Wait_());
    ASSERT_EQ(slot->errorChunks.size(), 2u);
    EXPECT_EQ(slot->errorChunks[0], wxString(2047, L'x'));
    EXPECT_EQ(slot->errorChunks[1], wxString(2047, L'x'));
}

// Blocks that pass through the stream's buffer, and frames written to the pipe directly.
class DeadEncoder : public EncoderProcess, public ::testing::WithParamInterface<size_t> {};

TEST_P(DeadEncoder, MakesAWriteErrorNotASignal)
{
    // Reads a little, then leaves: the pipe breaks under the writer.
    LaunchScript("head -c 10 >/dev/null\necho leaving >&2\nexit 3\n");
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);

    std::vector<char> block(GetParam(), 'v');
    bool failed = false;
    unsigned written = 12345;
    for (int i = 0; i < 2000 && !failed; ++i)
        failed = !slot->WriteCompression_OS(block.data(), block.size(), &written);
    ASSERT_TRUE(failed) << "the writes never noticed the encoder had gone";
    EXPECT_TRUE(slot->errorHandler->errorOccurred);
    const wxString writeError = slot->errorHandler->lastError.Get();
    EXPECT_NE(writeError.Find(L"Error while writing, ferror # 1"), wxNOT_FOUND) << writeError;
    EXPECT_NE(writeError.Find(L"line = 983"), wxNOT_FOUND) << writeError;
    EXPECT_NE(writeError.Find(L"Broken pipe"), wxNOT_FOUND) << writeError;

    // The writing thread's signal mask is as it was, and no broken-pipe signal waits for it.
    sigset_t after, pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, SIGPIPE), sigismember(&after, SIGPIPE));
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));

    // The stream remembers the failure: the next write is refused up front.
    written = 12345;
    EXPECT_FALSE(slot->WriteCompression_OS(block.data(), 1, &written));
    EXPECT_NE(slot->errorHandler->lastError.Get().Find(L"line = 966"), wxNOT_FOUND)
        << slot->errorHandler->lastError.Get();
    EXPECT_EQ(written, 12345u) << "written is left alone on failure";

    // The write failed before, so the wait closes the input and fails without joining ...
    EXPECT_FALSE(slot->Wait_());
    const wxString waitError = slot->errorHandler->lastError.Get();
    EXPECT_NE(waitError.Find(L"Could not close feeding thread "), wxNOT_FOUND) << waitError;
    EXPECT_NE(waitError.Find(L"line = 150"), wxNOT_FOUND) << waitError;
    EXPECT_EQ(slot->inputClosed, 1);
    EXPECT_EQ(slot->finished, 0);
    // ... and a later write meets the closed input.
    EXPECT_FALSE(slot->WriteCompression_OS(block.data(), 1, &written));
    EXPECT_NE(slot->errorHandler->lastError.Get().Find(L"out_stream closed !"), wxNOT_FOUND);

    pid_t pid = slot->pid;
    slot.reset();  // joins the reader, which reaped the encoder
    EXPECT_TRUE(Reaped(pid));
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, DeadEncoder, ::testing::Values(65536u, 3u << 20));

// How the encoder ended is known after the wait, with its last words.
TEST_F(EncoderProcess, ExitStatusAndLastWordsAfterTheWait)
{
    struct Case {
        const char* body;
        bool failed;
        const char* description;
        const char* words;  // the last two non-empty lines of standard error
    } cases[] = {
        {"cat >/dev/null\necho 'all went well' >&2\n", false, "", "all went well"},
        {"cat >/dev/null\nprintf 'first\\n\\nsecond\\r\\nthird\\n\\n' >&2\nexit 3\n", true,
         "exited with code 3", "second\nthird"},
        {"echo 'going' >&2\nkill -KILL $$\n", true, "was killed by signal 9 (Killed)", "going"},
        {"kill -TERM $$\n", true, "was killed by signal 15 (Terminated)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        slot = std::make_unique<ListenFFmpegThread>(root.get(), nullptr);
        LaunchScript(c.body);
        EXPECT_TRUE(slot->Wait_());
        ASSERT_TRUE(slot->finished);
        EXPECT_EQ(slot->ExitFailed(), c.failed);
        EXPECT_EQ(slot->ExitDescription(), c.description);
        EXPECT_EQ(slot->LastErrorLines(2), c.words);
    }
}

// A slot can be told to stop its encoder, with whatever the encoder started; a program asked to
// stop reaches every running encoder at once.
TEST_F(EncoderProcess, TerminateReachesTheEncoderAndItsHelpers)
{
    const std::string helperPid = dir.folder() + "helper.pid";
    LaunchScript("sleep 60 &\necho $! > '" + helperPid + "'\nwait\n");
    pid_t helper = 0;
    ASSERT_TRUE(ovttest::WaitUntil([&] {
        helper = static_cast<pid_t>(std::atol(ReadFile(helperPid).c_str()));
        return helper > 0;
    })) << "the encoder never started its helper";
    EXPECT_EQ(ovtSignalAllEncoders(SIGKILL), 1);
    ASSERT_TRUE(slot->Wait_());
    EXPECT_EQ(slot->ExitDescription(), "was killed by signal 9 (Killed)");
    // The helper went with the encoder's process group (dead, maybe not yet reaped by init).
    auto running = [](pid_t pid) {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    EXPECT_TRUE(ovttest::WaitUntil([&] { return !running(helper); }));
    // Reaped: nothing left to signal.
    EXPECT_FALSE(slot->Terminate(SIGKILL));
    EXPECT_EQ(ovtSignalAllEncoders(SIGKILL), 0);
}

TEST_F(EncoderProcess, ChildStartsWithCleanSignalsOwnGroupAndOnlyStandardDescriptors)
{
    // The signals this process blocks and ignores and a descriptor it leaves inheritable must
    // not reach the encoder.
    ovttest::InheritanceProbe probe;
    LaunchScript(std::string("exec >&2\n") + ovttest::InheritanceProbe::Script(),
                 wxString(probe.strayArgument()));
    probe.Restore();
    ASSERT_TRUE(slot->Wait_());

    const std::string said = Joined(slot->errorChunks).ToStdString();
    const ovttest::InheritanceProbe::Report r = ovttest::InheritanceProbe::Read(said);
    ASSERT_TRUE(r.complete) << said;
    EXPECT_EQ(r.blocked, 0ULL) << said;
    EXPECT_EQ(r.ignored & (1ULL << (SIGUSR2 - 1)), 0ULL) << said;
    EXPECT_FALSE(r.strayOpen) << said;
    // The encoder leads a process group of its own.
    EXPECT_EQ(r.group, slot->pid);
    EXPECT_EQ(r.parent, getpid());
}

TEST_F(EncoderProcess, DestroyingARunningSlotEndsItCleanly)
{
    const int before = CountOpenFds();
    LaunchScript(kEchoAndCount);
    std::vector<char> data(5000, 'z');
    unsigned written = 0;
    ASSERT_TRUE(slot->WriteCompression_OS(data.data(), data.size(), &written));
    pid_t pid = slot->pid;
    slot.reset();  // never waited
    EXPECT_TRUE(Reaped(pid));
    EXPECT_EQ(CountOpenFds(), before);
}

TEST_F(EncoderProcess, FiftyRunsLeaveNoDescriptorAndNoZombie)
{
    std::string script = dir.folder() + "quick";
    ASSERT_TRUE(WriteScript(script, kEchoAndCount));
    const int before = CountOpenFds();
    for (int i = 0; i < 50; ++i) {
        ListenFFmpegThread run(root.get(), nullptr);
        run.enabled = 1;
        run.commandLine = Escaped(script) + L" run";
        ASSERT_FALSE(run.Launch()) << run.errorHandler->lastError.Get();
        unsigned written = 0;
        ASSERT_TRUE(run.WriteCompression_OS("abc", 3, &written));
        ASSERT_TRUE(run.Wait_());
        ASSERT_EQ(Joined(run.errorChunks), L"[run]\nbytes=3\n");
        ASSERT_TRUE(Reaped(run.pid));
    }
    EXPECT_EQ(CountOpenFds(), before);
}

TEST_F(EncoderProcess, UncapturedStandardErrorStillLeavesNoZombie)
{
    // Without the error pipe nothing is heard, and the slot itself must reap the encoder: in the
    // wait, or in the destructor when it was never waited for.
    std::string script = dir.folder() + "quiet";
    ASSERT_TRUE(WriteScript(script, kEchoAndCount));
    const int before = CountOpenFds();
    for (bool waited : {true, false}) {
        auto run = std::make_unique<ListenFFmpegThread>(root.get(), nullptr);
        run->listen = 0;
        run->enabled = 1;
        run->commandLine = Escaped(script);
        ASSERT_FALSE(run->Launch()) << run->errorHandler->lastError.Get();
        unsigned written = 0;
        ASSERT_TRUE(run->WriteCompression_OS("abc", 3, &written));
        const pid_t pid = run->pid;
        if (waited) {
            ASSERT_TRUE(run->Wait_());
            EXPECT_TRUE(Reaped(pid));
            EXPECT_EQ(run->errorChunks.size(), 0u);
        }
        run.reset();
        EXPECT_TRUE(Reaped(pid)) << (waited ? "waited" : "never waited");
    }
    EXPECT_EQ(CountOpenFds(), before);
}

// Child process body: the descriptor limit leaves room for no pipe, or for the input pipe only.
[[noreturn]] void PipeCreationFails(bool inputPipeFits)
{
    kzErrorHandler root(wxString(), "Ovelta Error");
    ListenFFmpegThread run(&root, nullptr);
    run.enabled = 1;
    run.commandLine = L"/bin/true";
    // The two lowest free descriptors are where the next pipe would go.
    const int first = open("/dev/null", O_RDONLY), second = open("/dev/null", O_RDONLY);
    close(first);
    close(second);
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(inputPipeFits ? second + 1 : first);
    setrlimit(RLIMIT_NOFILE, &limit);

    const bool failed = run.Launch();
    const wxString error = run.errorHandler->lastError.Get();
    const wxString line = wxString::Format(L"line = %d", inputPipeFits ? 751 : 743);
    const bool ok = failed && run.launched == 0 && run.pid == 0 &&
                    error.Find(L"Error opening pipe") != wxNOT_FOUND &&
                    error.Find(line) != wxNOT_FOUND && fcntl(first, F_GETFD) == -1 &&
                    fcntl(second, F_GETFD) == -1;
    if (!ok)
        std::fprintf(stderr, "%s\n", static_cast<const char*>(error.utf8_str()));
    std::_Exit(ok ? 0 : 1);
}

TEST_F(EncoderProcess, PipeCreationFailuresAreReportedAndReleased)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PipeCreationFails(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(PipeCreationFails(true), ::testing::ExitedWithCode(0), "");
}

TEST_F(EncoderProcess, SlotThatIsNotEnabledOrNotLaunched)
{
    // Waiting on an idle slot answers true and changes nothing.
    EXPECT_TRUE(slot->Wait_());
    slot->enabled = 1;
    EXPECT_TRUE(slot->Wait_());
    EXPECT_EQ(slot->finished, 0);
    EXPECT_EQ(slot->inputClosed, 1);
    EXPECT_FALSE(slot->errorHandler->errorOccurred);

    slot->enabled = 0;
    slot->commandLine = L"/bin/true";
    EXPECT_TRUE(slot->Launch());
    EXPECT_NE(slot->errorHandler->lastError.Get().Find(L"LaunchThread_OS Enable is false"),
              wxNOT_FOUND);
    EXPECT_EQ(slot->launched, 0);

    unsigned written = 7;
    EXPECT_FALSE(slot->WriteCompression_OS("x", 1, &written));
    EXPECT_EQ(written, 7u);
}

// Collects the reports an error handler shows.
class SpawnReports : public wxLog {
public:
    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Message)
            messages.push_back(msg);
    }
};

TEST_F(EncoderProcess, SpawnFailuresReleaseEverything)
{
    // A missing program, and a relative one that exists in the working directory: neither runs.
    std::string cwdScript = dir.folder() + "fftorlin";
    ASSERT_TRUE(WriteScript(cwdScript, "echo ran >&2\n"));
    char savedCwd[4096];
    ASSERT_TRUE(getcwd(savedCwd, sizeof savedCwd));
    ASSERT_EQ(chdir(dir.folder().c_str()), 0);

    // Every report is shown through the log, so the earlier of the two reports can be seen too.
    SpawnReports* reports = new SpawnReports;
    wxLog* previousLog = wxLog::SetActiveTarget(reports);
    root->showMessages = 1;

    const int before = CountOpenFds();
    for (const wchar_t* line : {L"/nonexistent/fftorlin -y", L"fftorlin -y", L"./fftorlin", L""}) {
        ListenFFmpegThread run(root.get(), nullptr);
        run.enabled = 1;
        run.commandLine = line;
        reports->messages.clear();
        EXPECT_TRUE(run.Launch()) << wxString(line);
        wxLog::FlushActive();
        ASSERT_EQ(reports->messages.size(), 2u) << wxString(line);
        EXPECT_NE(reports->messages[0].Find(L"spawn not null !"), wxNOT_FOUND)
            << reports->messages[0];
        EXPECT_NE(reports->messages[0].Find(L"line = 870"), wxNOT_FOUND) << reports->messages[0];
        EXPECT_EQ(run.pid, -1);
        EXPECT_EQ(run.launched, 0);
        EXPECT_NE(run.errorHandler->lastError.Get().Find(L"Could not fork child process."),
                  wxNOT_FOUND);
        EXPECT_NE(run.errorHandler->lastError.Get().Find(L"line = 914"), wxNOT_FOUND);
        EXPECT_TRUE(run.Wait_());  // never launched: nothing to wait for
        EXPECT_EQ(run.errorChunks.size(), 0u);
    }
    EXPECT_EQ(CountOpenFds(), before);
    wxLog::SetActiveTarget(previousLog);
    delete reports;
    ASSERT_EQ(chdir(savedCwd), 0);
}

// A start the system refuses (no process or thread to spare) is reported with its error number in
// each report and, for the user, as what could not be started and why, apart from a program that
// cannot be run and a working folder that cannot be entered. Nothing of the start stays behind.
TEST_F(EncoderProcess, FailedStartSaysWhatCouldNotStartAndWhy)
{
    const std::string encoder = dir.folder() + "encoder";
    ASSERT_TRUE(WriteScript(encoder, "cat >/dev/null\n"));
    // A descriptor of a file held where the folder's should be: the child cannot enter it.
    const int notAFolder = open(encoder.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(notAFolder, 0);
    const wxString busy = wxString::FromUTF8(bvSystemErrorText(EAGAIN).c_str());
    const wxString missing = wxString::FromUTF8(bvSystemErrorText(ENOENT).c_str());
    const wxString notDir = wxString::FromUTF8(bvSystemErrorText(ENOTDIR).c_str());
    const struct Case {
        const char* what;
        bool refuseThread, refuseProcess;
        std::string program;
        wxString problem;
        bool refusedBySystem;
        const wchar_t* lastReport;
        int error;
        int workingFolder;
    } cases[] = {
        {"no process", false, true, encoder,
         "no process for it: too many processes or threads (" + busy + ")", true,
         L"Could not fork child process.", EAGAIN, -1},
        {"no thread to read", true, false, encoder,
         "no thread to read its messages: too many processes or threads (" + busy + ")", true,
         L"Thread Create", EAGAIN, -1},
        {"no program", false, false, "/nonexistent/fftorlin",
         "/nonexistent/fftorlin cannot be run: " + missing, false, L"Could not fork child process.",
         ENOENT, -1},
        {"no working folder", false, false, encoder,
         wxString::FromUTF8(encoder.c_str()) + " cannot enter its working folder: " + notDir, false,
         L"Could not fork child process.", ENOTDIR, notAFolder},
    };
    const int before = CountOpenFds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RefusedStart> thread, process;
        if (c.refuseThread)
            thread.reset(new RefusedStart(bvStartKind::Thread));
        if (c.refuseProcess)
            process.reset(new RefusedStart(bvStartKind::Process));
        ListenFFmpegThread run(root.get(), nullptr);
        run.enabled = 1;
        run.workingFolder = c.workingFolder;
        run.commandLine = Escaped(c.program);
        EXPECT_TRUE(run.Launch());
        EXPECT_EQ(run.startProblem.ToStdString(wxConvUTF8), c.problem.ToStdString(wxConvUTF8));
        EXPECT_EQ(run.startRefused, c.refusedBySystem);
        const wxString report = run.errorHandler->lastError.Get();
        EXPECT_TRUE(report.StartsWith(wxString(L"ERROR UNX    = ") + c.lastReport)) << report;
        EXPECT_NE(report.Find(wxString::Format(L"error code = %d.", c.error)), wxNOT_FOUND)
            << report;
        EXPECT_TRUE(run.Wait_());
        EXPECT_FALSE(HasChildren());
    }
    EXPECT_EQ(CountOpenFds(), before);
    close(notAFolder);

    // A forked process has no thread to start children from until it starts one.
    const pid_t forked = fork();
    ASSERT_GE(forked, 0);
    if (forked == 0) {
        RefusedStart noThread(bvStartKind::Thread);
        ListenFFmpegThread run(root.get(), nullptr);
        run.enabled = 1;
        run.commandLine = Escaped(encoder);
        const bool ok = run.Launch() && run.startRefused &&
                        run.startProblem == "no thread to start it from: too many processes or "
                                            "threads (" +
                                                busy + ")";
        std::_Exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(forked, &status, 0), forked);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
