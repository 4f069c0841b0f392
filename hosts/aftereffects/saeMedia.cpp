/*
 * Computes test pictures and sound by formula, so the same arguments give the same bytes. Compose
 * works out one 8-bit pixel; PixelAt exposes it for a single position, and the two frame fillers
 * write whole frames from the same values, as 8-bit, deep or float channels. MakeSamples likewise
 * packs the values of SampleAt into the asked sample layout. Nothing is kept between calls, so
 * frames and sound chunks can be made in any order.
 */
#include "saeMedia.h"

#include <cmath>
#include <cstring>

namespace sae {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adding half the divisor rounds to nearest: position 0 gives 0, length - 1 gives 255, and
// position 90 of 180 gives 128.
uint8_t Ramp(long position, long length)
{
    if (length <= 1)
        return 0;
    return static_cast<uint8_t>((position * 255 + (length - 1) / 2) / (length - 1));
}

// Goes up and down again, so that moving it leaves no edge.
long Triangle(long position, long length)
{
    // The turning points appear twice: length 4 yields 0 1 2 3 3 2 1 0, then repeats.
    const long period = 2 * length;
    long p = position % period;
    return p < length ? p : period - 1 - p;
}

// Copies bytes because row padding can leave a pixel at an address not aligned for T.
template <class T>
void Store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Blue is a wave along the diagonal, so it depends on x + y only.
uint8_t Blue(long diagonal, int index, int width)
{
    // One wave spans half the width and shifts by 0.3 radians per frame; the result stays within
    // 32 to 224.
    const double wave =
        std::sin(2.0 * kPi * diagonal / (width > 1 ? width / 2.0 : 1.0) + 0.3 * index);
    return static_cast<uint8_t>(std::lround(128.0 + 96.0 * wave));
}

Pixel8 Compose(int x, int y, int index, int width, int height, const PictureStyle& style,
               uint8_t blue)
{
    Pixel8 p;
    // The red ramp moves left four pixels per frame. At width 320, x = 318 in frame 1 is position
    // 322, which folds back to 317.
    p.r = Ramp(Triangle(x + 4L * index, width), width);
    p.g = Ramp(y, height);
    p.b = blue;
    p.a = 255;
    // Alpha climbs from 32 in the top left corner to 255 in the bottom right, so no pixel is fully
    // transparent.
    if (style.alpha)
        p.a = static_cast<uint8_t>(32 + (223L * (x + y)) /
                                            (width + height > 2 ? width + height - 2 : 1));
    // Needs the final alpha, so it comes last; adding 127 rounds to nearest, and alpha 255 leaves
    // the colours unchanged.
    if (style.alpha && style.premultiplied) {
        p.r = static_cast<uint8_t>((p.r * p.a + 127) / 255);
        p.g = static_cast<uint8_t>((p.g * p.a + 127) / 255);
        p.b = static_cast<uint8_t>((p.b * p.a + 127) / 255);
    }
    return p;
}

}  // namespace

Pixel8 PixelAt(int x, int y, int index, int width, int height, const PictureStyle& style)
{
    return Compose(x, y, index, width, height, style, Blue(x + y, index, width));
}

void FillFrame(void* data, long rowBytes, int width, int height, bool deep, int index,
               const PictureStyle& style)
{
    const long pixelBytes = deep ? 8 : 4;
    // Rows shorter than the width (a faulty host) hold what fits.
    const long drawn =
        rowBytes >= width * pixelBytes ? width : (rowBytes > 0 ? rowBytes / pixelBytes : 0);
    // One sine per diagonal instead of one per pixel. The largest x + y is width + height - 2,
    // which stays inside the table.
    std::vector<uint8_t> blues(static_cast<size_t>(width > 0 ? width : 0) +
                               static_cast<size_t>(height > 0 ? height : 0));
    for (size_t d = 0; d < blues.size(); ++d)
        blues[d] = Blue(static_cast<long>(d), index, width);
    for (int y = 0; y < height; ++y) {
        unsigned char* row = static_cast<unsigned char*>(data) + static_cast<long>(y) * rowBytes;
        for (int x = 0; x < drawn; ++x) {
            const Pixel8 p = Compose(x, y, index, width, height, style, blues[x + y]);
            unsigned char* out = row + x * pixelBytes;
            if (deep) {
                // Channels lie in memory as alpha, red, green, blue in both depths.
                Store<uint16_t>(out, Deep(p.a));
                Store<uint16_t>(out + 2, Deep(p.r));
                Store<uint16_t>(out + 4, Deep(p.g));
                Store<uint16_t>(out + 6, Deep(p.b));
            } else {
                out[0] = p.a;
                out[1] = p.r;
                out[2] = p.g;
                out[3] = p.b;
            }
        }
        // Fills the rest of the row with a fixed byte. With 4-byte pixels, a 10-byte row too short
        // for the width holds 2 pixels and 2 filler bytes.
        if (rowBytes > drawn * pixelBytes)
            std::memset(row + drawn * pixelBytes, 0xA5,
                        static_cast<size_t>(rowBytes - drawn * pixelBytes));
    }
}

// Each channel is the 8-bit value divided by 255, so the picture matches the 8-bit one. Rows must
// hold at least width * 16 bytes.
void FillFloatFrame(void* data, long rowBytes, int width, int height, int index,
                    const PictureStyle& style)
{
    for (int y = 0; y < height; ++y) {
        unsigned char* row = static_cast<unsigned char*>(data) + static_cast<long>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const Pixel8 p = PixelAt(x, y, index, width, height, style);
            unsigned char* out = row + x * 16L;
            Store<float>(out, p.a / 255.0f);
            Store<float>(out + 4, p.r / 255.0f);
            Store<float>(out + 8, p.g / 255.0f);
            Store<float>(out + 12, p.b / 255.0f);
        }
        if (rowBytes > width * 16L)
            std::memset(row + width * 16L, 0xA5, static_cast<size_t>(rowBytes - width * 16L));
    }
}

// Gives each channel its own pitch: 440 Hz for channel 0, 660 for channel 1, 880 for channel 2.
double ToneOf(int channel) { return 440.0 * (channel + 2) / 2.0; }

double SampleAt(uint64_t index, int channel, double rate)
{
    // The phase comes from the absolute sample index, so consecutive chunks join without a jump.
    // The rate must not be zero.
    return 0.5 * std::sin(2.0 * kPi * ToneOf(channel) * static_cast<double>(index) / rate);
}

// Channels are interleaved, and first and count are in sample frames, not single samples.
std::vector<unsigned char> MakeSamples(uint64_t first, uint64_t count, int channels, double rate,
                                       int sampleSize, int encoding)
{
    std::vector<unsigned char> out(static_cast<size_t>(count * channels * sampleSize));
    unsigned char* p = out.data();
    for (uint64_t i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c, p += sampleSize) {
            const double v = SampleAt(first + i, c, rate);
            if (encoding == 3 && sampleSize == 4) {
                Store<float>(p, static_cast<float>(v));
            } else if (sampleSize == 1) {
                // Encoding 1 moves silence to the middle of the unsigned range: the peak of 0.5
                // rounds to 64 and is stored as 192.
                const long s = std::lround(v * 127.0);
                *p = static_cast<unsigned char>(encoding == 1 ? s + 128 : s);
            } else if (sampleSize == 2) {
                const long s = std::lround(v * 32767.0);
                Store<uint16_t>(p, static_cast<uint16_t>(encoding == 1 ? s + 32768 : s));
            } else if (sampleSize == 4) {
                // Worked out in 64 bits, because the offset added for encoding 1 does not fit a
                // signed 32-bit value.
                const long long s = std::llround(v * 2147483647.0);
                Store<uint32_t>(p, static_cast<uint32_t>(encoding == 1 ? s + 2147483648LL : s));
            } else {
                // Other sample sizes, such as 3 bytes, come out as zeros.
                std::memset(p, 0, static_cast<size_t>(sampleSize));
            }
        }
    }
    return out;
}

}  // namespace sae
