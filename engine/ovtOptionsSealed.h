// The 264-byte sealed options record the hosts store in presets and projects: an 8-byte check
// value followed by a 256-byte body of 32 eight-byte slots, little-endian, no constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ovtTypes.h"

class wxCodecInfo;

struct ovtOptionsSealed {
    uint64_t checkValue;  // over the body, offsets 8..263
    uint64_t slots[32];   // slot at byte offset o is slots[(o - 8) / 8]
};
static_assert(sizeof(ovtOptionsSealed) == 264, "the sealed record is stored as raw bytes");

// Byte offsets of the slots inside the sealed record.
enum ovtOS_Slot : unsigned {
    OVT_OS_VERSION = 8,
    OVT_OS_INITIALISED = 16,
    OVT_OS_WAS_RESET = 24,
    OVT_OS_CONTAINER = 32,
    OVT_OS_VIDEO_CODEC = 40,
    OVT_OS_FAST_START = 48,
    OVT_OS_RESERVED_OPTION = 56,
    OVT_OS_H264_PROFILE = 64,
    OVT_OS_QUALITY = 72,
    OVT_OS_TRADEOFF = 80,
    OVT_OS_BITRATE_MBPS = 88,
    OVT_OS_SPEED = 96,
    OVT_OS_ALPHA_DEPTH8 = 104,
    OVT_OS_HAP_SNAPPY = 112,
    OVT_OS_HAP_CHUNKS = 120,
    OVT_OS_HOST = 128,
    OVT_OS_FILE_SIZE_GB = 136,
    OVT_OS_X264_TUNE = 144,
    OVT_OS_GOP = 152,
    OVT_OS_AUDIO_CODEC = 160,
    OVT_OS_VR_META = 168,
    OVT_OS_HAP_ALGORITHM = 176,
    OVT_OS_BIT_DEPTH = 184,
    OVT_OS_COLOR_RANGE = 192,
    OVT_OS_CHROMA = 200,
    OVT_OS_GIF_DOWNSCALE = 208,
    OVT_OS_GIF_QUALITY = 216,
    OVT_OS_HEVC_TAG = 224,
    OVT_OS_AAC_BITRATE = 232,
    OVT_OS_MULTI_RENDER = 240,
    OVT_OS_RESERVED_SLOT = 248,  // never read or written by a conversion
    OVT_OS_MULTI_RENDER_UNIQUE = 256,
};

constexpr unsigned long OVT_OS_SIZE = 264;
constexpr unsigned long OVT_OS_BODY_SIZE = 256;
// Records of layout version 13 or lower carry only the first 184 body bytes.
constexpr uint64_t OVT_OS_OLD_VERSION_MAX = 13;
constexpr unsigned long OVT_OS_OLD_BODY_SIZE = 184;

// Slot access by byte offset.
uint64_t ovtOS_GetSlot(const ovtOptionsSealed* rec, unsigned offset);
void ovtOS_SetSlot(ovtOptionsSealed* rec, unsigned offset, uint64_t value);

// Check value of any byte run; the seed for an empty run.
uint64_t ComputeHash(const unsigned char* data, unsigned long length);
uint64_t ovtOS_ComputeHash(ovtOptionsSealed* rec);

// Default options; keeps the host slot (low 32 bits), the check value and the reserved slot.
void ovtOS_Default(ovtOptionsSealed* rec);
// Version 22, initialised 1, check value stored.
ovtOptionsSealed* ovtOS_Seal(ovtOptionsSealed* rec);
// Resets to the defaults when the stored check value does not match the body.
void ovtOS_Unseal(ovtOptionsSealed* rec);
// Loads a stored record of any earlier layout and length; out ends resealed at version 22 unless
// length < 25. *size becomes 264. True when the stored check value matched.
[[nodiscard]] bool ovtOS_DecodeMemory(const unsigned char* data, unsigned long length,
                                      ovtOptionsSealed* out, unsigned long* size);

void ovtOS_ToCodecInfo(ovtOptionsSealed* rec, wxCodecInfo* info, bool unused = false);
void ovtOS_FromCodecInfo(wxCodecInfo* info, ovtOptionsSealed* rec);

OVT_PLUGIN_TYPE ovtOS_GetPluginExt(ovtOptionsSealed* rec);
void ovtOS_ChangePluginExt(ovtOptionsSealed* rec, OVT_PLUGIN_TYPE container);
void ovtOS_ChangeHost(ovtOptionsSealed* rec, OVT_HOST host);

// Whether the codec exists and the container can hold it (MP4 takes only the x26x codecs).
[[nodiscard]] bool ovtOS_IsAuthorized(bool unused, OVT_PLUGIN_TYPE container, OVTCODECS codec);
void ovtOS_JSONDataDefault(ovtOptionsSealed* rec);

// Base64 text of the whole record (352 characters).
[[nodiscard]] bool ovtOS_ToEPSTR(ovtOptionsSealed* rec, std::string* text);
// The record a Base64 text holds. False, with the defaults marked reset, unless the check value
// matches and the text is that one record alone: nothing may follow it, not even bytes.
[[nodiscard]] bool ovtOS_FromEPWSTR(std::wstring* text, ovtOptionsSealed* rec);
[[nodiscard]] bool ovtOS_FromEPSTR(std::string* text, ovtOptionsSealed* rec);
