// The body of a render: each frame and each audio chunk After Effects hands over, in its order.
#include <cmath>
#include <cstring>
#include <vector>

#include <wx/string.h>

#include "bvHostSession.h"
#include "ovtAE.h"
#include "ovtAERender.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

// Bytes of one pixel of a frame in that format.
long long PixelBytes(PF_PixelFormat format)
{
    return format == PF_PixelFormat_ARGB128 ? 16 : format == PF_PixelFormat_ARGB64 ? 8 : 4;
}

// The frame's pixel format, as the host's World suite tells it: frames come in the project's
// depth, which may be 32-bit float whatever the output's depth. Without that suite the world
// flags still tell 8 from 16 bits per channel.
PF_PixelFormat FrameFormat(const AEGP_SuiteHandler& suites, const PF_LayerDef* frame)
{
    try {
        PF_PixelFormat format = 0;
        if (suites.WorldSuite2()->PF_GetPixelFormat(frame, &format) == A_Err_NONE &&
            (format == PF_PixelFormat_ARGB32 || format == PF_PixelFormat_ARGB64 ||
             format == PF_PixelFormat_ARGB128))
            return format;
    } catch (const AEGP_SuiteError&) {
    }
    return (frame->world_flags & PF_WorldFlag_DEEP) ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB32;
}

// A float frame at 16 bits per channel (After Effects' 0..32768), rows packed; values outside
// 0..1 (super-whites, negative) are clipped, as an 8- or 16-bit output cannot hold them.
void FloatToDeep(const PF_LayerDef* frame, std::vector<uint16_t>* deep)
{
    const size_t width = static_cast<size_t>(frame->width);
    const size_t height = static_cast<size_t>(frame->height);
    deep->resize(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        const unsigned char* row = static_cast<const unsigned char*>(frame->data) +
                                   y * static_cast<size_t>(frame->rowbytes);
        uint16_t* out = deep->data() + y * width * 4;
        for (size_t i = 0; i < width * 4; ++i) {
            float v;
            std::memcpy(&v, row + i * 4, 4);
            const float scaled = v * 32768.0f;
            out[i] = !(scaled > 0.0f)     ? 0
                     : scaled >= 32768.0f ? 32768
                                          : static_cast<uint16_t>(std::lround(scaled));
        }
    }
}

// A frame the session can read: pixels present, the export's size, rows long enough.
bool FrameAccepted(wxCodec* codec, const PF_LayerDef* frame, PF_PixelFormat format)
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
    const long long pixelBytes = PixelBytes(format);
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
        // The user's cancel, asked before the frame and while it is written: the render then
        // ends without a movie, its encoders stopped.
        struct InterruptBinding {
            ovtAERender* render;
            ~InterruptBinding() { render->SetInterrupt(nullptr); }
        } bound{render};
        render->SetInterrupt(interrupt);
        if (render->run().Stopped())
            return A_Err_GENERIC;
        if (!frame || !frame->data)
            return FrameAccepted(codec, frame, PF_PixelFormat_ARGB32) ? A_Err_NONE : A_Err_GENERIC;
        const PF_PixelFormat format = FrameFormat(suites, frame);
        if (!FrameAccepted(codec, frame, format))
            return A_Err_GENERIC;
        // The session reads 8 or 16 bits per channel: a float frame is brought to 16 first.
        const char* pixels = static_cast<const char*>(frame->data);
        A_long rowBytes = frame->rowbytes;
        if (format == PF_PixelFormat_ARGB128) {
            FloatToDeep(frame, &render->deepFrame());
            pixels = reinterpret_cast<const char*>(render->deepFrame().data());
            rowBytes = frame->width * 8;
        }

        wxCodecInfo* info = codec->info;
        info->deepSource = format == PF_PixelFormat_ARGB32 ? 0 : 1;
        // Only the x26x family and GIF take 8-bit frames as they come.
        info->deepOutput =
            (info->codecFamily == 1 || info->videoCodec == OVT_CODEC_GIF) ? info->deepSource : 1;
        codec->UpdatePxConv(
            static_cast<uint64_t>(frame->width), static_cast<uint64_t>(frame->height), rowBytes, 1,
            const_cast<char*>(pixels), false, false, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE);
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
    // When the user has cancelled meanwhile, the failure is part of that cancel, not a fault to
    // report (the host's abort check is only ours to ask here).
    if (result != A_Err_NONE) {
        ovtAERender* render = ovtAE_RenderOfSpec(out);
        if (render && interrupt && interrupt->abort0 && interrupt->abort0(interrupt->refcon) != 0)
            render->run().Cancel();
        ovtAE_RenderCallbackFailed(out, result, "while a frame was handed over");
    }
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
