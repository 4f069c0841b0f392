#include "ovtExportRun.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtInterrupt.h"
#include "wxCodec.h"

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

ovtExportRun::ovtExportRun(ovtHost* host, wxCodec* codec, ovtBufferAllocator* allocator)
    : host_(host), codec_(codec), allocator_(allocator ? allocator : &ovtHeapAllocator())
{
}

ovtExportRun::~ovtExportRun()
{
    if (buffer_)
        allocator_->Free(buffer_);
}

bool ovtExportRun::Launch()
{
    launchFailed_ = codec_->Launch();
    // Something the host noted while loading its settings belongs in the account of the export.
    if (host_ && host_->errorHandler && !host_->errorHandler->lastNote.empty())
        codec_->AddLog("Host note: " + host_->errorHandler->lastNote.Get());
    return launchFailed_;
}

bool ovtExportRun::LaunchVideo()
{
    if (!videoLaunched_) {
        videoLaunched_ = true;
        videoFailed_ = launchFailed_ || codec_->LaunchCompression();
    }
    return videoFailed_;
}

bool ovtExportRun::SupplyBuffer()
{
    if (!codec_->NeedsPixBuffer())
        return true;
    const uint64_t needed = codec_->pixBufferSize;
    if (!buffer_ || needed > capacity_) {
        if (buffer_)
            allocator_->Free(buffer_);
        capacity_ = 0;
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
    if (LaunchVideo() || Stopped())
        return false;
    if (!SupplyBuffer())
        return false;
    return codec_->WriteFrames();
}

bool ovtExportRun::Stopped() const
{
    return launchFailed_ || codec_->HasError() || HostError(host_) || ovtInterruptSignal() != 0;
}

ovtExportResult ovtExportRun::Finish()
{
    ovtExportResult result;
    if (finished_)
        return result;
    // A host error stops the frames; the session must then end on its error road too, or it would
    // hand over a movie cut short as a finished one.
    const bool hostError = HostError(host_);
    if (hostError && !codec_->HasError())
        codec_->ShowError(host_->errorHandler->lastError.Get());
    codec_->logLines.Add(wxString::Format("Time elapsed : %ld ms", watch_.Time()));
    codec_->EndCompression();
    finished_ = true;

    result.outputPath = codec_->outputPath.ToStdWstring();
    result.logPath = codec_->logPath.ToStdWstring();
    result.interruptSignal = ovtInterruptSignal();
    result.failed = launchFailed_ || codec_->HasError() || hostError || result.interruptSignal;
    if (result.failed) {
        result.error = hostError ? host_->errorHandler->lastError.ToStdWstring()
                                 : codec_->FailureText().ToStdWstring();
        if (result.error.empty())
            result.error = L"The export failed; see the session log.";
    }
    codec_->SetPixBuffer(nullptr, 0);
    if (buffer_) {
        allocator_->Free(buffer_);
        buffer_ = nullptr;
        capacity_ = 0;
    }
    return result;
}
