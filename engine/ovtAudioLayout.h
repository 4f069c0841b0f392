// The channel layout the audio encoder is told for the sound of an export, and which channels one
// AAC track can carry at all.
#pragma once

class wxCodecInfo;

// The standard layout of a track of `channels` channels ("3.0", "4.0", "5.0", "5.1", "7.1"), as
// the AAC encoder takes it; null for mono and stereo (recognised from the count) and for counts
// that have none the encoder writes so that it reads back (7, more than 8).
const char* ovtStandardChannelLayout(int channels);

// Whether one AAC track can carry `channels` channels.
bool ovtAacCarriesChannels(int channels);

// Whether the export's sound would go into one AAC track under a layout with a low-frequency
// channel that the host's channels do not have: all the source's channels in one track, 6 or 8 of
// them, take 5.1 or 7.1, whose fourth channel the encoder low-passes as LFE.
bool ovtAacWouldInventLfe(const wxCodecInfo& info);

// The layout the export's sound is written with when it goes into one track: for AAC (which
// cannot write channels without a layout) the standard layout of its count, unless that would
// make one of the source's channels an LFE channel; for PCM the speaker layouts of 4, 6 and 8
// channels unless the track holds all the source's channels or ambisonic sound, which no speaker
// layout describes. Null: the channels stay untagged, mono and stereo recognised from the count.
const char* ovtTrackChannelLayout(const wxCodecInfo& info);
