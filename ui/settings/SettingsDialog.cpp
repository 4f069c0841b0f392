// Construction of the codec settings dialog and the round trip of its record: restore into the
// controls, write-back into the working copy, the global settings, defaults and closing.
#include "SettingsDialog.h"

#include "DialogIds.h"
#include "HelpTexts.h"
#include "TestFFmpeg.h"
#include "bksHostDialog.h"
#include "bvStyle.h"
#include "bvWXUtils.h"
#include "kzConditionalGrid.h"
#include "kzSpinSlider.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtUpdateCheck.h"
#include "wxCodecInfo.h"

#include <wx/display.h>
#include <wx/richtext/richtextctrl.h>

#include <cmath>

namespace {

constexpr double kDefaultBitrateMbps = 4.0;
constexpr double kDefaultFileSizeGB = 0.7;
// Narrowest help area, in design pixels: some fifty characters a line.
constexpr double kHelpMinWidth = 260;

// Selection + 1 when the selection is below `count`, else the fallback; no selection (-1) compares
// as a huge unsigned number.
std::uint32_t OptionFromSelection(const wxChoice* choice, unsigned count, std::uint32_t fallback)
{
    const unsigned selection = static_cast<unsigned>(choice->GetSelection());
    return selection < count ? selection + 1 : fallback;
}

// A real option for the record: the slider's shown value, or the default when the control holds
// something that is not a finite number.
double RealFromSlider(const kzSpinSlider* slider, double fallback)
{
    const double v = slider->GetValueDRounded();
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

MyDialog::MyDialog(wxWindow* parent, const wxString& title, const wxPoint& position,
                   const wxSize& size, wxCodecInfo* info, ovtHost* host_, long style,
                   bool openOnSettings)
    : bvPopup(parent, title, position, size, host_, style), callerInfo(info), host(host_)
{
    workInfo = new wxCodecInfo();
    notPremiereFamily = host->isPremiereFamily ? 0 : 1;
    workInfo->CopyParamsFrom(callerInfo);

    initialTab = openOnSettings ? 1 : 0;
    for (size_t i = 0; i < g_tabsDescCount; ++i) {
        tabDescs[i].name = g_tabsDesc[i].name;
        tabDescs[i].title = g_tabsDesc[i].name;
        tabDescs[i].visible = g_tabsDesc[i].visible;
    }

    Setup();

    codecCount = 0;
    for (std::uint64_t& v : codecList)
        v = 0;
    for (std::uint64_t& v : codecIndex)
        v = 0;
    for (OVTCODECS codec : kCodecOrder) {
        if (codec == OVT_CODEC_NONE)
            continue;
        if (!ovtOS_IsAuthorized(host->isAE != 0, workInfo->container, codec))
            continue;
        codecList[codecCount] = static_cast<std::uint64_t>(codec);
        codecIndex[codec] = codecCount;
        ++codecCount;
    }

    encoderLocator = TestFFmpeg::getInstance(wxString(host->GetFFmpegFolder()), host->errorHandler);

    // The two pages keep their natural width and the help area beside them takes the rest: GTK's
    // controls make the pages wide enough that a fixed share for the help area would push the
    // dialog past a 1280-pixel screen. The guide and the About page, shown without the help area,
    // fill the whole width.
    wxBoxSizer* pagesSizer = new wxBoxSizer(wxHORIZONTAL);
    CreateEncodingPanel();
    CreateSettingsPanel();
    pagesSizer->Add(pages[0], 1, wxEXPAND | wxTOP | wxRIGHT, 16);
    pagesSizer->Add(pages[1], 1, wxEXPAND | wxTOP | wxRIGHT, 16);
    contentSizer->Add(pagesSizer, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 0);
    // The pages' own background reports the pointer too: near no control the help shows the page
    // text, and the pages cover the main panel, which would otherwise never hear of it.
    AddComponent(pages[0]);
    AddComponent(pages[1]);
    if (webView)
        contentSizer->Add(webView, 1, wxEXPAND | wxLEFT | wxRIGHT, -15);
    contentSizer->Add(aboutPanel, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 0);

    wxPanel* helpArea = new wxPanel(mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxBORDER_NONE);
    helpPanel = helpArea;
    host->SetBGFG(helpPanel);
    wxBoxSizer* helpSizer = new wxBoxSizer(wxHORIZONTAL);
    helpText = new wxRichTextCtrl(helpArea, ID_HELP_TEXT, " \n ", wxDefaultPosition, wxDefaultSize,
                                  wxRE_READONLY | wxRE_MULTILINE | wxBORDER_NONE | wxTE_NO_VSCROLL |
                                      wxTE_AUTO_URL);
    helpText->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    helpText->SetBackgroundColour(host->GetColor(0));
    helpText->SetMargins(0, 0);
    // A link in a help text opens through the launcher, which opens web addresses only.
    helpText->Bind(wxEVT_TEXT_URL, [](wxTextUrlEvent& event) { bvOpenURL(event.GetString()); });
    wxSize charSize = helpText->GetFont().GetPixelSize();
    const int lines = wxGetDisplaySize().GetHeight() <= 800 ? 5 : 16;
    // The help panel sets the width; the text only asks for its lines.
    helpText->SetMinSize(wxSize(1, ComputeTextHeight(&charSize, lines)));
    AddComponent(helpText);
    helpSizer->Add(helpText, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 16);
    helpArea->SetSizer(helpSizer);
    currentHelpId = kHelpIdNoPointer;
    shownHelpId = -2;

    helpLine = new kzLinePanel(mainPanel, contentSizer, 1, host->GetColor(4), false, true);
    helpPanel->SetMinSize(wxSize(host->GetScaledIntPixel(kHelpMinWidth), -1));
    contentSizer->Add(helpPanel, 1, wxEXPAND | wxALL, 0);

    SetDefault();
    RestoreEncodingControls();
    RestoreSettingsChecks();

    wxCommandEvent none;
    OnVCodecUpdate(none);
    encodingGrid->Enable(ROW_HAP_CHUNKS, !disableSnappyCheck->GetValue());

    ffdirUpdate();

    ReserveTallestEncodingLayout();
    const bool resize = host->windowWidth == -1 || host->firstRun;
    SetupFinish(resize);
    FitToScreen(resize);
    encodingGrid->Layout();
}

void MyDialog::FitToScreen(bool resize)
{
    // The Encoding page already holds the height of its tallest codec, so the frame's spare height
    // for rows that appear later is not needed; on a 720-pixel screen it would push the buttons
    // off the screen.
    contentSizer->SetMinSize(wxSize(1024, contentHeight - host->extraDialogHeight + 24));
    mainPanel->Layout();

    int display = wxDisplay::GetFromWindow(this);
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    // What the content needs, with the frame's side margin, but never more than the screen.
    wxSize need = ClientToWindowSize(mainSizer->GetMinSize() + wxSize(32, 0));
    need.DecTo(area.GetSize());
    wxSize size = resize ? need : GetSize();
    size.IncTo(need);
    size.DecTo(area.GetSize());
    SetMinSize(need);
    SetSize(size);
    Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}

MyDialog::~MyDialog()
{
    delete workInfo;
    // The grid still lists the row sizers; take them out before they go.
    if (encodingGrid)
        encodingGrid->DetachAll();
    delete tradeoffSizer;
    delete audioCodecSizer;
    delete alphaDepthSizer;
    delete colorsSizer;
    delete miscSizer;
}

bool MyDialog::CodecListed(std::uint64_t codec) const
{
    for (std::uint64_t i = 0; i < codecCount; ++i) {
        if (codecList[i] == codec)
            return true;
    }
    return false;
}

void MyDialog::RestoreEncodingControls()
{
    wxCodecInfo* w = workInfo;
    w->initialised = 1;
    auto invalid = [w] { w->initialised = 0; };

    const std::uint64_t codec = static_cast<std::uint32_t>(w->videoCodec);
    if (codec < 16 && CodecListed(codec)) {
        codecChoice->SetSelection(static_cast<int>(codecIndex[codec]));
    } else {
        codecChoice->SetSelection(0);
        invalid();
    }

    auto restoreChoice = [&invalid](wxChoice* choice, std::uint64_t value, std::uint64_t low,
                                    std::uint64_t high, int fallback) {
        if (value >= low && value <= high) {
            choice->SetSelection(static_cast<int>(value - 1));
        } else {
            choice->SetSelection(fallback);
            invalid();
        }
    };
    restoreChoice(bitDepthChoice, w->bitDepth, 1, 2, 0);
    restoreChoice(colorRangeChoice, w->colorRange, 1, 2, 0);
    restoreChoice(chromaChoice, w->chroma, 1, 4, 0);
    restoreChoice(profileChoice, w->h264Profile, 1, 3, 2);
    restoreChoice(tuneChoice, w->x264Tune, 1, 5, 0);
    restoreChoice(vrChoice, w->vrMeta, 1, 8, 0);
    restoreChoice(hapAlgorithmChoice, w->hapAlgorithm, 1, 3, 1);

    auto restoreInt = [&invalid](kzSpinSlider* slider, std::uint64_t value, std::uint64_t high,
                                 long long fallback) {
        if (value <= high) {
            slider->SetValue(static_cast<long long>(value));
        } else {
            slider->SetValue(fallback);
            invalid();
        }
        slider->UpdateFromSpin();
    };
    restoreInt(qualitySlider, w->quality, 100, 70);
    restoreInt(gopSlider, w->gop, 300, 0);
    restoreInt(speedSlider, w->speed, 8, 5);
    if (w->hapChunks >= 1 && w->hapChunks <= 16) {
        chunksSlider->SetValue(static_cast<long long>(w->hapChunks));
    } else {
        chunksSlider->SetValue(1LL);
        invalid();
    }
    chunksSlider->UpdateFromSpin();

    // NaN and infinities fail the range test like any other value outside it.
    auto restoreReal = [&invalid](kzSpinSlider* slider, double value, double low, double high,
                                  double fallback) {
        if (std::isfinite(value) && value >= low && value <= high) {
            slider->SetValue(value);
        } else {
            slider->SetValue(fallback);
            invalid();
        }
        slider->UpdateFromSpin();
    };
    restoreReal(bitrateSlider, w->bitrateMbps, 0.01, 900.0, kDefaultBitrateMbps);
    restoreReal(fileSizeSlider, w->fileSizeGB, 0.001, 400.0, kDefaultFileSizeGB);

    restoreInt(gifDownscaleSlider, w->gifDownscale, 18, 18);
    restoreInt(gifQualitySlider, w->gifQuality, 18, 18);
    restoreInt(audioBitrateSlider, w->aacBitrate, 512, 0);

    if (w->tradeoff >= 1 && w->tradeoff <= 3) {
        selectedTradeoff = static_cast<int>(w->tradeoff);
        CompressionMethodUpdate();
    } else {
        invalid();
    }

    audioAutoRadio->SetValue(true);
    if (w->audioCodec == 2)
        audioAacRadio->SetValue(true);
    else if (w->audioCodec == 3)
        audioWaveRadio->SetValue(true);

    if (notPremiereFamily) {
        if (w->alphaDepth8)
            alpha8Radio->SetValue(true);
        else
            alpha16Radio->SetValue(true);
    }

    fastStartCheck->SetValue(w->fastStart != 0);
    disableSnappyCheck->SetValue(w->hapSnappy == 0);
    multiRenderCheck->SetValue(w->multiRender != 0);
    if (!host->isPremiereFamily)
        multiRenderCheck->SetValue(false);
    uniqueMarkersCheck->SetValue(w->multiRenderUnique != 0);

    // A record that needed correction, or one marked reset, is acknowledged at once: the caller
    // keeps the corrected options even when the user then cancels.
    if (w->initialised == 0 || w->wasReset) {
        SaveOptionsBack();
        callerInfo->CopyParamsFrom(workInfo);
    }
}

void MyDialog::RestoreSettingsChecks()
{
    avx512Check->SetValue(host->disableAVX512);
    timecodeCheck->SetValue(host->metadataTimecode);
    appendOptionsCheck->SetValue(host->appendEncodingOptions);
    writeLogCheck->SetValue(host->writeLog);
    openDirCheck->SetValue(host->openDirEnd);
    if (xmpCheck && (host->isAE || host->isOtherHost))
        xmpCheck->SetValue(host->enableXmp);
}

void MyDialog::SaveOptionsBack()
{
    wxCodecInfo* w = workInfo;
    w->wasReset = 0;
    w->quality = static_cast<std::uint64_t>(qualitySlider->GetValue());
    w->speed = static_cast<std::uint64_t>(speedSlider->GetValue());
    w->gop = static_cast<std::uint64_t>(gopSlider->GetValue());
    w->hapChunks = static_cast<std::uint64_t>(chunksSlider->GetValue());
    w->gifQuality = static_cast<std::uint64_t>(gifQualitySlider->GetValue());
    w->gifDownscale = static_cast<std::uint64_t>(gifDownscaleSlider->GetValue());
    w->bitrateMbps = RealFromSlider(bitrateSlider, kDefaultBitrateMbps);
    w->fileSizeGB = RealFromSlider(fileSizeSlider, kDefaultFileSizeGB);
    w->alphaDepth8 = notPremiereFamily ? (alpha8Radio->GetValue() ? 1 : 0) : 0;
    w->fastStart = fastStartCheck->GetValue() ? 1 : 0;
    w->tradeoff = static_cast<std::uint32_t>(selectedTradeoff);
    w->hapSnappy = disableSnappyCheck->GetValue() ? 0 : 1;
    w->audioCodec = audioAutoRadio->GetValue() ? 1 : audioAacRadio->GetValue() ? 2 : 3;
    w->aacBitrate = static_cast<std::uint64_t>(
        quantizeAudioBitrate(static_cast<int>(audioBitrateSlider->GetValue())));
    w->multiRender = multiRenderCheck->GetValue() ? 1 : 0;
    w->multiRenderUnique = uniqueMarkersCheck->GetValue() ? 1 : 0;

    const unsigned selection = static_cast<unsigned>(codecChoice->GetSelection());
    std::uint64_t codec = selection < 16 ? codecList[selection] : 0;
    if (codec < OVT_CODEC_FIRST || codec > OVT_CODEC_LAST)
        codec = OVT_CODEC_H264;
    w->videoCodec = static_cast<OVTCODECS>(codec);

    w->bitDepth = OptionFromSelection(bitDepthChoice, 2, 1);
    w->colorRange = OptionFromSelection(colorRangeChoice, 2, 1);
    w->chroma = OptionFromSelection(chromaChoice, 4, 1);
    w->h264Profile = OptionFromSelection(profileChoice, 3, 3);
    w->x264Tune = OptionFromSelection(tuneChoice, 5, 1);
    w->vrMeta = OptionFromSelection(vrChoice, 8, 1);
    w->hapAlgorithm = OptionFromSelection(hapAlgorithmChoice, 3, 2);

    w->initialised = 1;
    w->wasReset = 0;
    wxCodecInfo_Default(w, false);
    wxCodecInfo_SetInfo(w);
}

void MyDialog::SaveSettings()
{
    host->metadataTimecode = timecodeCheck->GetValue();
    host->appendEncodingOptions = appendOptionsCheck->GetValue();
    host->openDirEnd = openDirCheck->GetValue();
    host->writeLog = writeLogCheck->GetValue();
    host->disableAVX512 = avx512Check->GetValue();
    if (xmpCheck && (host->isAE || host->isOtherHost))
        host->enableXmp = xmpCheck->GetValue();
    const wxSize size = GetSize();
    host->windowWidth = static_cast<std::int64_t>(size.GetWidth());
    host->windowHeight = static_cast<std::int64_t>(size.GetHeight());
    host->SaveConfig();
}

void MyDialog::SetDefault()
{
    codecChoice->SetSelection(0);
    qualitySlider->SetValue(70LL);
    bitrateSlider->SetValue(kDefaultBitrateMbps);
    fileSizeSlider->SetValue(kDefaultFileSizeGB);
    speedSlider->SetValue(5LL);
    gopSlider->SetValue(0LL);
    profileChoice->SetSelection(2);
    tuneChoice->SetSelection(0);
    fastStartCheck->SetValue(false);
    vrChoice->SetSelection(0);
    hapAlgorithmChoice->SetSelection(1);
    bitDepthChoice->SetSelection(0);
    colorRangeChoice->SetSelection(0);
    chromaChoice->SetSelection(0);
    gifQualitySlider->SetValue(18LL);
    gifDownscaleSlider->SetValue(18LL);
    multiRenderCheck->SetValue(false);
}

void MyDialog::ffdirUpdate()
{
    // The help area shows the search's outcome.
    (void)encoderLocator->findFFmpeg(false);
    UpdateExplanation(false, -1);
}

void MyDialog::SaveOptions()
{
    SaveOptionsBack();
    callerInfo->CopyParamsFrom(workInfo);
}

void MyDialog::SaveChoice(int* out, wxChoice* choice, int fallback, int low, int high,
                          const std::uint64_t* table)
{
    const int selection = choice->GetSelection();
    const int value =
        table ? static_cast<int>(table[selection < 0 ? 0 : selection]) : selection + 1;
    *out = (low < value && value < high) ? value : fallback;
}

void MyDialog::BeforeClosing(bool ok, bool save)
{
    if (!(ok && save))
        return;
    SaveOptionsBack();
    callerInfo->CopyParamsFrom(workInfo);
    SaveSettings();
}

void MyDialog::NewVersionFoundOnline(unsigned long build) { ovtAskForNewVersion(host, build); }

void MyDialog::CreateFAQPanel() {}
