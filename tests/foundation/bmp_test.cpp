// BMP dumps read back byte by byte and by the stock FFmpeg tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bvUtils.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"

namespace {

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order. The cast keeps bytes above 0x7F from being sign-extended over the upper bits. The string
// must hold at least four bytes from the given offset.
std::uint32_t le32(const std::string& bytes, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Red, green, blue, unused per pixel; each pixel a different colour.
std::vector<unsigned char> testPixels(unsigned width, unsigned height)
{
    std::vector<unsigned char> pixels;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            pixels.push_back(static_cast<unsigned char>(40 * x + 10));
            pixels.push_back(static_cast<unsigned char>(90 * y + 20));
            // Blue may drop below zero and wraps: at x = 4, y = 2, 200 - 120 - 100 = -20 is stored
            // as 236.
            pixels.push_back(static_cast<unsigned char>(200 - 30 * x - 50 * y));
            // The filler is not zero, so it would show up if it were copied into the 24-bit rows
            // or their padding.
            pixels.push_back(0x77);
        }
    }
    return pixels;
}

class Bmp : public ovttest::TempHomeTest {};

}  // namespace

TEST_F(Bmp, HeaderAndPaddedTopDownRows)
{
    const std::string path = tempHome.path() + "/three.bmp";
    std::vector<unsigned char> pixels = testPixels(3, 2);
    ASSERT_EQ(bvUtils::outputImageToBMP(3, 2, pixels.data(), path.c_str()), 0);

    const std::string bytes = ovttest::ReadFile(path);
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes, stored as 12, so the file
    // has 54 + 24 = 78 bytes.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(le32(bytes, 2), bytes.size());
    EXPECT_EQ(le32(bytes, 10), 54u);
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(le32(bytes, 18), 3u);
    EXPECT_EQ(static_cast<std::int32_t>(le32(bytes, 22)), -2);  // rows run from the top
    // The bit depth is a 16-bit field; the mask drops the start of the compression field that
    // follows it.
    EXPECT_EQ(le32(bytes, 28) & 0xFFFF, 24u);
    EXPECT_EQ(le32(bytes, 38), 5000u);
    for (unsigned y = 0; y < 2; ++y) {
        const size_t row = 54 + y * 12;
        for (unsigned x = 0; x < 3; ++x) {
            // The source has 4 bytes per pixel and no row padding, while the file stores blue
            // first, hence p[2] before p[0].
            const unsigned char* p = &pixels[(y * 3 + x) * 4];
            EXPECT_EQ(static_cast<unsigned char>(bytes[row + x * 3 + 0]), p[2]);
            EXPECT_EQ(static_cast<unsigned char>(bytes[row + x * 3 + 1]), p[1]);
            EXPECT_EQ(static_cast<unsigned char>(bytes[row + x * 3 + 2]), p[0]);
        }
        EXPECT_EQ(bytes.substr(row + 9, 3), std::string(3, '\0'));
    }
}

TEST_F(Bmp, StockToolsReadSizeAndColours)
{
    const unsigned width = 5, height = 3;
    const std::string path = tempHome.path() + "/five.bmp";
    std::vector<unsigned char> pixels = testPixels(width, height);
    ASSERT_EQ(bvUtils::outputImageToBMP(width, height, pixels.data(), path.c_str()), 0);

    EXPECT_EQ(ovttest::RunCapture({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                   "stream=codec_name,width,height", "-of", "csv=p=0", path}),
              "bmp,5,3\n");
    const std::string rgb = ovttest::RunCapture(
        {"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // The raw output is unpadded and starts with the top row, so one running pixel index fits both
    // buffers. A flipped image or swapped channels would fail here.
    ASSERT_EQ(rgb.size(), width * height * 3u);
    for (unsigned i = 0; i < width * height; ++i) {
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(static_cast<unsigned char>(rgb[i * 3 + c]), pixels[i * 4 + c])
                << "pixel " << i << " channel " << c;
    }
}

TEST_F(Bmp, MissingFolderIsReportedAndNothingWritten)
{
    unsigned char pixel[4] = {1, 2, 3, 4};
    const std::string path = tempHome.path() + "/no/such/folder/x.bmp";
    EXPECT_NE(bvUtils::outputImageToBMP(1, 1, pixel, path.c_str()), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}
