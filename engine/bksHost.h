// Host object base: what any product of the maker needs (identity, host kind, folders, links,
// colour table, host-wide error handler).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "ovtTypes.h"

class kzErrorHandler;
class wxWindow;
class wxSizer;
class wxTextCtrl;
class kzSpinSlider;

// One library listed on the About page.
struct bksCredit {
    std::string name;
    std::string site;
    std::string link;
};

class bksHost {
public:
    bksHost(BV_PLUGIN plugin, OVT_HOST host, bool skipOnInit);
    virtual ~bksHost();  // does not delete errorHandler
    bksHost(const bksHost&) = delete;
    bksHost& operator=(const bksHost&) = delete;

    virtual void UpdateHostInfo();
    // Host name and flags from `host`, dark palette, host title.
    void SetupAfterDerivedHostInfo();
    void UpdatePopupTitle();

    static void AddFolderPath(std::wstring& path, const std::wstring& name);
    std::wstring GetLocalFolder();
    std::wstring GetFFmpegFolder();
    std::wstring GetFileConfigURL();
    std::wstring GetLogURL();
    // Computes makerFolder and creates it when missing.
    void SetKestrowFolder();

    void WxCreateErrorHandler();
    void WxDeleteErrorHandler();

    // ---- Window styling, implemented by the user-interface library ----
    // Slots 0-14 of `colors`; the light palette is installed by every dialog frame.
    void UpdateStyling(wxWindow* window);
    void UpdateColors();
    // Slots outside 0..14 are refused: SetColor ignores them, GetColor answers opaque black.
    void SetColor(int slot, wxColour colour);
    wxColour GetColor(int slot);
    void SetPixelScale(double scale);
    int GetScaledIntPixel(double value);
    double GetScaledPixel(double value);
    void SetSizeMinMargin(wxWindow* window, wxSizer* sizer, bool resize);
    bool ButtonIsSpecial(wxWindow* window);
    void SetBGFG(wxWindow* window);
    void SetBGFG_(wxWindow* window);
    void SetDarkBGFG(wxWindow* window);
    void SetBGFG(kzSpinSlider* slider);
    void TextSetBGFG(wxTextCtrl* text);
    void ButtonSetBGFG(wxWindow* button);
    void ButtonHover(wxWindow* button);
    void ButtonPressed(wxWindow* button);
    void ButtonLeave(wxWindow* button);
    void ShowAbout(wxWindow* parent, const wxPoint& position);
    // ---- end of window styling ----

    std::wstring pluginFolder;
    int buildNumber = -1;
    std::wstring productName;
    std::wstring versionText;
    std::wstring fullName;
    std::wstring productUrl;
    BV_PRODUCT product = BV_PRODUCT_NONE;
    int extraDialogHeight = 0;
    std::string changelogFileName;
    std::string changelogEntryName;
    std::string changelogUrl;
    std::string userGuideUrl;
    int64_t latestKnownBuild = -1;
    std::string contactUrl;
    std::vector<bksCredit> credits;
    OVT_HOST host = OVT_HOST_NONE;
    std::wstring hostTitle;
    unsigned char layoutFlag = 0;
    unsigned char isAE = 0;
    unsigned char isPPro = 0;
    unsigned char isAME = 0;
    unsigned char isPremiereFamily = 0;
    unsigned char isOtherHost = 0;
    unsigned char skipOnInit = 0;
    std::wstring hostName;
    std::wstring hostVersionText;
    std::wstring popupTitle;
    std::string errorCaption;
    unsigned char colors[15][3] = {};
    bool dark = false;
    const unsigned char* logoPng = nullptr;
    size_t logoPngSize = 0;
    std::wstring encoderFolderName;
    std::wstring configFileName;
    std::wstring logFileName;
    std::wstring makerFolder;
    kzErrorHandler* errorHandler = nullptr;
    double pixelScale = 1.0;
};

// Folder (ending in "/") of the file of the running deliverable; empty when it cannot be found.
std::wstring GetDylibParentFolderPath(BV_PLUGIN plugin);

// The maker's per-user folder, ending in "/": $XDG_CONFIG_HOME/Brenvik/ when that is absolute,
// else $HOME/.config/Brenvik/.
std::wstring bksMakerFolderPath();

// The maker's web site. OVELTA_SITE_BASE, when set, replaces the base address (tests point it at
// a loopback server).
std::string bksSiteBase();
