// The sealed options record: layout, read rules, check value, decoding of stored records of any
// age and length, clamping and the Base64 text form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bvBase64.h"
#include "ovtOptionsSealed.h"
#include "wxCodecInfo.h"

namespace {

using Bytes = std::vector<unsigned char>;

uint64_t ReadLE(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void WriteLE(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t SlotAt(const ovtOptionsSealed& rec, unsigned offset)
{
    return ReadLE(reinterpret_cast<const unsigned char*>(&rec) + offset);
}

Bytes RawBytes(const ovtOptionsSealed& rec)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&rec);
    return Bytes(p, p + sizeof rec);
}

uint64_t Bits(double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return v;
}

ovtOptionsSealed DefaultRecord(OVT_HOST host = OVT_HOST_NONE)
{
    ovtOptionsSealed rec;
    std::memset(&rec, 0, sizeof rec);
    ovtOS_Default(&rec);
    ovtOS_ChangeHost(&rec, host);
    return rec;
}

// A record with a non-default value in every slot.
std::unique_ptr<wxCodecInfo> OddInfo()
{
    auto info = std::make_unique<wxCodecInfo>();
    info->wasReset = 0;
    info->container = OVT_PLUGIN_MOV;
    info->videoCodec = OVT_CODEC_HAP_Q;
    info->fastStart = 1;
    info->reservedOption = 1;
    info->h264Profile = 2;
    info->quality = 55;
    info->tradeoff = 3;
    info->bitrateMbps = 12.5;
    info->speed = 7;
    info->alphaDepth8 = 1;
    info->hapSnappy = 0;
    info->hapChunks = 9;
    info->host = OVT_HOST_AME;
    info->fileSizeGB = 3.25;
    info->x264Tune = 4;
    info->gop = 250;
    info->audioCodec = 3;
    info->vrMeta = 7;
    info->hapAlgorithm = 3;
    info->bitDepth = 2;
    info->colorRange = 2;
    info->chroma = 3;
    info->gifDownscale = 4;
    info->gifQuality = 11;
    info->hevcTag = 0;
    info->aacBitrate = 160;
    info->multiRender = 1;
    info->multiRenderUnique = 1;
    return info;
}

// Options of two records compared field by field.
void ExpectSameOptions(const wxCodecInfo& a, const wxCodecInfo& b)
{
    EXPECT_EQ(a.optionsVersion, b.optionsVersion);
    EXPECT_EQ(a.initialised, b.initialised);
    EXPECT_EQ(a.wasReset, b.wasReset);
    EXPECT_EQ(a.container, b.container);
    EXPECT_EQ(a.videoCodec, b.videoCodec);
    EXPECT_EQ(a.fastStart, b.fastStart);
    EXPECT_EQ(a.reservedOption, b.reservedOption);
    EXPECT_EQ(a.h264Profile, b.h264Profile);
    EXPECT_EQ(a.quality, b.quality);
    EXPECT_EQ(a.tradeoff, b.tradeoff);
    EXPECT_EQ(Bits(a.bitrateMbps), Bits(b.bitrateMbps));
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.alphaDepth8, b.alphaDepth8);
    EXPECT_EQ(a.hapSnappy, b.hapSnappy);
    EXPECT_EQ(a.hapChunks, b.hapChunks);
    EXPECT_EQ(a.host, b.host);
    EXPECT_EQ(Bits(a.fileSizeGB), Bits(b.fileSizeGB));
    EXPECT_EQ(a.x264Tune, b.x264Tune);
    EXPECT_EQ(a.gop, b.gop);
    EXPECT_EQ(a.audioCodec, b.audioCodec);
    EXPECT_EQ(a.vrMeta, b.vrMeta);
    EXPECT_EQ(a.hapAlgorithm, b.hapAlgorithm);
    EXPECT_EQ(a.bitDepth, b.bitDepth);
    EXPECT_EQ(a.colorRange, b.colorRange);
    EXPECT_EQ(a.chroma, b.chroma);
    EXPECT_EQ(a.gifDownscale, b.gifDownscale);
    EXPECT_EQ(a.gifQuality, b.gifQuality);
    EXPECT_EQ(a.hevcTag, b.hevcTag);
    EXPECT_EQ(a.aacBitrate, b.aacBitrate);
    EXPECT_EQ(a.multiRender, b.multiRender);
    EXPECT_EQ(a.multiRenderUnique, b.multiRenderUnique);
}

TEST(SealedRecord, EveryOptionLandsInItsSlot)
{
    auto info = OddInfo();
    ovtOptionsSealed rec;
    std::memset(&rec, 0xEE, sizeof rec);
    ovtOS_FromCodecInfo(info.get(), &rec);

    const struct {
        unsigned offset;
        uint64_t value;
    } expected[] = {
        {8, 22},    {16, 1},  {24, 0},           {32, 2},          {40, 10},   {48, 1},   {56, 1},
        {64, 2},    {72, 55}, {80, 3},           {88, Bits(12.5)}, {96, 7},    {104, 1},  {112, 0},
        {120, 9},   {128, 3}, {136, Bits(3.25)}, {144, 4},         {152, 250}, {160, 3},  {168, 7},
        {176, 3},   {184, 2}, {192, 2},          {200, 3},         {208, 4},   {216, 11}, {224, 0},
        {232, 160}, {240, 1}, {256, 1},
    };
    for (const auto& e : expected)
        EXPECT_EQ(SlotAt(rec, e.offset), e.value) << "slot " << e.offset;
    // The check value and the reserved slot are left alone.
    EXPECT_EQ(SlotAt(rec, 0), 0xEEEEEEEEEEEEEEEEull);
    EXPECT_EQ(SlotAt(rec, 248), 0xEEEEEEEEEEEEEEEEull);
}

TEST(SealedRecord, ReadRulesPerSlotKind)
{
    struct Case {
        const char* name;
        unsigned offset;
        uint64_t slot;
        std::function<uint64_t(const wxCodecInfo&)> field;
        uint64_t expected;
    };
    const Case cases[] = {
        // 32-bit options keep the low 32 bits only.
        {"container high bits", 32, 0xFFFFFFFF00000002ull,
         [](const wxCodecInfo& i) { return static_cast<uint32_t>(i.container); }, 2},
        {"tradeoff", 80, 0x0000000100000003ull, [](const wxCodecInfo& i) { return i.tradeoff; }, 3},
        // 64-bit options read the low 32 bits sign-extended.
        {"quality sign", 72, 0x00000000FFFFFFFFull, [](const wxCodecInfo& i) { return i.quality; },
         0xFFFFFFFFFFFFFFFFull},
        {"quality high", 72, 0x0000000500000040ull, [](const wxCodecInfo& i) { return i.quality; },
         64},
        {"aac sign", 232, 0x0000000080000000ull, [](const wxCodecInfo& i) { return i.aacBitrate; },
         0xFFFFFFFF80000000ull},
        // Byte flags: any non-zero slot is 1...
        {"fast start", 48, 0x100ull, [](const wxCodecInfo& i) { return i.fastStart; }, 1},
        {"multi render high", 240, 0x8000000000000000ull,
         [](const wxCodecInfo& i) { return i.multiRender; }, 1},
        {"hevc zero", 224, 0, [](const wxCodecInfo& i) { return i.hevcTag; }, 0},
        // ...except initialised and wasReset, which must hold exactly 1.
        {"initialised 2", 16, 2, [](const wxCodecInfo& i) { return i.initialised; }, 0},
        {"initialised 0x101", 16, 0x101, [](const wxCodecInfo& i) { return i.initialised; }, 0},
        {"initialised 1", 16, 1, [](const wxCodecInfo& i) { return i.initialised; }, 1},
        {"reset 0x100", 24, 0x100, [](const wxCodecInfo& i) { return i.wasReset; }, 0},
        {"reset 1", 24, 1, [](const wxCodecInfo& i) { return i.wasReset; }, 1},
        // Reals are bit patterns.
        {"bitrate", 88, Bits(0.05), [](const wxCodecInfo& i) { return Bits(i.bitrateMbps); },
         Bits(0.05)},
    };
    for (const Case& c : cases) {
        ovtOptionsSealed rec = DefaultRecord();
        ovtOS_SetSlot(&rec, c.offset, c.slot);
        wxCodecInfo info;
        ovtOS_ToCodecInfo(&rec, &info, false);
        EXPECT_EQ(c.field(info), c.expected) << c.name;
    }
}

TEST(SealedRecord, DefaultKeepsHostCheckValueAndReservedSlot)
{
    ovtOptionsSealed rec;
    std::memset(&rec, 0xAB, sizeof rec);
    ovtOS_SetSlot(&rec, OVT_OS_HOST, 0x1234567800000002ull);
    ovtOS_Default(&rec);
    EXPECT_EQ(SlotAt(rec, 128), 2u);  // low 32 bits, zero-extended
    EXPECT_EQ(SlotAt(rec, 0), 0xABABABABABABABABull);
    EXPECT_EQ(SlotAt(rec, 248), 0xABABABABABABABABull);

    wxCodecInfo fresh;
    fresh.host = OVT_HOST_PPRO;
    wxCodecInfo read;
    ovtOS_ToCodecInfo(&rec, &read);
    ExpectSameOptions(read, fresh);
}

TEST(SealedRecord, SealedRecordDecodesAndUnsealsUnchanged)
{
    auto info = OddInfo();
    ovtOptionsSealed rec = DefaultRecord();
    ovtOS_FromCodecInfo(info.get(), &rec);
    ovtOS_Seal(&rec);
    const Bytes sealed = RawBytes(rec);

    ovtOptionsSealed unsealed = rec;
    ovtOS_Unseal(&unsealed);
    EXPECT_EQ(RawBytes(unsealed), sealed);

    ovtOptionsSealed decoded;
    unsigned long size = 0;
    EXPECT_TRUE(ovtOS_DecodeMemory(sealed.data(), sealed.size(), &decoded, &size));
    EXPECT_EQ(size, 264u);
    EXPECT_EQ(RawBytes(decoded), sealed);

    wxCodecInfo back;
    ovtOS_ToCodecInfo(&decoded, &back);
    ExpectSameOptions(back, *info);
}

// Every single-byte change of the body must be caught. Exhaustive over a few records.
TEST(SealedRecord, CheckValueCatchesEverySingleByteChange)
{
    std::vector<ovtOptionsSealed> fixtures;
    fixtures.push_back(DefaultRecord(OVT_HOST_AE));
    {
        auto info = OddInfo();
        ovtOptionsSealed rec = DefaultRecord();
        ovtOS_FromCodecInfo(info.get(), &rec);
        fixtures.push_back(rec);
    }
    {
        ovtOptionsSealed rec;
        unsigned char* p = reinterpret_cast<unsigned char*>(&rec);
        uint32_t x = 0x12345678u;
        for (size_t i = 0; i < sizeof rec; ++i) {
            x = x * 1103515245u + 12345u;
            p[i] = static_cast<unsigned char>(x >> 24);
        }
        fixtures.push_back(rec);
    }
    {
        ovtOptionsSealed rec;
        std::memset(&rec, 0, sizeof rec);
        fixtures.push_back(rec);
    }

    for (size_t f = 0; f < fixtures.size(); ++f) {
        ovtOptionsSealed rec = fixtures[f];
        ovtOS_Seal(&rec);
        const uint64_t sealed = rec.checkValue;
        unsigned char* body = reinterpret_cast<unsigned char*>(&rec) + 8;
        size_t misses = 0;
        for (unsigned pos = 0; pos < 256; ++pos) {
            const unsigned char original = body[pos];
            for (unsigned v = 0; v < 256; ++v) {
                if (v == original)
                    continue;
                body[pos] = static_cast<unsigned char>(v);
                if (ovtOS_ComputeHash(&rec) == sealed)
                    ++misses;
            }
            body[pos] = original;
        }
        EXPECT_EQ(misses, 0u) << "fixture " << f;
    }
}

TEST(SealedRecord, TamperedRecordResetsToDefaults)
{
    auto info = OddInfo();
    ovtOptionsSealed good = DefaultRecord();
    ovtOS_FromCodecInfo(info.get(), &good);
    ovtOS_SetSlot(&good, OVT_OS_RESERVED_SLOT, 0x5555);
    ovtOS_Seal(&good);

    for (unsigned offset : {0u, 8u, 100u, 137u, 263u}) {
        ovtOptionsSealed rec = good;
        reinterpret_cast<unsigned char*>(&rec)[offset] ^= 0x01;
        const Bytes tampered = RawBytes(rec);
        ovtOS_Unseal(&rec);

        wxCodecInfo read;
        ovtOS_ToCodecInfo(&rec, &read);
        wxCodecInfo expected;
        expected.host = OVT_HOST_AME;  // the host slot survives a reset
        ExpectSameOptions(read, expected);
        EXPECT_EQ(read.wasReset, 1);
        // Unseal does not rewrite the check value.
        EXPECT_EQ(rec.checkValue, good.checkValue ^ (offset == 0 ? 1u : 0u)) << offset;

        ovtOptionsSealed decoded;
        unsigned long size = 0;
        EXPECT_FALSE(ovtOS_DecodeMemory(tampered.data(), tampered.size(), &decoded, &size))
            << offset;
        EXPECT_EQ(SlotAt(decoded, 24), 1u);
        EXPECT_EQ(SlotAt(decoded, 40), 1u);  // defaults, not the stored Hap Q
        EXPECT_EQ(decoded.checkValue, ovtOS_ComputeHash(&decoded));
    }
}

// The check value is frozen: records stored by users must keep unsealing.
TEST(SealedRecord, FrozenCheckValue)
{
    EXPECT_EQ(ComputeHash(nullptr, 0), 0x9C3F1A7B52D8E641ull);
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ComputeHash(abc, 3), 0x9C46878B90CDA3ECull);

    // Defaults with container MOV and host Desktop, as the desktop tool prints them.
    ovtOptionsSealed rec = DefaultRecord(OVT_HOST_DESKTOP);
    ovtOS_ChangePluginExt(&rec, OVT_PLUGIN_MOV);
    ovtOS_SetSlot(&rec, OVT_OS_RESERVED_SLOT, 0);
    ovtOS_Seal(&rec);
    std::string text;
    ASSERT_TRUE(ovtOS_ToEPSTR(&rec, &text));
    EXPECT_EQ(
        text,
        "DGC1v6s309gWAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMAAAAAAAAA"
        "RgAAAAAAAAABAAAAAAAAAAAAAAAAABBABQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAAEAAAAAAAAAGZmZmZmZuY/"
        "AQAAAAAAAAAAAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAACAAAAAAAAAAEAAAAAAAAAAQAAAAAAAAABAAAAAAAAABIAAAAAAAAA"
        "EgAAAAAAAAABAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");

    // A record sealed with the frozen constants, given as stored bytes, unseals unchanged.
    ovtOptionsSealed stored;
    std::string copy = text;
    EXPECT_TRUE(ovtOS_FromEPSTR(&copy, &stored));
    EXPECT_EQ(RawBytes(stored), RawBytes(rec));
    ovtOS_Unseal(&stored);
    EXPECT_EQ(RawBytes(stored), RawBytes(rec));
}

// Stored records of every length the hosts may hand back.
TEST(SealedRecord, DecodeMemoryByLength)
{
    auto info = OddInfo();
    ovtOptionsSealed full = DefaultRecord();
    ovtOS_FromCodecInfo(info.get(), &full);
    ovtOS_Seal(&full);
    const Bytes fullBytes = RawBytes(full);

    // Builds a stored record of the given length whose check value covers its body.
    auto stored = [&](unsigned long length, uint64_t version, unsigned long checked) {
        Bytes b(fullBytes);
        b.resize(length, 0x77);
        if (length >= 16)
            WriteLE(&b[8], version);
        WriteLE(&b[0], ComputeHash(&b[8], checked));
        return b;
    };

    struct Case {
        unsigned long length;
        uint64_t version;
        unsigned long checked;  // body bytes the check value must cover
        bool matched;
        unsigned long loaded;  // body bytes taken over
        bool asText;           // accepted as Base64 text: no byte follows the record's layout
    };
    const Case cases[] = {
        {25, 22, 17, true, 17, true},     {191, 22, 183, true, 183, true},
        {192, 13, 184, true, 184, true},  {200, 22, 192, true, 192, true},
        {264, 22, 256, true, 256, true},  {300, 22, 256, true, 256, false},
        {264, 13, 184, true, 184, false}, {264, 0, 184, true, 184, false},
    };
    for (const Case& c : cases) {
        const Bytes data = stored(c.length, c.version, c.checked);
        ovtOptionsSealed out;
        std::memset(&out, 0, sizeof out);
        unsigned long size = 0;
        EXPECT_EQ(ovtOS_DecodeMemory(data.data(), data.size(), &out, &size), c.matched) << c.length;
        EXPECT_EQ(size, 264u);

        std::vector<char> encoded(
            static_cast<size_t>(Base64encode_len(static_cast<int>(data.size()))));
        Base64encode(encoded.data(), reinterpret_cast<const char*>(data.data()),
                     static_cast<int>(data.size()));
        std::string text(encoded.data());
        ovtOptionsSealed fromText;
        EXPECT_EQ(ovtOS_FromEPSTR(&text, &fromText), c.asText) << c.length << " v" << c.version;

        ovtOptionsSealed expected = DefaultRecord();
        std::memcpy(reinterpret_cast<unsigned char*>(&expected) + 8, &data[8], c.loaded);
        ovtOS_SetSlot(&expected, OVT_OS_VERSION, 22);
        ovtOS_SetSlot(&expected, OVT_OS_INITIALISED, 1);
        expected.checkValue = ovtOS_ComputeHash(&expected);
        EXPECT_EQ(RawBytes(out), RawBytes(expected)) << c.length << " v" << c.version;
    }

    // A version-13 record: the slots from 192 on keep their defaults.
    {
        const Bytes data = stored(192, 13, 184);
        ovtOptionsSealed out;
        unsigned long size = 0;
        ASSERT_TRUE(ovtOS_DecodeMemory(data.data(), data.size(), &out, &size));
        wxCodecInfo read;
        ovtOS_ToCodecInfo(&out, &read);
        EXPECT_EQ(read.videoCodec, OVT_CODEC_HAP_Q);
        EXPECT_EQ(read.bitDepth, 2u);
        EXPECT_EQ(read.colorRange, 1u);
        EXPECT_EQ(read.chroma, 1u);
        EXPECT_EQ(read.gifDownscale, 18u);
        EXPECT_EQ(read.gifQuality, 18u);
        EXPECT_EQ(read.hevcTag, 1);
        EXPECT_EQ(read.aacBitrate, 0u);
        EXPECT_EQ(read.multiRender, 0);
        EXPECT_EQ(read.multiRenderUnique, 0);
        EXPECT_EQ(read.optionsVersion, 22u);
    }

    // Too short: defaults, no valid check value, false.
    for (unsigned long length : {0ul, 24ul}) {
        const Bytes data = stored(std::max(length, 16ul), 22, 8);
        ovtOptionsSealed out;
        std::memset(&out, 0, sizeof out);
        unsigned long size = 0;
        EXPECT_FALSE(ovtOS_DecodeMemory(data.data(), length, &out, &size)) << length;
        EXPECT_EQ(size, 264u);
        EXPECT_EQ(out.checkValue, 0u);
        EXPECT_NE(out.checkValue, ovtOS_ComputeHash(&out));
        EXPECT_EQ(SlotAt(out, 72), 70u);
    }

    // A check value over the whole body does not validate a record that claims version 13.
    {
        Bytes data(fullBytes);
        WriteLE(&data[8], 13);
        WriteLE(&data[0], ComputeHash(&data[8], 256));
        ovtOptionsSealed out;
        unsigned long size = 0;
        EXPECT_FALSE(ovtOS_DecodeMemory(data.data(), data.size(), &out, &size));
        EXPECT_EQ(SlotAt(out, 24), 1u);
        EXPECT_EQ(out.checkValue, ovtOS_ComputeHash(&out));
    }
}

TEST(SealedRecord, ReservedSlotSurvivesEveryConversion)
{
    ovtOptionsSealed rec = DefaultRecord();
    ovtOS_SetSlot(&rec, OVT_OS_RESERVED_SLOT, 0xFEEDFACECAFEBEEFull);
    wxCodecInfo info;
    ovtOS_ToCodecInfo(&rec, &info);
    info.quality = 42;
    ovtOS_FromCodecInfo(&info, &rec);
    ovtOS_ChangeHost(&rec, OVT_HOST_AE);
    ovtOS_ChangePluginExt(&rec, OVT_PLUGIN_MP4);
    ovtOS_Seal(&rec);
    ovtOS_Unseal(&rec);
    EXPECT_EQ(SlotAt(rec, 248), 0xFEEDFACECAFEBEEFull);
    EXPECT_EQ(SlotAt(rec, 72), 42u);

    const Bytes bytes = RawBytes(rec);
    ovtOptionsSealed decoded;
    unsigned long size = 0;
    ASSERT_TRUE(ovtOS_DecodeMemory(bytes.data(), bytes.size(), &decoded, &size));
    EXPECT_EQ(SlotAt(decoded, 248), 0xFEEDFACECAFEBEEFull);

    std::string text;
    ASSERT_TRUE(ovtOS_ToEPSTR(&decoded, &text));
    ovtOptionsSealed fromText;
    ASSERT_TRUE(ovtOS_FromEPSTR(&text, &fromText));
    EXPECT_EQ(SlotAt(fromText, 248), 0xFEEDFACECAFEBEEFull);

    ovtOS_Default(&fromText);
    EXPECT_EQ(SlotAt(fromText, 248), 0xFEEDFACECAFEBEEFull);
}

TEST(SealedRecord, ContainerAndHostSlots)
{
    ovtOptionsSealed rec = DefaultRecord();
    ovtOS_SetSlot(&rec, OVT_OS_CONTAINER, 0xFFFFFFFF00000003ull);
    EXPECT_EQ(ovtOS_GetPluginExt(&rec), OVT_PLUGIN_MP4);
    ovtOS_ChangePluginExt(&rec, OVT_PLUGIN_MOV);
    EXPECT_EQ(SlotAt(rec, 32), 2u);
    ovtOS_ChangeHost(&rec, static_cast<OVT_HOST>(-1));
    EXPECT_EQ(SlotAt(rec, 128), 0xFFFFFFFFull);  // zero-extended
}

TEST(SealedRecord, AuthorizedCodecsPerContainer)
{
    for (int container = 0; container <= 5; ++container) {
        for (int codec = -1; codec <= 16; ++codec) {
            const bool known = codec >= 1 && codec <= 15;
            const bool x26x = codec == 1 || codec == 2 || codec == 3 || codec == 14;
            const bool expected = known && (container != 3 || x26x);
            EXPECT_EQ(ovtOS_IsAuthorized(true, static_cast<OVT_PLUGIN_TYPE>(container),
                                         static_cast<OVTCODECS>(codec)),
                      expected)
                << container << "/" << codec;
        }
    }
}

TEST(SealedRecord, Base64TextRoundTrip)
{
    auto info = OddInfo();
    ovtOptionsSealed rec = DefaultRecord();
    ovtOS_FromCodecInfo(info.get(), &rec);
    ovtOS_Seal(&rec);

    std::string text = "previous";
    ASSERT_TRUE(ovtOS_ToEPSTR(&rec, &text));
    EXPECT_EQ(text.size(), 352u);
    EXPECT_EQ(text.find('='), std::string::npos);

    ovtOptionsSealed narrow;
    EXPECT_TRUE(ovtOS_FromEPSTR(&text, &narrow));
    EXPECT_EQ(RawBytes(narrow), RawBytes(rec));

    std::wstring wide(text.begin(), text.end());
    ovtOptionsSealed fromWide;
    EXPECT_TRUE(ovtOS_FromEPWSTR(&wide, &fromWide));
    EXPECT_EQ(RawBytes(fromWide), RawBytes(rec));

    // Text that is not Base64 (or is cut) gives the defaults, marked reset; so does anything
    // after a valid record: text, a second record, bytes, or padding no group needs.
    for (std::string bad : {std::string("not base64 at all"), text.substr(0, 200), std::string(),
                            text + " junk", text + "\n", text + text, text + "AAAA",
                            text + "AA==", text + "==", text + "=", " " + text}) {
        ovtOptionsSealed out;
        EXPECT_FALSE(ovtOS_FromEPSTR(&bad, &out)) << bad;
        EXPECT_EQ(SlotAt(out, 24), 1u);
        EXPECT_EQ(SlotAt(out, 40), 1u);
    }
}

// ---- wxCodecInfo options ----

TEST(CodecInfoOptions, ConstructorDefaults)
{
    wxCodecInfo info;
    ovtOptionsSealed rec = DefaultRecord();
    wxCodecInfo fromRecord;
    ovtOS_ToCodecInfo(&rec, &fromRecord);
    ExpectSameOptions(info, fromRecord);
    EXPECT_EQ(info.wasReset, 1);
    EXPECT_EQ(info.parNum, 1u);
    EXPECT_EQ(info.parDen, 1u);
    EXPECT_EQ(info.ambisonicOrder, -1);
    EXPECT_EQ(info.reimportable, 1);
    EXPECT_EQ(info.bt709Tags, 1);
    EXPECT_EQ(info.rec601, 0);
    EXPECT_DOUBLE_EQ(info.alphaRateFactor, 1.0);
    ASSERT_NE(info.frameRate, nullptr);
    ASSERT_NE(info.sourceTimecode, nullptr);
}

TEST(CodecInfoOptions, CopyParamsCopiesOptionsOnly)
{
    auto odd = OddInfo();
    odd->width = 1234;
    odd->shortCodecText = L"x";
    wxCodecInfo info;
    info.CopyParamsFrom(odd.get());
    ExpectSameOptions(info, *odd);
    EXPECT_EQ(info.width, 0);
    EXPECT_TRUE(info.shortCodecText.empty());
}

TEST(CodecInfoOptions, ClampBoundaries)
{
    using Set = std::function<void(wxCodecInfo&)>;
    using Get = std::function<double(const wxCodecInfo&)>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Set set;
        Get get;
        double expected;
    };
    auto u = [](uint64_t wxCodecInfo::*field, uint64_t v) -> Set {
        return [field, v](wxCodecInfo& i) { i.*field = v; };
    };
    auto gu = [](uint64_t wxCodecInfo::*field) -> Get {
        return [field](const wxCodecInfo& i) { return static_cast<double>(i.*field); };
    };
    auto w = [](uint32_t wxCodecInfo::*field, uint32_t v) -> Set {
        return [field, v](wxCodecInfo& i) { i.*field = v; };
    };
    auto gw = [](uint32_t wxCodecInfo::*field) -> Get {
        return [field](const wxCodecInfo& i) { return static_cast<double>(i.*field); };
    };
    auto d = [](double wxCodecInfo::*field, double v) -> Set {
        return [field, v](wxCodecInfo& i) { i.*field = v; };
    };
    auto gd = [](double wxCodecInfo::*field) -> Get {
        return [field](const wxCodecInfo& i) { return i.*field; };
    };
    auto container = [](int v) -> Set {
        return [v](wxCodecInfo& i) { i.container = static_cast<OVT_PLUGIN_TYPE>(v); };
    };
    auto codec = [](int v) -> Set {
        return [v](wxCodecInfo& i) { i.videoCodec = static_cast<OVTCODECS>(v); };
    };
    const Get gContainer = [](const wxCodecInfo& i) { return static_cast<double>(i.container); };
    const Get gCodec = [](const wxCodecInfo& i) { return static_cast<double>(i.videoCodec); };
    const uint64_t minus1 = ~0ull;

    const Case cases[] = {
        {"quality 100", u(&wxCodecInfo::quality, 100), gu(&wxCodecInfo::quality), 100},
        {"quality 101", u(&wxCodecInfo::quality, 101), gu(&wxCodecInfo::quality), 70},
        {"quality 0", u(&wxCodecInfo::quality, 0), gu(&wxCodecInfo::quality), 0},
        {"quality -1", u(&wxCodecInfo::quality, minus1), gu(&wxCodecInfo::quality), 70},
        {"speed 8", u(&wxCodecInfo::speed, 8), gu(&wxCodecInfo::speed), 8},
        {"speed 9", u(&wxCodecInfo::speed, 9), gu(&wxCodecInfo::speed), 5},
        {"gop 300", u(&wxCodecInfo::gop, 300), gu(&wxCodecInfo::gop), 300},
        {"gop 301", u(&wxCodecInfo::gop, 301), gu(&wxCodecInfo::gop), 0},
        {"gif scale 18", u(&wxCodecInfo::gifDownscale, 18), gu(&wxCodecInfo::gifDownscale), 18},
        {"gif scale 19", u(&wxCodecInfo::gifDownscale, 19), gu(&wxCodecInfo::gifDownscale), 18},
        {"gif quality 0", u(&wxCodecInfo::gifQuality, 0), gu(&wxCodecInfo::gifQuality), 0},
        {"gif quality 19", u(&wxCodecInfo::gifQuality, 19), gu(&wxCodecInfo::gifQuality), 18},
        {"chunks 0", u(&wxCodecInfo::hapChunks, 0), gu(&wxCodecInfo::hapChunks), 1},
        {"chunks 16", u(&wxCodecInfo::hapChunks, 16), gu(&wxCodecInfo::hapChunks), 16},
        {"chunks 17", u(&wxCodecInfo::hapChunks, 17), gu(&wxCodecInfo::hapChunks), 1},
        {"aac 512", u(&wxCodecInfo::aacBitrate, 512), gu(&wxCodecInfo::aacBitrate), 512},
        {"aac 513", u(&wxCodecInfo::aacBitrate, 513), gu(&wxCodecInfo::aacBitrate), 0},
        {"aac -1", u(&wxCodecInfo::aacBitrate, minus1), gu(&wxCodecInfo::aacBitrate), 0},
        {"profile 0", w(&wxCodecInfo::h264Profile, 0), gw(&wxCodecInfo::h264Profile), 3},
        {"profile 1", w(&wxCodecInfo::h264Profile, 1), gw(&wxCodecInfo::h264Profile), 1},
        {"profile 4", w(&wxCodecInfo::h264Profile, 4), gw(&wxCodecInfo::h264Profile), 3},
        {"tradeoff 0", w(&wxCodecInfo::tradeoff, 0), gw(&wxCodecInfo::tradeoff), 1},
        {"tradeoff 3", w(&wxCodecInfo::tradeoff, 3), gw(&wxCodecInfo::tradeoff), 3},
        {"reserved 1", w(&wxCodecInfo::reservedOption, 1), gw(&wxCodecInfo::reservedOption), 1},
        {"reserved 2", w(&wxCodecInfo::reservedOption, 2), gw(&wxCodecInfo::reservedOption), 0},
        {"tune 5", w(&wxCodecInfo::x264Tune, 5), gw(&wxCodecInfo::x264Tune), 5},
        {"tune 6", w(&wxCodecInfo::x264Tune, 6), gw(&wxCodecInfo::x264Tune), 1},
        {"audio 0", w(&wxCodecInfo::audioCodec, 0), gw(&wxCodecInfo::audioCodec), 1},
        {"audio 4", w(&wxCodecInfo::audioCodec, 4), gw(&wxCodecInfo::audioCodec), 1},
        {"vr 8", w(&wxCodecInfo::vrMeta, 8), gw(&wxCodecInfo::vrMeta), 8},
        {"vr 9", w(&wxCodecInfo::vrMeta, 9), gw(&wxCodecInfo::vrMeta), 1},
        {"hap algorithm 0", w(&wxCodecInfo::hapAlgorithm, 0), gw(&wxCodecInfo::hapAlgorithm), 2},
        {"hap algorithm 3", w(&wxCodecInfo::hapAlgorithm, 3), gw(&wxCodecInfo::hapAlgorithm), 3},
        {"hap algorithm 4", w(&wxCodecInfo::hapAlgorithm, 4), gw(&wxCodecInfo::hapAlgorithm), 2},
        {"depth 3", w(&wxCodecInfo::bitDepth, 3), gw(&wxCodecInfo::bitDepth), 1},
        {"range 0", w(&wxCodecInfo::colorRange, 0), gw(&wxCodecInfo::colorRange), 1},
        {"range 2", w(&wxCodecInfo::colorRange, 2), gw(&wxCodecInfo::colorRange), 2},
        {"chroma 4", w(&wxCodecInfo::chroma, 4), gw(&wxCodecInfo::chroma), 4},
        {"chroma 5", w(&wxCodecInfo::chroma, 5), gw(&wxCodecInfo::chroma), 1},
        {"bitrate 0.005", d(&wxCodecInfo::bitrateMbps, 0.005), gd(&wxCodecInfo::bitrateMbps), 4},
        {"bitrate 0.01", d(&wxCodecInfo::bitrateMbps, 0.01), gd(&wxCodecInfo::bitrateMbps), 0.01},
        {"bitrate 900", d(&wxCodecInfo::bitrateMbps, 900), gd(&wxCodecInfo::bitrateMbps), 900},
        {"bitrate 900.5", d(&wxCodecInfo::bitrateMbps, 900.5), gd(&wxCodecInfo::bitrateMbps), 4},
        {"bitrate NaN", d(&wxCodecInfo::bitrateMbps, nan), gd(&wxCodecInfo::bitrateMbps), 4},
        {"bitrate inf", d(&wxCodecInfo::bitrateMbps, inf), gd(&wxCodecInfo::bitrateMbps), 4},
        {"size 0.001", d(&wxCodecInfo::fileSizeGB, 0.001), gd(&wxCodecInfo::fileSizeGB), 0.001},
        {"size 0.0009", d(&wxCodecInfo::fileSizeGB, 0.0009), gd(&wxCodecInfo::fileSizeGB), 0.7},
        {"size 400", d(&wxCodecInfo::fileSizeGB, 400), gd(&wxCodecInfo::fileSizeGB), 400},
        {"size 500", d(&wxCodecInfo::fileSizeGB, 500), gd(&wxCodecInfo::fileSizeGB), 0.7},
        {"size NaN", d(&wxCodecInfo::fileSizeGB, nan), gd(&wxCodecInfo::fileSizeGB), 0.7},
        {"size -inf", d(&wxCodecInfo::fileSizeGB, -inf), gd(&wxCodecInfo::fileSizeGB), 0.7},
        {"container 0", container(0), gContainer, 1},
        {"container 4", container(4), gContainer, 4},
        {"container 5", container(5), gContainer, 1},
        {"codec 15", codec(15), gCodec, 15},
        {"codec 16", codec(16), gCodec, 1},
        {"codec -1", codec(-1), gCodec, 1},
    };
    for (const Case& c : cases) {
        wxCodecInfo info;
        info.wasReset = 0;
        info.fastStart = 7;  // flags are not clamped
        info.host = OVT_HOST_AE;
        c.set(info);
        wxCodecInfo_Default(&info, false);
        EXPECT_EQ(c.get(info), c.expected) << c.name;
        EXPECT_EQ(info.wasReset, 0) << c.name;
        EXPECT_EQ(info.fastStart, 7) << c.name;
        EXPECT_EQ(info.host, OVT_HOST_AE) << c.name;
    }
}

TEST(CodecInfoOptions, ResetWhenForcedNotSetUpOrMarked)
{
    struct Case {
        const char* name;
        bool force;
        unsigned char initialised;
        unsigned char wasReset;
    };
    const Case cases[] = {
        {"forced", true, 1, 0},
        {"not set up", false, 0, 0},
        {"initialised 2", false, 2, 0},
        {"marked reset", false, 1, 1},
    };
    for (const Case& c : cases) {
        auto info = OddInfo();
        info->initialised = c.initialised;
        info->wasReset = c.wasReset;
        info->optionsVersion = 13;
        wxCodecInfo_Default(info.get(), c.force);
        wxCodecInfo expected;
        expected.host = OVT_HOST_AME;
        ExpectSameOptions(*info, expected);
    }
}

TEST(CodecInfoOptions, GifPercent)
{
    EXPECT_DOUBLE_EQ(gifToPercent(0), 10.0);
    EXPECT_DOUBLE_EQ(gifToPercent(18), 100.0);
    EXPECT_DOUBLE_EQ(gifToPercent(7), 45.0);
}

}  // namespace
