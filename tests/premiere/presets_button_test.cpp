// Options kept in presets: migration of older records, presets saved and loaded, and the buttons
// as far as they go without a settings dialog on screen.
#include "PremiereTestSupport.h"

using namespace prtest;
using prhost::Host;

namespace {

using Presets = PremiereTest;
using CodecButton = PremiereTest;

// A record of layout version 13: 8 check bytes and a 184-byte body, as older presets stored it.
std::vector<unsigned char> OldRecord(OVTCODECS codec)
{
    std::vector<unsigned char> full = Options([&](wxCodecInfo& i) { i.videoCodec = codec; });
    std::vector<unsigned char> old(full.begin(), full.begin() + 8 + 184);
    const uint64_t version = 13;
    std::memcpy(&old[OVT_OS_VERSION], &version, sizeof version);
    const uint64_t check = ComputeHash(old.data() + 8, 184);
    std::memcpy(old.data(), &check, sizeof check);
    return old;
}

TEST_F(Presets, AnOlderShorterRecordIsMigratedAndStoredWhole)
{
    const std::vector<unsigned char> old = OldRecord(OVT_CODEC_PRORES_HQ);
    Open(&old);
    ASSERT_EQ(host.Find(kCodecButton)->data.size(), 264u);
    wxCodecInfo info;
    ASSERT_TRUE(StoredOptions(host, &info));
    EXPECT_EQ(info.videoCodec, OVT_CODEC_PRORES_HQ);
    EXPECT_EQ(info.optionsVersion, 22u);
    EXPECT_EQ(info.container, OVT_PLUGIN_MOV);
    EXPECT_EQ(info.host, OVT_HOST_PPRO);
    ExpectBalancedClose();
}

// No options at all get the defaults. Damaged ones stay as they were stored, for the summary
// and the export to tell: defaults stored in their place would pass for the user's choice.
TEST_F(Presets, MissingOptionsBecomeTheDefaultsDamagedOnesAreKept)
{
    std::vector<unsigned char> flipped =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; });
    flipped[40] ^= 0x10;
    const struct {
        const char* what;
        std::vector<unsigned char> data;
        bool damaged;
    } cases[] = {
        {"none", {}, false},
        {"damaged", std::vector<unsigned char>(264, 0xA5), true},
        {"one bit flipped", flipped, true},
        {"too short to be a record", {1, 2, 3, 4, 5, 6}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host other;
        std::string error;
        ASSERT_TRUE(other.Load(PluginPath(), &error));
        other.appCode = kAppMediaEncoder;
        ASSERT_EQ(other.BeginInstance(), 0);
        other.GenerateDefaultParams();
        other.SetData(kCodecButton, c.data);
        other.PostProcessParams();
        std::string summary[3];
        ASSERT_EQ(other.Summary(summary), 0);
        if (c.damaged) {
            EXPECT_EQ(other.Find(kCodecButton)->data, c.data);
            EXPECT_EQ(summary[2],
                      "Damaged settings: choose the codec again with the codec settings button");
        } else {
            wxCodecInfo info;
            ASSERT_TRUE(StoredOptions(other, &info));
            EXPECT_EQ(info.videoCodec, OVT_CODEC_H264);
            EXPECT_EQ(info.host, OVT_HOST_AME);
            EXPECT_EQ(info.container, OVT_PLUGIN_MOV);
            EXPECT_NE(summary[2].find("H264"), std::string::npos) << summary[2];
        }
        other.EndInstance();
        EXPECT_EQ(other.SuiteBalanceTotal(), 0);
        EXPECT_EQ(other.liveBlocks, 0);
    }
}

// A host hands over all the data it keeps with the button, whatever the reader's buffer: a record
// longer than this version's (a newer version's preset) must be read into room for all of it, by
// every call that reads the options.
TEST_F(Presets, ALongerStoredRecordIsReadWhole)
{
    host.sequence.width = 64;
    host.sequence.height = 48;
    Open();
    std::vector<unsigned char> longer =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_PROXY; });
    longer.resize(longer.size() + 4096, 0xA5);
    ASSERT_TRUE(host.SetData(kCodecButton, longer));
    std::string summary[3];
    EXPECT_EQ(host.Summary(summary), 0);
    exQueryOutputSettingsRec settings;
    EXPECT_EQ(host.QueryOutputSettings(&settings), 0);
    std::string extension;
    EXPECT_EQ(host.FileExtension(&extension), 0);
    EXPECT_EQ(extension, "mov");
    EXPECT_EQ(host.Export(Out("long.mov"), 0, host.sequence.frameTicks, true, false), 0)
        << EventText();
    EXPECT_TRUE(ovttest::Exists(Out("long.mov")));
    ExpectBalancedClose();
}

TEST_F(Presets, SavedPresetRestoresParametersAndOptions)
{
    const std::vector<unsigned char> options =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_HAP_Q; });
    Open(&options);
    host.SetInt("ADBEVideoWidth", 640);
    host.SetInt("ADBEAudioNumChannels", 16);
    const std::string preset = Out("p.bin");
    std::string error;
    ASSERT_TRUE(host.SavePreset(preset, &error)) << error;
    ExpectBalancedClose();

    Host again;
    ASSERT_TRUE(again.Load(PluginPath(), &error));
    ASSERT_EQ(again.BeginInstance(), 0);
    again.GenerateDefaultParams();
    ASSERT_TRUE(again.LoadPreset(preset, &error)) << error;
    again.PostProcessParams();
    EXPECT_EQ(again.Find("ADBEVideoWidth")->values.value.intValue, 640);
    EXPECT_EQ(again.Find("ADBEAudioNumChannels")->values.value.intValue, 16);
    wxCodecInfo info;
    ASSERT_TRUE(StoredOptions(again, &info));
    EXPECT_EQ(info.videoCodec, OVT_CODEC_HAP_Q);
    std::string lines[3];
    again.Summary(lines);
    EXPECT_NE(lines[2].find("Hap Q"), std::string::npos) << lines[2];
    again.EndInstance();
}

// Without a display the GUI library cannot start: no dialog, nothing stored, and the button is
// free again for the next press.
TEST_F(CodecButton, WithoutADisplayNothingIsStored)
{
    const std::vector<unsigned char> options =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_LT; });
    Open(&options);
    const std::vector<unsigned char> before = host.Find(kCodecButton)->data;
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    int stores = 0;
    host.onParamCall = [&](const std::string& function, const std::string&) {
        stores += function == "SetArbData";
    };
    EXPECT_EQ(host.Button(kCodecButton), exportReturn_ButtonCancelled);
    EXPECT_EQ(host.Button(kCodecButton), exportReturn_ButtonCancelled);
    if (display)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    // Each press writes the record it read back unchanged before the dialog would open.
    EXPECT_EQ(stores, 2);
    EXPECT_EQ(host.Find(kCodecButton)->data, before);
    ExpectBalancedClose();
}

TEST_F(CodecButton, SubResolutionButtonsDoNotOpenTheDialog)
{
    Open();
    int optionReads = 0;
    host.onParamCall = [&](const std::string& function, const std::string& id) {
        optionReads += function == "GetArbData" && id == kCodecButton;
    };
    EXPECT_EQ(host.Button("ADBEBvVideoResolutionButton4"), exportReturn_ParamsChanged);
    // Only the reads of the parameter refresh, no read for a dialog.
    EXPECT_EQ(optionReads, 2);
    ExpectBalancedClose();
}

}  // namespace
