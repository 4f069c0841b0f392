// The channel layout the audio encoder is told for the sound of an export, and which channel
// counts one AAC track can carry at all.
#pragma once

class wxCodecInfo;

// The standard layout of a track of `channels` channels ("3.0", "4.0", "5.0", "5.1", "7.1"), as
// the AAC encoder takes it; null for mono and stereo (recognised from the count) and for counts
// that have none the encoder writes so that it reads back (7, more than 8).
const char* ovtStandardChannelLayout(int channels);

// Whether one AAC track can carry `channels` channels.
bool ovtAacCarriesChannels(int channels);

// The layout the export's sound is written with when it goes into one track: for AAC (which
// cannot write channels without a layout) the standard layout of its count, for PCM the speaker
// layouts of 4, 6 and 8 channels unless the track holds all the source's channels. Null: the
// channels stay untagged, mono and stereo recognised from the count.
const char* ovtTrackChannelLayout(const wxCodecInfo& info);
