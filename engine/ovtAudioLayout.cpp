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
    // AAC cannot write channels without a layout.
    if (!info.audioPcm)
        return ovtStandardChannelLayout(info.channels);
    // PCM names only the speaker layouts of 4, 6 and 8 channels; all the source's channels in one
    // track, and any other count, stay discrete.
    if (info.allChannels || (info.channels != 4 && info.channels != 6 && info.channels != 8))
        return nullptr;
    return ovtStandardChannelLayout(info.channels);
}
