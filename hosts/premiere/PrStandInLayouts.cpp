#include "PrStandInLayouts.h"

#include <algorithm>
#include <string>

#include "PrSDKAudio.h"
#include "PrStandInHost.h"

namespace prhost {

namespace {

// How the channels go into tracks.
enum class Split {
    One,    // all in one track
    Pairs,  // stereo tracks, the last channel alone when the count is odd
    Each,   // mono tracks
};

// Every choice in one row: the channels of its movie, in the movie's order, named by the host's
// speaker (none: discrete channels, numbered from the source's first), and the layout a track of
// it is labelled with in PCM and in AAC. A null layout is the standard one of the channel count,
// an empty one is not checked (a single channel is the same whatever its name).
struct LayoutRow {
    int layout;
    int channels;  // 0: the source's
    Split split;
    std::vector<PrAudioChannelLabel> speakers;
    const char* pcm;
    const char* aac;
};

constexpr PrAudioChannelLabel L = kPrAudioChannelLabel_FrontLeft,
                              R = kPrAudioChannelLabel_FrontRight,
                              C = kPrAudioChannelLabel_FrontCenter,
                              LFE = kPrAudioChannelLabel_LowFrequency,
                              Ls = kPrAudioChannelLabel_BackLeft,
                              Rs = kPrAudioChannelLabel_BackRight,
                              Lss = kPrAudioChannelLabel_SideLeft,
                              Rss = kPrAudioChannelLabel_SideRight,
                              W = kPrAudioChannelLabel_Ambisonic_W,
                              X = kPrAudioChannelLabel_Ambisonic_X,
                              Y = kPrAudioChannelLabel_Ambisonic_Y,
                              Z = kPrAudioChannelLabel_Ambisonic_Z;

const std::vector<LayoutRow>& Rows()
{
    static const std::vector<LayoutRow> rows = {
        {kPrAudioChannelType_Mono, 1, Split::One, {}, "", ""},
        {kPrAudioChannelType_Stereo, 2, Split::One, {L, R}, "stereo", "stereo"},
        {kPrAudioChannelType_51, 6, Split::One, {L, R, C, LFE, Ls, Rs}, "5.1", "5.1"},
        {kPrAudioChannelType_51_Film, 6, Split::One, {L, R, C, LFE, Ls, Rs}, "5.1", "5.1"},
        {kPrAudioChannelType_71, 8, Split::One, {L, R, C, LFE, Ls, Rs, Lss, Rss}, "7.1", "7.1"},
        // Ambisonic sound in the host's channel order: PCM labels it with no speaker layout (a
        // player would put W on a speaker), AAC cannot write four channels without the 4.0 one.
        {kPrAudioChannelType_Ambisonic_WYXZ, 4, Split::One, {W, Y, X, Z}, nullptr, "4.0"},
        {kPrAudioChannelType_Ambisonic_WYZX, 4, Split::One, {W, Y, Z, X}, nullptr, "4.0"},
        {kPrAudioChannelType_AllMultiChannel, 0, Split::One, {}, nullptr, nullptr},
        {kPrAudioChannelType_AllStereoTracks, 0, Split::Pairs, {}, "stereo", "stereo"},
        {kPrAudioChannelType_AllMonoTracks, 0, Split::Each, {}, "", ""},
    };
    return rows;
}

// The standard layout of a track of discrete channels: PCM names none beyond stereo; AAC takes
// the layouts without an LFE channel (six and eight channels are refused).
std::string StandardLayout(int channels, bool aac)
{
    if (channels == 1)
        return "";
    if (channels == 2)
        return "stereo";
    if (aac && channels == 3)
        return "3.0";
    if (aac && channels == 4)
        return "4.0";
    if (aac && channels == 5)
        return "5.0";
    return "unknown";
}

}  // namespace

std::vector<standin::TrackAsked> TracksAsked(int layout, int sourceChannels, bool aac)
{
    std::vector<standin::TrackAsked> tracks;
    for (const LayoutRow& row : Rows()) {
        if (row.layout != layout)
            continue;
        const int channels = row.channels > 0 ? row.channels : sourceChannels;
        const int perTrack = row.split == Split::One ? channels : row.split == Split::Pairs ? 2 : 1;
        for (int first = 0; first < channels; first += perTrack) {
            standin::TrackAsked t;
            t.channels = std::min(perTrack, channels - first);
            const char* named = aac ? row.aac : row.pcm;
            t.layout = t.channels == 1 ? "" : named ? named : StandardLayout(t.channels, aac);
            for (int c = first; c < first + t.channels; ++c) {
                const PrAudioChannelLabel speaker = row.speakers.empty()
                                                        ? kPrAudioChannelLabel_Discrete
                                                        : row.speakers[static_cast<size_t>(c)];
                // AAC keeps only the lowest frequencies of an LFE channel: no tone to ask of it.
                t.tones.push_back(
                    aac && speaker == LFE ? 0.0 : Host::ToneFrequency(Host::Tone(speaker, c)));
            }
            tracks.push_back(t);
        }
    }
    return tracks;
}

}  // namespace prhost
