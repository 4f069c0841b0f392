// Construction of the codec settings dialog, its size on the screen and its closing hooks. The
// record round trip is in DialogRecord.cpp, the global settings' check boxes in SettingsPage.cpp.
#include "SettingsDialog.h"

#include "DialogIds.h"
#include "DialogNotice.h"
#include "HelpTexts.h"
#include "TestFFmpeg.h"
#include "bksHostDialog.h"
#include "bvStyle.h"
#include "bvWXUtils.h"
#include "kzConditionalGrid.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtUpdateCheck.h"
#include "wxCodecInfo.h"

#include <wx/display.h>
#include <wx/richtext/richtextctrl.h>

namespace {

// Narrowest help area, in design pixels: some fifty characters a line.
constexpr double kHelpMinWidth = 260;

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

void MyDialog::ffdirUpdate()
{
    // The help area shows the search's outcome.
    (void)encoderLocator->findFFmpeg(false);
    UpdateExplanation(false, -1);
}

void MyDialog::BeforeClosing(bool ok, bool save)
{
    if (!(ok && save))
        return;
    SaveOptionsBack();
    callerInfo->CopyParamsFrom(workInfo);
    // The choices still reach the caller; the user learns that the settings will not be kept.
    if (!SaveSettings())
        ovtShowDialogNotice(this, wxString(host->saveProblem));
}

void MyDialog::NewVersionFoundOnline(unsigned long build) { ovtAskForNewVersion(host, build); }

void MyDialog::CreateFAQPanel() {}
