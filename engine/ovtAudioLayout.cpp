#include "ovtAudioLayout.h"

#include "wxCodecInfo.h"

const char* ovtStandardChannelLayout(int channels)
{
    // Seven channels are left out: the encoder writes them only with a program configuration of
    // its own, which reads back without a layout.
    static const struct {
        int channels;
        const char* layout;
    } kLayouts[] = {{3, "3.0"}, {4, "4.0"}, {5, "5.0"}, {6, "5.1"}, {8, "7.1"}};
    for (const auto& l : kLayouts)
        if (l.channels == channels)
            return l.layout;
    return nullptr;
}

bool ovtAacCarriesChannels(int channels)
{
    return channels == 1 || channels == 2 || ovtStandardChannelLayout(channels) != nullptr;
}

const char* ovtTrackChannelLayout(const wxCodecInfo& info)
{
    // Sound split into mono or stereo tracks gets its layouts track by track.
    if (info.allChannels && (info.monoTracks || info.stereoTracks))
        return nullptr;
    // All the source's channels in one track are discrete channels; only AAC needs them named.
    if (info.allChannels && info.audioPcm)
        return nullptr;
    return ovtStandardChannelLayout(info.channels);
}
