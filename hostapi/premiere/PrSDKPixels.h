// Rendered frames ("PPix") and their pixel formats. Written for this project; the suites'
// function orders are fixed here, after the descriptions of the host's published SDK guide.
#pragma once

#include <cstddef>

#include "PrSDKTypes.h"

// Pixel formats are four characters in memory order (the first character in the lowest byte).
using PrPixelFormat = csSDK_uint32;
constexpr PrPixelFormat PrPixelFormatCode(char a, char b, char c, char d)
{
    return csSDK_uint32(csSDK_uint8(a)) | (csSDK_uint32(csSDK_uint8(b)) << 8) |
           (csSDK_uint32(csSDK_uint8(c)) << 16) | (csSDK_uint32(csSDK_uint8(d)) << 24);
}

// 8-bit B, G, R, A; rows stored bottom-up.
constexpr PrPixelFormat PrPixelFormat_BGRA_8u = PrPixelFormatCode('b', 'g', 'r', 'a');
// 8-bit B, G, R and an opaque fourth byte; rows stored bottom-up.
constexpr PrPixelFormat PrPixelFormat_BGRX_8u = PrPixelFormatCode('b', 'g', 'r', 'x');
// Packed 8-bit Y0, Cb, Y1, Cr 4:2:2, top-down: BT.601 ('yuy2') and BT.709 ('yuy3').
constexpr PrPixelFormat PrPixelFormat_YUYV_8u_601 = PrPixelFormatCode('y', 'u', 'y', '2');
constexpr PrPixelFormat PrPixelFormat_YUYV_8u_709 = PrPixelFormatCode('y', 'u', 'y', '3');
// 8-bit V, U, Y, A (BT.601 and BT.709).
constexpr PrPixelFormat PrPixelFormat_VUYA_8u_601 = PrPixelFormatCode('v', 'u', 'y', 'a');
constexpr PrPixelFormat PrPixelFormat_VUYA_8u_709 = PrPixelFormatCode('V', 'u', 'y', 'a');
// 8-bit B, G, R, A top-down.
constexpr PrPixelFormat PrPixelFormat_BGRA_8u_TopDown = PrPixelFormatCode('B', 'g', 'r', 'a');
// 8-bit Y'CbCr 4:2:0 in three planes (BT.709), top-down.
constexpr PrPixelFormat PrPixelFormat_YUV420_Planar_8u_709 = PrPixelFormatCode('Y', 'v', '1', '7');

struct PPixOpaque;
using PPixHand = PPixOpaque*;

enum PrPPixBufferAccess : csSDK_int32 {
    PrPPixBufferAccess_ReadOnly = 0,
};

// ---- "Premiere PPix Suite" version 1 ----
constexpr const char kPrSDKPPixSuite[] = "Premiere PPix Suite";
constexpr csSDK_int32 kPrSDKPPixSuiteVersion = 1;

struct PrSDKPPixSuite {
    prSuiteError (*Dispose)(PPixHand frame);
    prSuiteError (*GetPixels)(PPixHand frame, PrPPixBufferAccess access, char** pixels);
    prSuiteError (*GetBounds)(PPixHand frame, prRect* bounds);
    prSuiteError (*GetRowBytes)(PPixHand frame, csSDK_int32* rowBytes);
    prSuiteError (*GetPixelAspectRatio)(PPixHand frame, csSDK_uint32* numerator,
                                        csSDK_uint32* denominator);
    prSuiteError (*GetPixelFormat)(PPixHand frame, PrPixelFormat* format);
};

// ---- "Premiere PPix 2 Suite" version 3: planar frames ----
constexpr const char kPrSDKPPix2Suite[] = "Premiere PPix 2 Suite";
constexpr csSDK_int32 kPrSDKPPix2SuiteVersion = 3;

struct PrSDKPPix2Suite {
    prSuiteError (*GetSize)(PPixHand frame, size_t* size);
    prSuiteError (*GetYUV420PlanarBuffers)(PPixHand frame, PrPPixBufferAccess access, char** y,
                                           csSDK_uint32* yRowBytes, char** u,
                                           csSDK_uint32* uRowBytes, char** v,
                                           csSDK_uint32* vRowBytes);
};
