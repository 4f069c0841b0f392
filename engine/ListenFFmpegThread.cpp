#include "ListenFFmpegThread.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <set>
#include <system_error>

#include <wx/strconv.h>

#include "bvPipe.h"
#include "bvProcess.h"
#include "bvStart.h"
#include "kzErrorHandler.h"
#include "ovtInterrupt.h"

namespace {

// Keeps a write into a pipe whose reader has gone from killing the process: SIGPIPE is blocked on
// this thread for the duration and a SIGPIPE raised meanwhile is consumed, so the write just
// fails with EPIPE. The process-wide disposition is left alone (a plug-in shares it with its host).
class SigpipeBlock {
public:
    SigpipeBlock()
    {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        // One that was pending before is not ours to swallow.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSet_, &saved_);
    }
    ~SigpipeBlock()
    {
        int savedErrno = errno;
        if (!wasPending_) {
            struct timespec zero = {0, 0};
            while (sigtimedwait(&pipeSet_, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        errno = savedErrno;
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeSet_;
    sigset_t saved_;
    bool wasPending_ = false;
};

std::string Narrow(const wxString& token)
{
    wxCharBuffer buf = wxConvLibc.cWC2MB(token.wc_str());
    return buf.data() ? std::string(buf.data()) : std::string();
}

// The encoders this process runs, so that a program asked to stop can end them all.
std::mutex& RunningMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<ListenFFmpegThread*>& Running()
{
    static std::set<ListenFFmpegThread*> running;
    return running;
}

void Register(ListenFFmpegThread* slot)
{
    std::lock_guard<std::mutex> lock(RunningMutex());
    Running().insert(slot);
}

void Unregister(ListenFFmpegThread* slot)
{
    std::lock_guard<std::mutex> lock(RunningMutex());
    Running().erase(slot);
}

// The input stream's own functions: every write and the close go to the slot. A failed write
// answers 0, never a negative count (the stream sets its error flag).
ssize_t WriteInputCookie(void* slot, const char* data, size_t size)
{
    return static_cast<ListenFFmpegThread*>(slot)->WriteInput(data, size)
               ? static_cast<ssize_t>(size)
               : 0;
}

int CloseInputCookie(void* slot)
{
    return static_cast<ListenFFmpegThread*>(slot)->CloseInputPipe();
}

wxString StartErrorText(int error) { return wxString::FromUTF8(bvStartErrorText(error).c_str()); }

// What could not be started for the encoder, and why.
wxString SpawnProblem(const bvChild& child, const std::string& program)
{
    const wxString why = StartErrorText(child.error);
    const wxString encoder =
        program.empty() ? wxString("the encoder") : wxString::FromUTF8(program.c_str());
    switch (child.failedStep) {
    case bvSpawnStep::Pipe:
        return "no pipe for it: " + why;
    case bvSpawnStep::Thread:
        return "no thread to start it from: " + why;
    case bvSpawnStep::Process:
        return "no process for it: " + why;
    case bvSpawnStep::WorkingFolder:
        return encoder + " cannot enter its working folder: " + why;
    default:
        return encoder + " cannot be run: " + why;
    }
}

// How often a wait for the encoder's end asks the stop rule.
constexpr std::chrono::milliseconds kStopCheckPeriod(100);

// A frame of video is megabytes: with the default 64 KiB pipe both sides switch hundreds of times
// per frame. A larger pipe is only a speed-up; where the system refuses it the default serves.
constexpr size_t kInputPipeBytes = 1 << 20;

}  // namespace

int ovtSignalAllEncoders(int signalNumber)
{
    std::lock_guard<std::mutex> lock(RunningMutex());
    int count = 0;
    for (ListenFFmpegThread* slot : Running())
        if (slot->Terminate(signalNumber))
            ++count;
    return count;
}

std::vector<std::string> SplitCommandLine(const wxString& commandLine)
{
    std::vector<std::string> args;
    std::string pending;
    const wxString::size_type length = commandLine.length();
    wxString::size_type pos = 0;
    while (pos < length) {
        if (commandLine[pos] == L' ') {
            ++pos;
            continue;
        }
        wxString::size_type end = commandLine.find(L' ', pos);
        if (end == wxString::npos)
            end = length;
        wxString token = commandLine.substr(pos, end - pos);
        pos = end;
        std::string narrow = Narrow(token);
        if (token.Last() == L'\\') {
            pending += narrow;
            if (!pending.empty())
                pending.back() = ' ';
        } else if (pending.empty()) {
            args.push_back(narrow);
        } else {
            pending += narrow;
            args.push_back(pending);
            pending.clear();
        }
    }
    return args;
}

ListenFFmpegThread::ListenFFmpegThread(kzErrorHandler* parent, void* hostData_)
    : errorHandler(new kzErrorHandler(parent, "Ovelta Error")), hostData(hostData_)
{
}

ListenFFmpegThread::~ListenFFmpegThread()
{
    Unregister(this);
    // The reader thread uses this object until it ends: give the encoder the end of its input so
    // that it exits and closes standard error, then wait for the reader (which reaps the child).
    // A close that fails here is recorded in the slot's handler, which is going away with it.
    if (readerThread) {
        if (!inputClosed)
            (void)CloseInput();
        inputClosed = 1;
        if (!JoinReader() && readerThread->joinable())
            readerThread->detach();
        delete readerThread;
        readerThread = nullptr;
    }
    if (inputStream || inputPipe[1] != 0)
        (void)CloseInput();
    if (errorPipe[0] != 0)
        CloseErrorRead();
    // Without the error pipe no reader reaps the encoder; one never waited for is reaped here.
    if (!listen && launched && !finished)
        ReapChild();
    readerDone = 1;
    delete errorHandler;
    errorHandler = nullptr;
}

void ListenFFmpegThread::Report(const wchar_t* where, int line)
{
    errorHandler->WindowsError(where, line);
}

void ListenFFmpegThread::Report(const wchar_t* where, int line, int error)
{
    errno = error;
    Report(where, line);
}

bool ListenFFmpegThread::Launch()
{
    if (!LaunchThread_OS())
        return true;
    launched = 1;
    // Marked running before the reader starts: the reader clears readerDone when it ends.
    inputClosed = 0;
    readerDone = 0;
    std::thread* reader = new std::thread;
    if (const int error = bvStartThread(*reader, [this] { Entry(); })) {
        delete reader;
        readerDone = 1;
        startProblem = "no thread to read its messages: " + StartErrorText(error);
        startRefused = true;
        Report(L"Thread Create", 107, error);
        AbandonChild();
        inputClosed = 1;
        return true;
    }
    readerThread = reader;
    Register(this);
    // An interrupt that came while the encoder was being started found it not registered yet,
    // so it was not stopped with the others: stop it now, or a write into it may wait forever.
    if (ovtInterruptSignal() != 0)
        Terminate(SIGKILL);
    return false;
}

bool ListenFFmpegThread::LaunchThread_OS()
{
    startProblem.clear();
    startRefused = false;
    if (!enabled) {
        Report(L"LaunchThread_OS Enable is false", 736);
        return false;
    }
    std::vector<std::string> args = SplitCommandLine(commandLine);
    bvSpawnOptions options;
    options.in.kind = bvStdio::Pipe;
    options.out.kind = bvStdio::Null;
    options.err.kind = listen ? bvStdio::Pipe : bvStdio::Null;
    options.workingFolder = workingFolder;
    const bvChild child = bvSpawn(args, options);
    if (!child.started()) {
        startProblem = SpawnProblem(child, args.empty() ? std::string() : args[0]);
        startRefused = child.failedStep != bvSpawnStep::Program &&
                       child.failedStep != bvSpawnStep::WorkingFolder;
    }
    if (child.failedPipe >= 0) {
        Report(L"Error opening pipe", child.failedPipe == STDIN_FILENO ? 743 : 751, child.error);
        return false;
    }
    pid = -1;
    if (!child.started()) {
        Report(L"spawn not null !", 870, child.error);
    } else {
        pid = child.pid;
        // The child's ends of both pipes are closed here already: only ours are kept.
        inputPipe[1] = child.in;
        inputPipeBytes = bvPipeResize(child.in, kInputPipeBytes);
        directWriteFailed = false;
        if (listen)
            errorPipe[0] = child.err;
    }

    if (pid < 0) {
        Report(L"Could not fork child process.", 914, child.error);
    } else if (pid > 0) {
        // The pipe never blocks the caller: a write waits for room in a poll that can ask the
        // stop rule (see WriteInput).
        const int flags = fcntl(inputPipe[1], F_GETFL);
        if (flags >= 0)
            (void)fcntl(inputPipe[1], F_SETFL, flags | O_NONBLOCK);
        cookie_io_functions_t io = {};
        io.write = WriteInputCookie;
        io.close = CloseInputCookie;
        inputStream = fopencookie(this, "w", io);
        if (!inputStream) {
            Report(L"Error opening pipe file descriptor", 935);
            AbandonChild();
        }
    }
    return !errorHandler->errorOccurred;
}

// A child that was spawned but cannot be fed: stop it and reap it so that nothing is left behind.
void ListenFFmpegThread::AbandonChild()
{
    (void)CloseInput();  // the child is killed anyway; the failure that brought us here counts
    if (errorPipe[0] != 0)
        CloseErrorRead();
    if (pid > 0) {
        kill(pid, SIGKILL);
        ReapChild();
    }
}

int ListenFFmpegThread::InputError() const
{
    const int err = ferror(inputStream);
    return err ? err : directWriteFailed ? 1 : 0;
}

bool ListenFFmpegThread::WriteCompression_OS(const void* data, unsigned size, unsigned* written)
{
    if (!inputStream) {
        Report(L"out_stream closed !", 953);
        return false;
    }
    if (int err = InputError()) {
        const wxString text = wxString::Format(L"Error while writing, ferror # %d ", err);
        errno = 0;  // the failure lies in the past; no current system error to report
        Report(text.wc_str(), 966);
        return false;
    }
    if (size != 0) {
        size_t taken;
        {
            SigpipeBlock block;
            errno = 0;
            if (bvPipeLends(size, inputPipeBytes)) {
                // A whole frame goes to the pipe itself, after what the stream still buffers.
                const bool ok = fflush(inputStream) == 0 &&
                                bvPipeWriteAll(inputPipe[1], data, size, inputPipeBytes,
                                               [this] { return !StopNow(); });
                directWriteFailed = !ok;
                taken = ok ? size : 0;
            } else {
                taken = fwrite(data, 1, size, inputStream);
            }
        }
        const int writeErrno = errno;
        const int err = InputError();
        if (taken < size || err) {
            const wxString text = wxString::Format(L"Error while writing, ferror # %d ", err);
            errno = writeErrno;  // the report names the write's own failure (a broken pipe, ...)
            Report(text.wc_str(), 983);
            return false;
        }
    }
    if (written)
        *written = size;
    return true;
}

bool ListenFFmpegThread::StopNow()
{
    if (!stopAsked || !stopAsked())
        return false;
    // Its output is not wanted any more; killed, it also stops holding the caller.
    (void)Terminate(SIGKILL);
    return true;
}

bool ListenFFmpegThread::WriteInput(const char* data, size_t size)
{
    if (inputPipe[1] == 0) {
        errno = EBADF;
        return false;
    }
    return bvPipeWriteCopied(inputPipe[1], data, size, [this] { return !StopNow(); });
}

int ListenFFmpegThread::CloseInputPipe()
{
    const int fd = inputPipe[1];
    inputPipe[1] = 0;
    return fd > 0 ? close(fd) : 0;
}

bool ListenFFmpegThread::JoinReader()
{
    {
        // An encoder that stays alive without reading or ending would hold this wait for ever:
        // the stop rule is asked between looks, and once it has killed the encoder the reader
        // meets the end of standard error.
        std::unique_lock<std::mutex> lock(doneMutex_);
        bool killed = false;
        while (!doneChanged_.wait_for(lock, kStopCheckPeriod, [this] { return readerDone != 0; })) {
            if (killed)
                continue;
            lock.unlock();
            killed = StopNow();
            lock.lock();
        }
    }
    try {
        if (readerThread->joinable())
            readerThread->join();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool ListenFFmpegThread::CloseInput()
{
    bool ok = true;
    if (inputStream) {
        int rc;
        {
            // Closing flushes what is still buffered, which may meet a dead encoder too.
            SigpipeBlock block;
            rc = fclose(inputStream);
        }
        inputStream = nullptr;
        inputPipe[1] = 0;
        if (rc != 0) {
            Report(L"Error while closing input pipe to subprocess", 1014);
            ok = false;
        }
    } else if (inputPipe[1] != 0) {
        if (close(inputPipe[1]) != 0) {
            Report(L"Error while closing input pipe to subprocess", 1014);
            ok = false;
        }
        inputPipe[1] = 0;
    }
    return ok;
}

bool ListenFFmpegThread::CloseFeedingThread_OS()
{
    // A failed close is recorded in the handler, which the answer reads.
    (void)CloseInput();
    inputClosed = 1;
    return !errorHandler->errorOccurred;
}

bool ListenFFmpegThread::Wait_()
{
    if (!enabled || !launched || finished)
        return true;
    if (!inputClosed) {
        // A failed close is recorded in the handler, read just below with earlier failures.
        (void)CloseInput();
        inputClosed = 1;
        if (errorHandler->errorOccurred) {
            Report(L"Could not close feeding thread ", 150);
            return false;
        }
    }
    if (readerThread) {
        if (!JoinReader()) {
            Report(L"Could not join lft thread", 195);
            return false;
        }
        delete readerThread;
        readerThread = nullptr;
    }
    if (!listen)
        ReapChild();
    finished = 1;
    return true;
}

void ListenFFmpegThread::Begin_Read_OS()
{
    if (listen && errorPipe[0] != 0 && !errorStream)
        errorStream = fdopen(errorPipe[0], "r");
}

int ListenFFmpegThread::Read_OS()
{
    lastChunk.clear();
    lastReadCount = 0;
    readBuffer[0] = 0;
    wideBuffer[0] = 0;
    if (!listen)
        return 0;
    if (!errorStream) {
        Report(L"Could not fdopen in stream", 1052);
        return 2;
    }
    const size_t chunk = sizeof readBuffer - 1;
    size_t count = fread(readBuffer, 1, chunk, errorStream);
    lastReadCount = static_cast<std::int32_t>(count);
    readBuffer[count] = 0;

    // Current-locale conversion; a byte sequence it cannot convert (a character cut at the chunk
    // boundary included) becomes U+FFFD per byte instead of losing the whole chunk.
    std::mbstate_t state{};
    size_t in = 0, out = 0;
    while (in < count && out < sizeof wideBuffer / sizeof wideBuffer[0] - 1) {
        wchar_t wc = 0;
        size_t used = std::mbrtowc(&wc, readBuffer + in, count - in, &state);
        if (used == 0) {  // an embedded zero byte carries no text
            ++in;
            continue;
        }
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2)) {
            wc = 0xFFFD;
            used = 1;
            state = std::mbstate_t{};
        }
        wideBuffer[out++] = wc;
        in += used;
    }
    wideBuffer[out] = 0;
    lastChunk = wxString(wideBuffer, out);

    if (count == chunk)
        return 1;
    if (feof(errorStream))
        return 0;
    return 2;
}

void ListenFFmpegThread::CloseErrorRead()
{
    int rc = 0;
    if (errorStream) {
        rc = fclose(errorStream);
        errorStream = nullptr;
    } else if (errorPipe[0] != 0) {
        rc = close(errorPipe[0]);
    }
    errorPipe[0] = 0;
    if (rc != 0)
        Report(L"Error closing the output pipe", 1102);
}

void ListenFFmpegThread::ReapChild()
{
    if (pid <= 0 || reaped)
        return;
    // First wait without reaping: until the status is collected the process id stays this
    // encoder's (a zombie), so Terminate can still aim at it safely.
    bvAwaitChildEnd(pid);
    std::lock_guard<std::mutex> lock(reapMutex_);
    int status = 0;
    // Another part of the process may have reaped the child (a host ignoring SIGCHLD): the
    // status then stays unknown.
    exitStatus = bvWaitChild(pid, &status) == bvChildState::Ended ? status : -1;
    reaped = 1;
}

bool ListenFFmpegThread::Terminate(int signalNumber)
{
    std::lock_guard<std::mutex> lock(reapMutex_);
    if (!launched || pid <= 0 || reaped)
        return false;
    // The whole group: an encoder that runs helpers of its own takes them along.
    return kill(-pid, signalNumber) == 0 || kill(pid, signalNumber) == 0;
}

bool ListenFFmpegThread::ExitFailed() const
{
    if (!reaped || exitStatus < 0)
        return false;
    return !(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
}

wxString ListenFFmpegThread::ExitDescription() const
{
    if (!ExitFailed())
        return wxString();
    if (WIFEXITED(exitStatus))
        return wxString::Format("exited with code %d", WEXITSTATUS(exitStatus));
    if (WIFSIGNALED(exitStatus)) {
        const int sig = WTERMSIG(exitStatus);
        const char* name = strsignal(sig);
        return wxString::Format("was killed by signal %d (%s)", sig,
                                wxString::FromUTF8(name ? name : "?"));
    }
    return wxString::Format("ended with status %d", exitStatus);
}

wxString ListenFFmpegThread::LastErrorLines(size_t count) const
{
    wxString all;
    for (const wxString& chunk : errorChunks)
        all += chunk;
    wxArrayString lines;
    size_t end = all.length();
    while (end > 0 && lines.size() < count) {
        size_t start = all.find_last_of("\r\n", end - 1);
        start = start == wxString::npos ? 0 : start + 1;
        wxString line = all.substr(start, end - start);
        line.Trim(true).Trim(false);
        if (!line.empty())
            lines.Insert(line, 0);
        end = start == 0 ? 0 : start - 1;
    }
    wxString out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

void ListenFFmpegThread::Entry()
{
    // The host's signals are not for this thread: a handler run here could interrupt a read and
    // end the capture early.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    Begin_Read_OS();
    int result;
    do {
        result = Read_OS();
        if (!lastChunk.empty())
            errorChunks.Add(lastChunk);
    } while (result == 1 && !stopRequested);
    if (listen) {
        CloseErrorRead();
        // Standard error is closed: the encoder is ending, so reap it here and leave no zombie.
        ReapChild();
    }
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        readerDone = 1;
    }
    doneChanged_.notify_all();
}

void ListenFFmpegThread::Stop_OS()
{
    if (readerThread && !readerDone) {
        stopRequested = 1;
        return;
    }
    if (listen && errorPipe[0] != 0)
        CloseErrorRead();
}

void ListenFFmpegThread::Stop()
{
    if (readerThread && !readerDone) {
        stopRequested = 1;
        return;
    }
    Stop_OS();
    readerDone = 1;
}
