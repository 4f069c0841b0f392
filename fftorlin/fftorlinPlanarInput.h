// The stock scaler reads packed 16-bit RGBA through a generic routine that looks the pixel format
// up again for every component of every pixel: about half of the encoder's time on a ProRes
// export. Repacked into planes first (the same 16-bit values, moved), the frames are read by its
// vector routines instead. Averaging pixel pairs for the halved chroma, as its packed routine
// does, the frames that reach the codec are the same but for a rounding step in a few chroma
// samples of 4:2:2; 4:4:4 frames are identical.
#pragma once

#include <string>
#include <vector>

// Rewrites the video filter chain of `args` when it converts packed 16-bit RGBA input to 4:2:2 or
// 4:4:4 Y'CbCr with a scaler that changes only colour: the frames are repacked into planes before
// that scaler, which averages its chroma. Anything else is left as it is.
void fftorlinPlanarInput(std::vector<std::string>& args);
