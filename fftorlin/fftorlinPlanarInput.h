// The stock scaler reads packed 16-bit RGBA through a generic routine that looks the pixel format
// up again for every component of every pixel: about half of the encoder's time on a ProRes or Hap
// export. Repacked into planes first (the same 16-bit values, moved), the frames are read by its
// vector routines instead. RGBA frames that reach the codec are the same bytes; Y'CbCr frames too,
// with the chroma averaged over pixel pairs as the packed routine does, but for a rounding step in
// a few chroma samples of 4:2:2. An odd width has a last pixel without a pair, which the averaging
// scaler cannot follow, so 4:2:2 frames of odd width are left to the stock conversion.
#pragma once

#include <string>
#include <vector>

// Rewrites the video filter chain of `args` when it takes packed 16-bit RGBA input to 4:2:2 or
// 4:4:4 Y'CbCr through a scaler that changes only colour (the planes are repacked before that
// scaler, which averages its chroma), or to RGBA with no scaler (the planes are repacked at the
// end of the chain). 4:2:2 is rewritten only for an even width read from the input's
// "-video_size". Anything else is left as it is.
void fftorlinPlanarInput(std::vector<std::string>& args);
