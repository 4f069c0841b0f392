#include "ovtOptionsSealed.h"

#include <cstring>
#include <new>
#include <vector>

#include "bvBase64.h"
#include "bvStrings.h"
#include "ovtOptionTable.h"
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

const unsigned char* BodyBytes(const ovtOptionsSealed* rec)
{
    return reinterpret_cast<const unsigned char*>(rec) + 8;
}

// Whether text is Base64 and nothing else: characters of the alphabet, then only the "=" that
// complete the last group of four.
bool IsBase64Alone(const std::string& text)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t k = 0;
    while (k < text.size() && text[k] != '\0' && std::strchr(kAlphabet, text[k]))
        ++k;
    const size_t padding = text.size() - k;
    return padding <= 2 && text.find_first_not_of('=', k) == std::string::npos &&
           text.size() % 4 == 0;
}

// Bytes a stored record of its layout version occupies (a record shorter than that keeps the
// defaults of the slots it lacks; no byte may follow it).
unsigned long StoredRecordBytes(const unsigned char* data, unsigned long length)
{
    if (length < 16)
        return OVT_OS_SIZE;
    uint64_t version;
    std::memcpy(&version, data + 8, 8);
    return 8 + (version <= OVT_OS_OLD_VERSION_MAX ? OVT_OS_OLD_BODY_SIZE : OVT_OS_BODY_SIZE);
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
    for (const ovtOptionRow& row : ovtOptions()) {
        const uint64_t slot = ovtOS_GetSlot(rec, row.slot);
        // A kept option (the host) is written back as it reads.
        ovtOS_SetSlot(rec, row.slot,
                      (row.flags & OVT_OPTION_KEPT) ? row.ReadSlot(slot) : row.DefaultRaw());
    }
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
    for (const ovtOptionRow& row : ovtOptions())
        row.member.set(*info, row.ReadSlot(ovtOS_GetSlot(rec, row.slot)));
}

void ovtOS_FromCodecInfo(wxCodecInfo* info, ovtOptionsSealed* rec)
{
    for (const ovtOptionRow& row : ovtOptions())
        ovtOS_SetSlot(rec, row.slot, row.member.get(*info));
    // The record always carries the current layout, whatever the options say.
    ovtOS_SetSlot(rec, OVT_OS_VERSION, OVT_OPTIONS_VERSION);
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
    const unsigned long length = count > 0 ? static_cast<unsigned long>(count) : 0UL;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(decoded.data());
    unsigned long size = 0;
    const bool matched = ovtOS_DecodeMemory(bytes, length, rec, &size);
    // The text is one record and nothing else. Text, bytes or a second record after a valid one
    // would otherwise pass unseen: the record is damaged like any other, defaults marked reset.
    if (matched && IsBase64Alone(*text) && length <= StoredRecordBytes(bytes, length))
        return true;
    if (matched) {
        ovtOS_Default(rec);
        ovtOS_SetSlot(rec, OVT_OS_WAS_RESET, 1);
        ovtOS_Seal(rec);
    }
    return false;
}

bool ovtOS_FromEPWSTR(std::wstring* text, ovtOptionsSealed* rec)
{
    std::string narrow = qorvan::wstrToStr(*text);
    return ovtOS_FromEPSTR(&narrow, rec);
}
