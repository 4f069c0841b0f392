#include "ovtRateLimit.h"

#include "ovtTypes.h"
#include "wxCodecInfo.h"

namespace {

struct RateLimit {
    const char* file;
    int maxFramesPerSecond;
    const char* why;
};

constexpr const char* kTimecodeCounter =
    "its time-code track counts the frames of a second in one byte";

// One row per kind of file, with why it holds no more.
constexpr RateLimit kGif = {"A GIF", 50,
                            "each frame lasts a whole number of hundredths of a second, and "
                            "players slow frames shorter than two down to a tenth of a second"};
constexpr RateLimit kMov = {"A MOV file", 255, kTimecodeCounter};
constexpr RateLimit kMp4 = {"An MP4 file", 255, kTimecodeCounter};

const RateLimit& LimitOf(const wxCodecInfo& info)
{
    if (info.videoCodec == OVT_CODEC_GIF)
        return kGif;
    return info.container == OVT_PLUGIN_MP4 ? kMp4 : kMov;
}

}  // namespace

wxString ovtRateLimitMessage(const wxCodecInfo& info)
{
    if (!info.hasVideo)
        return wxString();
    const RateLimit& limit = LimitOf(info);
    if (info.fps <= static_cast<float>(limit.maxFramesPerSecond))
        return wxString();
    return wxString::Format("%s holds at most %d frames a second (%s); this export asks for %g.",
                            limit.file, limit.maxFramesPerSecond, limit.why,
                            static_cast<double>(info.fps));
}
