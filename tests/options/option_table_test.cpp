// The option table: one row per slot of the sealed record, stored as the slot rules say, and the
// codec-arguments input that takes its options through it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "ovtCodecArgs.h"
#include "ovtOptionTable.h"
#include "ovtOptionsSealed.h"
#include "ovtSettingsTable.h"
#include "wxCodecInfo.h"

namespace {

bool IsOneOf(const std::string& name, const std::set<std::string>& names)
{
    return names.count(name) != 0;
}

// The storage of each option is part of the stored record format: a member whose type changes
// would silently change what presets hold.
TEST(OptionTable, EverySlotHasOneRowStoredAsTheSlotRulesSay)
{
    const std::set<std::string> u32 = {
        "optionsVersion", "container", "videoCodec", "reservedOption", "h264Profile",
        "tradeoff",       "host",      "x264Tune",   "audioCodec",     "vrMeta",
        "hapAlgorithm",   "bitDepth",  "colorRange", "chroma"};
    const std::set<std::string> u64 = {"quality",      "speed",      "hapChunks", "gop",
                                       "gifDownscale", "gifQuality", "aacBitrate"};
    const std::set<std::string> reals = {"bitrateMbps", "fileSizeGB"};
    const std::set<std::string> exact = {"initialised", "wasReset"};

    std::set<unsigned> slots;
    unsigned previous = 0;
    for (const ovtOptionRow& row : ovtOptions()) {
        const std::string name = row.name;
        EXPECT_GT(row.slot, previous) << name << ": rows follow the slot order";
        previous = row.slot;
        slots.insert(row.slot);
        EXPECT_EQ(ovtOption_ByName(row.name), &row) << name;

        ovtOptionKind expected = ovtOptionKind::Flag;
        if (IsOneOf(name, u32))
            expected = ovtOptionKind::U32;
        else if (IsOneOf(name, u64))
            expected = ovtOptionKind::U64;
        else if (IsOneOf(name, reals))
            expected = ovtOptionKind::Real;
        EXPECT_EQ(row.kind, expected) << name;
        EXPECT_EQ((row.flags & OVT_OPTION_EXACT) != 0, IsOneOf(name, exact)) << name;
        EXPECT_EQ((row.flags & OVT_OPTION_KEPT) != 0, name == "host") << name;
        if (row.flags & OVT_OPTION_RANGED) {
            EXPECT_TRUE(row.InRange(row.DefaultRaw())) << name << ": the fallback is in range";
        }
    }
    std::set<unsigned> expectedSlots;
    for (unsigned slot = 8; slot <= 256; slot += 8) {
        if (slot != OVT_OS_RESERVED_SLOT)
            expectedSlots.insert(slot);
    }
    EXPECT_EQ(slots, expectedSlots);
    EXPECT_EQ(ovtOption_ByName("noSuchOption"), nullptr);
    EXPECT_EQ(ovtOption_ByControlId(0), nullptr) << "unassigned ids never match";
}

// A dialog control edits one option or setting, an option found again by its id, and the help id
// goes with it; the dialog edits settings only as check boxes.
TEST(OptionTable, EachDialogControlEditsOneEntry)
{
    std::set<int> controls;
    for (const ovtOptionRow& row : ovtOptions()) {
        EXPECT_EQ(row.controlId != 0, row.helpId != 0) << row.name;
        if (row.controlId == 0)
            continue;
        EXPECT_TRUE(controls.insert(row.controlId).second) << row.name;
        EXPECT_EQ(ovtOption_ByControlId(row.controlId), &row) << row.name;
    }
    for (const ovtSettingRow& row : ovtSettings()) {
        EXPECT_EQ(row.controlId != 0, row.helpId != 0) << row.key;
        if (row.controlId == 0)
            continue;
        EXPECT_EQ(row.kind, ovtSettingKind::Flag) << row.key;
        EXPECT_TRUE(controls.insert(row.controlId).second) << row.key;
    }
}

// The codec-arguments input starts at the record's defaults and takes every option it uses from
// the record, each into the member of the same name.
TEST(OptionTable, CodecArgsInputMirrorsTheRecordsOptions)
{
    struct Mirrored {
        const char* name;
        std::function<void(wxCodecInfo&)> set;
        std::function<double(const ovtCodecArgsInput&)> input;
        std::function<double(const wxCodecInfo&)> record;
    };
    // clang-format off
#define MIRRORED(member, value)                                                          \
    Mirrored{#member,                                                                    \
             [](wxCodecInfo& i) { i.member = value; },                                   \
             [](const ovtCodecArgsInput& in) { return static_cast<double>(in.member); }, \
             [](const wxCodecInfo& i) { return static_cast<double>(i.member); }}
    // clang-format on
    const Mirrored cases[] = {
        MIRRORED(videoCodec, OVT_CODEC_HAP_Q),
        MIRRORED(quality, 55),
        MIRRORED(tradeoff, 3),
        MIRRORED(bitrateMbps, 12.5),
        MIRRORED(fileSizeGB, 3.25),
        MIRRORED(speed, 7),
        MIRRORED(gop, 250),
        MIRRORED(x264Tune, 4),
        MIRRORED(h264Profile, 2),
        MIRRORED(hevcTag, 0),
        MIRRORED(bitDepth, 2),
        MIRRORED(colorRange, 2),
        MIRRORED(alphaDepth8, 1),
        MIRRORED(hapAlgorithm, 3),
        MIRRORED(hapSnappy, 0),
        MIRRORED(hapChunks, 9),
        MIRRORED(gifDownscale, 4),
        MIRRORED(gifQuality, 11),
    };
#undef MIRRORED

    const wxCodecInfo defaults;
    const ovtCodecArgsInput fresh;
    wxCodecInfo odd;
    for (const Mirrored& m : cases) {
        EXPECT_EQ(m.input(fresh), m.record(defaults)) << m.name << ": default";
        m.set(odd);
        EXPECT_NE(m.record(odd), m.record(defaults)) << m.name << ": the case changes the option";
    }
    const ovtCodecArgsInput in = ovtCodecArgs_FromInfo(odd);
    for (const Mirrored& m : cases)
        EXPECT_EQ(m.input(in), m.record(odd)) << m.name;
}

}  // namespace
