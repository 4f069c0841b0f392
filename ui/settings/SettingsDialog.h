// The codec settings dialog: the frame's two pages filled with the Encoding and Settings pages,
// the hover-help area beside them, and the record round trip (working copy, restore, write-back).
#pragma once

#include "OptionControls.h"
#include "bvPopup.h"
#include "ovtTypes.h"

#include <wx/wx.h>

#include <cstdint>

class kzConditionalGrid;
class kzSpinSlider;
class ovtHost;
class TestFFmpeg;
class wxCodecInfo;
class wxFlexGridSizer;

// Rows of the Encoding page's grid, in display order.
enum EncodingRow : int {
    ROW_CODEC = 0,
    ROW_TRADEOFF,
    ROW_QUALITY,
    ROW_BITRATE,
    ROW_FILESIZE,
    ROW_SPEED,
    ROW_ALPHA_DEPTH,
    ROW_COLORS,
    ROW_MISC,
    ROW_GOP,
    ROW_HAP_ALGORITHM,
    ROW_HAP_COMPRESSION,
    ROW_HAP_CHUNKS,
    ROW_AUDIO_CODEC,
    ROW_AUDIO_BITRATE,
    ROW_VR,
    ROW_STREAMING,
    ROW_GIF_DOWNSCALE,
    ROW_GIF_QUALITY,
    ROW_WORKFLOW,
    ROW_UNIQUE_MARKERS,
    ROW_COUNT
};

// The codecs in the order the codec choice lists them; the trailing 0 ends the table.
extern const OVTCODECS kCodecOrder[16];
// Feature column (A: alpha, I: interlacing) followed by the codec's display name.
wxString CodecEntryText(OVTCODECS codec);

// Squared distance of a point from a rectangle (0 inside it or on its edge): the hover help explains
// a control while the pointer is less than 3 pixels away from it.
int square(int v);
int DistanceRectPoint(wxRect rect, wxPoint point);

class MyDialog : public bvPopup {
public:
    MyDialog(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
             wxCodecInfo* info, ovtHost* host, long style, bool openOnSettings);
    ~MyDialog() override;

    // Frame hooks.
    void BeforeClosing(bool ok, bool save) override;
    void MouseActive() override;
    void NewVersionFoundOnline(unsigned long build) override;
    void TabUpdated(bool byUser) override;

    // Record round trip.
    void SaveOptionsBack();
    // Saves the Settings page with the global settings; false when they could not be kept (the
    // host's saveProblem says why).
    bool SaveSettings();
    void SetDefault();
    void ffdirUpdate();
    void SaveOptions();
    void SaveChoice(int* out, wxChoice* choice, int fallback, int low, int high,
                    const std::uint64_t* table);

    // Pages.
    void CreateEncodingPanel();
    void CreateSettingsPanel();
    void CreateFAQPanel();

    // Encoding page handlers and rules.
    void OnVCodecUpdate(wxCommandEvent& event);
    void OnQualityBitrateSelection(wxCommandEvent& event);
    void OnVQualityUpdate(wxCommandEvent& event);
    void OnH26ColorDepthUpdate(wxCommandEvent& event);
    void OnH26ColorChromaUpdate(wxCommandEvent& event);
    void OnHapCompressCheck(wxCommandEvent& event);
    void OnWorkflowClick(wxCommandEvent& event);
    void CompressionMethodUpdate();
    void UpdateProfile();
    bool ShowX26Profiles();
    void EncodingCGUpdate();

    // Label printers of the spin-sliders.
    static int quantizeAudioBitrate(int kbps);
    static bool videoBitratePrint(double mbps, wxString& text);
    static bool videoFilesizePrint(double gb, wxString& text);
    static bool videoSpeedX26Print(int step, wxString& text);
    static bool videoKeyintPrint(int gop, wxString& text);
    static bool abitratePrint(int kbps, wxString& text);
    static bool gifPrint(int step, wxString& text);

    // Hover help.
    void UpdateHelpWindows();
    void UpdateHelpWindowsRec(wxWindow* page);
    bool UpdateHelpWindowsAdd(wxWindow& window);
    void UpdateExplanation(bool fromMouse, int tab);

    struct HelpArea {
        wxRect rect;
        int id = -1;
    };

    int helpCount = 0;
    HelpArea helpAreas[100];
    wxCodecInfo* callerInfo = nullptr;
    wxCodecInfo* workInfo = nullptr;
    int currentHelpId = -1;
    int shownHelpId = -2;
    wxChoice* codecChoice = nullptr;
    kzSpinSlider* qualitySlider = nullptr;
    kzSpinSlider* bitrateSlider = nullptr;
    kzSpinSlider* fileSizeSlider = nullptr;
    kzSpinSlider* gopSlider = nullptr;
    wxChoice* vrChoice = nullptr;
    wxChoice* hapAlgorithmChoice = nullptr;
    kzSpinSlider* gifDownscaleSlider = nullptr;
    kzSpinSlider* gifQualitySlider = nullptr;
    wxBoxSizer* tradeoffSizer = nullptr;
    unsigned char allowQualityRow = 1;
    unsigned char allowBitrateRow = 1;
    unsigned char allowFileSizeRow = 1;
    wxRadioButton* qualityRadio = nullptr;
    wxRadioButton* bitrateRadio = nullptr;
    wxRadioButton* fileSizeRadio = nullptr;
    wxBoxSizer* audioCodecSizer = nullptr;
    wxRadioButton* audioAutoRadio = nullptr;
    wxRadioButton* audioAacRadio = nullptr;
    wxRadioButton* audioWaveRadio = nullptr;
    int selectedTradeoff = 1;
    wxBoxSizer* alphaDepthSizer = nullptr;
    wxRadioButton* alpha8Radio = nullptr;
    wxRadioButton* alpha16Radio = nullptr;
    unsigned char notPremiereFamily = 0;
    kzSpinSlider* speedSlider = nullptr;
    wxCheckBox* fastStartCheck = nullptr;
    wxBoxSizer* colorsSizer = nullptr;
    wxChoice* bitDepthChoice = nullptr;
    wxChoice* colorRangeChoice = nullptr;
    wxChoice* chromaChoice = nullptr;
    wxBoxSizer* miscSizer = nullptr;
    wxChoice* profileChoice = nullptr;
    wxChoice* tuneChoice = nullptr;
    wxCheckBox* disableSnappyCheck = nullptr;
    kzSpinSlider* chunksSlider = nullptr;
    kzSpinSlider* audioBitrateSlider = nullptr;
    wxCheckBox* multiRenderCheck = nullptr;
    wxCheckBox* uniqueMarkersCheck = nullptr;
    std::uint64_t codecCount = 0;
    std::uint64_t codecList[16] = {};
    std::uint64_t codecIndex[16] = {};
    wxFlexGridSizer* settingsGrid = nullptr;
    kzConditionalGrid* encodingGrid = nullptr;
    wxCheckBox* avx512Check = nullptr;
    wxCheckBox* openDirCheck = nullptr;
    wxCheckBox* writeLogCheck = nullptr;
    wxCheckBox* xmpCheck = nullptr;
    wxCheckBox* timecodeCheck = nullptr;
    wxCheckBox* appendOptionsCheck = nullptr;
    TestFFmpeg* encoderLocator = nullptr;
    wxColour foundColour{15, 160, 5};
    wxColour missingColour{180, 15, 5};
    unsigned char profileEnabled = 1;
    ovtHost* host = nullptr;

private:
    // The Encoding controls that show their option one-to-one, bound once the page is built.
    void BindOptionControls();
    void RestoreEncodingControls();
    void RestoreSettingsChecks();
    void ApplyProfileRule();
    void ReserveTallestEncodingLayout();
    // Gives the dialog the size its content needs, within the screen, and centres it there (the
    // frame caps sizes at 1024 pixels and centres before its final size is known).
    void FitToScreen(bool resize);
    void DrawExplanation(const wxString& text, bool withEncoderStatus);
    bool CodecListed(std::uint64_t codec) const;
    // Position of a codec in the codec choice; the first entry for a codec that is not listed.
    int CodecPosition(std::uint64_t codec) const;

    OptionControls optionControls;
};
