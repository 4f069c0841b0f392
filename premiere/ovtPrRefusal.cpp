// Why a range cannot be exported at all: damaged stored settings, times that would divide by
// zero, channel counts the audio pass or the audio codec cannot carry as they are and codecs the
// container cannot hold are refused before any encoder starts.
#include <cwchar>

#include "ovtAudioLayout.h"
#include "ovtPrExporter.h"
#include "wxCodecInfo.h"

const wchar_t* const kOvtPrDamagedOptionsSummary =
    L"Damaged settings: choose the codec again with the codec settings button";
const wchar_t* const kOvtPrDamagedOptionsText =
    L"The Ovelta codec settings stored with this export are damaged and cannot be used: open them "
    L"with the codec settings button and choose the codec again. Nothing was exported.";

std::wstring ovtPrExportRefusal(const ExportSettings* s, const wxCodecInfo* info)
{
    wchar_t text[512];
    // Exporting the defaults read in their place would write another movie than the user chose.
    if (s->storedOptionsDamaged)
        return kOvtPrDamagedOptionsText;
    if (s->ticksPerSecond <= 0) {
        std::swprintf(text, 512, L"The host reports %lld ticks per second; nothing can be timed.",
                      static_cast<long long>(s->ticksPerSecond));
        return text;
    }
    if (s->frameTicks <= 0) {
        std::swprintf(text, 512,
                      L"The frame rate gives %lld ticks per frame; choose a frame rate for the "
                      L"export.",
                      static_cast<long long>(s->frameTicks));
        return text;
    }
    if (s->duration <= 0) {
        std::swprintf(text, 512, L"The range to export is empty (from %lld to %lld).",
                      static_cast<long long>(s->startTime), static_cast<long long>(s->endTime));
        return text;
    }
    if (info->audioRequested) {
        if (s->ticksPerSample <= 0) {
            std::swprintf(text, 512,
                          L"The host reports %lld ticks per audio sample at %d Hz; the sound "
                          L"cannot be rendered.",
                          static_cast<long long>(s->ticksPerSample), info->sampleRate);
            return text;
        }
        if (info->channels < 1) {
            return L"The sequence has no audio channels to export with this channel layout.";
        }
        if (info->channels > kOvtPrMaxAudioChannels) {
            std::swprintf(text, 512,
                          L"The sequence has %d audio channels; Ovelta exports at most %d. Choose "
                          L"a layout with fewer channels.",
                          info->channels, kOvtPrMaxAudioChannels);
            return text;
        }
        const int perTrack = info->monoTracks ? 1 : info->stereoTracks ? 2 : info->channels;
        if (!info->audioPcm && !ovtAacCarriesChannels(perTrack)) {
            std::swprintf(text, 512,
                          L"AAC audio carries at most 8 channels in one track, in a standard "
                          L"layout of 1 to 6 or 8 channels; this export has %d. Choose PCM audio "
                          L"(MOV) or a layout of mono or stereo tracks.",
                          perTrack);
            return text;
        }
        if (ovtAacWouldInventLfe(*info)) {
            std::swprintf(text, 512,
                          L"AAC audio writes %d channels in one track only as %s, whose fourth "
                          L"channel is a low-frequency (LFE) channel that loses all but its "
                          L"lowest tones; this sequence's %d channels are discrete. Choose PCM "
                          L"audio (MOV) or a layout of mono or stereo tracks.",
                          info->channels, ovtStandardChannelLayout(info->channels), info->channels);
            return text;
        }
    }
    // The MP4 container has no place for ProRes or Hap pictures.
    if (info->hasVideo && info->container == OVT_PLUGIN_MP4 &&
        (info->codecFamily == 2 || info->codecFamily == 3)) {
        std::swprintf(text, 512,
                      L"%ls cannot be written into an MP4 file. Choose the MOV container for it.",
                      info->codecFamily == 2 ? L"ProRes" : L"Hap");
        return text;
    }
    return std::wstring();
}
