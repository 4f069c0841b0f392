// One render of an output module, from My_StartAdding to My_EndAdding. The engine's export run
// does the frame-by-frame work (conversion buffer, stop rule, end and verdict); the module keeps
// one run per session between the host's callbacks, and supplies the conversion buffer as a host
// memory handle, made and given back through the Memory suite of the callback that needs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ovtAE.h"
#include "ovtAEHandles.h"
#include "ovtExportRun.h"

// The conversion buffer in host memory: made and locked when the run asks for a block, unlocked
// and freed when it gives the block back. The handle is the session's pixBuffer meanwhile.
class ovtAEBufferAllocator : public ovtBufferAllocator {
public:
    explicit ovtAEBufferAllocator(bvHostSession* session) : session_(session) {}

    // The suites, options record and plug-in id of the callback now running; a handle is only
    // made or given back while a callback has bound them.
    void Bind(const AEGP_SuiteHandler* suites, ovtAEData* rec, AEGP_PluginID memId);
    void Unbind() { Bind(nullptr, nullptr, 0); }

    void* Allocate(uint64_t bytes) override;
    void Free(void* block) override;

    // A handle is locked only while a callback runs, as the host wants: locked again when a
    // callback binds the allocator, unlocked when it lets go. False when the host's lock fails or
    // moved the block (the run still holds its old address): the frame must not be written.
    bool Relock();
    void UnlockBetweenCallbacks();

private:
    bvHostSession* session_;
    const AEGP_SuiteHandler* suites_ = nullptr;
    const AEGP_MemorySuite1* memory_ = nullptr;
    ovtAEData* rec_ = nullptr;
    AEGP_PluginID memId_ = 0;
    bool locked_ = false;
    void* address_ = nullptr;
};

class ovtAERender {
public:
    // The session's host holds the render's encoding session as its current codec; `spec` is the
    // output spec After Effects renders through, by which every later callback finds the render
    // even when the options handle cannot be had.
    ovtAERender(bvHostSession* session, AEIO_OutSpecH spec);
    // Gives the buffer back (the allocator must be bound), then deletes the encoding session and
    // the record made for it. A run not finished is abandoned: its encoders are stopped and
    // nothing of it stays on disk.
    ~ovtAERender();
    ovtAERender(const ovtAERender&) = delete;
    ovtAERender& operator=(const ovtAERender&) = delete;

    wxCodec* codec() const { return codec_; }
    bvHostSession* session() const { return session_; }
    AEIO_OutSpecH spec() const { return spec_; }
    ovtExportRun& run() { return *run_; }
    ovtAEBufferAllocator& allocator() { return allocator_; }
    // The host's abort check of the frame callback now running (null between frames): the run
    // asks it before a frame and while a write into an encoder waits.
    void SetInterrupt(AEIO_InterruptFuncs* interrupt) { interrupt_ = interrupt; }
    // Where a float frame is brought to 16 bits per channel before the session reads it.
    std::vector<uint16_t>& deepFrame() { return deepFrame_; }
    // EndCompression and the verdict; only the first call runs it.
    const ovtExportResult& Finish();
    bool finished() const { return finished_; }
    // The path After Effects renders this output to, as it named it: what a failed render names,
    // since the session's own path may carry another extension the host never asked for.
    void SetHostPath(const std::wstring& path) { hostPath_ = path; }
    const std::wstring& hostPath() const { return hostPath_; }

private:
    bvHostSession* session_;
    AEIO_OutSpecH spec_;
    wxCodec* codec_;
    ovtAEBufferAllocator allocator_;
    std::unique_ptr<ovtExportRun> run_;
    ovtExportResult result_;
    bool finished_ = false;
    std::vector<uint16_t> deepFrame_;
    AEIO_InterruptFuncs* interrupt_ = nullptr;
    std::wstring hostPath_;
};

// Binds a render's allocator to the callback now running, for the callback's length.
class ovtAERenderBinding {
public:
    ovtAERenderBinding(ovtAERender* render, const AEGP_SuiteHandler& suites, ovtAEData* rec,
                       AEGP_PluginID memId);
    ~ovtAERenderBinding();
    ovtAERenderBinding(const ovtAERenderBinding&) = delete;
    ovtAERenderBinding& operator=(const ovtAERenderBinding&) = delete;

private:
    ovtAERender* render_;
};

// The session's render, or null.
ovtAERender* ovtAE_RenderOf(const bvHostSession* session);
// The render running through the output spec, or null.
ovtAERender* ovtAE_RenderOfSpec(AEIO_OutSpecH spec);
// Starts keeping a render for the session, whose host's current codec it drives.
ovtAERender* ovtAE_BeginRender(bvHostSession* session, AEIO_OutSpecH spec);
// A frame or sound callback of the output spec's render failed with `err`: the render fails with
// that cause (unless it already failed for another), so that its end writes no movie and says why.
void ovtAE_RenderCallbackFailed(AEIO_OutSpecH spec, A_Err err, const char* during);
// Ends the session's render, if any, with the callback's suites: finished or abandoned, its buffer
// goes back to the host and its encoding session is deleted.
void ovtAE_DropRender(bvHostSession* session, const AEGP_SuiteHandler& suites);

// What the host's error report says of a failed render: the output (`hostPath` when given, else
// the session's path), the cause, where the session log is, and a settings file that was not used.
std::string ovtAE_FailureReport(const ovtExportResult& result, const std::wstring& hostPath);
// What the host's report says of a finished render that the user should know all the same: the
// settings file that was not used, the session log that could not be written. Empty when there
// is nothing to tell.
std::string ovtAE_WarningReport(const ovtExportResult& result);

// The options handle of the output being rendered, locked, with its session and render; any of
// them may be missing when the host calls out of order.
struct ovtAERenderState {
    explicit ovtAERenderState(const AEGP_MemorySuite1* memory) : lock(memory) {}
    A_Err Open(const AEGP_SuiteHandler& suites, AEIO_OutSpecH out);

    ovtAELock lock;
    AEGP_MemHandle handle = nullptr;
    ovtAEData* rec = nullptr;
    bvHostSession* session = nullptr;
    ovtAERender* render = nullptr;
};
