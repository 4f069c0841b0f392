// Every vector conversion path gives the same bytes as the plain C++ one: odd widths that leave a
// tail, padded and unaligned rows, rows stored bottom-up, flips, and rows holding every input value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wxCodecPixConv.h"

using ovtpix::ConvPath;

namespace {

enum class Kernel {
    Argb16,
    Argb16ProRes,
    Argb8,
    Argb8ProRes,
    Bgra8ProRes,
    Yuyv,
};

const char* Name(Kernel k)
{
    switch (k) {
    case Kernel::Argb16:
        return "argb16";
    case Kernel::Argb16ProRes:
        return "argb16 prores";
    case Kernel::Argb8:
        return "argb8";
    case Kernel::Argb8ProRes:
        return "argb8 prores";
    case Kernel::Bgra8ProRes:
        return "bgra8 prores";
    case Kernel::Yuyv:
        return "yuyv";
    }
    return "?";
}

uint64_t SrcBytesPerPixel(Kernel k)
{
    switch (k) {
    case Kernel::Argb16:
    case Kernel::Argb16ProRes:
        return 8;
    case Kernel::Yuyv:
        return 2;
    default:
        return 4;
    }
}

// Bytes of a source row and of the whole converted frame: packed 4:2:2 holds a Y0,Cb,Y1,Cr group
// for every two pixels, an odd width's last one half used, and keeps a chroma sample for it.
uint64_t SrcRowLength(Kernel k, uint64_t width)
{
    return k == Kernel::Yuyv ? 4 * ovtpix::HalfRoundedUp(width) : width * SrcBytesPerPixel(k);
}
uint64_t DstFrameBytes(Kernel k, uint64_t width, uint64_t height)
{
    return (k == Kernel::Yuyv ? 2 * width + 4 * ovtpix::HalfRoundedUp(width) : 8 * width) * height;
}

struct Geometry {
    uint64_t width, height;
    uint64_t padding;  // bytes after each source row
    size_t misalign;   // bytes the first row starts past an aligned address
    bool bottomUp;     // rows stored last first, reached through negative row bytes
    bool flip;         // asked of the B,G,R,A conversion
};

// A source frame and the bytes each path writes for it.
struct Frame {
    std::vector<uint8_t> storage;
    const uint8_t* first = nullptr;
    int64_t rowBytes = 0;
};

Frame MakeFrame(Kernel k, const Geometry& g, uint32_t seed)
{
    const uint64_t rowLen = SrcRowLength(k, g.width) + g.padding;
    Frame f;
    f.storage.resize(g.misalign + rowLen * g.height + 1);
    uint32_t state = seed;
    for (uint8_t& b : f.storage) {
        state = state * 1664525u + 1013904223u;
        b = uint8_t(state >> 24);
    }
    const uint8_t* base = f.storage.data() + g.misalign;
    f.first = g.bottomUp ? base + rowLen * (g.height - 1) : base;
    f.rowBytes = g.bottomUp ? -int64_t(rowLen) : int64_t(rowLen);
    return f;
}

// Overwrites row 0 (in stored order) so that each channel position takes every value it can hold.
void FillEveryValue(Kernel k, Frame& f, uint64_t width)
{
    uint8_t* row = const_cast<uint8_t*>(f.first);
    if (SrcBytesPerPixel(k) == 8) {
        for (uint64_t x = 0; x < width; ++x) {
            const uint16_t v[4] = {uint16_t(x), uint16_t(x * 7 + 1), uint16_t(~x),
                                   uint16_t(x * 40503u + 11)};
            for (int c = 0; c < 4; ++c) {
                row[8 * x + 2 * c] = uint8_t(v[c]);
                row[8 * x + 2 * c + 1] = uint8_t(v[c] >> 8);
            }
        }
    } else {
        const uint64_t bpp = SrcBytesPerPixel(k);
        for (uint64_t x = 0; x < width; ++x)
            for (uint64_t c = 0; c < bpp; ++c)
                row[bpp * x + c] = uint8_t(x * (2 * c + 1) + c);
    }
}

constexpr size_t kGuard = 64;

std::vector<uint8_t> Convert(ConvPath path, Kernel k, const Frame& f, const Geometry& g)
{
    std::vector<uint8_t> out(DstFrameBytes(k, g.width, g.height) + kGuard, 0xEE);
    const uint64_t w = g.width, h = g.height;
    switch (k) {
    case Kernel::Argb16:
    case Kernel::Argb16ProRes:
        ovtpix::ConvertArgb16ToRgba64(path, f.first, f.rowBytes, w, h, out.data(),
                                      k == Kernel::Argb16ProRes);
        break;
    case Kernel::Argb8:
    case Kernel::Argb8ProRes:
        ovtpix::ConvertArgb8ToRgba64(path, f.first, f.rowBytes, w, h, out.data(),
                                     k == Kernel::Argb8ProRes);
        break;
    case Kernel::Bgra8ProRes:
        ovtpix::ConvertBgra8ToRgba64ProRes(path, f.first, f.rowBytes, w, h, out.data(), g.flip);
        break;
    case Kernel::Yuyv:
        ovtpix::ConvertYuyv8ToYuv422p10(path, f.first, f.rowBytes, w, h, out.data());
        break;
    }
    return out;
}

std::string Describe(ConvPath path, Kernel k, const Geometry& g)
{
    return std::string(ovtpix::ConvPathName(path)) + " " + Name(k) + " " + std::to_string(g.width) +
           "x" + std::to_string(g.height) + " pad " + std::to_string(g.padding) + " misalign " +
           std::to_string(g.misalign) + (g.bottomUp ? " bottom-up" : "") + (g.flip ? " flip" : "");
}

const Kernel kKernels[] = {Kernel::Argb16,      Kernel::Argb16ProRes, Kernel::Argb8,
                           Kernel::Argb8ProRes, Kernel::Bgra8ProRes,  Kernel::Yuyv};

}  // namespace

TEST(PixConvPaths, ThisProcessorRunsThePlainPathAndTheBestOne)
{
    const std::vector<ConvPath> paths = ovtpix::SupportedConvPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), ConvPath::Scalar);
    EXPECT_EQ(paths.back(), ovtpix::BestConvPath());
#if defined(__x86_64__)
    EXPECT_GE(paths.size(), 2u) << "SSE2 is part of every x86-64 processor";
#endif
}

TEST(PixConvPaths, EveryPathMatchesThePlainOneOnAwkwardFrames)
{
    const Geometry geometries[] = {
        {1, 1, 0, 0, false, false},     // tail only
        {2, 3, 0, 0, false, false},     // even, shorter than any vector
        {3, 2, 4, 1, false, false},     // odd width, padded, unaligned
        {31, 2, 0, 0, false, true},     // one short of a block of every size
        {16, 3, 0, 0, true, false},     // exact blocks, bottom-up
        {17, 3, 12, 3, false, true},    // one past a block, padded, flipped
        {33, 4, 5, 7, true, true},      // odd padding keeps every row unaligned
        {64, 2, 0, 0, false, false},    // several full blocks
        {67, 5, 8, 2, true, false},     // blocks and a tail on every row
        {1921, 2, 64, 0, false, true},  // a real odd width
    };
    const std::vector<ConvPath> paths = ovtpix::SupportedConvPaths();
    uint32_t seed = 1;
    for (Kernel k : kKernels) {
        for (const Geometry& g : geometries) {
            const Frame f = MakeFrame(k, g, seed++);
            const std::vector<uint8_t> want = Convert(ConvPath::Scalar, k, f, g);
            for (size_t i = want.size() - kGuard; i < want.size(); ++i)
                ASSERT_EQ(want[i], 0xEE)
                    << "plain path wrote past the frame: " << Describe(ConvPath::Scalar, k, g);
            for (ConvPath p : paths)
                EXPECT_EQ(Convert(p, k, f, g), want) << Describe(p, k, g);
        }
    }
}

TEST(PixConvPaths, EveryPathMatchesThePlainOneForEveryInputValue)
{
    // One row per kernel in which each channel position runs through all of its values, with a
    // width that leaves a tail.
    const std::vector<ConvPath> paths = ovtpix::SupportedConvPaths();
    for (Kernel k : kKernels) {
        const uint64_t width = SrcBytesPerPixel(k) == 8 ? 65536 + 3 : 512 + 3;
        const Geometry g{width, 2, 0, 0, false, false};
        Frame f = MakeFrame(k, g, 99);
        FillEveryValue(k, f, width);
        const std::vector<uint8_t> want = Convert(ConvPath::Scalar, k, f, g);
        for (ConvPath p : paths)
            EXPECT_EQ(Convert(p, k, f, g), want) << Describe(p, k, g);
    }
}
