#include "ovtOptionTable.h"

#include <cmath>

#include "DialogIds.h"
#include "ovtOptionsSealed.h"
#include "wxCodecInfo.h"

namespace {

template <auto Member>
constexpr ovtOptionRow Row(unsigned slot, const char* name, double defaultValue, unsigned flags,
                           double low, double high, int controlId, int helpId)
{
    using Access = ovtOptionAccess<Member>;
    const ovtOptionKind kind = ovtOptionKindOf<typename Access::Type>();
    return {slot, name, kind, flags, defaultValue, low, high, controlId, helpId, Access::binding};
}

constexpr unsigned RANGED = OVT_OPTION_RANGED;
constexpr unsigned EXACT = OVT_OPTION_EXACT;
constexpr unsigned KEPT = OVT_OPTION_KEPT;

#define OVT_OPTION(slot, member, def, flags, low, high, control, help)                             \
    Row<&wxCodecInfo::member>(slot, #member, def, flags, low, high, control, help)

// Integer ranges are tested on the raw (unsigned) value, so a negative option is out of range.
// The control is the dialog's (for a group of radio buttons the group's first), the help id that
// of the control's row label.
// clang-format off
constexpr ovtOptionRow kRows[] = {
    //         slot                        member             default              flags   low    high control                  help
    OVT_OPTION(OVT_OS_VERSION,             optionsVersion,    OVT_OPTIONS_VERSION, 0,      0,     0,   0,                       0),
    OVT_OPTION(OVT_OS_INITIALISED,         initialised,       1,                   EXACT,  0,     0,   0,                       0),
    OVT_OPTION(OVT_OS_WAS_RESET,           wasReset,          1,                   EXACT,  0,     0,   0,                       0),
    OVT_OPTION(OVT_OS_CONTAINER,           container,         OVT_PLUGIN_AUTO,     RANGED, 1,     4,   0,                       0),
    OVT_OPTION(OVT_OS_VIDEO_CODEC,         videoCodec,        OVT_CODEC_H264,      RANGED, 1,     15,  ID_CODEC_CHOICE,         ID_CODEC_LABEL),
    OVT_OPTION(OVT_OS_FAST_START,          fastStart,         0,                   0,      0,     0,   ID_FAST_START_CHECK,     ID_STREAMING_LABEL),
    OVT_OPTION(OVT_OS_RESERVED_OPTION,     reservedOption,    0,                   RANGED, 0,     1,   0,                       0),
    OVT_OPTION(OVT_OS_H264_PROFILE,        h264Profile,       3,                   RANGED, 1,     3,   ID_PROFILE_CHOICE,       ID_MISC_LABEL),
    OVT_OPTION(OVT_OS_QUALITY,             quality,           70,                  RANGED, 0,     100, ID_QUALITY_SLIDER,       ID_QUALITY_LABEL),
    OVT_OPTION(OVT_OS_TRADEOFF,            tradeoff,          1,                   RANGED, 1,     3,   ID_QUALITY_RADIO,        ID_TRADEOFF_LABEL),
    OVT_OPTION(OVT_OS_BITRATE_MBPS,        bitrateMbps,       4.0,                 RANGED, 0.01,  900, ID_BITRATE_SLIDER,       ID_BITRATE_SLIDER),
    OVT_OPTION(OVT_OS_SPEED,               speed,             5,                   RANGED, 0,     8,   ID_SPEED_SLIDER,         ID_SPEED_LABEL),
    OVT_OPTION(OVT_OS_ALPHA_DEPTH8,        alphaDepth8,       0,                   0,      0,     0,   ID_ALPHA8_RADIO,         ID_ALPHA_DEPTH_LABEL),
    OVT_OPTION(OVT_OS_HAP_SNAPPY,          hapSnappy,         1,                   0,      0,     0,   ID_DISABLE_SNAPPY_CHECK, ID_COMPRESSION_LABEL),
    OVT_OPTION(OVT_OS_HAP_CHUNKS,          hapChunks,         1,                   RANGED, 1,     16,  ID_CHUNKS_SLIDER,        ID_CHUNKS_LABEL),
    OVT_OPTION(OVT_OS_HOST,                host,              OVT_HOST_NONE,       KEPT,   0,     0,   0,                       0),
    OVT_OPTION(OVT_OS_FILE_SIZE_GB,        fileSizeGB,        0.7,                 RANGED, 0.001, 400, ID_FILESIZE_SLIDER,      ID_FILESIZE_SLIDER),
    OVT_OPTION(OVT_OS_X264_TUNE,           x264Tune,          1,                   RANGED, 1,     5,   ID_TUNE_CHOICE,          ID_MISC_LABEL),
    OVT_OPTION(OVT_OS_GOP,                 gop,               0,                   RANGED, 0,     300, ID_GOP_SLIDER,           ID_GOP_LABEL),
    OVT_OPTION(OVT_OS_AUDIO_CODEC,         audioCodec,        1,                   RANGED, 1,     3,   ID_AUDIO_AUTO_RADIO,     ID_AUDIO_CODEC_LABEL),
    OVT_OPTION(OVT_OS_VR_META,             vrMeta,            1,                   RANGED, 1,     8,   ID_VR_CHOICE,            ID_VR_LABEL),
    OVT_OPTION(OVT_OS_HAP_ALGORITHM,       hapAlgorithm,      2,                   RANGED, 1,     3,   ID_HAP_ALGORITHM_CHOICE, ID_HAP_ALGORITHM_LABEL),
    OVT_OPTION(OVT_OS_BIT_DEPTH,           bitDepth,          1,                   RANGED, 1,     2,   ID_BIT_DEPTH_CHOICE,     ID_COLORS_LABEL),
    OVT_OPTION(OVT_OS_COLOR_RANGE,         colorRange,        1,                   RANGED, 1,     2,   ID_COLOR_RANGE_CHOICE,   ID_COLORS_LABEL),
    OVT_OPTION(OVT_OS_CHROMA,              chroma,            1,                   RANGED, 1,     4,   ID_CHROMA_CHOICE,        ID_COLORS_LABEL),
    OVT_OPTION(OVT_OS_GIF_DOWNSCALE,       gifDownscale,      18,                  RANGED, 0,     18,  ID_GIF_DOWNSCALE_SLIDER, ID_GIF_DOWNSCALE_LABEL),
    OVT_OPTION(OVT_OS_GIF_QUALITY,         gifQuality,        18,                  RANGED, 0,     18,  ID_GIF_QUALITY_SLIDER,   ID_GIF_QUALITY_LABEL),
    OVT_OPTION(OVT_OS_HEVC_TAG,            hevcTag,           1,                   0,      0,     0,   0,                       0),
    // The encoder takes no more than 512 kbps per pair; anything else goes back to automatic.
    OVT_OPTION(OVT_OS_AAC_BITRATE,         aacBitrate,        0,                   RANGED, 0,     512, ID_AUDIO_BITRATE_SLIDER, ID_AUDIO_BITRATE_LABEL),
    OVT_OPTION(OVT_OS_MULTI_RENDER,        multiRender,       0,                   0,      0,     0,   ID_MULTI_RENDER_CHECK,   ID_MULTI_RENDER_CHECK),
    OVT_OPTION(OVT_OS_MULTI_RENDER_UNIQUE, multiRenderUnique, 0,                   0,      0,     0,   ID_UNIQUE_MARKERS_CHECK, ID_UNIQUE_MARKERS_LABEL),
};
// clang-format on

#undef OVT_OPTION

constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];

uint64_t RealBits(double value) { return ovtOptionToRaw(value); }
double BitsReal(uint64_t raw) { return ovtOptionFromRaw<double>(raw); }

}  // namespace

uint64_t ovtOptionRow::DefaultRaw() const
{
    return kind == ovtOptionKind::Real ? RealBits(defaultValue)
                                       : static_cast<uint64_t>(defaultValue);
}

bool ovtOptionRow::InRange(uint64_t raw) const
{
    if (!(flags & OVT_OPTION_RANGED))
        return true;
    if (kind == ovtOptionKind::Real) {
        const double value = BitsReal(raw);
        return std::isfinite(value) && value >= low && value <= high;
    }
    return raw >= static_cast<uint64_t>(low) && raw <= static_cast<uint64_t>(high);
}

uint64_t ovtOptionRow::ReadSlot(uint64_t slot) const
{
    switch (kind) {
    case ovtOptionKind::U32:
        return static_cast<uint32_t>(slot);
    case ovtOptionKind::U64:
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(slot)));
    case ovtOptionKind::Flag:
        if (flags & OVT_OPTION_EXACT)
            return slot == 1 ? 1 : 0;
        return slot != 0 ? 1 : 0;
    case ovtOptionKind::Real:
        break;
    }
    return slot;
}

ovtOptionRows ovtOptions() { return {kRows, kRowCount}; }

const ovtOptionRow* ovtOption_ByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ovtOptionRow& row : kRows) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

const ovtOptionRow* ovtOption_ByControlId(int controlId)
{
    if (controlId == 0)
        return nullptr;
    for (const ovtOptionRow& row : kRows) {
        if (row.controlId == controlId)
            return &row;
    }
    return nullptr;
}

void ovtOptions_SetDefaults(wxCodecInfo& info, bool keepKept)
{
    for (const ovtOptionRow& row : kRows) {
        if (keepKept && (row.flags & OVT_OPTION_KEPT))
            continue;
        row.member.set(info, row.DefaultRaw());
    }
}

void ovtOptions_Clamp(wxCodecInfo& info)
{
    for (const ovtOptionRow& row : kRows) {
        if (!row.InRange(row.member.get(info)))
            row.member.set(info, row.DefaultRaw());
    }
}

void ovtOptions_Copy(wxCodecInfo& to, const wxCodecInfo& from)
{
    for (const ovtOptionRow& row : kRows)
        row.member.set(to, row.member.get(from));
}
