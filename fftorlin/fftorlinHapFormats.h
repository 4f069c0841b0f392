// The Hap formats the encoder stand-in writes. The stock Hap encoder has no Hap Q Alpha: asked for
// it, the stand-in writes Hap Q, without alpha. The engine reads the same rule, so that the movie's
// tags and the session log name what is written rather than what was asked.
#pragma once

#include <string>

inline std::string fftorlinWrittenHapFormat(const std::string& asked)
{
    return asked == "hap_q_alpha" ? std::string("hap_q") : asked;
}
