// The codec settings dialog in real windows, opened through UpdateOptions: the codecs and rows each
// host and container get, the rules that show and enable rows, the record round trip, closing,
// the global settings and the encoder status.
#include "uiDialogFixture.h"

#include "DialogNotice.h"
#include "ovtTestFiles.h"

#include <wx/fileconf.h>
#include <wx/wfstream.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using namespace uitest;

class SettingsDialogTest : public DialogTest {};

const std::vector<std::uint64_t> kMovCodecs = {1, 14, 2, 3, 4, 5, 6, 7, 13, 11, 8, 12, 9, 10, 15};
const std::vector<std::uint64_t> kMp4Codecs = {1, 14, 2, 3};

std::vector<std::uint64_t> Listed(MyDialog* dialog)
{
    return std::vector<std::uint64_t>(dialog->codecList, dialog->codecList + dialog->codecCount);
}

TEST_F(SettingsDialogTest, EachHostAndContainerGetsItsCodecsAndRows)
{
    const struct {
        OVT_HOST host;
        OVT_PLUGIN_TYPE container;
        bool premiere;  // MultiRender rows, no XMP check box, no alpha depth
    } cases[] = {
        {OVT_HOST_PPRO, OVT_PLUGIN_MOV, true},     {OVT_HOST_AME, OVT_PLUGIN_MP4, true},
        {OVT_HOST_AE, OVT_PLUGIN_MOV, false},      {OVT_HOST_AE, OVT_PLUGIN_MP4, false},
        {OVT_HOST_DESKTOP, OVT_PLUGIN_MOV, false}, {OVT_HOST_PPRO, OVT_PLUGIN_MP4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "host " << c.host << " container " << c.container);
        MakeHost(c.host);
        auto info = InfoFrom(DefaultRecord(c.host, c.container));
        RunDialog(info.get(), false, [&](MyDialog* dialog) {
            const bool mp4 = c.container == OVT_PLUGIN_MP4;
            EXPECT_EQ(Listed(dialog), mp4 ? kMp4Codecs : kMovCodecs);
            ASSERT_EQ(dialog->codecChoice->GetCount(), dialog->codecCount);
            for (unsigned i = 0; i < dialog->codecChoice->GetCount(); ++i) {
                EXPECT_EQ(dialog->codecChoice->GetString(i),
                          CodecEntryText(static_cast<OVTCODECS>(dialog->codecList[i])));
            }
            EXPECT_EQ(dialog->xmpCheck != nullptr, !c.premiere);
            // H.264 by default: in MP4 the audio is AAC, fixed, so its bitrate shows instead.
            std::vector<int> rows = {ROW_CODEC,  ROW_TRADEOFF, ROW_QUALITY, ROW_SPEED,
                                     ROW_COLORS, ROW_MISC,     ROW_GOP};
            rows.push_back(mp4 ? ROW_AUDIO_BITRATE : ROW_AUDIO_CODEC);
            rows.push_back(ROW_VR);
            rows.push_back(ROW_STREAMING);
            if (c.premiere)
                rows.push_back(ROW_WORKFLOW);
            std::sort(rows.begin(), rows.end());
            EXPECT_EQ(ShownRows(dialog), rows);

            SelectCodec(dialog, OVT_CODEC_H265);
            EXPECT_EQ(dialog->workInfo->videoCodec, OVT_CODEC_H265);
            if (!mp4) {
                SelectCodec(dialog, OVT_CODEC_PRORES_4444);
                EXPECT_EQ(dialog->encodingGrid->GetItem(ROW_ALPHA_DEPTH)->shown, !c.premiere);
            }
            PressButton(dialog->cancelButton);
        });
    }
}

TEST_F(SettingsDialogTest, EveryCodecShowsItsRows)
{
    const std::vector<int> x26x = {ROW_CODEC,  ROW_TRADEOFF, ROW_QUALITY, ROW_SPEED,
                                   ROW_COLORS, ROW_MISC,     ROW_GOP,     ROW_AUDIO_CODEC,
                                   ROW_VR,     ROW_STREAMING};
    const std::vector<int> prores422 = {ROW_CODEC, ROW_AUDIO_CODEC, ROW_VR, ROW_STREAMING};
    const std::vector<int> prores4444 = {ROW_CODEC, ROW_ALPHA_DEPTH, ROW_AUDIO_CODEC, ROW_VR,
                                         ROW_STREAMING};
    const struct {
        OVTCODECS codec;
        std::vector<int> rows;
    } cases[] = {
        {OVT_CODEC_H264, x26x},
        {OVT_CODEC_H264_RGB, x26x},
        {OVT_CODEC_H265,
         {ROW_CODEC, ROW_TRADEOFF, ROW_QUALITY, ROW_SPEED, ROW_COLORS, ROW_GOP, ROW_AUDIO_CODEC,
          ROW_VR, ROW_STREAMING}},
        {OVT_CODEC_H264_YOUTUBE, {ROW_CODEC, ROW_SPEED, ROW_AUDIO_CODEC, ROW_VR, ROW_STREAMING}},
        {OVT_CODEC_PRORES_PROXY, prores422},
        {OVT_CODEC_PRORES_LT, prores422},
        {OVT_CODEC_PRORES_STANDARD, prores422},
        {OVT_CODEC_PRORES_HQ, prores422},
        {OVT_CODEC_PRORES_ULTRA, prores422},
        {OVT_CODEC_PRORES_4444, prores4444},
        {OVT_CODEC_PRORES_4444_LIGHT, prores4444},
        {OVT_CODEC_PRORES_4444_XQ, prores4444},
        {OVT_CODEC_HAP,
         {ROW_CODEC, ROW_HAP_ALGORITHM, ROW_HAP_COMPRESSION, ROW_HAP_CHUNKS, ROW_VR,
          ROW_STREAMING}},
        {OVT_CODEC_HAP_Q, {ROW_CODEC, ROW_HAP_COMPRESSION, ROW_HAP_CHUNKS, ROW_VR, ROW_STREAMING}},
        {OVT_CODEC_GIF, {ROW_CODEC, ROW_GIF_DOWNSCALE, ROW_GIF_QUALITY}},
    };
    MakeHost(OVT_HOST_DESKTOP);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "codec " << c.codec);
            SelectCodec(dialog, c.codec);
            EXPECT_EQ(ShownRows(dialog), c.rows);
            // Shown rows are on the page, hidden ones are not.
            for (int r = 0; r < ROW_COUNT; ++r) {
                kzConditionalGridItem* item = dialog->encodingGrid->GetItem(r);
                EXPECT_EQ(item->Label()->IsShown(), item->shown) << "row " << r;
            }
            const bool rgb = c.codec == OVT_CODEC_H264_RGB;
            EXPECT_EQ(dialog->colorRangeChoice->IsEnabled(), !rgb);
            EXPECT_EQ(dialog->chromaChoice->IsEnabled(), !rgb);
        }

        // H.264 RGB puts range and chroma back to "TV Range" and "Auto".
        SelectCodec(dialog, OVT_CODEC_H264);
        ChooseEntry(dialog->colorRangeChoice, 1);
        ChooseEntry(dialog->chromaChoice, 3);
        SelectCodec(dialog, OVT_CODEC_H264_RGB);
        EXPECT_EQ(dialog->colorRangeChoice->GetSelection(), 0);
        EXPECT_EQ(dialog->chromaChoice->GetSelection(), 0);

        // AAC shows its bitrate row; Hap's "Disable Snappy compression" disables Chunks.
        SelectCodec(dialog, OVT_CODEC_HAP);
        ClickCheck(dialog->disableSnappyCheck);
        EXPECT_FALSE(dialog->chunksSlider->IsEnabled());
        ClickCheck(dialog->disableSnappyCheck);
        EXPECT_TRUE(dialog->chunksSlider->IsEnabled());
        SelectCodec(dialog, OVT_CODEC_PRORES_HQ);
        ClickRadio(dialog->audioAacRadio);
        EXPECT_TRUE(dialog->encodingGrid->GetItem(ROW_AUDIO_BITRATE)->shown);
        ClickRadio(dialog->audioWaveRadio);
        EXPECT_FALSE(dialog->encodingGrid->GetItem(ROW_AUDIO_BITRATE)->shown);
        PressButton(dialog->cancelButton);
    });
}

TEST_F(SettingsDialogTest, TradeoffChoosesTheRateRow)
{
    MakeHost(OVT_HOST_PPRO);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_PPRO, OVT_PLUGIN_MOV));
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        kzConditionalGrid* grid = dialog->encodingGrid;
        const struct {
            wxRadioButton* radio;
            int row;
            const char* summary;
        } cases[] = {{dialog->bitrateRadio, ROW_BITRATE, "H264 4.0 Mbps S=5"},
                     {dialog->fileSizeRadio, ROW_FILESIZE, "H264 700 MB S=5"},
                     {dialog->qualityRadio, ROW_QUALITY, "H264 Q=70 S=5"}};
        for (const auto& c : cases) {
            ClickRadio(c.radio);
            for (int row : {ROW_QUALITY, ROW_BITRATE, ROW_FILESIZE})
                EXPECT_EQ(grid->GetItem(row)->shown, row == c.row) << c.summary << " row " << row;
            dialog->SaveOptionsBack();
            EXPECT_EQ(wxString(dialog->workInfo->shortCodecText), c.summary);
        }
        // The YouTube preset hides the three whatever the radios say.
        ClickRadio(dialog->bitrateRadio);
        SelectCodec(dialog, OVT_CODEC_H264_YOUTUBE);
        for (int row : {ROW_TRADEOFF, ROW_QUALITY, ROW_BITRATE, ROW_FILESIZE, ROW_COLORS, ROW_MISC,
                        ROW_GOP}) {
            EXPECT_FALSE(grid->GetItem(row)->shown) << row;
        }
        EXPECT_TRUE(grid->GetItem(ROW_SPEED)->shown);
        SelectCodec(dialog, OVT_CODEC_H264);
        EXPECT_TRUE(grid->GetItem(ROW_BITRATE)->shown);

        // MultiRender's second row follows its check box.
        EXPECT_FALSE(grid->GetItem(ROW_UNIQUE_MARKERS)->shown);
        ClickCheck(dialog->multiRenderCheck);
        EXPECT_TRUE(grid->GetItem(ROW_UNIQUE_MARKERS)->shown);
        EXPECT_TRUE(dialog->uniqueMarkersCheck->IsShown());
        PressButton(dialog->cancelButton);
    });
}

TEST_F(SettingsDialogTest, ProfileIsForcedWhilePrecisionIsNeeded)
{
    MakeHost(OVT_HOST_AE);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_AE, OVT_PLUGIN_MOV));
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        wxChoice* profile = dialog->profileChoice;
        ChooseEntry(profile, 0);  // Baseline
        ASSERT_TRUE(profile->IsEnabled());

        const struct {
            const char* what;
            std::function<void()> set;
            std::function<void()> reset;
        } cases[] = {
            {"10 bpc", [&] { ChooseEntry(dialog->bitDepthChoice, 1); },
             [&] { ChooseEntry(dialog->bitDepthChoice, 0); }},
            {"4:4:4", [&] { ChooseEntry(dialog->chromaChoice, 3); },
             [&] { ChooseEntry(dialog->chromaChoice, 0); }},
            {"lossless quality",
             [&] {
                 dialog->qualitySlider->SetValue(100LL);
                 dialog->qualitySlider->UpdateFromSpin();
                 Pump(50);
             },
             [&] {
                 dialog->qualitySlider->SetValue(70LL);
                 dialog->qualitySlider->UpdateFromSpin();
                 Pump(50);
             }},
        };
        for (const auto& c : cases) {
            c.set();
            EXPECT_FALSE(profile->IsEnabled()) << c.what;
            EXPECT_EQ(profile->GetSelection(), 2) << c.what;
            // Back to 8 bpc, automatic chroma and a quality below 99: enabled again, selection kept.
            c.reset();
            EXPECT_TRUE(profile->IsEnabled()) << c.what;
            EXPECT_EQ(profile->GetSelection(), 2) << c.what;
            ChooseEntry(profile, 1);
        }
        PressButton(dialog->cancelButton);
    });
}

// A record using every option away from its default, valid for the host.
std::unique_ptr<wxCodecInfo> EditedRecord(OVT_HOST hostKind, bool premiere)
{
    auto info = InfoFrom(DefaultRecord(hostKind, OVT_PLUGIN_MOV));
    info->videoCodec = OVT_CODEC_H264;
    info->fastStart = 1;
    info->h264Profile = 2;
    info->quality = 55;
    info->tradeoff = 3;
    info->bitrateMbps = 12.5;
    info->speed = 3;
    info->alphaDepth8 = premiere ? 0 : 1;
    info->hapSnappy = 0;
    info->hapChunks = 4;
    info->fileSizeGB = 2.35;
    info->x264Tune = 3;
    info->gop = 120;
    info->audioCodec = 2;
    info->vrMeta = 4;
    info->hapAlgorithm = 3;
    info->colorRange = 2;
    info->chroma = 2;
    info->gifDownscale = 7;
    info->gifQuality = 11;
    info->hevcTag = 0;
    info->aacBitrate = 192;
    info->multiRender = premiere ? 1 : 0;
    info->multiRenderUnique = premiere ? 1 : 0;
    wxCodecInfo_SetInfo(info.get());
    return info;
}

TEST_F(SettingsDialogTest, RestoreThenOkKeepsEveryOption)
{
    for (OVT_HOST kind : {OVT_HOST_PPRO, OVT_HOST_AE, OVT_HOST_DESKTOP}) {
        SCOPED_TRACE(testing::Message() << "host " << kind);
        const bool premiere = kind == OVT_HOST_PPRO;
        for (bool ok : {true, false}) {
            MakeHost(kind);
            auto info = EditedRecord(kind, premiere);
            const std::vector<unsigned char> before = Sealed(info.get());
            const int result = RunDialog(info.get(), false, [&](MyDialog* dialog) {
                // Nothing needed correction: the caller's record is untouched while open.
                EXPECT_EQ(Sealed(info.get()), before);
                EXPECT_EQ(dialog->fileSizeSlider->GetValueDRounded(), 2.35);
                EXPECT_EQ(dialog->bitrateSlider->GetValueDRounded(), 12.5);
                EXPECT_TRUE(dialog->fileSizeRadio->GetValue());
                PressButton(ok ? dialog->okButton : dialog->cancelButton);
            });
            EXPECT_EQ(result, ok ? OVT_DIALOG_OK : OVT_DIALOG_CANCEL);
            EXPECT_EQ(Sealed(info.get()), before) << (ok ? "OK" : "Cancel");
        }
    }
}

TEST_F(SettingsDialogTest, DefaultRecordSurvivesOkInEveryContainer)
{
    for (OVT_PLUGIN_TYPE container : {OVT_PLUGIN_MOV, OVT_PLUGIN_MP4}) {
        MakeHost(OVT_HOST_AME);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_AME, container));
        const std::vector<unsigned char> before = Sealed(info.get());
        EXPECT_EQ(
            RunDialog(info.get(), false, [&](MyDialog* dialog) { PressButton(dialog->okButton); }),
            OVT_DIALOG_OK);
        EXPECT_EQ(Sealed(info.get()), before) << container;
    }
}

TEST_F(SettingsDialogTest, ChangesReachTheRecordOnlyOnOk)
{
    const struct {
        const char* how;
        std::function<void(MyDialog*)> close;
        int result;
    } cases[] = {
        {"OK", [](MyDialog* d) { PressButton(d->okButton); }, OVT_DIALOG_OK},
        {"Cancel", [](MyDialog* d) { PressButton(d->cancelButton); }, OVT_DIALOG_CANCEL},
        {"Esc",
         [](MyDialog* d) {
             wxKeyEvent key(wxEVT_KEY_DOWN);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(d->codecChoice);
             d->codecChoice->HandleWindowEvent(key);
         },
         OVT_DIALOG_CANCEL},
        {"close box", [](MyDialog* d) { d->Close(); }, OVT_DIALOG_CANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        MakeHost(OVT_HOST_DESKTOP);
        host->SaveConfig();
        const std::string configPath = wxString(host->configPath).utf8_string();
        std::ifstream beforeFile(configPath);
        const std::string configBefore((std::istreambuf_iterator<char>(beforeFile)),
                                       std::istreambuf_iterator<char>());
        auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
        const std::vector<unsigned char> before = Sealed(info.get());
        const bool writeLogBefore = host->writeLog;

        const int result = RunDialog(info.get(), false, [&](MyDialog* dialog) {
            SelectCodec(dialog, OVT_CODEC_PRORES_4444_XQ);
            ClickRadio(dialog->alpha8Radio);
            ClickCheck(dialog->writeLogCheck);
            ClickCheck(dialog->xmpCheck);
            c.close(dialog);
        });
        EXPECT_EQ(result, c.result);
        std::ifstream afterFile(configPath);
        const std::string configAfter((std::istreambuf_iterator<char>(afterFile)),
                                      std::istreambuf_iterator<char>());
        if (c.result == OVT_DIALOG_OK) {
            EXPECT_EQ(info->videoCodec, OVT_CODEC_PRORES_4444_XQ);
            EXPECT_EQ(info->alphaDepth8, 1);
            EXPECT_NE(configAfter, configBefore);
        } else {
            EXPECT_EQ(Sealed(info.get()), before);
            EXPECT_EQ(configAfter, configBefore);
            EXPECT_EQ(host->writeLog, writeLogBefore);
        }
    }
}

TEST_F(SettingsDialogTest, OkSavesTheSettingsPage)
{
    MakeHost(OVT_HOST_AE);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_AE, OVT_PLUGIN_MOV));
    wxSize dialogSize;
    const int result = RunDialog(info.get(), true, [&](MyDialog* dialog) {
        EXPECT_EQ(dialog->currentTab, 1);
        // Defaults: only the time code is ticked.
        EXPECT_TRUE(dialog->timecodeCheck->GetValue());
        for (wxCheckBox* check :
             {dialog->openDirCheck, dialog->writeLogCheck, dialog->appendOptionsCheck,
              dialog->timecodeCheck, dialog->xmpCheck, dialog->avx512Check}) {
            ClickCheck(check);
        }
        dialogSize = dialog->GetSize();
        PressButton(dialog->okButton);
    });
    ASSERT_EQ(result, OVT_DIALOG_OK);

    // Read back from the file, as the next process would.
    ovtHost reader(BV_PLUGIN_AE, OVT_HOST_AE, false, true, true);
    EXPECT_TRUE(reader.openDirEnd);
    EXPECT_TRUE(reader.writeLog);
    EXPECT_TRUE(reader.appendEncodingOptions);
    EXPECT_FALSE(reader.metadataTimecode);
    EXPECT_TRUE(reader.enableXmp);
    EXPECT_TRUE(reader.disableAVX512);
    EXPECT_EQ(reader.windowWidth, dialogSize.GetWidth());
    EXPECT_EQ(reader.windowHeight, dialogSize.GetHeight());
    EXPECT_FALSE(reader.firstRun);

    // The next dialog opens at that size and shows the saved boxes.
    RunDialog(info.get(), true, [&](MyDialog* dialog) {
        EXPECT_EQ(dialog->GetSize(), dialogSize);
        EXPECT_TRUE(dialog->writeLogCheck->GetValue());
        EXPECT_FALSE(dialog->timecodeCheck->GetValue());
        PressButton(dialog->cancelButton);
    });
}

// OK that cannot save the settings tells the user in a message over the dialog, naming the file
// and the cause; the choices still reach the caller. A save that works, and Cancel, say nothing.
TEST_F(SettingsDialogTest, OkThatCannotSaveTheSettingsSaysSo)
{
    const std::string folder = tempHome.configHome() + "/Brenvik/Ovelta";
    const std::string config = folder + "/Config.ini";
    const std::string plain = tempHome.path() + "/plain-file";
    const struct {
        const char* what;
        bool unsavable;  // Config.ini is a link into a path under a regular file
        bool ok;
    } cases[] = {
        {"OK, saved", false, true},
        {"OK, not saved", true, true},
        {"Cancel, would not have been saved", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ovttest::RemoveTree(tempHome.configHome() + "/Brenvik");
        ASSERT_TRUE(ovttest::MakeFolders(folder));
        if (c.unsavable) {
            ASSERT_TRUE(ovttest::WriteFile(plain, "a file, not a folder"));
            ASSERT_EQ(symlink((plain + "/Config.ini").c_str(), config.c_str()), 0);
        }
        MakeHost(OVT_HOST_DESKTOP);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
        std::vector<std::pair<wxWindow*, wxString>> notices;
        const ovtDialogNotice previous = ovtSetDialogNotice(
            [&](wxWindow* parent, const wxString& text) { notices.emplace_back(parent, text); });
        MyDialog* shown = nullptr;
        const int result = RunDialog(info.get(), true, [&](MyDialog* dialog) {
            shown = dialog;
            SelectCodec(dialog, OVT_CODEC_PRORES_HQ);
            PressButton(c.ok ? dialog->okButton : dialog->cancelButton);
        });
        ovtSetDialogNotice(previous);
        EXPECT_EQ(result, c.ok ? OVT_DIALOG_OK : OVT_DIALOG_CANCEL);
        EXPECT_EQ(info->videoCodec, c.ok ? OVT_CODEC_PRORES_HQ : OVT_CODEC_H264);
        if (c.ok && c.unsavable) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].first, shown);
            EXPECT_EQ(notices[0].second.utf8_string(), "The settings could not be saved to " +
                                                           config +
                                                           ": it is a link that leads nowhere.");
        } else {
            EXPECT_TRUE(notices.empty()) << notices[0].second;
        }
    }
}

// Records that need correction are corrected in the caller's record as soon as the dialog is open,
// and stay corrected when the user cancels.
TEST_F(SettingsDialogTest, InvalidOptionsAreCorrectedAtOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto none = [](MyDialog*) {};
    const struct {
        const char* what;
        OVT_PLUGIN_TYPE container;
        std::function<void(wxCodecInfo&)> spoil;
        std::function<void(MyDialog*)> shown;    // what the controls show
        std::function<void(wxCodecInfo&)> held;  // what the caller's record holds
    } cases[] = {
        {"quality 150", OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.quality = 150; },
         [](MyDialog* d) { EXPECT_EQ(d->qualitySlider->GetValue(), 70); },
         [](wxCodecInfo& i) { EXPECT_EQ(i.quality, 70u); }},
        {"ProRes in MP4", OVT_PLUGIN_MP4,
         [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; },
         [](MyDialog* d) {
             EXPECT_EQ(d->codecChoice->GetStringSelection(), CodecEntryText(OVT_CODEC_H264));
             EXPECT_TRUE(HelpShown(d).StartsWith("Video : H264 Q=70")) << HelpShown(d);
         },
         [](wxCodecInfo& i) { EXPECT_EQ(i.videoCodec, OVT_CODEC_H264); }},
        {"GIF in MP4", OVT_PLUGIN_MP4, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_GIF; }, none,
         [](wxCodecInfo& i) { EXPECT_EQ(i.videoCodec, OVT_CODEC_H264); }},
        {"codec 0", OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_NONE; }, none,
         [](wxCodecInfo& i) { EXPECT_EQ(i.videoCodec, OVT_CODEC_H264); }},
        {"bitrate NaN", OVT_PLUGIN_MOV, [nan](wxCodecInfo& i) { i.bitrateMbps = nan; },
         [](MyDialog* d) { EXPECT_EQ(d->bitrateSlider->GetValueDRounded(), 4.0); },
         [](wxCodecInfo& i) { EXPECT_EQ(i.bitrateMbps, 4.0); }},
        {"file size infinite", OVT_PLUGIN_MOV, [inf](wxCodecInfo& i) { i.fileSizeGB = inf; },
         [](MyDialog* d) { EXPECT_EQ(d->fileSizeSlider->GetValueDRounded(), 0.7); },
         [](wxCodecInfo& i) { EXPECT_EQ(i.fileSizeGB, 0.7); }},
        {"negative speed", OVT_PLUGIN_MOV,
         [](wxCodecInfo& i) { i.speed = static_cast<std::uint64_t>(-1); },
         [](MyDialog* d) { EXPECT_EQ(d->speedSlider->GetValue(), 5); },
         [](wxCodecInfo& i) { EXPECT_EQ(i.speed, 5u); }},
        {"tune 9", OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.x264Tune = 9; },
         [](MyDialog* d) { EXPECT_EQ(d->tuneChoice->GetSelection(), 0); },
         [](wxCodecInfo& i) { EXPECT_EQ(i.x264Tune, 1u); }},
        {"marked reset", OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.wasReset = 1; }, none,
         [](wxCodecInfo& i) { EXPECT_EQ(i.quality, 70u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeHost(OVT_HOST_PPRO);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_PPRO, c.container));
        c.spoil(*info);
        RunDialog(info.get(), false, [&](MyDialog* dialog) {
            EXPECT_EQ(info->initialised, 1);
            EXPECT_EQ(info->wasReset, 0);
            c.shown(dialog);
            c.held(*info);
            PressButton(dialog->cancelButton);
        });
        EXPECT_EQ(info->wasReset, 0);
        c.held(*info);
    }
}

TEST_F(SettingsDialogTest, UnknownAudioCodecShowsAutoAndIsStoredOnOk)
{
    MakeHost(OVT_HOST_DESKTOP);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
    info->audioCodec = 7;
    const std::vector<unsigned char> before = Sealed(info.get());
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        EXPECT_TRUE(dialog->audioAutoRadio->GetValue());
        EXPECT_EQ(Sealed(info.get()), before) << "nothing is written back at open";
        PressButton(dialog->okButton);
    });
    EXPECT_EQ(info->audioCodec, 1u);
}

TEST_F(SettingsDialogTest, HostRulesOnMultiRenderAndAlpha)
{
    // After Effects: MultiRender is cleared and saved as 0; Premiere: the alpha depth is saved as 0.
    MakeHost(OVT_HOST_AE);
    auto ae = EditedRecord(OVT_HOST_AE, true);
    RunDialog(ae.get(), false, [&](MyDialog* dialog) {
        EXPECT_FALSE(dialog->multiRenderCheck->GetValue());
        PressButton(dialog->okButton);
    });
    EXPECT_EQ(ae->multiRender, 0);

    MakeHost(OVT_HOST_PPRO);
    auto ppro = EditedRecord(OVT_HOST_PPRO, false);
    RunDialog(ppro.get(), false, [&](MyDialog* dialog) { PressButton(dialog->okButton); });
    EXPECT_EQ(ppro->alphaDepth8, 0);
}

TEST_F(SettingsDialogTest, EncodingSummaryAndPageTextInTheHelpArea)
{
    MakeHost(OVT_HOST_DESKTOP);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        dialog->UpdateExplanation(false, 0);
        EXPECT_TRUE(HelpShown(dialog).StartsWith(
            "Video : H264 Q=70 S=5\nAudio : AAC 256k\nRe-importable into Adobe without color "
            "shift : Yes\n\nWelcome to Ovelta Exporter !"))
            << HelpShown(dialog);
        SelectCodec(dialog, OVT_CODEC_H264_RGB);
        dialog->UpdateExplanation(false, 0);
        EXPECT_TRUE(HelpShown(dialog).Contains("shift : No")) << HelpShown(dialog);
        SelectCodec(dialog, OVT_CODEC_H265);
        dialog->UpdateExplanation(false, 0);
        EXPECT_FALSE(HelpShown(dialog).Contains("Re-importable")) << HelpShown(dialog);

        // A bitrate typed in the spin has no handler of its own; the page text's summary reads
        // the controls afresh.
        ClickRadio(dialog->bitrateRadio);
        dialog->bitrateSlider->SetValue(2.5);
        dialog->bitrateSlider->UpdateFromSpin();
        dialog->UpdateExplanation(false, 0);
        EXPECT_TRUE(HelpShown(dialog).StartsWith("Video : H265 2.5 Mbps S=5")) << HelpShown(dialog);
        PressButton(dialog->cancelButton);
    });
}

// The encoder's status lines: found (Settings page only, green, the place in bold) or missing
// (both pages, red, with the folder where it is expected).
TEST_F(SettingsDialogTest, EncoderStatusFoundAndMissing)
{
    TestFFmpeg* processLocator = TestFFmpeg::instance;
    const std::string emptyFolder = tempHome.path() + "/no-encoder/";
    ::mkdir(emptyFolder.c_str(), 0755);

    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "present" : "missing");
        MakeHost(OVT_HOST_DESKTOP);
        TestFFmpeg* locator =
            new TestFFmpeg(present ? wxString(host->GetFFmpegFolder()) : wxString(emptyFolder),
                           host->errorHandler);
        TestFFmpeg::instance = locator;
        auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
        RunDialog(info.get(), true, [&](MyDialog* dialog) {
            for (int tab : {1, 0}) {
                dialog->currentTab = tab;
                dialog->UpdateExplanation(false, tab);
                const wxString text = HelpShown(dialog);
                const long at = text.Find(present ? "FFTorlin executable was found in "
                                                  : "fftorlin executable was not found");
                const bool expected = tab == 1 || !present;
                ASSERT_EQ(at != wxNOT_FOUND, expected) << text;
                if (!expected)
                    continue;
                wxRichTextAttr style;
                ASSERT_TRUE(dialog->helpText->GetStyle(at + 2, style));
                EXPECT_EQ(style.GetTextColour(),
                          present ? wxColour(15, 160, 5) : wxColour(180, 15, 5));
                if (present) {
                    const wxString place = locator->locationDescription;
                    EXPECT_TRUE(place.StartsWith("Local (")) << place;
                    const long placeAt = text.Find(place);
                    ASSERT_NE(placeAt, wxNOT_FOUND);
                    // The place alone is bold (the style of the characters themselves).
                    wxRichTextAttr inPlace, before;
                    ASSERT_TRUE(dialog->helpText->GetUncombinedStyle(placeAt + 1, inPlace));
                    EXPECT_EQ(inPlace.GetFontWeight(), wxFONTWEIGHT_BOLD);
                    ASSERT_TRUE(dialog->helpText->GetUncombinedStyle(placeAt - 2, before));
                    EXPECT_NE(before.GetFontWeight(), wxFONTWEIGHT_BOLD);
                    EXPECT_TRUE(text.Contains("fftorlin version 4.1-110")) << text;
                } else {
                    EXPECT_TRUE(text.Contains("should be next to the plugins in the folder : " +
                                              wxString(emptyFolder)))
                        << text;
                }
            }
            PressButton(dialog->cancelButton);
        });
        TestFFmpeg::instance = processLocator;
        delete locator;
    }
}

}  // namespace
