// The picture sizes the H.264 and H.265 encoders take, refused before any encoder starts.
#include <gtest/gtest.h>

#include <string>

#include "ovtSizeLimit.h"
#include "ovtTypes.h"

namespace {

TEST(ExportSizeLimit, EachEncoderTakesSizesUpToItsLimit)
{
    struct Case {
        OVTCODECS codec;
        int width, height;
        const char* refusal;  // the whole refusal, or null when the size is taken
    } cases[] = {
        {OVT_CODEC_H264, 16384, 16384, nullptr},
        {OVT_CODEC_H264, 2, 2, nullptr},
        {OVT_CODEC_H264, 16386, 16,
         "H.264 pictures are at most 16384 pixels wide and high: 16386 x 16 cannot be encoded."},
        {OVT_CODEC_H264_RGB, 16, 16385,
         "H.264 pictures are at most 16384 pixels wide and high: 16 x 16385 cannot be encoded."},
        {OVT_CODEC_H264_YOUTUBE, 32768, 32768,
         "H.264 pictures are at most 16384 pixels wide and high: 32768 x 32768 cannot be "
         "encoded."},
        {OVT_CODEC_H265, 16, 16, nullptr},
        {OVT_CODEC_H265, 4216, 16, nullptr},
        {OVT_CODEC_H265, 31, 4216, nullptr},
        {OVT_CODEC_H265, 32768, 32, nullptr},
        {OVT_CODEC_H265, 32768, 32768, nullptr},
        {OVT_CODEC_H265, 14, 64,
         "H.265 pictures are at least 16 pixels wide and high: 14 x 64 cannot be encoded."},
        {OVT_CODEC_H265, 32768, 8,
         "H.265 pictures are at least 16 pixels wide and high: 32768 x 8 cannot be encoded."},
        {OVT_CODEC_H265, 32768, 16,
         "H.265 pictures less than 32 pixels wide or high are at most 4216 pixels on their "
         "other side: 32768 x 16 cannot be encoded."},
        {OVT_CODEC_H265, 16, 4217,
         "H.265 pictures less than 32 pixels wide or high are at most 4216 pixels on their "
         "other side: 16 x 4217 cannot be encoded."},
        {OVT_CODEC_PRORES_HQ, 32768, 16, nullptr},
        {OVT_CODEC_HAP, 32768, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codec) + ": " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        EXPECT_EQ(ovtSizeLimitMessage(c.codec, c.width, c.height).ToStdString(),
                  c.refusal ? c.refusal : "");
    }
}

}  // namespace
