#include "ovtSizeLimit.h"

#include <algorithm>

#include "ovtTypes.h"

namespace {

struct SizeLimit {
    const char* codec;
    int minSide;  // each side at least; 0: no limit
    int maxSide;  // each side at most; 0: no limit below the largest size taken
    // A picture with a side under `thinSide` may be at most `thinOther` on its other side.
    int thinSide, thinOther;
};

// x264 takes sides up to 16384. Before x265 starts, FFmpeg refuses a side under 16 and codes a
// picture with a side under 32 in 16-pixel blocks, which no HEVC level from 5 on allows: such a
// picture must fit level 4.1, whose sides (rounded up to 8) stay within 4222.
constexpr SizeLimit kH264 = {"H.264", 0, 16384, 0, 0};
constexpr SizeLimit kH265 = {"H.265", 16, 0, 32, 4216};

const SizeLimit* LimitOf(int videoCodec)
{
    switch (videoCodec) {
    case OVT_CODEC_H264:
    case OVT_CODEC_H264_RGB:
    case OVT_CODEC_H264_YOUTUBE:
        return &kH264;
    case OVT_CODEC_H265:
        return &kH265;
    default:
        return nullptr;
    }
}

}  // namespace

wxString ovtSizeLimitMessage(int videoCodec, int width, int height)
{
    const SizeLimit* limit = LimitOf(videoCodec);
    if (!limit)
        return wxString();
    const int shorter = std::min(width, height), longer = std::max(width, height);
    wxString rule;
    if (limit->minSide > 0 && shorter < limit->minSide)
        rule = wxString::Format("%s pictures are at least %d pixels wide and high", limit->codec,
                                limit->minSide);
    else if (limit->maxSide > 0 && longer > limit->maxSide)
        rule = wxString::Format("%s pictures are at most %d pixels wide and high", limit->codec,
                                limit->maxSide);
    else if (shorter < limit->thinSide && longer > limit->thinOther)
        rule = wxString::Format("%s pictures less than %d pixels wide or high are at most %d "
                                "pixels on their other side",
                                limit->codec, limit->thinSide, limit->thinOther);
    if (rule.empty())
        return rule;
    return wxString::Format("%s: %d x %d cannot be encoded.", rule, width, height);
}
