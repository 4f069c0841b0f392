// What a movie holds, as the stock ffprobe reads it by decoding every frame: the chaos modes of
// both stand-in hosts judge a finished export by it.
#pragma once

#include <string>

namespace standin {

struct MovieReading {
    bool readable = false;       // ffprobe opened the file and read its streams
    long videoFrames = -1;       // frames decoded from the first video stream; -1 without one
    bool hasSound = false;       // the movie has an audio stream
    long long soundSamples = 0;  // sample frames decoded from the first audio stream
    int soundRate = 0;           // its sample rate
};

MovieReading ReadMovie(const std::string& path);

}  // namespace standin
