// What a movie holds, as the stock ffprobe and ffmpeg read it by decoding every frame: the chaos
// modes of both stand-in hosts judge a finished export by it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

// Both hosts give every channel a sine of amplitude 0.5; a sample at a tenth of that or above
// sounds, and silence (or what coding leaves of it) never does.
constexpr double kLoud = 0.05;

// One channel of decoded sound: which tone it carries and where it sounds.
struct ChannelReading {
    // By its zero crossings between its first and last sounding sample; 0 when it has too few.
    double frequency = 0;
    // The share of its energy there that a sine of the tone asked of it holds: near 1 for that
    // tone, even with the blemishes lossy coding leaves; far less for another tone, a mix or a
    // tone cut by silence. 0 when no tone was asked.
    double toneShare = 0;
    long long firstLoud = -1;    // the first sounding sample; -1 when none sounds
    long long lastLoud = -1;     // the last one
    long long longestQuiet = 0;  // the most samples between two sounding ones
};

// Channel `channel` of the interleaved samples of `channels` channels at `rate`, measured against
// the tone `tone` (in Hz; 0 for none) over its first `frames` sample frames (all when 0 or less):
// what a compressed track holds past the range is padding, its coding noise included.
ChannelReading ReadChannel(const std::vector<float>& interleaved, int channels, int channel,
                           double rate, double tone, long long frames = 0);

// One sound track (audio stream) of a movie.
struct TrackReading {
    std::string codec;  // "aac", "pcm_s16le", ...
    int rate = 0;       // sample rate
    int channels = 0;
    std::string layout;     // ffprobe's name of its channel layout: "stereo", "5.1", "unknown"
    long long samples = 0;  // sample frames decoded
    std::vector<ChannelReading> channel;
};

struct MovieReading {
    bool readable = false;  // ffprobe opened the file and ffmpeg decoded its sound
    std::string container;  // "mov", "mp4" (by the file's brand), "gif", or the format's name
    // The first video stream.
    std::string videoCodec;  // "h264", "prores", ...
    int width = 0;
    int height = 0;
    double frameRate = 0;
    double videoSeconds = 0;           // its duration
    long videoFrames = -1;             // frames decoded; -1 without a video stream
    std::vector<TrackReading> tracks;  // every audio stream, in the file's order
};

// Reads the movie at `path`, each channel of sound track k measured against tones[k] over the
// first `seconds` of the track (see ReadChannel; all of it when 0); the sound is decoded into a
// temporary folder under $TMPDIR.
MovieReading ReadMovie(const std::string& path, const std::vector<std::vector<double>>& tones = {},
                       double seconds = 0);

}  // namespace standin
