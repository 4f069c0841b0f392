// Test pictures and test sound of the stand-in host, and frames in each pixel format.
#include <algorithm>
#include <cmath>

#include "PrStandInFrames.h"
#include "PrStandInHost.h"

namespace prhost {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Matrix {
    double kr, kb;
};
constexpr Matrix kBt601 = {0.299, 0.114};
constexpr Matrix kBt709 = {0.2126, 0.0722};

// Video-range Y', Cb, Cr of one 8-bit R, G, B pixel, before rounding.
void ToYuv(const Matrix& m, const uint8_t* rgb, double* y, double* cb, double* cr)
{
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double luma = m.kr * r + (1.0 - m.kr - m.kb) * g + m.kb * b;
    *y = 16.0 + 219.0 * luma;
    *cb = 128.0 + 224.0 * (b - luma) / (2.0 * (1.0 - m.kb));
    *cr = 128.0 + 224.0 * (r - luma) / (2.0 * (1.0 - m.kr));
}

uint8_t Byte(double v)
{
    return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::round(v))));
}

}  // namespace

std::vector<uint8_t> Host::TestPicture(int64_t frame, int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(std::max(width, 0)) *
                              static_cast<size_t>(std::max(height, 0)) * 4);
    const int wSpan = std::max(width - 1, 1), hSpan = std::max(height - 1, 1);
    // Blue changes with every frame, so a missing or repeated frame shows.
    const uint8_t blue = static_cast<uint8_t>(30 + (frame * 37) % 190);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(20 + 215 * x / wSpan);
            p[1] = static_cast<uint8_t>(20 + 215 * y / hSpan);
            p[2] = blue;
            p[3] = static_cast<uint8_t>(60 + 195 * (x + y) / (wSpan + hSpan));
        }
    }
    return rgba;
}

int Host::Tone(PrAudioChannelLabel label, int index)
{
    static const PrAudioChannelLabel speakers[] = {
        kPrAudioChannelLabel_FrontLeft,    kPrAudioChannelLabel_FrontRight,
        kPrAudioChannelLabel_FrontCenter,  kPrAudioChannelLabel_LowFrequency,
        kPrAudioChannelLabel_BackLeft,     kPrAudioChannelLabel_BackRight,
        kPrAudioChannelLabel_SideLeft,     kPrAudioChannelLabel_SideRight,
        kPrAudioChannelLabel_Ambisonic_W,  kPrAudioChannelLabel_Ambisonic_Y,
        kPrAudioChannelLabel_Ambisonic_X,  kPrAudioChannelLabel_Ambisonic_Z};
    for (size_t k = 0; k < sizeof speakers / sizeof speakers[0]; ++k)
        if (speakers[k] == label)
            return static_cast<int>(k);
    return index;
}

double Host::ToneFrequency(int tone) { return 200.0 + 50.0 * tone; }

float Host::TestSample(int tone, int64_t index, double rate)
{
    return static_cast<float>(0.5 *
                              std::sin(2.0 * kPi * ToneFrequency(tone) * double(index) / rate));
}

PPixOpaque* MakeFrame(int64_t frame, int width, int height, PrPixelFormat format, int padding,
                      int rowBytesShortBy, bool withoutChroma)
{
    auto* f = new PPixOpaque;
    f->format = format;
    f->width = std::max(width, 0);
    f->height = std::max(height, 0);
    const int w = f->width, h = f->height;
    const std::vector<uint8_t> rgba = Host::TestPicture(frame, w, h);
    auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };

    switch (format) {
    case PrPixelFormat_BGRA_8u:
    case PrPixelFormat_BGRX_8u:
    case PrPixelFormat_BGRA_8u_TopDown: {
        const bool bottomUp = format != PrPixelFormat_BGRA_8u_TopDown;
        const int rowBytes = w * 4 + padding;
        f->pixels.assign(static_cast<size_t>(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = &f->pixels[static_cast<size_t>(bottomUp ? h - 1 - y : y) * rowBytes];
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = pixel(x, y);
                row[4 * x + 0] = p[2];
                row[4 * x + 1] = p[1];
                row[4 * x + 2] = p[0];
                row[4 * x + 3] = format == PrPixelFormat_BGRX_8u ? 255 : p[3];
            }
        }
        f->rowBytes = rowBytes;
        break;
    }
    case PrPixelFormat_VUYA_8u_601:
    case PrPixelFormat_VUYA_8u_709: {
        const Matrix& m = format == PrPixelFormat_VUYA_8u_601 ? kBt601 : kBt709;
        const int rowBytes = w * 4 + padding;
        f->pixels.assign(static_cast<size_t>(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = &f->pixels[static_cast<size_t>(y) * rowBytes];
            for (int x = 0; x < w; ++x) {
                double Y, cb, cr;
                ToYuv(m, pixel(x, y), &Y, &cb, &cr);
                row[4 * x + 0] = Byte(cr);
                row[4 * x + 1] = Byte(cb);
                row[4 * x + 2] = Byte(Y);
                row[4 * x + 3] = pixel(x, y)[3];
            }
        }
        f->rowBytes = rowBytes;
        break;
    }
    case PrPixelFormat_YUYV_8u_601:
    case PrPixelFormat_YUYV_8u_709: {
        const Matrix& m = format == PrPixelFormat_YUYV_8u_601 ? kBt601 : kBt709;
        const int rowBytes = (w + 1) / 2 * 4 + padding;
        f->pixels.assign(static_cast<size_t>(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = &f->pixels[static_cast<size_t>(y) * rowBytes];
            for (int x = 0; x < w; x += 2) {
                double y0, cb0, cr0, y1, cb1, cr1;
                ToYuv(m, pixel(x, y), &y0, &cb0, &cr0);
                ToYuv(m, pixel(std::min(x + 1, w - 1), y), &y1, &cb1, &cr1);
                uint8_t* q = row + 2 * x;
                q[0] = Byte(y0);
                q[1] = Byte((cb0 + cb1) / 2);
                q[2] = Byte(y1);
                q[3] = Byte((cr0 + cr1) / 2);
            }
        }
        f->rowBytes = rowBytes;
        break;
    }
    case PrPixelFormat_YUV420_Planar_8u_709: {
        const int yRow = w + padding;
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        const int cRow = cw + padding;
        f->pixels.assign(static_cast<size_t>(yRow) * h, 0);
        f->u.assign(static_cast<size_t>(cRow) * ch, 0);
        f->v.assign(static_cast<size_t>(cRow) * ch, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double Y, cb, cr;
                ToYuv(kBt709, pixel(x, y), &Y, &cb, &cr);
                f->pixels[static_cast<size_t>(y) * yRow + x] = Byte(Y);
            }
        for (int cy = 0; cy < ch; ++cy)
            for (int cx = 0; cx < cw; ++cx) {
                double sumCb = 0, sumCr = 0;
                int n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x = std::min(2 * cx + dx, w - 1),
                                  y = std::min(2 * cy + dy, h - 1);
                        double Y, cb, cr;
                        ToYuv(kBt709, pixel(x, y), &Y, &cb, &cr);
                        sumCb += cb;
                        sumCr += cr;
                        ++n;
                    }
                f->u[static_cast<size_t>(cy) * cRow + cx] = Byte(sumCb / n);
                f->v[static_cast<size_t>(cy) * cRow + cx] = Byte(sumCr / n);
            }
        f->rowBytes = yRow;
        f->chromaRowBytes = static_cast<csSDK_uint32>(cRow);
        f->withoutChroma = withoutChroma;
        break;
    }
    default:
        f->rowBytes = 0;
        break;
    }
    f->rowBytes -= rowBytesShortBy;
    return f;
}

}  // namespace prhost
