#include "ovtExportRun.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtInterrupt.h"
#include "ovtRateLimit.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

class HeapAllocator : public ovtBufferAllocator {
public:
    void* Allocate(uint64_t bytes) override
    {
        if (bytes == 0 || bytes > SIZE_MAX)
            return nullptr;
        return std::malloc(static_cast<size_t>(bytes));
    }
    void Free(void* block) override { std::free(block); }
};

bool HostError(const ovtHost* host)
{
    return host && host->errorHandler && host->errorHandler->errorOccurred;
}

}  // namespace

ovtBufferAllocator& ovtHeapAllocator()
{
    static HeapAllocator heap;
    return heap;
}

wxCodec* ovtExportRun::NewSession(ovtHost* host, void* hostData)
{
    wxCodec* codec = new wxCodec(hostData);
    if (host) {
        delete host->currentCodec;
        host->currentCodec = codec;
    }
    codec->SetHost(host);
    return codec;
}

ovtExportRun::ovtExportRun(ovtHost* host, wxCodec* codec, ovtBufferAllocator* allocator)
    : host_(host), codec_(codec), allocator_(allocator ? allocator : &ovtHeapAllocator()),
      cancel_(std::make_shared<CancelState>())
{
    // The session asks while its writes and waits block. It may outlive the run (or the run the
    // session), so the question holds its own share of the answer.
    codec_->SetCancelCheck([state = cancel_] {
        if (!state->cancelled && state->hostCancelled && state->hostCancelled())
            state->cancelled = true;
        return state->cancelled;
    });
}

ovtExportRun::~ovtExportRun()
{
    ReleaseBuffer();
    // What the host's question refers to may go with the run; the session keeps only the answer.
    cancel_->hostCancelled = nullptr;
}

void ovtExportRun::ReleaseBuffer()
{
    if (buffer_)
        allocator_->Free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
}

bool ovtExportRun::Begin(const wxString& outputPath, const wxString& projectPath,
                         wxCodecInfo* pathRecord)
{
    wxCodecInfo* record = pathRecord ? pathRecord : codec_->info;
    wxString output(outputPath), project(projectPath);
    if (!record || !host_)
        codec_->ShowErrorIfEmpty("Encoding session started without settings or host");
    else if (codec_->ValidateFilePath(record, output, project) != 0)
        codec_->ShowErrorIfEmpty("The output path was refused.");
    // A path that names a folder starts nothing and writes nothing beside it: no movie name
    // could be made of it that the user asked for.
    else if (!codec_->PathProblem().empty())
        codec_->ShowErrorIfEmpty(codec_->PathProblem());
    // A rate the movie file cannot hold is refused before any encoder starts, not at its end (an
    // empty message records nothing).
    else if (codec_->info)
        codec_->ShowErrorIfEmpty(ovtRateLimitMessage(*codec_->info));
    // A refusal recorded before (the caller's, or a cancel) starts nothing: Launch would forget it.
    if (codec_->HasError() || Cancelled()) {
        launchFailed_ = true;
        return false;
    }
    launchFailed_ = codec_->Launch();
    // Something the host noted while loading its settings belongs in the account of the export.
    if (host_ && host_->errorHandler && !host_->errorHandler->lastNote.empty())
        codec_->AddLog("Host note: " + host_->errorHandler->lastNote.Get());
    return !launchFailed_;
}

bool ovtExportRun::StartVideo()
{
    if (!videoLaunched_) {
        videoLaunched_ = true;
        videoFailed_ = launchFailed_ || codec_->LaunchCompression();
    }
    return !videoFailed_;
}

bool ovtExportRun::SupplyBuffer()
{
    if (!codec_->NeedsPixBuffer())
        return true;
    const uint64_t needed = codec_->pixBufferSize;
    if (!buffer_ || needed > capacity_) {
        ReleaseBuffer();
        buffer_ = allocator_->Allocate(needed);
        if (!buffer_) {
            codec_->ShowErrorIfEmpty(
                wxString::Format("Cannot allocate %llu bytes for the frame conversion.",
                                 static_cast<unsigned long long>(needed)));
            codec_->CheckError();
            return false;
        }
        capacity_ = needed;
    }
    codec_->SetPixBuffer(buffer_, capacity_);
    return true;
}

bool ovtExportRun::WriteFrame()
{
    if (!StartVideo() || Stopped())
        return false;
    if (!SupplyBuffer())
        return false;
    return codec_->WriteFrames();
}

void ovtExportRun::SetCancelCheck(std::function<bool()> hostCancelled)
{
    cancel_->hostCancelled = std::move(hostCancelled);
}

void ovtExportRun::Cancel()
{
    cancel_->cancelled = true;
    (void)codec_->CheckCancel();
}

bool ovtExportRun::Cancelled() const { return codec_->CheckCancel(); }

bool ovtExportRun::Stopped() const
{
    return launchFailed_ || codec_->HasError() || HostError(host_) || ovtInterruptSignal() != 0 ||
           Cancelled();
}

ovtExportResult ovtExportRun::Finish()
{
    // The verdict is given once; asked again it is the same, never a blank success.
    if (finished_)
        return result_;
    (void)Cancelled();
    // A host error stops the frames; the session must then end on its error road too, or it would
    // hand over a movie cut short as a finished one.
    const bool hostError = HostError(host_);
    if (hostError && !codec_->HasError())
        codec_->ShowError(host_->errorHandler->lastError.Get());
    codec_->logLines.Add(wxString::Format("Time elapsed : %ld ms", watch_.Time()));
    codec_->EndCompression();
    finished_ = true;

    ovtExportResult result;
    result.outputPath = codec_->outputPath.ToStdWstring();
    result.logPath = codec_->logPath.ToStdWstring();
    result.logWritten = codec_->logWritten != 0;
    result.logProblem = codec_->LogProblem().ToStdWstring();
    if (host_)
        result.settingsProblem = host_->settingsProblem;
    // A stop that came after the movie was published stopped nothing: the movie is complete at
    // its path, and the verdict says so.
    result.interruptSignal = codec_->published ? 0 : ovtInterruptSignal();
    result.cancelled = codec_->Cancelled();
    result.failed = launchFailed_ || codec_->HasError() || hostError || result.interruptSignal ||
                    result.cancelled;
    if (result.failed) {
        result.error = hostError ? host_->errorHandler->lastError.ToStdWstring()
                                 : codec_->FailureText().ToStdWstring();
        if (result.error.empty())
            result.error = L"The export failed; see the session log.";
    }
    codec_->SetPixBuffer(nullptr, 0);
    ReleaseBuffer();
    result_ = result;
    return result_;
}
