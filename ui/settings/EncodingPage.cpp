// The Encoding page: its controls, the grid of labelled rows, and the rules that show, hide and
// enable rows as the codec, tradeoff and host change.
#include "SettingsDialog.h"

#include "DialogIds.h"
#include "bvStyle.h"
#include "kzConditionalGrid.h"
#include "kzSpinSlider.h"
#include "ovtHost.h"
#include "ovtOptionTable.h"
#include "wxCodecInfo.h"

#include <algorithm>
#include <array>

namespace {

const wxString kBitDepths[] = {" 8 bpc", "10 bpc"};
// Entry order matters here and in kChromas: OnVCodecUpdate selects position 0 of both, TV Range
// and Auto, for H.264 RGB.
const wxString kColorRanges[] = {"TV Range", "Full Range"};
const wxString kChromas[] = {"Auto", "YUV 4:2:0", "YUV 4:2:2", "YUV 4:4:4"};
// ApplyProfileRule selects position 2 by number, so Auto High Profiles must stay third.
const wxString kProfiles[] = {"Baseline Profile (Old devices)", "Main Profile (SDTV, QT Player)",
                              "Auto High Profiles (HDTV)"};
const wxString kTunes[] = {"No Tuning", "Animation", "Film", "Grain", "Fast Decode"};
const wxString kHapAlgorithms[] = {"Vidvox / Squish Accelerated [Slow - HQ]",
                                   "Original from FFmpeg [Normal - SQ]",
                                   "JMP Preview [Very Fast - Ugly & Blocky]"};
const wxString kVrModes[] = {"None",
                             "Auto (PPro / AME CC 2019)",
                             "VR360 - Monoscopic",
                             "VR360 - Stereoscopic Left-Right",
                             "VR360 - Stereoscopic Top-Bottom (YouTube)",
                             "VR180 - Monoscopic",
                             "VR180 - Stereoscopic Left-Right",
                             "VR180 - Stereoscopic Top-Bottom"};

// Layout of one grid row. Rows marked `hostLayout` take their border from the host's layout flag.
struct RowLayout {
    const char* label;
    // The id HelpTextFor looks the label up by. The BitRate, FileSize and Workflow labels carry
    // the id of their row's control, so a lookup by id alone can find either window.
    int labelId;
    // Rows without wxEXPAND (Tradeoff, Alpha Depth, Audio Codec) hold radio buttons and keep their
    // natural width.
    int flag;
    int border;
    bool hostLayout;
    bool separator;
};

// The design also pulled three sliders 2 pixels to the right; GTK's sliders keep their own inset,
// and the pull would cut their end off at the page's edge.
constexpr int kExpandTop = wxEXPAND | wxTOP;

// Read by position with the ROW_ constants, like the controls and sizers arrays in
// CreateEncodingPanel; a row added or moved must change in all of these together.
const RowLayout kRows[ROW_COUNT] = {
    {"Video Codec", ID_CODEC_LABEL, kExpandTop, 0, true, false},
    {"Tradeoff", ID_TRADEOFF_LABEL, wxTOP, 0, false, false},
    {"Quality", ID_QUALITY_LABEL, kExpandTop, -2, false, false},
    {"BitRate", ID_BITRATE_SLIDER, kExpandTop, -2, false, false},
    {"FileSize", ID_FILESIZE_SLIDER, kExpandTop, -2, false, false},
    {"Speed", ID_SPEED_LABEL, kExpandTop, -2, false, false},
    {"Alpha Depth", ID_ALPHA_DEPTH_LABEL, wxTOP, 0, false, false},
    {"Colors", ID_COLORS_LABEL, kExpandTop, 0, true, false},
    {"Misc", ID_MISC_LABEL, kExpandTop, 0, true, false},
    {"GOP", ID_GOP_LABEL, kExpandTop, -2, false, false},
    {"Algorithm", ID_HAP_ALGORITHM_LABEL, kExpandTop, 0, false, false},
    {"Compression", ID_COMPRESSION_LABEL, kExpandTop, 0, false, false},
    {"Chunks", ID_CHUNKS_LABEL, kExpandTop, -2, false, false},
    {"Audio Codec", ID_AUDIO_CODEC_LABEL, wxTOP, 0, false, true},
    {"Audio Bitrate", ID_AUDIO_BITRATE_LABEL, kExpandTop, -2, false, false},
    {"VR Meta", ID_VR_LABEL, kExpandTop, 0, true, true},
    {"Streaming", ID_STREAMING_LABEL, kExpandTop, 0, false, false},
    {"Downscale", ID_GIF_DOWNSCALE_LABEL, kExpandTop, -2, false, false},
    {"Quality", ID_GIF_QUALITY_LABEL, kExpandTop, -2, false, false},
    {"Workflow", ID_MULTI_RENDER_CHECK, kExpandTop, 0, false, false},
    {"", ID_UNIQUE_MARKERS_LABEL, kExpandTop, 0, false, false},
};

// Space between rows, in design pixels. GTK's choices and spin buttons are about twice as tall as
// the controls the design spaced its rows for, so every row gets one small even gap instead; the
// page then fits a 720-pixel screen with every row its codec can show.
constexpr double kRowGap = 6;

// N comes from the array itself, so the entry count passed to wxChoice follows any change to a
// table.
template <size_t N>
wxChoice* NewChoice(wxWindow* parent, int id, const wxString (&entries)[N])
{
    return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, static_cast<int>(N), entries);
}

}  // namespace

// Builds the page in a fixed order: controls first, then colours and registration, then one grid
// item per row, then the starting tradeoff and the option bindings. It needs host, pages[0],
// workInfo and codecList ready, and CompressionMethodUpdate near the end already shows and hides
// rows of the finished grid.
void MyDialog::CreateEncodingPanel()
{
    wxWindow* page = pages[0];
    const int labelWidth = host->GetScaledIntPixel(76);

    wxArrayString codecEntries;
    // Entries follow codecList, so a selection index is a position in that list, not an OVTCODECS
    // value.
    for (std::uint64_t i = 0; i < codecCount; ++i)
        codecEntries.Add(CodecEntryText(static_cast<OVTCODECS>(codecList[i])));
    codecChoice =
        new wxChoice(page, ID_CODEC_CHOICE, wxDefaultPosition, wxDefaultSize, codecEntries);
    host->SetDarkBGFG(codecChoice);
    // Choice events travel up from the control to the dialog, so the id is needed to keep this
    // handler apart from those for bit depth and chroma.
    Bind(wxEVT_CHOICE, &MyDialog::OnVCodecUpdate, this, ID_CODEC_CHOICE);

    tradeoffSizer = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP opens a new group and the radio buttons created after it join, so creation order
    // decides which exclude each other; the alpha and audio groups below start the same way.
    qualityRadio = new wxRadioButton(page, ID_QUALITY_RADIO, "Quality", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    bitrateRadio = new wxRadioButton(page, ID_BITRATE_RADIO, "BitRate");
    fileSizeRadio = new wxRadioButton(page, ID_FILESIZE_RADIO, "FileSize");
    for (wxRadioButton* radio : {qualityRadio, bitrateRadio, fileSizeRadio}) {
        radio->Bind(wxEVT_RADIOBUTTON, &MyDialog::OnQualityBitrateSelection, this);
        tradeoffSizer->Add(radio, 0, wxRIGHT, host->GetScaledIntPixel(12));
    }

    // Every spin-slider starts at its option's default, within the option's range.
    qualitySlider = NewOptionSlider(page, host, ID_QUALITY_SLIDER, this, "%", nullptr,
                                    static_cast<unsigned long>(labelWidth), false);
    // Bound without an id, so a slider event from any control that reaches the dialog runs this
    // handler, not just one from the quality slider.
    Bind(wxEVT_SLIDER, &MyDialog::OnVQualityUpdate, this);
    bitrateSlider =
        NewOptionSlider(page, host, ID_BITRATE_SLIDER, this, "mbps", &MyDialog::videoBitratePrint,
                        static_cast<unsigned long>(labelWidth), 1, false);
    fileSizeSlider =
        NewOptionSlider(page, host, ID_FILESIZE_SLIDER, this, "GB", &MyDialog::videoFilesizePrint,
                        static_cast<unsigned long>(labelWidth), 1, false);
    speedSlider =
        NewOptionSlider(page, host, ID_SPEED_SLIDER, this, "     ", &MyDialog::videoSpeedX26Print,
                        static_cast<unsigned long>(labelWidth), false);

    alphaDepthSizer = new wxBoxSizer(wxHORIZONTAL);
    alpha8Radio = new wxRadioButton(page, ID_ALPHA8_RADIO, "8 bits", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    alpha16Radio = new wxRadioButton(page, ID_ALPHA16_RADIO, "16 bits");
    for (wxRadioButton* radio : {alpha8Radio, alpha16Radio})
        alphaDepthSizer->Add(radio, 0, wxRIGHT, host->GetScaledIntPixel(12));

    colorsSizer = new wxBoxSizer(wxHORIZONTAL);
    bitDepthChoice = NewChoice(page, ID_BIT_DEPTH_CHOICE, kBitDepths);
    colorRangeChoice = NewChoice(page, ID_COLOR_RANGE_CHOICE, kColorRanges);
    chromaChoice = NewChoice(page, ID_CHROMA_CHOICE, kChromas);
    colorsSizer->Add(bitDepthChoice, 1, wxRIGHT, 4);
    colorsSizer->Add(colorRangeChoice, 1, wxLEFT | wxRIGHT, 4);
    colorsSizer->Add(chromaChoice, 1, wxLEFT, 4);
    Bind(wxEVT_CHOICE, &MyDialog::OnH26ColorDepthUpdate, this, ID_BIT_DEPTH_CHOICE);
    Bind(wxEVT_CHOICE, &MyDialog::OnH26ColorChromaUpdate, this, ID_CHROMA_CHOICE);

    miscSizer = new wxBoxSizer(wxHORIZONTAL);
    profileChoice = NewChoice(page, ID_PROFILE_CHOICE, kProfiles);
    tuneChoice = NewChoice(page, ID_TUNE_CHOICE, kTunes);
    // The profile's entries are the longer ones: it gets two thirds of the row, so the row is no
    // wider than twice the tune choice's need.
    miscSizer->Add(tuneChoice, 1, wxRIGHT, 4);
    miscSizer->Add(profileChoice, 2, wxLEFT, 4);

    gopSlider =
        NewOptionSlider(page, host, ID_GOP_SLIDER, this, "Frames", &MyDialog::videoKeyintPrint,
                        static_cast<unsigned long>(host->GetScaledIntPixel(100)), false);
    hapAlgorithmChoice = NewChoice(page, ID_HAP_ALGORITHM_CHOICE, kHapAlgorithms);
    disableSnappyCheck =
        new wxCheckBox(page, ID_DISABLE_SNAPPY_CHECK, "Disable Snappy compression");
    disableSnappyCheck->Bind(wxEVT_CHECKBOX, &MyDialog::OnHapCompressCheck, this);
    chunksSlider =
        NewOptionSlider(page, host, ID_CHUNKS_SLIDER, this, "Core(s)", nullptr, 0, false);

    audioCodecSizer = new wxBoxSizer(wxHORIZONTAL);
    audioAutoRadio = new wxRadioButton(page, ID_AUDIO_AUTO_RADIO, "Auto", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
    audioAacRadio = new wxRadioButton(page, ID_AUDIO_AAC_RADIO, "AAC");
    audioWaveRadio = new wxRadioButton(page, ID_AUDIO_WAVE_RADIO, "WAVE (Uncompressed)");
    for (wxRadioButton* radio : {audioAutoRadio, audioAacRadio, audioWaveRadio}) {
        // The audio radios share the codec handler because the choice of audio codec decides
        // whether the bitrate row is shown.
        radio->Bind(wxEVT_RADIOBUTTON, &MyDialog::OnVCodecUpdate, this);
        audioCodecSizer->Add(radio, 0, wxRIGHT, host->GetScaledIntPixel(12));
    }
    audioBitrateSlider = NewOptionSlider(page, host, ID_AUDIO_BITRATE_SLIDER, this, "Per Stereo",
                                         &MyDialog::abitratePrint, 0, true);

    vrChoice = NewChoice(page, ID_VR_CHOICE, kVrModes);
    fastStartCheck =
        new wxCheckBox(page, ID_FAST_START_CHECK, "Fast Start : prepare for streaming");
    gifDownscaleSlider = NewOptionSlider(page, host, ID_GIF_DOWNSCALE_SLIDER, this, "%",
                                         &MyDialog::gifPrint, 0, true);
    gifQualitySlider =
        NewOptionSlider(page, host, ID_GIF_QUALITY_SLIDER, this, "%", &MyDialog::gifPrint, 0, true);
    multiRenderCheck = new wxCheckBox(
        page, ID_MULTI_RENDER_CHECK,
        "MultiRender : batch export parts of the timeline according to its markers prefixed by _");
    multiRenderCheck->Bind(wxEVT_CHECKBOX, &MyDialog::OnWorkflowClick, this);
    uniqueMarkersCheck = new wxCheckBox(
        page, ID_UNIQUE_MARKERS_CHECK,
        "Remove duplicates and export only uniquely named Markers (Adobe bug workaround)");

    for (wxWindow* w : std::initializer_list<wxWindow*>{
             qualityRadio, bitrateRadio, fileSizeRadio, alpha8Radio, alpha16Radio, bitDepthChoice,
             colorRangeChoice, chromaChoice, profileChoice, tuneChoice, hapAlgorithmChoice,
             disableSnappyCheck, audioAutoRadio, audioAacRadio, audioWaveRadio, vrChoice,
             fastStartCheck, multiRenderCheck, uniqueMarkersCheck}) {
        host->SetBGFG(w);
    }
    for (kzSpinSlider* s :
         {qualitySlider, bitrateSlider, fileSizeSlider, speedSlider, gopSlider, chunksSlider,
          audioBitrateSlider, gifDownscaleSlider, gifQualitySlider}) {
        host->SetBGFG(s);
    }
    // Covers the controls only; the row labels come with the grid items and are registered in the
    // loop that makes them.
    for (wxWindow* w : page->GetChildren())
        AddComponent(w);

    // The grid, one row per option, in display order.
    const std::array<wxWindow*, ROW_COUNT> controls = {codecChoice,
                                                       nullptr,
                                                       qualitySlider,
                                                       bitrateSlider,
                                                       fileSizeSlider,
                                                       speedSlider,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       gopSlider,
                                                       hapAlgorithmChoice,
                                                       disableSnappyCheck,
                                                       chunksSlider,
                                                       nullptr,
                                                       audioBitrateSlider,
                                                       vrChoice,
                                                       fastStartCheck,
                                                       gifDownscaleSlider,
                                                       gifQualitySlider,
                                                       multiRenderCheck,
                                                       uniqueMarkersCheck};
    // Each row has its content in exactly one of the two arrays: Tradeoff, Alpha Depth, Colors,
    // Misc and Audio Codec use a sizer, the others a single control.
    const std::array<wxSizer*, ROW_COUNT> sizers = {
        nullptr,     tradeoffSizer, nullptr, nullptr, nullptr, nullptr, alphaDepthSizer,
        colorsSizer, miscSizer,     nullptr, nullptr, nullptr, nullptr, audioCodecSizer,
        nullptr,     nullptr,       nullptr, nullptr, nullptr, nullptr, nullptr};

    encodingGrid = new kzConditionalGrid(page, host, host->GetColor(4), 0, 0, 12);
    page->SetSizer(encodingGrid);
    const bool hostLayout = host->layoutFlag != 0;
    const int gap = host->GetScaledIntPixel(kRowGap);
    for (int r = 0; r < ROW_COUNT; ++r) {
        const RowLayout& row = kRows[r];
        // Colors, for example, gets -4 when the host's layoutFlag is set and its own 0 otherwise,
        // while Quality keeps -2 in both cases.
        const int border = row.hostLayout && hostLayout ? -4 : row.border;
        const int space = r == ROW_CODEC ? 0 : gap;
        kzConditionalGridItem* item =
            sizers[r]
                ? new kzConditionalGridItem(row.label, sizers[r], page, host, false, row.flag,
                                            border, space, row.labelId, row.separator)
                : new kzConditionalGridItem(row.label, controls[r], page, host, false, row.flag,
                                            border, space, row.labelId, row.separator);
        encodingGrid->AddItem(item);
        AddComponent(item->Label());
    }
    // One label column for every codec: rows come and go, the controls stay where they are.
    int labelColumn = 0;
    // Rows are measured whether shown or not, so a label that first appears with another codec
    // still fits the column.
    for (int r = 0; r < ROW_COUNT; ++r)
        labelColumn = std::max(labelColumn, encodingGrid->GetItem(r)->Label()->GetBestSize().x);
    for (int r = 0; r < ROW_COUNT; ++r)
        encodingGrid->GetItem(r)->Label()->SetMinSize(wxSize(labelColumn, -1));

    // Must precede CompressionMethodUpdate, which ticks the radio and picks the visible slider
    // from selectedTradeoff.
    selectedTradeoff = static_cast<int>(OptionRow(ID_QUALITY_RADIO).DefaultRaw());
    CompressionMethodUpdate();
    encodingGrid->Layout();
    encodingGrid->AddGrowableCol(1, 1);
    encodingGrid->Layout();
    BindOptionControls();
}

// Keeps the profile choice in step with workInfo->precisionNeeded, so its callers run
// SaveOptionsBack first. When precision is needed, Auto High Profiles is forced and the choice
// locked; when the need ends, the choice opens again with that selection still in place.
void MyDialog::ApplyProfileRule()
{
    // The test after this returns when both sides already agree, for example precision needed and
    // profileEnabled 0; that leaves the user's selection alone and skips a needless layout.
    const bool precision = workInfo->precisionNeeded != 0;
    if (!precision == (profileEnabled != 0))
        return;
    profileEnabled = precision ? 0 : 1;
    if (precision) {
        profileChoice->SetSelection(2);
        profileChoice->Disable();
    } else {
        profileChoice->Enable();
    }
    CompressionMethodUpdate();
}

// Runs for the codec choice and for the audio radios. It stores the controls in workInfo, settles
// the colour choices and the profile, rebuilds the set of visible rows from nothing, then lets
// CompressionMethodUpdate pick the tradeoff row. Since it starts from all rows hidden, no row
// state of the former codec can linger.
void MyDialog::OnVCodecUpdate(wxCommandEvent&)
{
    // workInfo still describes the former selection until this call, and the codec read next comes
    // from it.
    SaveOptionsBack();
    const bool rgb = workInfo->videoCodec == OVT_CODEC_H264_RGB;
    colorRangeChoice->Enable(!rgb);
    chromaChoice->Enable(!rgb);
    if (rgb) {
        colorRangeChoice->SetSelection(0);
        chromaChoice->SetSelection(0);
    }
    // Setting a selection from code sends no event, so the forced colour choices have to be stored
    // here before ApplyProfileRule reads workInfo.
    SaveOptionsBack();
    ApplyProfileRule();

    const OVTCODECS codec = workInfo->videoCodec;
    const bool youtube = codec == OVT_CODEC_H264_YOUTUBE;
    kzConditionalGrid* grid = encodingGrid;
    grid->ShowAll(false);
    grid->Show(ROW_CODEC, true);
    // Cleared for every codec and set again for family 1 only, so with other families no quality,
    // bitrate or file size row appears.
    allowQualityRow = allowBitrateRow = allowFileSizeRow = 0;
    if (workInfo->codecFamily == 3) {
        grid->Show(ROW_HAP_COMPRESSION, true);
        grid->Show(ROW_HAP_CHUNKS, true);
    }
    if (workInfo->codecFamily == 1) {
        allowQualityRow = allowBitrateRow = allowFileSizeRow = 1;
        // Starts from every row and takes away what does not apply; rows such as GIF and Alpha
        // Depth that this shows are decided again further down, so those calls must stay after it.
        grid->ShowAll(true);
        grid->Show(ROW_COLORS, !youtube);
        profileEnabled = workInfo->precisionNeeded ? 0 : 1;
        grid->Show(ROW_HAP_ALGORITHM, false);
        grid->Show(ROW_HAP_COMPRESSION, false);
        grid->Show(ROW_HAP_CHUNKS, false);
        // The tune and profile in this row are x264 settings, so H.265 goes without it; H.264
        // YouTube also loses colours, tradeoff and GOP, which leaves Speed as its encoding
        // setting.
        grid->Show(ROW_MISC, codec != OVT_CODEC_H265 && !youtube);
        for (int row : {ROW_TRADEOFF, ROW_QUALITY, ROW_BITRATE, ROW_GOP})
            grid->Show(row, !youtube);
    }
    grid->Show(ROW_ALPHA_DEPTH, notPremiereFamily && workInfo->isProRes4444);
    grid->Show(ROW_HAP_ALGORITHM, codec == OVT_CODEC_HAP);
    grid->Show(ROW_GIF_DOWNSCALE, codec == OVT_CODEC_GIF);
    grid->Show(ROW_GIF_QUALITY, codec == OVT_CODEC_GIF);
    grid->Show(ROW_AUDIO_CODEC, !workInfo->audioCodecFixed);
    grid->Show(ROW_AUDIO_BITRATE, workInfo->audioCodec == 2);
    grid->Show(ROW_VR, !workInfo->hideVrRow);
    grid->Show(ROW_STREAMING, !workInfo->hideStreamingRow);

    grid->Show(ROW_WORKFLOW, false);
    grid->Show(ROW_UNIQUE_MARKERS, false);
    if (host->isPremiereFamily) {
        grid->Show(ROW_WORKFLOW, true);
        grid->Show(ROW_UNIQUE_MARKERS, multiRenderCheck->GetValue());
    }
    // Has to follow the calls above, since ShowAll(true) also showed the three tradeoff rows; this
    // narrows them to the selected one.
    CompressionMethodUpdate();

    // Puts the quality and GOP held in workInfo into their sliders, then stores all controls again
    // so both sides agree.
    qualitySlider->SetValue(static_cast<long long>(workInfo->quality));
    gopSlider->SetValue(static_cast<long long>(workInfo->gop));
    SaveOptionsBack();
    mainPanel->Layout();
    mainPanel->Refresh();
}

// Shows at most one of the three rate rows: selectedTradeoff 1, 2 or 3 stands for quality, bitrate
// or file size, and the matching allow flag must be set too. With 2 and allowBitrateRow 1 only
// BitRate appears; with all flags 0 none does. H.264 YouTube shows none whatever the flags.
void MyDialog::CompressionMethodUpdate()
{
    (void)ShowRadioGroupValue({qualityRadio, bitrateRadio, fileSizeRadio},
                              OptionRow(ID_QUALITY_RADIO),
                              static_cast<std::uint64_t>(selectedTradeoff));
    if (workInfo->videoCodec == OVT_CODEC_H264_YOUTUBE) {
        encodingGrid->Show(ROW_QUALITY, false);
        encodingGrid->Show(ROW_BITRATE, false);
        encodingGrid->Show(ROW_FILESIZE, false);
    } else {
        encodingGrid->Show(ROW_QUALITY, selectedTradeoff == 1 && allowQualityRow);
        encodingGrid->Show(ROW_BITRATE, selectedTradeoff == 2 && allowBitrateRow);
        encodingGrid->Show(ROW_FILESIZE, selectedTradeoff == 3 && allowFileSizeRow);
    }
    encodingGrid->Layout();
}

void MyDialog::OnQualityBitrateSelection(wxCommandEvent&)
{
    selectedTradeoff = static_cast<int>(
        RadioGroupValue({qualityRadio, bitrateRadio, fileSizeRadio}, OptionRow(ID_QUALITY_RADIO)));
    CompressionMethodUpdate();
}

void MyDialog::OnVQualityUpdate(wxCommandEvent&)
{
    // Stored first so ApplyProfileRule judges the new quality; the two colour handlers below and
    // UpdateProfile depend on the same order.
    SaveOptionsBack();
    ApplyProfileRule();
}

void MyDialog::OnH26ColorDepthUpdate(wxCommandEvent&)
{
    SaveOptionsBack();
    ApplyProfileRule();
}

void MyDialog::OnH26ColorChromaUpdate(wxCommandEvent&)
{
    SaveOptionsBack();
    ApplyProfileRule();
}

void MyDialog::UpdateProfile()
{
    SaveOptionsBack();
    ApplyProfileRule();
}

// Answers from the last SaveOptionsBack; a control changed since then is not counted.
bool MyDialog::ShowX26Profiles() { return workInfo->precisionNeeded == 0; }

void MyDialog::EncodingCGUpdate() { encodingGrid->Layout(); }

// Disables the chunks row instead of hiding it: chunks matter only with Snappy compression, and
// since the row keeps its place no new layout is needed.
void MyDialog::OnHapCompressCheck(wxCommandEvent&)
{
    encodingGrid->Enable(ROW_HAP_CHUNKS, !disableSnappyCheck->GetValue());
}

void MyDialog::OnWorkflowClick(wxCommandEvent&)
{
    encodingGrid->Show(ROW_UNIQUE_MARKERS, multiRenderCheck->GetValue());
    encodingGrid->Layout();
    // The row changes the page's height; the frame's areas and size follow.
    mainPanel->Layout();
}

// The page keeps the size of its tallest codec (an x26x codec with every row it may show), so the
// dialog does not jump or clip when the user changes codecs.
void MyDialog::ReserveTallestEncodingLayout()
{
    kzConditionalGrid* grid = encodingGrid;
    std::array<bool, ROW_COUNT> shown{};
    // The measuring below shows and hides rows freely, so the current state is kept here and put
    // back at the end.
    for (int r = 0; r < ROW_COUNT; ++r)
        shown[r] = grid->GetItem(r)->shown;

    grid->SetMinSize(wxSize(0, 0));
    // Width is taken over all rows, even ones that never appear together, because any codec's
    // widest row has to fit. The two marker rows are left out for other hosts, where they are
    // never shown and their long text would only widen the page.
    grid->ShowAll(true);
    if (!host->isPremiereFamily) {
        grid->Show(ROW_WORKFLOW, false);
        grid->Show(ROW_UNIQUE_MARKERS, false);
    }
    grid->Layout();
    const int width = grid->CalcMin().GetWidth();

    grid->ShowAll(false);
    // Height is taken over rows an x26x codec can show at once: Quality stands in for BitRate and
    // FileSize, as only one of the three is visible at a time.
    for (int row : {ROW_CODEC, ROW_TRADEOFF, ROW_QUALITY, ROW_SPEED, ROW_COLORS, ROW_MISC, ROW_GOP,
                    ROW_AUDIO_CODEC, ROW_AUDIO_BITRATE, ROW_VR, ROW_STREAMING}) {
        grid->Show(row, true);
    }
    if (host->isPremiereFamily) {
        grid->Show(ROW_WORKFLOW, true);
        grid->Show(ROW_UNIQUE_MARKERS, true);
    }
    grid->Layout();
    const int height = grid->CalcMin().GetHeight();

    for (int r = 0; r < ROW_COUNT; ++r)
        grid->Show(r, shown[r]);
    grid->Layout();
    grid->SetMinSize(wxSize(width, height));

    // Both pages take the width of the wider one, so the help area stays put when tabs change.
    const int pagesWidth =
        std::max(pages[0]->GetBestSize().GetWidth(), pages[1]->GetBestSize().GetWidth());
    // Only the width is fixed; -1 leaves the height to each page.
    pages[0]->SetMinSize(wxSize(pagesWidth, -1));
    pages[1]->SetMinSize(wxSize(pagesWidth, -1));
}
