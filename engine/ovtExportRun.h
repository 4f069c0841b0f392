// The frame-by-frame part of one export, as every entry point needs it: the desktop drivers, the
// exporter plug-in and the output module. It adds no step of its own to the session; it keeps
// three things that each caller would otherwise write again, and get subtly different:
//
//  - The conversion buffer. When the session asks for one (NeedsPixBuffer), a block of the size
//    it asks for is taken from the caller's allocator and handed over with its capacity
//    (SetPixBuffer); it grows when a frame needs more and is given back when the run ends. The
//    exporter allocates plain heap memory (ovtHeapAllocator), the output module a host memory
//    handle (its own ovtBufferAllocator).
//  - The stop rule. Frames and samples stop once the session or the host recorded an error, or
//    the program was asked to stop (ovtRequestInterrupt).
//  - The end. Finish runs EndCompression and reads the verdict (paths, failed, why) while the
//    session still exists; the caller deletes the session afterwards, as it owns it.
//
// Use, with a session that has its host, its record and its validated paths:
//
//     ovtExportRun run(host, codec);                 // or (host, codec, &hostMemoryAllocator)
//     if (!run.Launch()) {                           // wxCodec::Launch: audio encoder started
//         ... audio first (Premiere): codec->WriteSound per chunk while !run.Stopped(),
//             then codec->EndAudioCompression(true) ...
//         for (each frame, while !run.Stopped()) {
//             codec->UpdatePxConv(...);              // the caller's frame and layout
//             run.WriteFrame();                      // first frame: LaunchCompression
//         }
//     }
//     ovtExportResult result = run.Finish();         // EndCompression and the verdict
//
// Launch and LaunchVideo answer true on failure, as the session's starting calls do; WriteFrame
// answers true on success, as WriteFrames does.
#pragma once

#include <cstdint>
#include <string>

#include <wx/stopwatch.h>

class ovtHost;
class wxCodec;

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
    bool failed = false;
    std::wstring error;       // why, for the user
    int interruptSignal = 0;  // the program was asked to stop by this signal
};

class ovtExportRun {
public:
    ovtExportRun(ovtHost* host, wxCodec* codec, ovtBufferAllocator* allocator = nullptr);
    // Gives the buffer back. A session that was not finished must not write frames afterwards.
    ~ovtExportRun();
    ovtExportRun(const ovtExportRun&) = delete;
    ovtExportRun& operator=(const ovtExportRun&) = delete;

    // Starts the session (wxCodec::Launch). True on failure.
    [[nodiscard]] bool Launch();
    // Starts the video encoder (wxCodec::LaunchCompression) once, after the first UpdatePxConv.
    // True on failure; later calls answer the first one's result.
    [[nodiscard]] bool LaunchVideo();
    // Writes the frame the caller described with UpdatePxConv: starts the video encoder on the
    // first frame and supplies the conversion buffer. True on success.
    [[nodiscard]] bool WriteFrame();
    // Whether the caller must stop handing over frames and samples.
    [[nodiscard]] bool Stopped() const;
    // EndCompression, then the verdict. Call once.
    ovtExportResult Finish();

private:
    [[nodiscard]] bool SupplyBuffer();

    ovtHost* host_;
    wxCodec* codec_;
    ovtBufferAllocator* allocator_;
    void* buffer_ = nullptr;
    uint64_t capacity_ = 0;
    bool launchFailed_ = false;
    bool videoLaunched_ = false;
    bool videoFailed_ = false;
    bool finished_ = false;
    wxStopWatch watch_;
};
