/*
 * Checks the arithmetic behind the drawing code without opening a window: text heights, colour
 * scaling, pixel scaling and the host's colour table. The plain helpers are called with fixed
 * inputs, while the colour and scale tests share a fixture that builds a new host for each test.
 * UpdateColors fills the table first, and the tests then compare copies of it to see which slots a
 * later call changed.
 */
#include "bksHost.h"
#include "bvWXDrawing.h"
#include "ovtHost.h"
#include "ovtTestEnv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DrawingHelpers, ComputeTextHeightIsOnePointTwoLinesTruncated)
{
    // 17 x 5 x 1.2 is exactly 102, while 17 x 8 x 1.2 is 163.2 and loses its fraction.
    struct Case {
        int charHeight, lines, expected;
    } cases[] = {{17, 5, 102}, {17, 8, 163}, {12, 1, 14}, {0, 8, 0}};
    for (const Case& c : cases) {
        wxSize size(7, c.charHeight);
        EXPECT_EQ(ComputeTextHeight(&size, c.lines), c.expected) << c.charHeight << "x" << c.lines;
    }
}

TEST(DrawingHelpers, NewColorMultiplyTruncatesAndKeepsLowByte)
{
    const wxColour grey(236, 236, 236);
    // 236 x 5 / 7 is 168.57 and is cut to 168.
    EXPECT_EQ(NewColorMultiply(&grey, 5, 7), wxColour(168, 168, 168));
    EXPECT_EQ(NewColorMultiply(&grey, 6, 7), wxColour(202, 202, 202));
    const wxColour mixed(10, 200, 255, 17);
    const wxColour doubled = NewColorMultiply(&mixed, 2, 1);
    EXPECT_EQ(doubled.Red(), 20);
    // There is no saturation: 400 wraps to 144. The source's alpha of 17 is not carried over
    // either; the result is opaque.
    EXPECT_EQ(doubled.Green(), 400 & 0xFF);
    EXPECT_EQ(doubled.Blue(), 510 & 0xFF);
    EXPECT_EQ(doubled.Alpha(), 255);
}

class HostColours : public ovttest::TempHomeTest {
protected:
    ovtHost host{BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, false};
};

TEST_F(HostColours, StylingWithoutWindowCopiesSlot8IntoSlot14Only)
{
    host.UpdateColors();
    unsigned char before[15][3];
    std::memcpy(before, host.colors, sizeof before);
    // Makes sure that the check for a cleared flag below sees a real change.
    ASSERT_TRUE(host.dark);
    host.UpdateStyling(nullptr);
    EXPECT_FALSE(host.dark);
    for (int slot = 0; slot < 14; ++slot) {
        EXPECT_EQ(0, std::memcmp(before[slot], host.colors[slot], 3)) << "slot " << slot;
    }
    EXPECT_EQ(host.GetColor(14), host.GetColor(8));
}

TEST_F(HostColours, AccentColoursAndSlotRangeIsEnforced)
{
    host.UpdateColors();
    EXPECT_EQ(host.GetColor(4), wxColour(0x18, 0x83, 0xD7));
    EXPECT_EQ(host.GetColor(9), wxColour(0x00, 0x55, 0x98));
    EXPECT_EQ(host.GetColor(4).Alpha(), 255);

    unsigned char before[15][3];
    std::memcpy(before, host.colors, sizeof before);
    // Writes outside slots 0 to 14 must leave the table alone, and reads outside it give black.
    for (int bad : {-1, 15, 1000})
        host.SetColor(bad, wxColour(1, 2, 3));
    EXPECT_EQ(0, std::memcmp(before, host.colors, sizeof before));
    EXPECT_EQ(host.GetColor(15), wxColour(0, 0, 0));
    EXPECT_EQ(host.GetColor(-1), wxColour(0, 0, 0));
}

TEST_F(HostColours, ScaledPixelsRoundHalfAwayFromZero)
{
    // The halves decide: 1.5 x 3 is 4.5 and becomes 5, and -4.5 becomes -5, where rounding upwards
    // would give -4.
    struct Case {
        double scale, value;
        int expected;
    } cases[] = {{1.25, 56, 70}, {1.0, 56, 56}, {0.8333, 56, 47}, {1.5, 3, 5},
                 {1.5, -3, -5},  {0.5, 5, 3},   {0.5, -5, -3}};
    for (const Case& c : cases) {
        host.SetPixelScale(c.scale);
        EXPECT_EQ(host.GetScaledIntPixel(c.value), c.expected) << c.scale << " x " << c.value;
    }
}

}  // namespace
