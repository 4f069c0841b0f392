// Option names the stand-in encoder looks for in a command line.
#pragma once

#include <string>

// An option that names the video codec ("-c:v", "-vcodec", ...; a bare "-c" names every codec).
inline bool fftorlinIsVideoCodecOption(const std::string& opt)
{
    return opt == "-vcodec" || opt == "-c" || opt == "-codec" || opt.compare(0, 4, "-c:v") == 0 ||
           opt.compare(0, 8, "-codec:v") == 0;
}
