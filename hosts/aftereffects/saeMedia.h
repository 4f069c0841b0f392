// The pictures and sound the stand-in host renders: deterministic, so that a test can compute
// what any frame or sample must be and compare the movie read back with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sae {

// One pixel at 8 bits per channel.
struct Pixel8 {
    uint8_t a, r, g, b;
};

struct PictureStyle {
    bool alpha = false;          // a ramp in the alpha channel; opaque otherwise
    bool premultiplied = false;  // colours multiplied by alpha
};

// Pixel (x, y) of frame `index` of a width x height picture: colour ramps that move with the
// frame, smooth enough for every codec.
Pixel8 PixelAt(int x, int y, int index, int width, int height, const PictureStyle& style);

// 8-bit channel to After Effects' 16-bit scale (0..32768).
inline uint16_t Deep(uint8_t v) { return static_cast<uint16_t>((v * 32768u + 127u) / 255u); }

// Fills an A, R, G, B frame (8 or 16 bits per channel) with frame `index`; row padding is filled
// with a value no pixel has, so that reading it shows.
void FillFrame(void* data, long rowBytes, int width, int height, bool deep, int index,
               const PictureStyle& style);

// The same as 32-bit float channels (0..1), the way a 32-bit project renders.
void FillFloatFrame(void* data, long rowBytes, int width, int height, int index,
                    const PictureStyle& style);

// The tone of channel `channel`, in Hz: 440, 660, 880 ...
double ToneOf(int channel);

// Sample `index` of channel `channel` as a value in [-0.5, 0.5]: a tone per channel.
double SampleAt(uint64_t index, int channel, double rate);

// `count` interleaved sample frames from `first`, in the host's sample format (size in bytes,
// encoding 1 unsigned, 2 signed, 3 float).
std::vector<unsigned char> MakeSamples(uint64_t first, uint64_t count, int channels, double rate,
                                       int sampleSize, int encoding);

}  // namespace sae
