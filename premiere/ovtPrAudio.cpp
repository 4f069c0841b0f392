// The audio pass: the whole range's sound is rendered through the host's sequence audio renderer
// and written into the audio encoder before the first frame is asked for.
#include <cstring>

#include <wx/string.h>

#include "ovtExportRun.h"
#include "ovtPrExporter.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

constexpr int kMaxChannels = kOvtPrMaxAudioChannels;
// The progress bar moves on every this many chunks.
constexpr uint64_t kProgressEvery = 276;

// Channel labels of the layouts rendered with labels; all other layouts carry none.
void ChannelLabels(uint32_t layout, PrAudioChannelLabel labels[kMaxChannels])
{
    std::memset(labels, 0, sizeof(PrAudioChannelLabel) * kMaxChannels);
    static const PrAudioChannelLabel wyxz[] = {
        kPrAudioChannelLabel_Ambisonic_W, kPrAudioChannelLabel_Ambisonic_Y,
        kPrAudioChannelLabel_Ambisonic_X, kPrAudioChannelLabel_Ambisonic_Z};
    static const PrAudioChannelLabel wyzx[] = {
        kPrAudioChannelLabel_Ambisonic_W, kPrAudioChannelLabel_Ambisonic_Y,
        kPrAudioChannelLabel_Ambisonic_Z, kPrAudioChannelLabel_Ambisonic_X};
    static const PrAudioChannelLabel surround71[] = {
        kPrAudioChannelLabel_FrontLeft,   kPrAudioChannelLabel_FrontRight,
        kPrAudioChannelLabel_FrontCenter, kPrAudioChannelLabel_LowFrequency,
        kPrAudioChannelLabel_BackLeft,    kPrAudioChannelLabel_BackRight,
        kPrAudioChannelLabel_SideLeft,    kPrAudioChannelLabel_SideRight};
    static const PrAudioChannelLabel film51[] = {
        kPrAudioChannelLabel_FrontLeft,  kPrAudioChannelLabel_FrontCenter,
        kPrAudioChannelLabel_FrontRight, kPrAudioChannelLabel_BackLeft,
        kPrAudioChannelLabel_BackRight,  kPrAudioChannelLabel_LowFrequency};
    auto copy = [&](const PrAudioChannelLabel* from, size_t n) {
        std::memcpy(labels, from, n * sizeof *from);
    };
    switch (layout) {
    case kPrAudioChannelType_Ambisonic_WYXZ:
        copy(wyxz, 4);
        break;
    case kPrAudioChannelType_Ambisonic_WYZX:
        copy(wyzx, 4);
        break;
    case kPrAudioChannelType_71:
        copy(surround71, 8);
        break;
    case kPrAudioChannelType_51_Film:
        copy(film51, 6);
        break;
    default:
        break;
    }
}

// The host renders 5.1 of the first suite version as L, R, Ls, Rs, C, LFE; the movie's 5.1 is
// L, R, C, LFE, Ls, Rs: movie channel k takes the host's channel k51ToMovie[k].
constexpr int k51ToMovie[6] = {0, 1, 4, 5, 2, 3};
// The film layout is asked for with its labels, so the host renders it in film order: L, C, R,
// Ls, Rs, LFE. The movie's 5.1 is the same as above.
constexpr int kFilmToMovie[6] = {0, 2, 1, 5, 3, 4};

bool IsAllChannelsLayout(uint32_t layout)
{
    return layout == kPrAudioChannelType_AllMultiChannel ||
           layout == kPrAudioChannelType_AllStereoTracks ||
           layout == kPrAudioChannelType_AllMonoTracks;
}

// The renderer the range's audio comes from, through whichever suite made it.
struct Renderer {
    PrSDKSequenceAudioSuite1* v1 = nullptr;
    PrSDKSequenceAudioSuite2* v2 = nullptr;
    csSDK_uint32 id = 0;
    prSuiteError made = suiteError_Fail;
    // How many channel buffers the host fills: asking the first suite version for every channel
    // gets all of them filled, however many the source has.
    int buffers = 0;
    const int* toMovie = nullptr;  // the host's channel of each movie channel; null: the same

    bool Made() const { return (v1 || v2) && made >= 0; }
    prSuiteError GetAudio(csSDK_uint32 frames, float** buffers)
    {
        return v2 ? v2->GetAudio(id, frames, buffers, 0) : v1->GetAudio(id, frames, buffers, 0);
    }
    csSDK_int32 MaxBlip(PrTime frameTicks)
    {
        csSDK_int32 blip = 0;
        if (v2)
            v2->GetMaxBlip(id, frameTicks, &blip);
        else
            v1->GetMaxBlip(id, frameTicks, &blip);
        return blip;
    }
    prSuiteError Release(csSDK_uint32 exporterID)
    {
        return v2 ? v2->ReleaseAudioRenderer(exporterID, id)
                  : v1->ReleaseAudioRenderer(exporterID, id);
    }
};

Renderer MakeRenderer(ExportSettings* s, const wxCodecInfo* info)
{
    Renderer r;
    const float rate = static_cast<float>(info->sampleRate);
    if (s->channelLayout >= 4 && s->sequenceAudioSuite2) {
        PrAudioChannelLabel labels[kMaxChannels];
        ChannelLabels(s->channelLayout, labels);
        r.v2 = s->sequenceAudioSuite2;
        r.made = r.v2->MakeAudioRenderer(s->exporterPluginID, s->startTime, info->channels, labels,
                                         kPrAudioSampleType_32BitFloat, rate, &r.id);
        r.buffers = info->channels;
        if (s->channelLayout == kPrAudioChannelType_51_Film && info->channels == 6)
            r.toMovie = kFilmToMovie;
    } else if (s->sequenceAudioSuite1) {
        r.v1 = s->sequenceAudioSuite1;
        r.buffers = IsAllChannelsLayout(s->channelLayout) ? kMaxChannels : info->channels;
        if (s->channelLayout == kPrAudioChannelType_51 && info->channels == 6)
            r.toMovie = k51ToMovie;
        r.made = r.v1->MakeAudioRenderer(s->exporterPluginID, s->startTime,
                                         static_cast<csSDK_int32>(s->channelLayout),
                                         kPrAudioSampleType_32BitFloat, rate, &r.id);
    }
    return r;
}

// Interleaves `frames` samples of every channel into `out` in the record's sample format.
void Interleave(ExportSettings* s, const wxCodecInfo* info, float** rendered, const int* toMovie,
                int channelCount, csSDK_uint32 frames, char* out)
{
    float* channels[kMaxChannels];
    for (int c = 0; c < channelCount; ++c)
        channels[c] = rendered[toMovie ? toMovie[c] : c];
    if (info->sampleType == 3) {
        float* f = reinterpret_cast<float*>(out);
        for (csSDK_uint32 i = 0; i < frames; ++i)
            for (int c = 0; c < channelCount; ++c)
                *f++ = channels[c][i];
    } else if (info->bytesPerSample == 3) {
        s->audioSuite->ConvertAndInterleaveTo24BitInteger(channels, out, channelCount, frames);
    } else {
        s->audioSuite->ConvertAndInterleaveTo16BitInteger(
            channels, reinterpret_cast<csSDK_int16*>(out), channelCount, frames);
    }
}

}  // namespace

prSuiteError RenderSound(ExportSettings* s, wxCodec* codec, wxCodecInfo* info)
{
    const uint32_t id = s->exporterPluginID;
    if (s->exportProgressSuite) {
        prUTF16Char text[kPrMaxTextUnits];
        copyConvertStringLiteralIntoUTF16(L"Audio", text);
        s->exportProgressSuite->SetProgressString(id, text);
    }
    float* buffers[kMaxChannels] = {};

    if (!info->audioRequested) {
        codec->EndAudioCompression(true);
        return codec->HasError() ? exportReturn_ErrExport : exportReturn_ErrNone;
    }

    const int channels = info->channels;
    const uint64_t bytesPerFrame = uint64_t(channels > 0 ? channels : 0) * info->bytesPerSample;
    // To the nearest sample: where a frame is no whole number of ticks the range ends a few
    // ticks short of its length, and rounding down would lose the last sample.
    const int64_t total =
        s->ticksPerSample > 0 ? (s->duration + s->ticksPerSample / 2) / s->ticksPerSample : 0;
    PrSDKMemoryManagerSuite* memory = s->memorySuite;

    if (channels < 1 || channels > kMaxChannels) {
        codec->ShowErrorIfEmpty(wxString::Format(
            "%d audio channels cannot be exported; the most is %d.", channels, kMaxChannels));
        codec->EndAudioCompression(true);
        return exportReturn_ErrExport;
    }

    Renderer renderer = MakeRenderer(s, info);
    if (!renderer.Made()) {
        codec->ShowErrorIfEmpty(wxString::Format(
            "The host could not prepare the sequence's audio (result %d). The export stops here "
            "so that no movie ends up without its sound.",
            renderer.made));
    } else if (!memory || (info->sampleType != 3 && !s->audioSuite)) {
        codec->ShowErrorIfEmpty("The host's memory or audio conversion suite is not available.");
    }

    csSDK_int32 chunk = 0;
    char* interleaved = nullptr;
    if (renderer.Made() && !codec->HasError() && total > 0) {
        const csSDK_int32 largest = renderer.MaxBlip(s->frameTicks);
        chunk = static_cast<csSDK_int32>(total < largest ? total : largest);
        const uint64_t bytes = bytesPerFrame * uint64_t(chunk > 0 ? chunk : 0);
        if (chunk <= 0) {
            codec->ShowErrorIfEmpty(wxString::Format(
                "The host's audio renderer offers chunks of %d samples; no audio can be read.",
                largest));
        } else if (bytes > UINT32_MAX || uint64_t(chunk) * sizeof(float) > UINT32_MAX) {
            codec->ShowErrorIfEmpty("The audio chunk the host offers is too large.");
        } else {
            interleaved = memory->NewPtr(static_cast<csSDK_uint32>(bytes));
            for (int c = 0; c < renderer.buffers; ++c)
                buffers[c] = reinterpret_cast<float*>(
                    memory->NewPtr(static_cast<csSDK_uint32>(uint64_t(chunk) * sizeof(float))));
            bool allocated = interleaved != nullptr;
            for (int c = 0; c < renderer.buffers; ++c)
                allocated = allocated && buffers[c] != nullptr;
            if (!allocated)
                codec->ShowErrorIfEmpty("Not enough memory for the audio buffers.");
        }
    }

    if (!codec->HasError() && interleaved) {
        const csSDK_int32 firstChunk = chunk;
        int64_t remaining = total;
        prSuiteError last = 0;
        // Stops as soon as the export failed: an encoder that died takes no more samples.
        ovtExportRun* run = s->run;
        for (uint64_t iteration = 0; remaining > 0 && last >= 0 && !(run && run->Stopped());
             ++iteration) {
            last = renderer.GetAudio(static_cast<csSDK_uint32>(chunk), buffers);
            if (last < 0) {
                codec->ShowErrorIfEmpty(wxString::Format("\nAudio result : %d", last));
            } else {
                Interleave(s, info, buffers, renderer.toMovie, channels,
                           static_cast<csSDK_uint32>(chunk), interleaved);
                if (!codec->WriteSound(interleaved, static_cast<unsigned long>(chunk),
                                       bytesPerFrame * uint64_t(chunk))) {
                    codec->ShowErrorIfEmpty("Write sound error");
                    break;
                }
                remaining -= chunk;
                const csSDK_int32 largest = renderer.MaxBlip(s->frameTicks);
                int64_t next = firstChunk;
                if (remaining < next)
                    next = remaining;
                if (largest < next)
                    next = largest;
                if (remaining > 0 && next <= 0) {
                    codec->ShowErrorIfEmpty(wxString::Format(
                        "The host's audio renderer stopped offering samples with %lld still to "
                        "render.",
                        static_cast<long long>(remaining)));
                    break;
                }
                chunk = static_cast<csSDK_int32>(next);
            }
            // The host answers the user's cancel here; the loop then stops with the run.
            if (iteration % kProgressEvery == 0)
                ovtPrReportProgress(
                    s, static_cast<float>((1.0 - 0.95 * double(remaining) / double(total)) *
                                          s->audioProgressShare));
        }
    }

    prSuiteError released = exportReturn_ErrNone;
    if (renderer.Made())
        released = renderer.Release(id);
    if (memory) {
        for (float*& b : buffers) {
            if (b)
                memory->DisposePtr(reinterpret_cast<PrMemoryPtr>(b));
            b = nullptr;
        }
        if (interleaved)
            memory->DisposePtr(interleaved);
    }
    codec->EndAudioCompression(true);
    return codec->HasError() ? exportReturn_ErrExport : released;
}
