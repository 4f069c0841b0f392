// Styled dialog frame: tab strip, two content pages for the derived dialog, the user-guide web
// view, the About page, a bottom bar with two links and Cancel/OK, the closing and key rules, and
// the online update check. ShowModal answers 5100 after OK and 5101 after Cancel, Esc or the close
// box.
#pragma once

#include <wx/richtext/richtextctrl.h>
#include <wx/webview.h>
#include <wx/wx.h>

#include "bvGuideNavigation.h"  // the user-guide view's navigation rule
#include "kzTabs.h"

class bksHost;
class bksHostDialog;
class MyThread;

constexpr int kPopupResultOK = 5100;
constexpr int kPopupResultCancel = 5101;
constexpr int kPopupOkId = 2;
constexpr int kPopupCancelId = 3;
constexpr int kPopupMainPanelId = 1;
constexpr int kPopupExitMenuId = 5006;

class bvPopup : public wxDialog {
public:
    bvPopup(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
            bksHost* host, long style);
    ~bvPopup() override;

    void Setup();
    void SetupFinish(bool resize);
    void UpdateTabSelection(int tab);
    void ComputeMaxHeightTabs();
    void AddComponent(wxEvtHandler* window);
    void StylizeButton(wxButton* button);
    void connectKeyDownEvent(wxWindow* window);
    void ResetFirstScreenLocation();

    // Hooks for the derived dialog, in this order.
    virtual void BeforeClosing(bool ok, bool save);
    virtual void MouseActive();
    virtual void NewVersionFoundOnline(unsigned long build);
    virtual void TabUpdated(bool byUser);

    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    void OnButtonOK(wxCommandEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnTabSelection(wxCommandEvent& event);
    void OnMousemove(wxMouseEvent& event);
    void OnChildWindowEnter(wxMouseEvent& event);
    void OnChildLeaveEnter(wxMouseEvent& event);
    void OnButtonHover(wxMouseEvent& event);
    void OnButtonLeave(wxMouseEvent& event);
    void OnButtonPressed(wxMouseEvent& event);
    void OnWebviewNavigating(wxWebViewEvent& event);
    void OnWebviewLoaded(wxWebViewEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnActivateEvent(wxActivateEvent& event);

    // Update check.
    void OnDownloadThread(wxCommandEvent& event);
    void OnDownloadThreadEnd(wxCommandEvent& event);
    void OnDownloadThreadUpdate(wxCommandEvent& event);
    void DownloadThreadClose();

    // The guide address the view shows; "about:blank" when the host has none.
    wxString GuideUrl() const;

    int initialTab = 0;
    TabsDesc tabDescs[4];
    wxRichTextCtrl* helpText = nullptr;
    wxButton* cancelButton = nullptr;
    wxButton* okButton = nullptr;
    wxFont buttonFont;
    float buttonPaddingFactor = 0.75f;
    int buttonHeight = 0;
    wxSize buttonSize;
    int currentTab = 0;
    int contentHeight = 0;
    wxPanel* mainPanel = nullptr;
    wxWebView* webView = nullptr;
    wxPanel* pages[2] = {nullptr, nullptr};
    bksHostDialog* aboutPanel = nullptr;
    wxWindow* helpPanel = nullptr;
    kzTabs* tabStrip = nullptr;
    wxBoxSizer* contentSizer = nullptr;
    wxWindow* helpLine = nullptr;
    wxBoxSizer* bottomSizer = nullptr;
    wxBoxSizer* mainSizer = nullptr;
    bool updateCheckEnabled = true;
    wxStaticTextBase* sectionLabel = nullptr;
    bool downloading = false;
    bksHost* host = nullptr;
    MyThread* thread = nullptr;
    wxMutex threadMutex{wxMUTEX_RECURSIVE};

protected:
    // Set when a closing road has begun: a late update-check result is then ignored.
    bool closing = false;

private:
    void EndWith(bool ok, bool save, int code);
    wxDECLARE_EVENT_TABLE();
};

// The frame's bottom-bar link to the maker's site: its label and address.
wxString bvMakerSiteName();

// Monitor helpers.
bool MoreThanOneScreen();
bool WindowOnPrimary(wxWindow* window);
