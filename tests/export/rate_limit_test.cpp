// The frame rates each kind of movie file holds, refused before any encoder starts.
#include <gtest/gtest.h>

#include <string>

#include "ovtRateLimit.h"
#include "wxCodecInfo.h"

namespace {

TEST(ExportRateLimit, EachFileHoldsRatesUpToItsLimit)
{
    struct Case {
        OVTCODECS codec;
        OVT_PLUGIN_TYPE container;
        float fps;
        const char* refusal;  // the start of the refusal, or null when the rate is held
    } cases[] = {
        {OVT_CODEC_PRORES_HQ, OVT_PLUGIN_MOV, 255.0f, nullptr},
        {OVT_CODEC_PRORES_HQ, OVT_PLUGIN_MOV, 255.5f,
         "A MOV file holds at most 255 frames a second"},
        {OVT_CODEC_PRORES_HQ, OVT_PLUGIN_MOV, 256.0f,
         "A MOV file holds at most 255 frames a second"},
        {OVT_CODEC_HAP, OVT_PLUGIN_MOV, 999.0f, "A MOV file holds at most 255 frames a second"},
        {OVT_CODEC_H264, OVT_PLUGIN_MOV, 24000.0f / 1001.0f, nullptr},
        {OVT_CODEC_H264, OVT_PLUGIN_MP4, 255.0f, nullptr},
        {OVT_CODEC_H264, OVT_PLUGIN_MP4, 256.0f, "An MP4 file holds at most 255 frames a second"},
        {OVT_CODEC_H265, OVT_PLUGIN_MP4, 999.0f, "An MP4 file holds at most 255 frames a second"},
        {OVT_CODEC_GIF, OVT_PLUGIN_MOV, 1.0f, nullptr},
        {OVT_CODEC_GIF, OVT_PLUGIN_MOV, 50.0f, nullptr},
        {OVT_CODEC_GIF, OVT_PLUGIN_MOV, 50.5f, "A GIF holds at most 50 frames a second"},
        {OVT_CODEC_GIF, OVT_PLUGIN_MOV, 101.0f, "A GIF holds at most 50 frames a second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codec) + " in " + std::to_string(c.container) + " at " +
                     std::to_string(c.fps));
        wxCodecInfo info;
        info.videoCodec = c.codec;
        info.container = c.container;
        info.hasVideo = 1;
        info.fps = c.fps;
        const std::string said = ovtRateLimitMessage(info).ToStdString();
        if (c.refusal)
            EXPECT_EQ(said.rfind(c.refusal, 0), 0u) << said;
        else
            EXPECT_EQ(said, "");
    }
    // Sound alone has no frames to count.
    wxCodecInfo sound;
    sound.videoCodec = OVT_CODEC_PRORES_HQ;
    sound.container = OVT_PLUGIN_MOV;
    sound.hasVideo = 0;
    sound.fps = 1000.0f;
    EXPECT_EQ(ovtRateLimitMessage(sound), "");
}

}  // namespace
