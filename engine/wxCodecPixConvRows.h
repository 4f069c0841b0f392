// Row kernels behind the frame conversions, one table per instruction set. Every table produces
// the same bytes as the plain C++ rows; the vector rows hand their last few pixels to those.
#pragma once

#include <cstdint>

namespace ovtpix {

struct ConvRows {
    // `width` pixels of A,R,G,B 16-bit to R,G,B,A 16-bit.
    void (*argb16)(const uint8_t* src, uint8_t* dst, uint64_t width, bool proresScale);
    // `width` pixels of A,R,G,B 8-bit to R,G,B,A 16-bit.
    void (*argb8)(const uint8_t* src, uint8_t* dst, uint64_t width, bool proresScale);
    // `width` pixels of B,G,R,A 8-bit to R,G,B,A 16-bit, colours on the ProRes scale.
    void (*bgra8ProRes)(const uint8_t* src, uint8_t* dst, uint64_t width);
    // `width` pixels of Y0,Cb,Y1,Cr 8-bit to `width` luma and HalfRoundedUp(`width`) of each
    // chroma sample (an odd width ends with a half-used Y0,Cb,Y1,Cr group).
    void (*yuyv)(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t width);
};

extern const ConvRows kScalarRows;
#if defined(__x86_64__)
extern const ConvRows kSse2Rows;
extern const ConvRows kAvx2Rows;
#endif

}  // namespace ovtpix
