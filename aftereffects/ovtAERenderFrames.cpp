// The body of a render: each frame and each audio chunk After Effects hands over, in its order.
#include <wx/string.h>

#include "bvHostSession.h"
#include "ovtAE.h"
#include "ovtAERender.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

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

// The running render of the output spec, for one more frame or chunk: null when there is none (no
// render started, or it has finished or failed), with the host's error in `err`.
ovtAERender* RunningRender(ovtAERenderState& state, AEGP_SuiteHandler& suites, AEIO_OutSpecH out,
                           A_Err& err)
{
    err = state.Open(suites, out);
    if (err != A_Err_NONE || !state.handle)
        return nullptr;
    ovtAERender* render = state.render;
    if (!render || render->finished() || render->run().Stopped()) {
        err = A_Err_GENERIC;
        return nullptr;
    }
    return render;
}

}  // namespace

A_Err My_AddFrame(AEIO_InData* in, AEIO_OutSpecH out, A_long, A_long, const PF_LayerDef* frame,
                  const A_LPoint*, A_Boolean, AEIO_InterruptFuncs* interrupt, AEGP_PluginID memId)
{
    AEGPEnterFunction(OVTAE_AddFrame);
    const A_Err result = ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        ovtAERenderState state(suites.MemorySuite1());
        A_Err err = A_Err_NONE;
        // A frame outside a started render, or after the render failed, has nowhere to go.
        ovtAERender* render = RunningRender(state, suites, out, err);
        if (!render)
            return err;
        wxCodec* codec = render->codec();
        // The user's cancel: the render ends without a movie, as a stopped one must.
        if (interrupt && interrupt->abort0) {
            if (const A_Err abort = interrupt->abort0(interrupt->refcon)) {
                codec->ShowErrorIfEmpty("The render was cancelled.");
                return abort;
            }
        }
        if (!FrameAccepted(codec, frame))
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
        // The first frame starts the video encoder; the conversion buffer is a host handle.
        bool ok = false;
        {
            ovtAERenderBinding binding(render, suites, state.rec, memId);
            if (!render->allocator().Relock()) {
                codec->ShowErrorIfEmpty("After Effects could not lock the frame conversion buffer "
                                        "again where it was.");
                return A_Err_GENERIC;
            }
            ok = render->run().WriteFrame();
        }
        err = state.lock.Unlock();
        return ok ? err : A_Err_GENERIC;
    });
    // A frame that did not reach the movie leaves it short: the render must not end as a success.
    if (result != A_Err_NONE)
        ovtAE_RenderCallbackFailed(out, result, "while a frame was handed over");
    return result;
}

A_Err My_AddSoundChunk(AEIO_InData* in, AEIO_OutSpecH out, const A_Time*, A_u_long samples,
                       const void* data, AEGP_PluginID)
{
    AEGPEnterFunction(OVTAE_AddSoundChunk);
    const A_Err result = ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        ovtAERenderState state(suites.MemorySuite1());
        A_Err err = A_Err_NONE;
        ovtAERender* render = RunningRender(state, suites, out, err);
        if (!render)
            return err;
        wxCodec* codec = render->codec();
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
    if (result != A_Err_NONE)
        ovtAE_RenderCallbackFailed(out, result, "while sound was handed over");
    return result;
}
