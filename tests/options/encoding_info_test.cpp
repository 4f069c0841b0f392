// Encoding information derived from the options: summary texts, extensions, pixel layout, audio
// choice, colour handling and rate estimates.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "wxCodecInfo.h"

namespace {

using Tweak = std::function<void(wxCodecInfo&)>;

// Gives each case a fresh object, so nothing leaks from one case to the next. The setup runs on
// top of the constructor's defaults, and the derivation runs last. The caller owns the result and
// reads the derived fields from it.
std::unique_ptr<wxCodecInfo> Derive(const Tweak& setup)
{
    auto info = std::make_unique<wxCodecInfo>();
    // The frame size goes in before the setup so that a case can replace it, as the 8192x4320 and
    // 720x576 cases do. At 1080 lines the other H264 cases stay clear of the 576-line limit for
    // BT.601.
    info->width = 1920;
    info->height = 1080;
    setup(*info);
    // Derived fields reflect the options only as they stand at this call; an option changed on the
    // returned object needs another call to show up.
    wxCodecInfo_SetInfo(info.get());
    return info;
}

// Makes a setup for Derive or a case table: the codec is set first, then the further changes are
// applied. Plain H264 cases can do without it, because that is the codec the defaults describe.
Tweak Codec(
    OVTCODECS codec, const Tweak& more = [](wxCodecInfo&) {})
{
    // Both captures are copies, because the returned closure outlives the arguments; a reference
    // to the default lambda would dangle once this function's caller has finished the expression.
    return [codec, more](wxCodecInfo& i) {
        i.videoCodec = codec;
        more(i);
    };
}

// Each row changes a few options and pins all the texts at once, so a change meant for one text
// that disturbs another shows up. Comparisons are exact, including spaces.
TEST(EncodingInfo, SummaryTextsByCodecAndRateMode)
{
    struct Case {
        const char* name;
        Tweak setup;
        const wchar_t* shortText;
        const wchar_t* extension;
        // Empty for GIF, which has no layout text.
        const wchar_t* layout;
        // Also decides the audioPcm value expected in the loop below, so the text and the flag
        // cannot drift apart.
        const wchar_t* audio;
    };
    // Rows that name no audio option also pin the AAC rate that follows from the speed: 384k at 0,
    // 320k at 3, 256k at the default 5, 232k at 6, 216k at 7 and 192k at 8.
    const Case cases[] = {
        {"defaults", [](wxCodecInfo&) {}, L"H264 Q=70 S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"lossless 444", Codec(OVT_CODEC_H264, [](wxCodecInfo& i) { i.quality = 100; }),
         L"H264 Lossless S=5 4:4:4", L"mp4", L"YUV444", L"AAC 256k"},
        {"lossless 422", Codec(OVT_CODEC_H264, [](wxCodecInfo& i) { i.quality = 99; }),
         L"H264 Lossless S=5 4:2:2", L"mp4", L"YUV422", L"AAC 256k"},
        {"lossless fixed chroma",
         Codec(OVT_CODEC_H264,
               [](wxCodecInfo& i) {
                   i.quality = 100;
                   // Quality 100 alone moves the layout to 4:4:4; an explicit chroma of 2 wins
                   // over that, giving YUV420 and no chroma suffix.
                   i.chroma = 2;
               }),
         L"H264 Lossless S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"rgb q100", Codec(OVT_CODEC_H264_RGB, [](wxCodecInfo& i) { i.quality = 100; }),
         L"H264 RGB Q=100 S=5 RGB", L"mp4", L"RGB", L"AAC 256k"},
        {"bitrate 4", [](wxCodecInfo& i) { i.tradeoff = 2; }, L"H264 4.0 Mbps S=5", L"mp4",
         L"YUV420", L"AAC 256k"},
        {"bitrate 0.05",
         [](wxCodecInfo& i) {
             i.tradeoff = 2;
             // The number of decimals shrinks as the rate grows: 0.05 gives "0.050", 0.5 gives
             // "0.50", the default 4 gives "4.0" and 150 gives "150".
             i.bitrateMbps = 0.05;
         },
         L"H264 0.050 Mbps S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"bitrate 0.5",
         [](wxCodecInfo& i) {
             i.tradeoff = 2;
             i.bitrateMbps = 0.5;
         },
         L"H264 0.50 Mbps S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"bitrate 150",
         [](wxCodecInfo& i) {
             i.tradeoff = 2;
             i.bitrateMbps = 150;
         },
         L"H264 150 Mbps S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"size 0.7", [](wxCodecInfo& i) { i.tradeoff = 3; }, L"H264 700 MB S=5", L"mp4", L"YUV420",
         L"AAC 256k"},
        {"size 0.05",
         [](wxCodecInfo& i) {
             i.tradeoff = 3;
             // Small sizes are shown in MB at 1000 per GB: 0.05 becomes "50.0 MB" with a decimal,
             // while the default 0.7 becomes "700 MB" without one.
             i.fileSizeGB = 0.05;
         },
         L"H264 50.0 MB S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"size 5",
         [](wxCodecInfo& i) {
             i.tradeoff = 3;
             // Still shown in MB, as 5000; the 15 GB row below is past the switch to GB.
             i.fileSizeGB = 5;
         },
         L"H264 5000 MB S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"size 15",
         [](wxCodecInfo& i) {
             i.tradeoff = 3;
             // Sizes in GB lose their decimal as they grow, as rates do: 15 gives "15.0 GB" and
             // 150 gives "150 GB".
             i.fileSizeGB = 15;
         },
         L"H264 15.0 GB S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"size 150",
         [](wxCodecInfo& i) {
             i.tradeoff = 3;
             i.fileSizeGB = 150;
         },
         L"H264 150 GB S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"h265 10bpc full 422",
         Codec(OVT_CODEC_H265,
               [](wxCodecInfo& i) {
                   // The suffixes follow a fixed order, bit depth, range, then chroma, whatever
                   // order the options are set in.
                   i.chroma = 3;
                   i.bitDepth = 2;
                   i.colorRange = 2;
               }),
         L"H265 Q=70 S=5 10bpc Full 4:2:2", L"mp4", L"YUV422", L"AAC 256k"},
        {"h265 444 in mov",
         Codec(OVT_CODEC_H265,
               [](wxCodecInfo& i) {
                   i.chroma = 4;
                   i.container = OVT_PLUGIN_MOV;
               }),
         L"H265 Q=70 S=5 4:4:4", L"mov", L"YUV444", L"AAC 256k"},
        {"baseline", [](wxCodecInfo& i) { i.h264Profile = 1; }, L"H264 Q=70 S=5, Baseline", L"mp4",
         L"YUV420", L"AAC 256k"},
        {"main", [](wxCodecInfo& i) { i.h264Profile = 2; }, L"H264 Q=70 S=5, Main", L"mp4",
         L"YUV420", L"AAC 256k"},
        {"streaming vr",
         [](wxCodecInfo& i) {
             i.fastStart = 1;
             // This value adds no name to the short text. The space that ends the expected text is
             // part of the comparison.
             i.vrMeta = 3;
         },
         L"H264 Q=70 S=5, Streaming ", L"mp4", L"YUV420", L"AAC 256k"},
        {"vr from host has no name", [](wxCodecInfo& i) { i.vrMeta = 2; }, L"H264 Q=70 S=5", L"mp4",
         L"YUV420", L"AAC 256k"},
        {"youtube mov",
         Codec(OVT_CODEC_H264_YOUTUBE, [](wxCodecInfo& i) { i.container = OVT_PLUGIN_MOV; }),
         L"H264 YouTube S=5", L"mov", L"YUV420", L"WAV PCM"},
        {"youtube mp4",
         Codec(OVT_CODEC_H264_YOUTUBE, [](wxCodecInfo& i) { i.container = OVT_PLUGIN_MP4; }),
         L"H264 YouTube S=5", L"mp4", L"YUV420", L"AAC 256k"},
        {"prores hq", Codec(OVT_CODEC_PRORES_HQ), L"ProRes HQ", L"mov", L"YUV422", L"WAV PCM"},
        {"prores 4444 a8", Codec(OVT_CODEC_PRORES_4444, [](wxCodecInfo& i) { i.alphaDepth8 = 1; }),
         L"ProRes 4444 A8", L"mov", L"YUV444", L"WAV PCM"},
        {"prores xq a16", Codec(OVT_CODEC_PRORES_4444_XQ), L"ProRes 4444 XQ A16", L"mov", L"YUV444",
         L"WAV PCM"},
        {"prores in mp4 gets aac",
         Codec(OVT_CODEC_PRORES_LT,
               [](wxCodecInfo& i) {
                   i.container = OVT_PLUGIN_MP4;
                   // PCM is asked for here, yet AAC is expected: the MP4 container overrides the
                   // choice, even for ProRes.
                   i.audioCodec = 3;
               }),
         L"ProRes LT", L"mp4", L"YUV422", L"AAC 256k"},
        {"hap squish 4 chunks",
         Codec(OVT_CODEC_HAP,
               [](wxCodecInfo& i) {
                   i.hapAlgorithm = 1;
                   // The chunk count appears as "4C" here, but the Hap Q row below, with hapSnappy
                   // at 0, sets the same count and expects no trace of it.
                   i.hapChunks = 4;
               }),
         L"Hap Squish 4C", L"mov", L"RGB", L"WAV PCM"},
        {"hap preview", Codec(OVT_CODEC_HAP, [](wxCodecInfo& i) { i.hapAlgorithm = 3; }),
         L"Hap Preview", L"mov", L"RGB", L"WAV PCM"},
        {"hap q no snappy",
         Codec(OVT_CODEC_HAP_Q,
               [](wxCodecInfo& i) {
                   i.hapSnappy = 0;
                   i.hapChunks = 4;
               }),
         L"Hap Q No Snappy", L"mov", L"RGB", L"WAV PCM"},
        {"gif",
         Codec(OVT_CODEC_GIF,
               [](wxCodecInfo& i) {
                   // Both options are set to show that they leave the GIF text alone; for H264,
                   // fastStart would add "Streaming".
                   i.vrMeta = 3;
                   i.fastStart = 1;
               }),
         L"GIF D100% Q100%", L"gif", L"", L"WAV PCM"},
        {"gif steps",
         Codec(OVT_CODEC_GIF,
               [](wxCodecInfo& i) {
                   // The GIF options are steps, not percentages: downscale step 0 reads as 10% and
                   // quality step 7 as 45%.
                   i.gifDownscale = 0;
                   i.gifQuality = 7;
               }),
         L"GIF D10% Q45%", L"gif", L"", L"WAV PCM"},
        {"aac chosen for prores",
         Codec(OVT_CODEC_PRORES_HQ, [](wxCodecInfo& i) { i.audioCodec = 2; }), L"ProRes HQ", L"mov",
         L"YUV422", L"AAC 256k"},
        {"pcm chosen for h264", [](wxCodecInfo& i) { i.audioCodec = 3; }, L"H264 Q=70 S=5", L"mp4",
         L"YUV420", L"WAV PCM"},
        {"speed 8", [](wxCodecInfo& i) { i.speed = 8; }, L"H264 Q=70 S=8", L"mp4", L"YUV420",
         L"AAC 192k"},
        {"speed 0", [](wxCodecInfo& i) { i.speed = 0; }, L"H264 Q=70 S=0", L"mp4", L"YUV420",
         L"AAC 384k"},
        {"speed 3", [](wxCodecInfo& i) { i.speed = 3; }, L"H264 Q=70 S=3", L"mp4", L"YUV420",
         L"AAC 320k"},
        {"speed 6", [](wxCodecInfo& i) { i.speed = 6; }, L"H264 Q=70 S=6", L"mp4", L"YUV420",
         L"AAC 232k"},
        {"speed 7", [](wxCodecInfo& i) { i.speed = 7; }, L"H264 Q=70 S=7", L"mp4", L"YUV420",
         L"AAC 216k"},
        {"aac 160",
         [](wxCodecInfo& i) {
             i.speed = 8;
             // An explicit AAC rate beats the one that follows from the speed, which would be 192k
             // at speed 8.
             i.aacBitrate = 160;
         },
         L"H264 Q=70 S=8", L"mp4", L"YUV420", L"AAC 160k"},
    };
    for (const Case& c : cases) {
        auto info = Derive(c.setup);
        EXPECT_EQ(info->shortCodecText, c.shortText) << c.name;
        EXPECT_EQ(info->extension, c.extension) << c.name;
        EXPECT_EQ(info->pixelLayoutText, c.layout) << c.name;
        EXPECT_EQ(info->audioDescription, c.audio) << c.name;
        // The flag is 1 wherever the expected text is "WAV PCM", which includes the GIF rows.
        EXPECT_EQ(info->audioPcm, std::wstring(c.audio) == L"WAV PCM" ? 1 : 0) << c.name;
    }
}

TEST(EncodingInfo, DefaultsDescribeH264)
{
    auto info = Derive([](wxCodecInfo&) {});
    EXPECT_EQ(info->codecFamily, 1);
    EXPECT_EQ(info->isX264, 1);
    EXPECT_EQ(info->isX26x, 1);
    // -1 stands for "not ProRes"; an unknown codec gives the same value.
    EXPECT_EQ(info->proresProfile, -1);
    EXPECT_EQ(info->containerExtension, L"mp4");
    EXPECT_EQ(info->longCodecName, L"H264");
    EXPECT_EQ(info->reimportable, 1);
    EXPECT_EQ(info->bt709Tags, 1);
    EXPECT_EQ(info->rec601, 0);
    EXPECT_EQ(info->precisionNeeded, 0);
    EXPECT_EQ(info->needsRgbSource, 0);
    EXPECT_EQ(info->interlaceCapable, 1);
    EXPECT_EQ(info->alphaCapable, 0);
    // The descriptions are char arrays, so they need the string comparison; EXPECT_EQ would
    // compare addresses.
    EXPECT_STREQ(info->shortDescription, "H264 Q=70 S=5");
    // Three lines: the short text, the audio text, then the product with its version. A new
    // version number has to be changed here and in AllSuffixesCombineInOrder.
    EXPECT_STREQ(info->longDescription, "H264 Q=70 S=5\nAAC 256k\nOvelta v1.11.2");
    EXPECT_STREQ(info->productTag, "Ovelta");
}

TEST(EncodingInfo, ProResAndHapFlagsAndRates)
{
    // Common factor of the expected rate constants. For ProRes HQ, 214 * 1024 / 62145792 gives
    // about 0.003526.
    const double perPixel = 1024.0 / 62145792.0;
    auto hq = Derive(Codec(OVT_CODEC_PRORES_HQ));
    EXPECT_EQ(hq->codecFamily, 2);
    EXPECT_EQ(hq->proresProfile, 3);
    EXPECT_EQ(hq->isProRes, 1);
    EXPECT_EQ(hq->isProRes422, 1);
    EXPECT_EQ(hq->isProRes4444, 0);
    EXPECT_EQ(hq->isX26x, 0);
    EXPECT_EQ(hq->longCodecName, L"Apple ProRes 422 (HQ)");
    EXPECT_DOUBLE_EQ(hq->rateConstant, 214 * perPixel);
    EXPECT_DOUBLE_EQ(hq->alphaRateFactor, 1.0);
    EXPECT_DOUBLE_EQ(hq->audioKbps, 1300.0);

    auto light = Derive(Codec(OVT_CODEC_PRORES_4444_LIGHT));
    EXPECT_EQ(light->proresProfile, 4);
    EXPECT_EQ(light->isProRes4444, 1);
    EXPECT_EQ(light->alphaCapable, 1);
    EXPECT_DOUBLE_EQ(light->alphaRateFactor, 2.0);
    EXPECT_DOUBLE_EQ(light->rateConstant, 205 * perPixel);

    auto hap = Derive(Codec(OVT_CODEC_HAP));
    EXPECT_EQ(hap->codecFamily, 3);
    EXPECT_EQ(hap->bt709Tags, 0);
    EXPECT_EQ(hap->audioCodecFixed, 1);
    EXPECT_EQ(hap->interlaceCapable, 0);
    EXPECT_DOUBLE_EQ(hap->alphaRateFactor, 2.0);
    // With hapSnappy left at its default the constant is scaled by 0.7144, so 246 counts as about
    // 175.74. The Hap Q case below turns it off and expects its 492 unscaled.
    EXPECT_DOUBLE_EQ(hap->rateConstant, 246 * 0.7144 * perPixel);

    auto hapQ = Derive(Codec(OVT_CODEC_HAP_Q, [](wxCodecInfo& i) { i.hapSnappy = 0; }));
    EXPECT_DOUBLE_EQ(hapQ->alphaRateFactor, 1.5);
    EXPECT_DOUBLE_EQ(hapQ->rateConstant, 492 * perPixel);

    auto gif = Derive(Codec(OVT_CODEC_GIF, [](wxCodecInfo& i) { i.audioFirst = 1; }));
    // Family 0 is shared with unknown codecs, so it does not identify GIF by itself.
    EXPECT_EQ(gif->codecFamily, 0);
    EXPECT_EQ(gif->is444, 1);
    EXPECT_EQ(gif->hideVrRow, 1);
    EXPECT_EQ(gif->hideStreamingRow, 1);
    EXPECT_EQ(gif->skipVrMeta, 1);
    // The setup asked for 1, so a 0 here shows that the derivation clears the option for GIF.
    EXPECT_EQ(gif->audioFirst, 0);
}

TEST(EncodingInfo, X26xPrecisionAndRgbSource)
{
    struct Case {
        const char* name;
        Tweak setup;
        unsigned char precision;
        // Wider than the precision flag: full range sets this one alone, while in this table every
        // row that needs precision needs an RGB source too.
        unsigned char rgbSource;
        unsigned char reimportable;
    };
    const Case cases[] = {
        {"420", [](wxCodecInfo&) {}, 0, 0, 1},
        {"full range", [](wxCodecInfo& i) { i.colorRange = 2; }, 0, 1, 0},
        {"10 bpc", [](wxCodecInfo& i) { i.bitDepth = 2; }, 1, 1, 0},
        {"422", [](wxCodecInfo& i) { i.chroma = 3; }, 1, 1, 1},
        {"lossless", [](wxCodecInfo& i) { i.quality = 100; }, 1, 1, 1},
        {"rgb", Codec(OVT_CODEC_H264_RGB), 1, 1, 0},
        {"youtube", Codec(OVT_CODEC_H264_YOUTUBE), 0, 0, 0},
        {"8K wide",
         [](wxCodecInfo& i) {
             // Size alone costs the file its reimportable flag; the codec options are the same as
             // in the "420" row.
             i.width = 8192;
             i.height = 4320;
         },
         0, 0, 0},
        {"prores 4444 is not x26x", Codec(OVT_CODEC_PRORES_4444), 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto info = Derive(c.setup);
        EXPECT_EQ(info->precisionNeeded, c.precision) << c.name;
        EXPECT_EQ(info->needsRgbSource, c.rgbSource) << c.name;
        EXPECT_EQ(info->reimportable, c.reimportable) << c.name;
    }
}

TEST(EncodingInfo, Rec601BelowSdHeight)
{
    auto sd = Derive([](wxCodecInfo& i) {
        i.width = 720;
        // 576 lines is the last height that counts as SD and 577 the first that does not. The
        // BT.709 tags flip the opposite way at the same point.
        i.height = 576;
    });
    EXPECT_EQ(sd->rec601, 1);
    EXPECT_EQ(sd->bt709Tags, 0);
    auto above = Derive([](wxCodecInfo& i) {
        i.width = 720;
        i.height = 577;
    });
    EXPECT_EQ(above->rec601, 0);
    EXPECT_EQ(above->bt709Tags, 1);
    // Only plain H264 switches to BT.601.
    auto h265 = Derive(Codec(OVT_CODEC_H265, [](wxCodecInfo& i) { i.height = 480; }));
    EXPECT_EQ(h265->rec601, 0);
}

TEST(EncodingInfo, ContainerForcesAudioAndExtension)
{
    auto mp4 = Derive(Codec(OVT_CODEC_H264, [](wxCodecInfo& i) {
        i.container = OVT_PLUGIN_MP4;
        i.audioCodec = 3;
    }));
    // The derivation writes the forced value back into the option itself, so the PCM choice is
    // gone from the object afterwards.
    EXPECT_EQ(mp4->audioCodec, 2u);
    EXPECT_EQ(mp4->audioCodecFixed, 1);
    EXPECT_EQ(mp4->audioPcm, 0);

    struct Case {
        OVT_PLUGIN_TYPE container;
        OVTCODECS codec;
        const wchar_t* extension;
    };
    // The two automatic containers follow the codec, mp4 for H264 and H265, mov for Hap and
    // ProRes. An explicit container wins over the codec, as the last two rows show.
    const Case cases[] = {
        {OVT_PLUGIN_AUTO, OVT_CODEC_H265, L"mp4"},
        {OVT_PLUGIN_AUTO2, OVT_CODEC_H264, L"mp4"},
        {OVT_PLUGIN_AUTO, OVT_CODEC_HAP, L"mov"},
        {OVT_PLUGIN_AUTO2, OVT_CODEC_PRORES_PROXY, L"mov"},
        {OVT_PLUGIN_MOV, OVT_CODEC_H264, L"mov"},
        {OVT_PLUGIN_MP4, OVT_CODEC_PRORES_HQ, L"mp4"},
    };
    for (const Case& c : cases) {
        auto info = Derive(Codec(c.codec, [c](wxCodecInfo& i) { i.container = c.container; }));
        EXPECT_EQ(info->containerExtension, c.extension) << c.container << "/" << c.codec;
    }
}

TEST(EncodingInfo, YouTubeFixesTuneAndProfile)
{
    auto info = Derive(Codec(OVT_CODEC_H264_YOUTUBE, [](wxCodecInfo& i) {
        i.x264Tune = 4;
        i.h264Profile = 1;
        i.tradeoff = 2;
    }));
    // Like the forced audio codec, these replace the values from the setup: tune 4 becomes 1 and
    // profile 1 becomes 3.
    EXPECT_EQ(info->x264Tune, 1u);
    EXPECT_EQ(info->h264Profile, 3u);
    // Bitrate mode is requested but has no effect on the estimate for this codec; the plain H264
    // case below, in the same mode, does get one.
    EXPECT_DOUBLE_EQ(info->videoKbpsEstimate, 0.0);

    auto h264 = Derive([](wxCodecInfo& i) { i.tradeoff = 2; });
    // The default of 4 Mbps comes to 4 * 1000 * 0.9765625 = 3906.25.
    EXPECT_DOUBLE_EQ(h264->videoKbpsEstimate, 4 * 1000 * 0.9765625);
}

TEST(EncodingInfo, UnknownCodecLeavesDerivedFieldsDefined)
{
    // Codec numbers that the derivation has to treat as unknown, including a negative one.
    for (int codec : {0, 16, -3}) {
        auto info = std::make_unique<wxCodecInfo>();
        // The suffix and the alpha flag get non-default values first, so the checks below prove
        // that they are reset and not merely left as constructed.
        info->nameSuffix = "_marker";
        info->alphaCapable = 1;
        info->videoCodec = static_cast<OVTCODECS>(codec);
        wxCodecInfo_SetInfo(info.get());
        EXPECT_TRUE(info->nameSuffix.empty());
        EXPECT_EQ(info->alphaCapable, 0);
        EXPECT_EQ(info->interlaceCapable, 1);
        EXPECT_TRUE(info->shortCodecText.empty());
        EXPECT_TRUE(info->extension.empty());
        EXPECT_EQ(info->pixelLayout, 0);
        EXPECT_EQ(info->codecFamily, 0);
        EXPECT_EQ(info->proresProfile, -1);
        EXPECT_EQ(info->shortDescription[0], '\0');
        EXPECT_EQ(info->longDescription[0], '\0');
        EXPECT_EQ(info->encoderBytesPerSample, -1);
    }
    // No expectation is needed: a null pointer passes if the call returns.
    wxCodecInfo_SetInfo(nullptr);
}

TEST(EncodingInfo, AllSuffixesCombineInOrder)
{
    // Every suffix that H264 can show here is switched on together, set in a different order from
    // the one in which the text lists them.
    auto info = Derive([](wxCodecInfo& i) {
        i.fastStart = 1;
        i.vrMeta = 4;
        i.bitDepth = 2;
        i.colorRange = 2;
        i.chroma = 4;
        i.h264Profile = 2;
    });
    EXPECT_EQ(info->shortCodecText, L"H264 Q=70 S=5 10bpc Full 4:4:4, Main, Streaming ");
    // Comparing lengths catches a long description that was cut to fit its buffer: 48 characters
    // of short text plus 24 for the audio and product lines make 72.
    EXPECT_EQ(std::strlen(info->longDescription),
              info->shortCodecText.size() + std::strlen("\nAAC 256k\nOvelta v1.11.2"));
    // Strictly less, because the buffer also has to hold the terminating null.
    EXPECT_LT(std::strlen(info->shortDescription), sizeof info->shortDescription);
}

}  // namespace
