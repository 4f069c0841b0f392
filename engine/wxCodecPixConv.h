// Frame conversion kernels used by wxCodec::WriteFrames.
// They only convert memory to memory; writing into the encoder pipe stays with the session.
// Kept apart from the session so the benchmark and the tests can drive them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovtpix {

// 16-bit After Effects channel (0..32768) to 0..65535: 32768 and above saturate.
inline uint16_t Deep15To16(uint32_t v)
{
    return v >= 32768u ? 65535u : static_cast<uint16_t>(v * 2u);
}

// Same range widening for colour channels going to ProRes, which expects a slightly narrower
// scale below full white.
inline uint16_t Deep15To16ProRes(uint32_t v)
{
    return v >= 32768u ? 65535u : static_cast<uint16_t>((uint64_t(v) * 131072u) / 65809u);
}

// 8-bit channel to 16 bits.
inline uint16_t Byte8To16(uint32_t v) { return static_cast<uint16_t>(v * 257u); }

// 8-bit colour channel to the ProRes 16-bit scale (the product stays within 32 bits).
inline uint16_t Byte8To16ProRes(uint32_t v)
{
    return static_cast<uint16_t>((v * 16842752u) / 65809u);
}

// 8-bit video-range samples to 10 bits, clamped so that out-of-range input never wraps.
int Luma8To10(int y8);
int Chroma8To10(int c8);

// The instruction sets a conversion can run on. Every path gives the same bytes; the fastest one
// the processor supports is used unless a caller names one.
enum class ConvPath {
    Scalar,
    Sse2,
    Avx2,
};

const char* ConvPathName(ConvPath path);
// The paths this processor can run, plain C++ first.
std::vector<ConvPath> SupportedConvPaths();
// The path the conversions below use when none is named.
ConvPath BestConvPath();

// Kinds 0 and 1: A,R,G,B 16-bit (After Effects) to packed R,G,B,A 16-bit little-endian.
void ConvertArgb16ToRgba64(const uint8_t* src, int64_t srcRowBytes, uint64_t width, uint64_t height,
                           uint8_t* dst, bool proresScale);
void ConvertArgb16ToRgba64(ConvPath path, const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                           uint64_t height, uint8_t* dst, bool proresScale);

// Kinds 3 and 4: A,R,G,B 8-bit to packed R,G,B,A 16-bit little-endian.
void ConvertArgb8ToRgba64(const uint8_t* src, int64_t srcRowBytes, uint64_t width, uint64_t height,
                          uint8_t* dst, bool proresScale);
void ConvertArgb8ToRgba64(ConvPath path, const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                          uint64_t height, uint8_t* dst, bool proresScale);

// Kind 11: B,G,R,A 8-bit to R,G,B,A 16-bit with the ProRes colour scale; bottom-up when flip.
void ConvertBgra8ToRgba64ProRes(const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                                uint64_t height, uint8_t* dst, bool flip);
void ConvertBgra8ToRgba64ProRes(ConvPath path, const uint8_t* src, int64_t srcRowBytes,
                                uint64_t width, uint64_t height, uint8_t* dst, bool flip);

// Chroma samples along a halved dimension (the width of 4:2:2, both of 4:2:0): an odd count keeps
// a sample for its last pixel, as the encoder's input layouts do.
inline uint64_t HalfRoundedUp(uint64_t n) { return n / 2 + (n & 1); }

// Kind 12: packed Y0,Cb,Y1,Cr 8-bit to three planes of 16-bit samples: Y (w per row) at 0, then
// Cb and Cr (HalfRoundedUp(w) per row each). The destination holds
// (2*w + 4*HalfRoundedUp(w))*h bytes, 4*w*h for even widths.
void ConvertYuyv8ToYuv422p10(const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                             uint64_t height, uint8_t* dst);
void ConvertYuyv8ToYuv422p10(ConvPath path, const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                             uint64_t height, uint8_t* dst);

}  // namespace ovtpix
