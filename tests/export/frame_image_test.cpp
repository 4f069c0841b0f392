// Reading the image of one frame: straight colours whatever the kind of file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "GradedAlphaImages.h"
#include "ovtFrameImage.h"
#include "ovtTestEnv.h"

using namespace ovtexport;

namespace {

constexpr int kW = 32, kH = 24;

class FrameImage : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxTIFFHandler);
    }
    void TearDown() override { wxImage::CleanUpHandlers(); }
};

// The alpha comes back as written, and the colours as they were before it was applied: exactly
// where the file keeps them so, within a level where it keeps them multiplied by an alpha of at
// least one half (below that the multiplication itself lost them).
TEST_F(FrameImage, ColoursComeBackStraight)
{
    const std::vector<unsigned char> picture = GradedAlphaPicture(kW, kH);
    using Write = std::function<bool(const std::string&)>;
    auto tiff = [&](bool associated, int colours, int bits) -> Write {
        return [=, &picture](const std::string& path) {
            return WriteTiff(path, picture, kW, kH, associated, colours, bits);
        };
    };
    struct Case {
        const char* name;
        Write write;
        bool grey;      // the red samples stand for all three
        int tolerance;  // 0: every pixel exact; else levels where the alpha is at least 128
    } cases[] = {
        {"a.png", [&](const std::string& path) { return WritePng(path, picture, kW, kH); }, false,
         0},
        {"rgba-unassociated.tif", tiff(false, 3, 8), false, 0},
        {"rgba-unassociated-16bit.tif", tiff(false, 3, 16), false, 0},
        {"rgba-associated.tif", tiff(true, 3, 8), false, 1},
        {"grey-unassociated.tif", tiff(false, 1, 8), true, 0},
        {"grey-associated.tif", tiff(true, 1, 8), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempHome.path() + "/" + c.name;
        ASSERT_TRUE(c.write(path));
        wxImage image;
        ASSERT_TRUE(ovtReadFrameImage(wxString::FromUTF8(path.c_str()), &image));
        ASSERT_EQ(image.GetWidth(), kW);
        ASSERT_EQ(image.GetHeight(), kH);
        ASSERT_TRUE(image.HasAlpha());
        int alphaWrong = 0, worst = 0;
        for (size_t p = 0; p < static_cast<size_t>(kW) * kH; ++p) {
            const unsigned char* want = &picture[4 * p];
            alphaWrong += image.GetAlpha()[p] != want[3];
            if (c.tolerance > 0 && want[3] < 128)
                continue;
            for (int ch = 0; ch < 3; ++ch)
                worst =
                    std::max(worst, std::abs(image.GetData()[3 * p + ch] - want[c.grey ? 0 : ch]));
        }
        EXPECT_EQ(alphaWrong, 0);
        EXPECT_LE(worst, c.tolerance);
    }
}

}  // namespace
