#include "ovtOptionsSealed.h"

#include <cstring>
#include <new>
#include <vector>

#include "bvBase64.h"
#include "bvStrings.h"
#include "wxCodecInfo.h"

namespace {

// Check value constants. Frozen: presets stored by users were sealed with them, and any change
// makes every stored record fail its check and fall back to the defaults.
constexpr uint64_t kSeed = 0x9C3F1A7B52D8E641ull;
constexpr uint64_t kTermMul = 0x00000100000001B3ull;  // odd: distinct bytes give distinct low bits
constexpr uint64_t kTermAdd = 0xCBF29CE484222325ull;
constexpr uint32_t kModMul = 0x9E3779B1u;
constexpr uint32_t kModSub = 0x61C88647u;
constexpr int kModShift = 1;
constexpr int32_t kModMin = 0x20000000;  // large, so remainders of different bytes rarely meet
constexpr uint64_t kSmallMulA = 31;
constexpr uint64_t kSmallMulB = 0x2545F491ull;
constexpr uint64_t kPeriodA = 17;  // keeps (remainder * A) << shift below 2^64
constexpr uint64_t kPeriodB = 23;
constexpr uint64_t kStepStart = 7;
constexpr uint64_t kStepMul = 3;

inline unsigned SlotIndex(unsigned offset) { return (offset - 8) / 8; }

inline uint32_t Low32(uint64_t v) { return static_cast<uint32_t>(v); }
inline uint64_t SignExtend32(uint64_t v)
{
    return static_cast<uint64_t>(
        static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))));
}
inline unsigned char AnyFlag(uint64_t v) { return v != 0 ? 1 : 0; }
inline unsigned char ExactFlag(uint64_t v) { return v == 1 ? 1 : 0; }

inline uint64_t DoubleBits(double d)
{
    uint64_t v;
    std::memcpy(&v, &d, sizeof v);
    return v;
}
inline double BitsDouble(uint64_t v)
{
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

const unsigned char* BodyBytes(const ovtOptionsSealed* rec)
{
    return reinterpret_cast<const unsigned char*>(rec) + 8;
}

}  // namespace

uint64_t ovtOS_GetSlot(const ovtOptionsSealed* rec, unsigned offset)
{
    return rec->slots[SlotIndex(offset)];
}

void ovtOS_SetSlot(ovtOptionsSealed* rec, unsigned offset, uint64_t value)
{
    rec->slots[SlotIndex(offset)] = value;
}

uint64_t ComputeHash(const unsigned char* data, unsigned long length)
{
    uint64_t acc = kSeed;
    for (unsigned long p = 0; p < length; ++p) {
        const uint64_t b = data[p];
        const uint64_t combined = acc ^ (b * kTermMul + kTermAdd);
        // Signed 32-bit multiply-and-subtract, computed unsigned to keep the wrap-around defined.
        int32_t mod =
            static_cast<int32_t>(static_cast<uint32_t>(b) * kModMul - kModSub) >> kModShift;
        if (mod < kModMin)
            mod = kModMin;
        const uint64_t r = combined % static_cast<uint64_t>(mod);
        acc += (r * kSmallMulA) << ((p % kPeriodA) % 64);
        acc += (r * kSmallMulB) >> (((kStepStart + kStepMul * p) % kPeriodB) % 64);
    }
    return acc;
}

uint64_t ovtOS_ComputeHash(ovtOptionsSealed* rec)
{
    return ComputeHash(BodyBytes(rec), OVT_OS_BODY_SIZE);
}

void ovtOS_Default(ovtOptionsSealed* rec)
{
    const uint64_t host = Low32(ovtOS_GetSlot(rec, OVT_OS_HOST));
    struct SlotDefault {
        unsigned offset;
        uint64_t value;
    };
    const SlotDefault defaults[] = {
        {OVT_OS_VERSION, OVT_OPTIONS_VERSION},
        {OVT_OS_INITIALISED, 1},
        {OVT_OS_WAS_RESET, 1},
        {OVT_OS_CONTAINER, OVT_PLUGIN_AUTO},
        {OVT_OS_VIDEO_CODEC, OVT_CODEC_H264},
        {OVT_OS_FAST_START, 0},
        {OVT_OS_RESERVED_OPTION, 0},
        {OVT_OS_H264_PROFILE, 3},
        {OVT_OS_QUALITY, 70},
        {OVT_OS_TRADEOFF, 1},
        {OVT_OS_BITRATE_MBPS, DoubleBits(4.0)},
        {OVT_OS_SPEED, 5},
        {OVT_OS_ALPHA_DEPTH8, 0},
        {OVT_OS_HAP_SNAPPY, 1},
        {OVT_OS_HAP_CHUNKS, 1},
        {OVT_OS_HOST, host},
        {OVT_OS_FILE_SIZE_GB, DoubleBits(0.7)},
        {OVT_OS_X264_TUNE, 1},
        {OVT_OS_GOP, 0},
        {OVT_OS_AUDIO_CODEC, 1},
        {OVT_OS_VR_META, 1},
        {OVT_OS_HAP_ALGORITHM, 2},
        {OVT_OS_BIT_DEPTH, 1},
        {OVT_OS_COLOR_RANGE, 1},
        {OVT_OS_CHROMA, 1},
        {OVT_OS_GIF_DOWNSCALE, 18},
        {OVT_OS_GIF_QUALITY, 18},
        {OVT_OS_HEVC_TAG, 1},
        {OVT_OS_AAC_BITRATE, 0},
        {OVT_OS_MULTI_RENDER, 0},
        {OVT_OS_MULTI_RENDER_UNIQUE, 0},
    };
    for (const SlotDefault& d : defaults)
        ovtOS_SetSlot(rec, d.offset, d.value);
}

ovtOptionsSealed* ovtOS_Seal(ovtOptionsSealed* rec)
{
    ovtOS_SetSlot(rec, OVT_OS_VERSION, OVT_OPTIONS_VERSION);
    ovtOS_SetSlot(rec, OVT_OS_INITIALISED, 1);
    rec->checkValue = ovtOS_ComputeHash(rec);
    return rec;
}

void ovtOS_Unseal(ovtOptionsSealed* rec)
{
    if (ovtOS_ComputeHash(rec) != rec->checkValue)
        ovtOS_Default(rec);
}

bool ovtOS_DecodeMemory(const unsigned char* data, unsigned long length, ovtOptionsSealed* out,
                        unsigned long* size)
{
    ovtOS_Default(out);
    if (size)
        *size = OVT_OS_SIZE;
    if (data == nullptr || length < 25)
        return false;

    uint64_t storedCheck;
    uint64_t storedVersion;
    std::memcpy(&storedCheck, data, 8);
    std::memcpy(&storedVersion, data + 8, 8);

    unsigned long bodyLength = length - 8;
    if (bodyLength > OVT_OS_BODY_SIZE)
        bodyLength = OVT_OS_BODY_SIZE;
    if (storedVersion <= OVT_OS_OLD_VERSION_MAX && bodyLength > OVT_OS_OLD_BODY_SIZE)
        bodyLength = OVT_OS_OLD_BODY_SIZE;

    const bool matched = ComputeHash(data + 8, bodyLength) == storedCheck;
    if (matched) {
        // Slots a short or old record lacks keep their defaults.
        std::memcpy(reinterpret_cast<unsigned char*>(out) + 8, data + 8, bodyLength);
    } else {
        ovtOS_SetSlot(out, OVT_OS_WAS_RESET, 1);
    }
    ovtOS_Seal(out);
    return matched;
}

void ovtOS_ToCodecInfo(ovtOptionsSealed* rec, wxCodecInfo* info, bool)
{
    auto u32 = [rec](unsigned o) { return Low32(ovtOS_GetSlot(rec, o)); };
    auto s64 = [rec](unsigned o) { return SignExtend32(ovtOS_GetSlot(rec, o)); };
    auto flag = [rec](unsigned o) { return AnyFlag(ovtOS_GetSlot(rec, o)); };
    auto real = [rec](unsigned o) { return BitsDouble(ovtOS_GetSlot(rec, o)); };

    info->optionsVersion = u32(OVT_OS_VERSION);
    info->initialised = ExactFlag(ovtOS_GetSlot(rec, OVT_OS_INITIALISED));
    info->wasReset = ExactFlag(ovtOS_GetSlot(rec, OVT_OS_WAS_RESET));
    info->container = static_cast<OVT_PLUGIN_TYPE>(u32(OVT_OS_CONTAINER));
    info->videoCodec = static_cast<OVTCODECS>(u32(OVT_OS_VIDEO_CODEC));
    info->fastStart = flag(OVT_OS_FAST_START);
    info->reservedOption = u32(OVT_OS_RESERVED_OPTION);
    info->h264Profile = u32(OVT_OS_H264_PROFILE);
    info->quality = s64(OVT_OS_QUALITY);
    info->tradeoff = u32(OVT_OS_TRADEOFF);
    info->bitrateMbps = real(OVT_OS_BITRATE_MBPS);
    info->speed = s64(OVT_OS_SPEED);
    info->alphaDepth8 = flag(OVT_OS_ALPHA_DEPTH8);
    info->hapSnappy = flag(OVT_OS_HAP_SNAPPY);
    info->hapChunks = s64(OVT_OS_HAP_CHUNKS);
    info->host = static_cast<OVT_HOST>(u32(OVT_OS_HOST));
    info->fileSizeGB = real(OVT_OS_FILE_SIZE_GB);
    info->x264Tune = u32(OVT_OS_X264_TUNE);
    info->gop = s64(OVT_OS_GOP);
    info->audioCodec = u32(OVT_OS_AUDIO_CODEC);
    info->vrMeta = u32(OVT_OS_VR_META);
    info->hapAlgorithm = u32(OVT_OS_HAP_ALGORITHM);
    info->bitDepth = u32(OVT_OS_BIT_DEPTH);
    info->colorRange = u32(OVT_OS_COLOR_RANGE);
    info->chroma = u32(OVT_OS_CHROMA);
    info->gifDownscale = s64(OVT_OS_GIF_DOWNSCALE);
    info->gifQuality = s64(OVT_OS_GIF_QUALITY);
    info->hevcTag = flag(OVT_OS_HEVC_TAG);
    info->aacBitrate = s64(OVT_OS_AAC_BITRATE);
    info->multiRender = flag(OVT_OS_MULTI_RENDER);
    info->multiRenderUnique = flag(OVT_OS_MULTI_RENDER_UNIQUE);
}

void ovtOS_FromCodecInfo(wxCodecInfo* info, ovtOptionsSealed* rec)
{
    auto u32 = [rec](unsigned o, uint32_t v) { ovtOS_SetSlot(rec, o, v); };
    auto u64 = [rec](unsigned o, uint64_t v) { ovtOS_SetSlot(rec, o, v); };
    auto flag = [rec](unsigned o, unsigned char v) { ovtOS_SetSlot(rec, o, v); };
    auto real = [rec](unsigned o, double v) { ovtOS_SetSlot(rec, o, DoubleBits(v)); };

    u32(OVT_OS_VERSION, OVT_OPTIONS_VERSION);
    flag(OVT_OS_INITIALISED, info->initialised);
    flag(OVT_OS_WAS_RESET, info->wasReset);
    u32(OVT_OS_CONTAINER, static_cast<uint32_t>(info->container));
    u32(OVT_OS_VIDEO_CODEC, static_cast<uint32_t>(info->videoCodec));
    flag(OVT_OS_FAST_START, info->fastStart);
    u32(OVT_OS_RESERVED_OPTION, info->reservedOption);
    u32(OVT_OS_H264_PROFILE, info->h264Profile);
    u64(OVT_OS_QUALITY, info->quality);
    u32(OVT_OS_TRADEOFF, info->tradeoff);
    real(OVT_OS_BITRATE_MBPS, info->bitrateMbps);
    u64(OVT_OS_SPEED, info->speed);
    flag(OVT_OS_ALPHA_DEPTH8, info->alphaDepth8);
    flag(OVT_OS_HAP_SNAPPY, info->hapSnappy);
    u64(OVT_OS_HAP_CHUNKS, info->hapChunks);
    u32(OVT_OS_HOST, static_cast<uint32_t>(info->host));
    real(OVT_OS_FILE_SIZE_GB, info->fileSizeGB);
    u32(OVT_OS_X264_TUNE, info->x264Tune);
    u64(OVT_OS_GOP, info->gop);
    u32(OVT_OS_AUDIO_CODEC, info->audioCodec);
    u32(OVT_OS_VR_META, info->vrMeta);
    u32(OVT_OS_HAP_ALGORITHM, info->hapAlgorithm);
    u32(OVT_OS_BIT_DEPTH, info->bitDepth);
    u32(OVT_OS_COLOR_RANGE, info->colorRange);
    u32(OVT_OS_CHROMA, info->chroma);
    u64(OVT_OS_GIF_DOWNSCALE, info->gifDownscale);
    u64(OVT_OS_GIF_QUALITY, info->gifQuality);
    flag(OVT_OS_HEVC_TAG, info->hevcTag);
    u64(OVT_OS_AAC_BITRATE, info->aacBitrate);
    flag(OVT_OS_MULTI_RENDER, info->multiRender);
    flag(OVT_OS_MULTI_RENDER_UNIQUE, info->multiRenderUnique);
}

OVT_PLUGIN_TYPE ovtOS_GetPluginExt(ovtOptionsSealed* rec)
{
    return static_cast<OVT_PLUGIN_TYPE>(Low32(ovtOS_GetSlot(rec, OVT_OS_CONTAINER)));
}

void ovtOS_ChangePluginExt(ovtOptionsSealed* rec, OVT_PLUGIN_TYPE container)
{
    ovtOS_SetSlot(rec, OVT_OS_CONTAINER, static_cast<uint32_t>(container));
}

void ovtOS_ChangeHost(ovtOptionsSealed* rec, OVT_HOST host)
{
    ovtOS_SetSlot(rec, OVT_OS_HOST, static_cast<uint32_t>(host));
}

bool ovtOS_IsAuthorized(bool, OVT_PLUGIN_TYPE container, OVTCODECS codec)
{
    if (codec < OVT_CODEC_FIRST || codec > OVT_CODEC_LAST)
        return false;
    if (container != OVT_PLUGIN_MP4)
        return true;
    return codec == OVT_CODEC_H264 || codec == OVT_CODEC_H264_RGB || codec == OVT_CODEC_H265 ||
           codec == OVT_CODEC_H264_YOUTUBE;
}

void ovtOS_JSONDataDefault(ovtOptionsSealed*) {}

bool ovtOS_ToEPSTR(ovtOptionsSealed* rec, std::string* text)
{
    const int bufferSize = Base64encode_len(static_cast<int>(OVT_OS_SIZE));
    char* buffer = new (std::nothrow) char[bufferSize];
    if (buffer == nullptr)
        return false;
    Base64encode(buffer, reinterpret_cast<const char*>(rec), static_cast<int>(OVT_OS_SIZE));
    text->assign(buffer);
    delete[] buffer;
    return true;
}

bool ovtOS_FromEPSTR(std::string* text, ovtOptionsSealed* rec)
{
    std::vector<char> decoded(static_cast<size_t>(Base64decode_len(text->c_str())));
    const int count = Base64decode(decoded.data(), text->c_str());
    unsigned long size = 0;
    return ovtOS_DecodeMemory(reinterpret_cast<const unsigned char*>(decoded.data()),
                              count > 0 ? static_cast<unsigned long>(count) : 0UL, rec, &size);
}

bool ovtOS_FromEPWSTR(std::wstring* text, ovtOptionsSealed* rec)
{
    std::string narrow = qorvan::wstrToStr(*text);
    return ovtOS_FromEPSTR(&narrow, rec);
}
