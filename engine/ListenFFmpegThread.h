// One run of the external encoder: a child process fed through a pipe on its standard input, with
// a reader thread collecting what it prints on standard error.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/string.h>

class kzErrorHandler;

// Splits a command line at blanks; a token ending with a backslash joins the next one with a
// blank in place of the backslash. A join still open after the last token is dropped.
std::vector<std::string> SplitCommandLine(const wxString& commandLine);

// Sends a signal to every encoder this process is running (each leads a process group of its
// own, so helpers it started get it too). Answers how many were signalled.
int ovtSignalAllEncoders(int signalNumber);

class ListenFFmpegThread : public wxEvtHandler {
public:
    ListenFFmpegThread(kzErrorHandler* parent, void* hostData);
    ~ListenFFmpegThread() override;
    ListenFFmpegThread(const ListenFFmpegThread&) = delete;
    ListenFFmpegThread& operator=(const ListenFFmpegThread&) = delete;

    // True on failure: spawns the process and starts the reader thread.
    [[nodiscard]] bool Launch();
    // True when no error is recorded: the spawning step of Launch.
    [[nodiscard]] bool LaunchThread_OS();
    // True on success: one buffered write into the encoder's standard input. A dead encoder makes
    // it fail; the calling process never sees the broken-pipe signal. An encoder that stops
    // reading keeps it waiting only until stopAsked says so.
    [[nodiscard]] bool WriteCompression_OS(const void* data, unsigned size, unsigned* written);
    // True on success: closes the input, joins the reader (which reaps the process). While the
    // encoder has not ended, stopAsked is asked; when it says so the encoder is killed.
    [[nodiscard]] bool Wait_();
    // The reader thread's body.
    void Entry();
    // One read from standard error: 1 a full chunk, 0 end of stream, 2 otherwise.
    [[nodiscard]] int Read_OS();
    // True when no error is recorded: flushes and closes the input.
    [[nodiscard]] bool CloseFeedingThread_OS();
    void Begin_Read_OS();
    // Close the error pipe's read end; while the reader runs they only ask it to stop, since the
    // reader owns that descriptor until it ends.
    void Stop();
    void Stop_OS();

    // Sends a signal to the encoder's process group while it has not been reaped; false when
    // there is nothing left to signal.
    bool Terminate(int signalNumber);
    // After the wait: whether the encoder's exit status is known and is anything but a clean exit
    // with code 0. An unknown status (the host process reaped the child itself) is no verdict.
    [[nodiscard]] bool ExitFailed() const;
    // "exited with code 3", "was killed by signal 9 (Killed)", or empty for a clean exit.
    wxString ExitDescription() const;
    // The last `count` non-empty lines the encoder printed on standard error, joined with line
    // feeds. Valid once the reader has ended (after the wait).
    wxString LastErrorLines(size_t count) const;

    // The session's stop rule (the program asked to stop, the host cancelled), asked about every
    // tenth of a second while a write into the encoder or the wait for its end blocks. When it
    // answers true the encoder is killed and the blocked call gives up. Null: never asked.
    std::function<bool()> stopAsked;

    std::uint8_t enabled = 0;
    wxArrayString errorChunks;
    wxString commandLine;
    wxString name;
    wxString outputPath;
    wxString reportPath;
    wxString commandPrefix;
    // The folder the encoder starts in, held open by the session (-1: this process's working
    // folder). The names on its command line are relative to it, so what it writes stays in
    // that folder whatever happens to the folder's name meanwhile.
    int workingFolder = -1;
    std::uint8_t launched = 0;
    std::uint8_t inputClosed = 1;
    std::uint8_t finished = 0;
    // Written by the caller, read by the reader between two reads.
    std::atomic<std::uint8_t> stopRequested{0};
    std::uint8_t listen = 1;
    int inputPipe[2] = {0, 0};
    int errorPipe[2] = {0, 0};
    std::int32_t pid = 0;  // -1 while spawning or after a failed spawn
    std::thread* readerThread = nullptr;
    kzErrorHandler* errorHandler = nullptr;
    char readBuffer[2048] = {};
    wchar_t wideBuffer[2048] = {};
    wxString lastChunk;
    std::int32_t lastReadCount = 0;
    // Written by the reader when it ends.
    std::atomic<std::uint8_t> readerDone{1};
    void* hostData = nullptr;
    FILE* inputStream = nullptr;
    // The input pipe's size once enlarged (0 when unknown), and whether a write that bypassed the
    // stream failed: the stream's own error flag cannot record it.
    size_t inputPipeBytes = 0;
    bool directWriteFailed = false;
    FILE* errorStream = nullptr;
    // Exit status as waitpid gave it; -1 while unknown. Written by whoever reaps the encoder
    // (the reader thread, or the caller when standard error is not captured).
    int exitStatus = -1;
    std::atomic<std::uint8_t> reaped{0};
    // Why the last Launch could not start the encoder, in words for the user: what could not be
    // started and why; empty when nothing failed to start. startRefused tells the system's refusal
    // (no pipe, thread or process to spare) from a program that cannot be run.
    wxString startProblem;
    bool startRefused = false;

    // The input stream's writing and closing (a stream of our own over the input pipe, so that a
    // write that waits for room can give up).
    [[nodiscard]] bool WriteInput(const char* data, size_t size);
    int CloseInputPipe();

private:
    // Asks stopAsked; when it answers true, kills the encoder. Answers whether to stop.
    [[nodiscard]] bool StopNow();
    // Waits for the reader to end, asking stopAsked meanwhile, then joins it. False when the
    // join fails.
    [[nodiscard]] bool JoinReader();
    [[nodiscard]] bool CloseInput();
    // The input stream's error flag, or 1 after a failed write that bypassed the stream.
    [[nodiscard]] int InputError() const;
    void CloseErrorRead();
    void ReapChild();
    void AbandonChild();
    void Report(const wchar_t* where, int line);
    // The same for a failure whose error number was kept apart from errno.
    void Report(const wchar_t* where, int line, int error);

    // Guards the step from a dead encoder to a reaped one, so that Terminate never signals a
    // process id that the system may already have given to another process.
    std::mutex reapMutex_;
    // The reader tells its end through these, so that a wait for it can look up meanwhile.
    std::mutex doneMutex_;
    std::condition_variable doneChanged_;
};
