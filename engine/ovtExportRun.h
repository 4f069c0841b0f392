// The frame-by-frame part of one export, as every entry point needs it: the desktop drivers, the
// exporter plug-in and the output module. It adds no step of its own to the session; it keeps
// what each caller would otherwise write again, and get subtly different:
//
//  - The beginning. NewSession makes a session the host's current one; Begin builds its output
//    paths and launches it, or starts nothing when a refusal was recorded before.
//  - The conversion buffer. When the session asks for one (NeedsPixBuffer), a block of the size
//    it asks for is taken from the caller's allocator and handed over with its capacity
//    (SetPixBuffer); it grows when a frame needs more and is given back when the run ends. The
//    exporter allocates plain heap memory (ovtHeapAllocator), the output module a host memory
//    handle (its own ovtBufferAllocator).
//  - The stop rule. Frames and samples stop once the session or the host recorded an error, the
//    host cancelled, or the program was asked to stop (ovtRequestInterrupt).
//  - The end. Finish runs EndCompression and reads the verdict (paths, failed, why) while the
//    session still exists; the caller deletes the session afterwards, as it owns it.
//  - The host's cancel. SetCancelCheck gives the run the host's question, Cancel tells it the
//    plug-in learnt of the cancel itself; either way the encoders are killed, the writes and
//    waits that block on them wake up, and the export ends as a cancelled failure.
//
// Use:
//
//     wxCodec* codec = ovtExportRun::NewSession(host, hostData);
//     codec->info = info;                            // filled with the export's description
//     ovtExportRun run(host, codec);                 // or (host, codec, &hostMemoryAllocator)
//     run.SetCancelCheck([&] { return hostSaysCancel(); });
//     if (run.Begin(outputPath, projectPath)) {      // paths, then wxCodec::Launch
//         ... audio first (Premiere): codec->WriteSound per chunk while !run.Stopped(),
//             then codec->EndAudioCompression(true) ...
//         for (each frame, while !run.Stopped()) {
//             codec->UpdatePxConv(...);              // the caller's frame and layout
//             run.WriteFrame();                      // first frame: LaunchCompression
//         }
//     }
//     ovtExportResult result = run.Finish();         // EndCompression and the verdict
//
// The run's own calls answer true on success; the session's calls they wrap answer true on
// failure, as they always did.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/stopwatch.h>

class ovtHost;
class wxCodec;
class wxCodecInfo;
class wxString;

// Where the conversion buffer comes from.
class ovtBufferAllocator {
public:
    virtual ~ovtBufferAllocator() = default;
    // A block of at least `bytes`, or null when it cannot be had.
    virtual void* Allocate(uint64_t bytes) = 0;
    // Gives back a block Allocate returned.
    virtual void Free(void* block) = 0;
};

// Plain heap memory.
ovtBufferAllocator& ovtHeapAllocator();

// What an export came to, kept after the session is gone.
struct ovtExportResult {
    std::wstring outputPath;  // where the movie is (when it did not fail)
    std::wstring logPath;     // the session log's path (written on errors, or always by setting)
    bool logWritten = false;  // this export wrote its session log there
    // Why the log it was to write is not there; empty otherwise. Of an export that did not fail
    // it is a warning: the movie is complete at its path all the same.
    std::wstring logProblem;
    std::wstring settingsProblem;  // the host's settings file was not used (see ovtHost)
    bool failed = false;
    std::wstring error;       // why, for the user
    int interruptSignal = 0;  // the program was asked to stop by this signal
    bool cancelled = false;   // the host cancelled the export (failed is true then too)
};

class ovtExportRun {
public:
    // A new session for `host`'s next export, made its current one and bound to it; the session
    // it had is deleted. The caller sets the session's record (info) and owns the session.
    [[nodiscard]] static wxCodec* NewSession(ovtHost* host, void* hostData);

    ovtExportRun(ovtHost* host, wxCodec* codec, ovtBufferAllocator* allocator = nullptr);
    // Gives the buffer back and forgets the host's question. A session that was not finished must
    // not write frames afterwards.
    ~ovtExportRun();
    ovtExportRun(const ovtExportRun&) = delete;
    ovtExportRun& operator=(const ovtExportRun&) = delete;

    // Builds the output paths from `outputPath` (ValidateFilePath, with `pathRecord` when the
    // paths follow another record than the session's) and starts the session (wxCodec::Launch).
    // A session that holds an error already (a refusal of the caller's) gets its paths and starts
    // nothing; so does a path that names a folder, or a frame rate its movie file cannot hold.
    // True when the export goes on; otherwise the cause is the session's error, which Finish
    // answers.
    [[nodiscard]] bool Begin(const wxString& outputPath, const wxString& projectPath,
                             wxCodecInfo* pathRecord = nullptr);
    // Starts the video encoder (wxCodec::LaunchCompression) once, after the first UpdatePxConv.
    // True on success; later calls answer the first one's result.
    [[nodiscard]] bool StartVideo();
    // Writes the frame the caller described with UpdatePxConv: starts the video encoder on the
    // first frame and supplies the conversion buffer. True on success.
    [[nodiscard]] bool WriteFrame();

    // The host's cancel, asked by Stopped() and while a write into an encoder or a wait for one
    // blocks. Once it answered true the run stays cancelled.
    void SetCancelCheck(std::function<bool()> hostCancelled);
    // The plug-in learnt of the host's cancel itself (a host call answered "cancelled"): the run
    // stops as a cancelled run.
    void Cancel();
    [[nodiscard]] bool Cancelled() const;

    // Whether the caller must stop handing over frames and samples.
    [[nodiscard]] bool Stopped() const;
    // EndCompression, then the verdict. Later calls answer the same verdict.
    ovtExportResult Finish();

private:
    [[nodiscard]] bool SupplyBuffer();
    void ReleaseBuffer();

    ovtHost* host_;
    wxCodec* codec_;
    ovtBufferAllocator* allocator_;
    void* buffer_ = nullptr;
    uint64_t capacity_ = 0;
    bool launchFailed_ = false;
    bool videoLaunched_ = false;
    bool videoFailed_ = false;
    bool finished_ = false;
    // Shared with the session's cancel question: a cancel once seen stays.
    struct CancelState {
        bool cancelled = false;
        std::function<bool()> hostCancelled;
    };
    std::shared_ptr<CancelState> cancel_;
    ovtExportResult result_;
    wxStopWatch watch_;
};
