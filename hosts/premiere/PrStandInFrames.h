// Rendered frames of the stand-in host: the test picture laid out in the pixel format asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "PrSDKPixels.h"

struct PPixOpaque {
    PrPixelFormat format = 0;
    int width = 0;
    int height = 0;
    csSDK_int32 rowBytes = 0;
    std::vector<uint8_t> pixels;  // packed formats; the Y plane of planar frames
    std::vector<uint8_t> u, v;
    csSDK_uint32 chromaRowBytes = 0;
    bool withoutChroma = false;
};

namespace prhost {

// The picture of output frame `frame` (size width x height) in `format`. `padding` extra bytes
// end every row; `rowBytesShortBy` makes the reported row bytes smaller than the layout's.
PPixOpaque* MakeFrame(int64_t frame, int width, int height, PrPixelFormat format, int padding,
                      int rowBytesShortBy, bool withoutChroma);

}  // namespace prhost
