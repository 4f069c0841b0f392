// The body and end of a render: frames with their conversion buffer, audio chunks, and the end
// that finishes the movie and tells After Effects whether it was written.
#include <wx/strconv.h>
#include <wx/string.h>

#include "bvHostSession.h"
#include "kzErrorHandler.h"
#include "ovtAE.h"
#include "ovtAEHandles.h"
#include "ovtAESessions.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

// The options handle of the output being rendered, locked, with its session and encoding
// session; any of them may be missing when the host calls out of order.
struct RenderState {
    explicit RenderState(const AEGP_MemorySuite1* memory) : lock(memory) {}
    A_Err Open(const AEGP_SuiteHandler& suites, AEIO_OutSpecH out)
    {
        void* options = nullptr;
        A_Err err = suites.IOOutSuite7()->AEGP_GetOutSpecOptionsHandle(out, &options);
        if (err != A_Err_NONE || !options)
            return err;
        handle = static_cast<AEGP_MemHandle>(options);
        AEGP_MemSize size = 0;
        if ((err = suites.MemorySuite1()->AEGP_GetMemHandleSize(handle, &size)) != A_Err_NONE ||
            (err = lock.Lock(handle)) != A_Err_NONE)
            return err;
        rec = static_cast<ovtAEData*>(lock.data());
        session = size == OVTAE_DATA_SIZE ? ovtAE_OwnSession(handle, rec) : nullptr;
        codec = session && session->host ? session->host->currentCodec : nullptr;
        if (codec && !codec->info)
            codec = nullptr;
        return A_Err_NONE;
    }
    ovtAELock lock;
    AEGP_MemHandle handle = nullptr;
    ovtAEData* rec = nullptr;
    bvHostSession* session = nullptr;
    wxCodec* codec = nullptr;
};

// A frame the session can read: pixels present, the export's size, rows long enough.
bool FrameAccepted(wxCodec* codec, const PF_LayerDef* frame)
{
    if (!frame || !frame->data) {
        codec->ShowError("After Effects handed over a frame without pixels.");
        return false;
    }
    const wxCodecInfo* info = codec->info;
    if (frame->width != info->width || frame->height != info->height) {
        codec->ShowError(wxString::Format(
            "After Effects handed over a frame of %ld x %ld pixels for an output of %ld x %ld.",
            static_cast<long>(frame->width), static_cast<long>(frame->height),
            static_cast<long>(info->width), static_cast<long>(info->height)));
        return false;
    }
    const long long pixelBytes = (frame->world_flags & PF_WorldFlag_DEEP) ? 8 : 4;
    const long long needed = static_cast<long long>(frame->width) * pixelBytes;
    if (static_cast<long long>(frame->rowbytes) < needed) {
        codec->ShowError(wxString::Format(
            "After Effects handed over frame rows of %ld bytes; %lld pixels need %lld bytes.",
            static_cast<long>(frame->rowbytes), static_cast<long long>(frame->width), needed));
        return false;
    }
    return true;
}

// What After Effects shows for a failed render: the session's message, which names the log.
wxString FailureReport(wxCodec* codec)
{
    const kzErrorHandler* handler = codec->errorHandler;
    wxString text = handler->title.empty() ? wxString("Ovelta Error") : handler->title;
    text += "\n" + handler->lastError.Get();
    if (handler->title.empty() && !codec->logPath.empty())
        text += "\nLog file: " + codec->logPath;
    return text;
}

}  // namespace

A_Err acquirePixBuffer(ovtAEData* data, const AEGP_SuiteHandler& suites, const A_u_longlong& size,
                       const unsigned long&, unsigned short*& address, int memId)
{
    bvHostSession* session = data->session;
    wxCodec* codec = session->host->currentCodec;
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    A_Err err = A_Err_NONE;
    address = nullptr;
    if (codec->framesWritten == 0) {
        // A buffer left by a first frame that failed is replaced, not leaked.
        if (session->pixBuffer) {
            memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(session->pixBuffer));
            session->pixBuffer = nullptr;
        }
        AEGP_MemHandle made = nullptr;
        err = memory->AEGP_NewMemHandle(memId, "Ovelta : pixBuff", size, AEGP_MemFlag_NONE, &made);
        if (err == A_Err_NONE)
            session->pixBuffer = made;
    }
    if (session->pixBuffer && err == A_Err_NONE) {
        void* locked = nullptr;
        err = memory->AEGP_LockMemHandle(static_cast<AEGP_MemHandle>(session->pixBuffer), &locked);
        if (err == A_Err_NONE)
            address = static_cast<unsigned short*>(locked);
    }
    if (!session->pixBuffer) {
        codec->ShowError(
            wxString::Format("Can't initiate memory %llu", static_cast<unsigned long long>(size)));
        return A_Err_GENERIC;
    }
    if (!address) {
        codec->ShowError(
            wxString::Format("Can't lock memory %llu", static_cast<unsigned long long>(size)));
        return A_Err_GENERIC;
    }
    return err;
}

A_Err My_AddFrame(AEIO_InData* in, AEIO_OutSpecH out, A_long, A_long, const PF_LayerDef* frame,
                  const A_LPoint*, A_Boolean, AEIO_InterruptFuncs*, AEGP_PluginID memId)
{
    AEGPEnterFunction(OVTAE_AddFrame);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        RenderState state(memory);
        A_Err err = state.Open(suites, out);
        if (err != A_Err_NONE || !state.handle)
            return err;
        // A frame outside a started render has nowhere to go.
        wxCodec* codec = state.codec;
        if (!codec || !FrameAccepted(codec, frame))
            return A_Err_GENERIC;

        wxCodecInfo* info = codec->info;
        info->deepSource = (frame->world_flags & PF_WorldFlag_DEEP) ? 1 : 0;
        // Only the x26x family and GIF take 8-bit frames as they come.
        info->deepOutput =
            (info->codecFamily == 1 || info->videoCodec == OVT_CODEC_GIF) ? info->deepSource : 1;
        codec->UpdatePxConv(static_cast<uint64_t>(frame->width),
                            static_cast<uint64_t>(frame->height), frame->rowbytes, 1,
                            static_cast<char*>(frame->data), false, false, false, PIXEL_FORMAT_ARGB,
                            PIXEL_FORMAT_NONE);
        if (codec->framesWritten == 0 && codec->LaunchCompression())
            return A_Err_GENERIC;

        bool usedBuffer = false;
        if (codec->NeedsPixBuffer()) {
            unsigned short* address = nullptr;
            const A_u_longlong size = codec->pixBufferSize;
            if (acquirePixBuffer(state.rec, suites, size, 0, address, memId) != A_Err_NONE)
                return A_Err_GENERIC;
            codec->SetPixBuffer(address, size);
            usedBuffer = true;
        }
        const bool ok = codec->WriteFrames();
        if (usedBuffer) {
            err =
                memory->AEGP_UnlockMemHandle(static_cast<AEGP_MemHandle>(state.session->pixBuffer));
            codec->SetPixBuffer(nullptr, 0);
        }
        if (err == A_Err_NONE)
            err = state.lock.Unlock();
        return ok ? err : A_Err_GENERIC;
    });
}

A_Err My_AddSoundChunk(AEIO_InData* in, AEIO_OutSpecH out, const A_Time*, A_u_long samples,
                       const void* data, AEGP_PluginID)
{
    AEGPEnterFunction(OVTAE_AddSoundChunk);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        RenderState state(suites.MemorySuite1());
        A_Err err = state.Open(suites, out);
        if (err != A_Err_NONE || !state.handle)
            return err;
        wxCodec* codec = state.codec;
        if (!codec)
            return A_Err_GENERIC;
        if (!data && samples > 0) {
            codec->ShowError("After Effects handed over an audio chunk without samples.");
            return A_Err_GENERIC;
        }
        // After Effects hands over interleaved samples.
        const wxCodecInfo* info = codec->info;
        const uint64_t bytes = static_cast<uint64_t>(samples) * info->bytesPerSample *
                               static_cast<uint64_t>(info->channels > 0 ? info->channels : 0);
        const bool ok = codec->WriteSound(data, samples, bytes);
        err = state.lock.Unlock();
        return ok ? err : A_Err_GENERIC;
    });
}

A_Err My_EndAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long)
{
    AEGPEnterFunction(OVTAE_EndAdding);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        RenderState state(memory);
        if (state.Open(suites, out) != A_Err_NONE || !state.handle || !state.session)
            return A_Err_NONE;

        bool failed = false;
        wxString report;
        if (wxCodec* codec = state.codec) {
            codec->EndCompression();
            failed = codec->HasError();
            if (failed)
                report = FailureReport(codec);
            delete codec->info;
            codec->info = nullptr;
        }
        if (state.session->pixBuffer) {
            memory->AEGP_FreeMemHandle(static_cast<AEGP_MemHandle>(state.session->pixBuffer));
            state.session->pixBuffer = nullptr;
        }
        ovtAE_DeleteSession(state.handle, state.rec);
        state.lock.Unlock();

        // A movie that was not written must not pass for one: the host hears of it, with the
        // message that names the session log.
        if (!failed)
            return A_Err_NONE;
        const wxCharBuffer text = report.mb_str(wxConvLibc);
        suites.UtilitySuite7()->AEGP_ReportInfo(S_plugin_id,
                                                text.data() ? text.data() : "Ovelta Error");
        return A_Err_GENERIC;
    });
}
