// The movie readers under their earlier names, for test folders that still include this header;
// new code includes ovtTestProbe.h and ovtTestProcess.h.
#pragma once

#include "ovtTestProbe.h"
#include "ovtTestProcess.h"

namespace ovtprobe {
using ovttest::AudioSamples;
using ovttest::FrameRgb;
using ovttest::Probe;
using ovttest::Psnr;
using ovttest::RunCapture;
using ovttest::StreamField;
using ovttest::Timecode;
}  // namespace ovtprobe
