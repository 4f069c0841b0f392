// Reading exported movies back with the stock ffprobe/ffmpeg tools: stream fields, decoded
// frames, decoded samples, and picture comparison.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ovttest {

// ffprobe's flat output of streams (frames counted) and format as key -> value, quotes removed
// ("streams.stream.0.codec_name" ...). Empty when the file cannot be read.
std::map<std::string, std::string> Probe(const std::string& path);

// The value of a stream field for the first stream of a kind ("video"/"audio"), or "".
std::string StreamField(const std::map<std::string, std::string>& probe, const std::string& kind,
                        const std::string& field);

// The codec types of the streams in order ("video", "audio", ...).
std::vector<std::string> StreamKinds(const std::map<std::string, std::string>& probe);

// Start time code: a format tag in some containers, a stream tag in others.
std::string Timecode(const std::map<std::string, std::string>& probe);

// Video frame `index` as packed bytes of `pixelFormat` (rgb24, rgba, ...), read back with the
// given YUV matrix (the exports use BT.709 except H264 at 576 lines or fewer, which uses BT.601).
std::vector<unsigned char> FrameRgb(const std::string& path, int index = 0,
                                    const std::string& matrix = "bt709",
                                    const std::string& pixelFormat = "rgb24");

// The decoded samples of audio stream `stream` as interleaved 32-bit floats.
std::vector<float> AudioSamples(const std::string& path, int stream = 0);

// Peak signal-to-noise ratio of two pictures of 8-bit samples in dB; 99 for identical ones, 0
// when they differ in size or are empty.
double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

}  // namespace ovttest
