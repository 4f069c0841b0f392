#include "ovtAudioLayout.h"

#include "wxCodecInfo.h"

namespace {

struct StandardLayout {
    int channels;
    const char* layout;
    bool lfe;  // the fourth channel is a low-frequency one
};

// Seven channels are left out: the encoder writes them only with a program configuration of its
// own, which reads back without a layout.
const StandardLayout kLayouts[] = {
    {3, "3.0", false}, {4, "4.0", false}, {5, "5.0", false}, {6, "5.1", true}, {8, "7.1", true}};

const StandardLayout* FindLayout(int channels)
{
    for (const StandardLayout& l : kLayouts)
        if (l.channels == channels)
            return &l;
    return nullptr;
}

}  // namespace

const char* ovtStandardChannelLayout(int channels)
{
    const StandardLayout* l = FindLayout(channels);
    return l ? l->layout : nullptr;
}

bool ovtAacCarriesChannels(int channels)
{
    return channels == 1 || channels == 2 || FindLayout(channels) != nullptr;
}

bool ovtAacWouldInventLfe(const wxCodecInfo& info)
{
    if (info.audioPcm || !info.allChannels || info.monoTracks || info.stereoTracks)
        return false;
    const StandardLayout* l = FindLayout(info.channels);
    return l && l->lfe;
}

const char* ovtTrackChannelLayout(const wxCodecInfo& info)
{
    // Sound split into mono or stereo tracks gets its layouts track by track.
    if (info.allChannels && (info.monoTracks || info.stereoTracks))
        return nullptr;
    // AAC cannot write channels without a layout.
    if (!info.audioPcm)
        return ovtAacWouldInventLfe(info) ? nullptr : ovtStandardChannelLayout(info.channels);
    // Ambisonic sound is no set of speakers: under a speaker layout a player would put W on the
    // left speaker.
    if (info.ambisonicOrder >= 0)
        return nullptr;
    // PCM names only the speaker layouts of 4, 6 and 8 channels; all the source's channels in one
    // track, and any other count, stay discrete.
    if (info.allChannels || (info.channels != 4 && info.channels != 6 && info.channels != 8))
        return nullptr;
    return ovtStandardChannelLayout(info.channels);
}
