// Shared enumerations of the encoding engine, the user interface and the entry points.
#pragma once

#include <cstdint>

// Host application the code runs in.
enum OVT_HOST : int32_t {
    OVT_HOST_NONE = 0,
    OVT_HOST_AE = 1,
    OVT_HOST_PPRO = 2,  // also Premiere Elements
    OVT_HOST_AME = 3,
    OVT_HOST_DESKTOP = 4,
};

// Which deliverable is running. 3, 4 and 6 belong to the maker's other products.
enum BV_PLUGIN : int32_t {
    BV_PLUGIN_NONE = 0,
    BV_PLUGIN_AE = 1,    // output module
    BV_PLUGIN_PPRO = 2,  // exporter
    BV_PLUGIN_OTHER_APP = 3,
    BV_PLUGIN_OTHER_BUNDLE = 4,
    BV_PLUGIN_OTHER_PLUGIN = 6,
    BV_PLUGIN_DESKTOP = 7,  // desktop settings tool
};

// Product version shown in titles, descriptions, the session log and the encoder tag.
inline constexpr char OVT_PRODUCT_VERSION[] = "1.11.2";
// Build number of this release: the About page, the update check and the desktop tool's banner.
inline constexpr int OVT_BUILD_NUMBER = 506;

// Which of the maker's products the host object describes.
enum BV_PRODUCT : int32_t {
    BV_PRODUCT_NONE = 0,
    BV_PRODUCT_OVELTA = 1,
};

// Container variant. 4 is accepted and behaves like automatic.
enum OVT_PLUGIN_TYPE : int32_t {
    OVT_PLUGIN_NONE = 0,
    OVT_PLUGIN_AUTO = 1,  // MP4 for the H264/H265 codecs, MOV otherwise
    OVT_PLUGIN_MOV = 2,
    OVT_PLUGIN_MP4 = 3,  // forces AAC audio
    OVT_PLUGIN_AUTO2 = 4,
};

// Video codecs; only 1, 2, 3 and 14 may go into MP4.
enum OVTCODECS : int32_t {
    OVT_CODEC_NONE = 0,
    OVT_CODEC_H264 = 1,
    OVT_CODEC_H264_RGB = 2,
    OVT_CODEC_H265 = 3,
    OVT_CODEC_PRORES_PROXY = 4,
    OVT_CODEC_PRORES_LT = 5,
    OVT_CODEC_PRORES_STANDARD = 6,
    OVT_CODEC_PRORES_HQ = 7,
    OVT_CODEC_PRORES_4444 = 8,
    OVT_CODEC_HAP = 9,
    OVT_CODEC_HAP_Q = 10,
    OVT_CODEC_PRORES_4444_LIGHT = 11,
    OVT_CODEC_PRORES_4444_XQ = 12,
    OVT_CODEC_PRORES_ULTRA = 13,
    OVT_CODEC_H264_YOUTUBE = 14,
    OVT_CODEC_GIF = 15,
    OVT_CODEC_FIRST = OVT_CODEC_H264,
    OVT_CODEC_LAST = OVT_CODEC_GIF,
};

// Frame-buffer layouts the session converts between.
enum PIXEL_FORMAT : int32_t {
    PIXEL_FORMAT_NONE = 0,        // as a destination: same as the source
    PIXEL_FORMAT_ARGB = 5,        // A, R, G, B at 8 or 16 bits per channel
    PIXEL_FORMAT_RGBA64 = 6,      // 16 bits per channel (B, G, R, A from the exporter)
    PIXEL_FORMAT_VUYA = 7,        // 'vuya'
    PIXEL_FORMAT_VUYA_CAP = 8,    // 'Vuya'
    PIXEL_FORMAT_BGRA = 9,        // 8-bit B, G, R, A
    PIXEL_FORMAT_BGRA_CAP = 10,   // 'Bgra'
    PIXEL_FORMAT_YUYV422 = 11,    // packed 8-bit Y'CbCr 4:2:2
    PIXEL_FORMAT_YUV420P = 12,    // 8-bit Y'CbCr 4:2:0, three planes
    PIXEL_FORMAT_YUV422P10 = 13,  // 10-bit Y'CbCr 4:2:2 planar (destination only)
};
