// Pixel formats: the one format the export asks the host for, and the session layout of each
// format the host may deliver.
#include "ovtPrExporter.h"
#include "wxCodecInfo.h"

PrPixelFormat ovtPrChooseRequestedPixelFormat(wxCodecInfo* info)
{
    info->deepSource = 0;
    info->deepOutput = 0;
    if (info->alphaRequested && info->alphaCapable) {
        info->exportAlpha = 1;
        info->deepOutput = info->codecFamily == 2 ? 1 : 0;
        return PrPixelFormat_BGRA_8u;
    }
    if (info->isProRes4444)
        return PrPixelFormat_BGRX_8u;
    if (info->codecFamily == 3 || info->videoCodec == OVT_CODEC_GIF || info->needsRgbSource) {
        info->exportAlpha = 0;
        return PrPixelFormat_BGRX_8u;
    }
    if (info->rec601 && info->videoCodec == OVT_CODEC_H264)
        return PrPixelFormat_YUYV_8u_601;
    return PrPixelFormat_YUYV_8u_709;
}

ovtPrPixelMapping ovtPrMapPixelFormat(PrPixelFormat format, const wxCodecInfo* info)
{
    ovtPrPixelMapping m;
    switch (format) {
    case PrPixelFormat_YUYV_8u_601:
    case PrPixelFormat_YUYV_8u_709:
        m.format = PIXEL_FORMAT_YUYV422;
        break;
    case PrPixelFormat_VUYA_8u_601:
        m.format = PIXEL_FORMAT_VUYA;
        break;
    case PrPixelFormat_VUYA_8u_709:
        m.format = PIXEL_FORMAT_VUYA_CAP;
        break;
    case PrPixelFormat_BGRA_8u_TopDown:
        m.format = PIXEL_FORMAT_BGRA_CAP;
        break;
    case PrPixelFormat_BGRA_8u:
    case PrPixelFormat_BGRX_8u: {
        const bool deep = info && info->deepOutput;
        m.format = deep ? PIXEL_FORMAT_RGBA64 : PIXEL_FORMAT_BGRA;
        m.flip = true;
        m.letEncoderFlip = !deep;
        break;
    }
    case PrPixelFormat_YUV420_Planar_8u_709:
        m.format = PIXEL_FORMAT_YUV420P;
        break;
    default:
        break;
    }
    return m;
}
