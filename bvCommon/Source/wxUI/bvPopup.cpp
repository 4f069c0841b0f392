/*
 * Builds and runs a tabbed dialog frame, from its controls to its closing and a background update
 * check. Setup creates the windows and starts the check, and SetupFinish lays them out and sizes
 * the dialog, so they must run in that order, with the content put into contentSizer in between.
 * UpdateTabSelection shows the window of currentTab: 0 and 1 are the pages, 2 the guide, 3 the
 * About panel. Both buttons, Esc and the close box meet in EndWith, which calls the derived
 * dialog's hook, joins the worker and ends the dialog. The worker reports back through events
 * bound in Setup.
 */
#include "bvPopup.h"

#include "bksHost.h"
#include "bksHostDialog.h"
#include "bvWXDrawing.h"
#include "bvWXUtils.h"
#include "bvUpdateWorker.h"

#include <wx/display.h>
#include <wx/hyperlink.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

wxBEGIN_EVENT_TABLE(bvPopup, wxDialog) EVT_CLOSE(bvPopup::OnClose)
    EVT_MENU(kPopupExitMenuId, bvPopup::OnExit) wxEND_EVENT_TABLE()

        wxString bvMakerSiteName()
{
    std::string base = bksSiteBase();
    const size_t sep = base.find("://");
    if (sep != std::string::npos)
        base = base.substr(sep + 3);
    base = base.substr(0, base.find('/'));
    return wxString::FromUTF8(base.c_str());
}

bool MoreThanOneScreen() { return wxDisplay::GetCount() > 1; }

// Display index 0 is taken as the primary one. A window on no display gives wxNOT_FOUND and so
// false.
bool WindowOnPrimary(wxWindow* window) { return window && wxDisplay::GetFromWindow(window) == 0; }

// Stores the host without taking ownership and creates no child windows; that is left to Setup.
bvPopup::bvPopup(wxWindow* parent, const wxString& title, const wxPoint& position,
                 const wxSize& size, bksHost* host_, long style)
    : wxDialog(parent, wxID_ANY, title, position, size, style, "dialog"), host(host_)
{
    // Esc is handled by our key rules (Shift+Esc only moves the dialog), not by wxDialog.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_KILL_FOCUS, &bvPopup::OnKillFocus, this);
    Bind(wxEVT_ACTIVATE, &bvPopup::OnActivateEvent, this);
}

// The worker holds a pointer to this dialog, so it must be joined before the members go away.
bvPopup::~bvPopup() { DownloadThreadClose(); }

wxString bvPopup::GuideUrl() const
{
    if (!host || host->userGuideUrl.empty())
        return "about:blank";
    return wxString::FromUTF8(host->userGuideUrl.c_str());
}

void bvPopup::Setup()
{
    // Fills the colour table first, since the styling calls below read from it.
    host->UpdateStyling(this);

    // The handlers are bound before the worker starts, so its result finds them. To switch the
    // check off, updateCheckEnabled must be cleared before Setup.
    if (updateCheckEnabled) {
        Bind(ID_DOWNLOADTHREAD_UPDATE, &bvPopup::OnDownloadThreadUpdate, this);
        Bind(ID_DOWNLOADTHREAD_END, &bvPopup::OnDownloadThreadEnd, this);
        wxCommandEvent start;
        OnDownloadThread(start);
    }

    {
        // A throwaway label measures the default font. A height of 12 pixels means scale 1.0, so
        // 18 gives 1.5; a height of zero or less falls back to 1.0.
        wxStaticText* probe = new wxStaticText(this, wxID_ANY, "Salut");
        const int h = probe->GetFont().GetPixelSize().GetHeight();
        host->SetPixelScale(h > 0 ? h / 12.0 : 1.0);
        probe->Destroy();
    }

    mainPanel = new wxPanel(this, kPopupMainPanelId);
    host->SetBGFG(static_cast<wxWindow*>(this));
    host->SetBGFG(static_cast<wxWindow*>(mainPanel));
    wxBoxSizer* dialogSizer = new wxBoxSizer(wxVERTICAL);
    dialogSizer->Add(mainPanel, 1, wxEXPAND | wxALL, 0);
    SetSizer(dialogSizer);

    // Without a web backend webView stays null and the guide tab is empty, so each later use tests
    // the pointer.
    if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        webView =
            wxWebView::New(mainPanel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxWebViewBackendDefault, wxBORDER_NONE, "wxWebView");
    }
    if (webView) {
        webView->Hide();
        webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &bvPopup::OnWebviewNavigating, this);
        webView->Bind(wxEVT_WEBVIEW_LOADED, &bvPopup::OnWebviewLoaded, this);
        webView->LoadURL(GuideUrl());
    }

    for (wxPanel*& page : pages) {
        page = new wxPanel(mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxBORDER_NONE);
    }
    aboutPanel = new bksHostDialog(host, mainPanel, false, wxID_ANY);
    host->SetBGFG(static_cast<wxWindow*>(pages[0]));
    host->SetBGFG(static_cast<wxWindow*>(pages[1]));

    mainSizer = new wxBoxSizer(wxVERTICAL);
    contentSizer = new wxBoxSizer(wxHORIZONTAL);

    mainPanel->Bind(wxEVT_MOTION, &bvPopup::OnMousemove, this);
    mainPanel->Bind(wxEVT_ENTER_WINDOW, &bvPopup::OnChildWindowEnter, this);
    mainPanel->Bind(wxEVT_LEAVE_WINDOW, &bvPopup::OnChildLeaveEnter, this);
    Bind(wxEVT_RADIOBUTTON, &bvPopup::OnTabSelection, this);

    currentTab = 0;
    // initialTab is read here and again in SetupFinish, so set it before Setup.
    tabStrip = new kzTabs(mainPanel, this, host, static_cast<unsigned long>(initialTab));
    tabStrip->SetTabsDesc(tabDescs, 4);

    buttonFont = GetFont().Bold();
    // Padding above and below is a share of the font height: with the factor 0.75 the button is
    // 2.5 times as high, so a 16 pixel font gives 40.
    buttonHeight =
        static_cast<int>(std::lroundf((2.0f * buttonPaddingFactor + 1.0f) *
                                      static_cast<float>(buttonFont.GetPixelSize().GetHeight())));
    buttonSize = wxSize(-1, buttonHeight);

    bottomSizer = new wxBoxSizer(wxHORIZONTAL);
    wxHyperlinkCtrl* site =
        new wxHyperlinkCtrl(mainPanel, wxID_ANY, bvMakerSiteName(), bksMakerSiteUrl());
    wxHyperlinkCtrl* feedback = new wxHyperlinkCtrl(mainPanel, wxID_ANY, "Send us your feedback!",
                                                    wxString::FromUTF8(host->contactUrl.c_str()));
    // The handler does not skip the event; otherwise the control would also open the link by its
    // own default action.
    for (wxHyperlinkCtrl* link : {site, feedback}) {
        // Links go through the launcher, which opens only web addresses.
        link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent& event) { bvOpenURL(event.GetURL()); });
    }
    bottomSizer->Add(site, 0, wxLEFT | wxTOP | wxBOTTOM, 12);
    bottomSizer->AddSpacer(16);
    bottomSizer->Add(feedback, 0, wxLEFT | wxTOP | wxBOTTOM, 12);
    bottomSizer->AddStretchSpacer(1);

    cancelButton = new wxButton(mainPanel, kPopupCancelId, "Cancel");
    okButton = new wxButton(mainPanel, kPopupOkId, "OK");
    for (wxButton* button : {cancelButton, okButton}) {
        button->SetFont(buttonFont);
        button->SetMinSize(buttonSize);
        AddComponent(button);
        StylizeButton(button);
        bottomSizer->Add(button, 1, wxEXPAND | wxALL, 6);
    }
    // Button clicks are command events and travel up from mainPanel, so binding them on the dialog
    // by id is enough.
    Bind(wxEVT_BUTTON, &bvPopup::OnButtonCancel, this, kPopupCancelId);
    Bind(wxEVT_BUTTON, &bvPopup::OnButtonOK, this, kPopupOkId);
    bottomSizer->SetMinSize(buttonSize);
}

// Call once, after Setup. The order of the Add calls is the order on screen from top to bottom.
void bvPopup::SetupFinish(bool resize)
{
    mainSizer->Add(tabStrip, 0, wxEXPAND, 0);
    mainSizer->Add(contentSizer, 1, wxEXPAND | wxLEFT | wxRIGHT, 16);
    new kzLinePanel(mainPanel, mainSizer, 1, host->GetColor(4), true, true);
    mainSizer->AddSpacer(8);
    mainSizer->Add(bottomSizer, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    mainSizer->AddSpacer(8);

    mainPanel->SetSizer(mainSizer);
    mainPanel->Layout();
    Layout();
    Refresh();

    tabStrip->paintNow(true);

    // Measuring switches through the tabs and leaves the About tab showing, so the initial tab is
    // selected afterwards. It must also come before SetSizeMinMargin, which reads the minimum size
    // set here.
    ComputeMaxHeightTabs();

    UpdateTabSelection(initialTab);
    Centre(wxBOTH);
    // Adds 32 pixels each way and caps both at 1024. The content alone asks for a width of 1024,
    // so the cap decides the width. With resize false just the minimum size is set.
    host->SetSizeMinMargin(this, mainSizer, resize);
    Refresh();
    // Comes last because it walks the children that exist now; a window created later gets no key
    // rules unless it is passed in separately.
    connectKeyDownEvent(this);
}

// Takes the tallest of both pages and the About panel, so the dialog keeps its size when tabs
// change. Heights of 300, 420 and 380 with 10 extra give contentHeight 430 and a minimum of 454.
// The guide is not measured and gets the same space.
void bvPopup::ComputeMaxHeightTabs()
{
    UpdateTabSelection(0);
    contentHeight = pages[0]->GetBestSize().GetHeight();
    UpdateTabSelection(1);
    contentHeight = std::max(contentHeight, pages[1]->GetBestSize().GetHeight());
    UpdateTabSelection(3);
    contentHeight = std::max(contentHeight, aboutPanel->GetBestSize().GetHeight());
    contentHeight += host->extraDialogHeight;
    contentSizer->SetMinSize(wxSize(1024, contentHeight + 24));
}

// A negative tab means refreshing the current one. The method ends with TabUpdated(false), so a
// user's click causes two hook calls, first false and then true from OnTabSelection.
void bvPopup::UpdateTabSelection(int tab)
{
    if (tab >= 0) {
        currentTab = tab;
    } else {
        tab = currentTab;
    }
    if (webView) {
        const bool show = currentTab == 2;
        webView->Show(show);
        const wxString guide = GuideUrl();
        // The tab always comes back to the guide, wherever its links led.
        if (show && webView->GetCurrentURL() != guide)
            webView->LoadURL(guide);
    }
    if (pages[0])
        pages[0]->Show(tab == 0);
    if (pages[1])
        pages[1]->Show(tab == 1);
    if (aboutPanel)
        aboutPanel->Show(tab == 3);
    // The help area is hidden on the guide and About tabs. helpPanel is switched only when
    // helpLine exists too.
    if (helpLine) {
        const bool showHelp = tab != 2 && tab != 3;
        helpLine->Show(showHelp);
        if (helpPanel)
            helpPanel->Show(showHelp);
    }
    mainPanel->Layout();
    mainPanel->Refresh();
    TabUpdated(false);
}

void bvPopup::AddComponent(wxEvtHandler* window)
{
    if (!window)
        return;
    window->Bind(wxEVT_ENTER_WINDOW, &bvPopup::OnChildWindowEnter, this);
    window->Bind(wxEVT_LEAVE_WINDOW, &bvPopup::OnChildLeaveEnter, this);
    window->Bind(wxEVT_MOTION, &bvPopup::OnMousemove, this);
}

// The buttons also carry the handlers from AddComponent for the same enter and leave events. Both
// sets run because each handler skips the event.
void bvPopup::StylizeButton(wxButton* button)
{
    host->ButtonSetBGFG(button);
    button->Bind(wxEVT_ENTER_WINDOW, &bvPopup::OnButtonHover, this);
    button->Bind(wxEVT_LEAVE_WINDOW, &bvPopup::OnButtonLeave, this);
    button->Bind(wxEVT_LEFT_DOWN, &bvPopup::OnButtonPressed, this);
}

// Key events do not travel up to parent windows, so each child needs its own binding. A second
// call on the same tree would bind the handlers twice.
void bvPopup::connectKeyDownEvent(wxWindow* window)
{
    if (!window)
        return;
    window->Bind(wxEVT_KEY_DOWN, &bvPopup::OnKeyDown, this);
    window->Bind(wxEVT_KEY_UP, &bvPopup::OnKeyUp, this);
    for (wxWindow* child : window->GetChildren())
        connectKeyDownEvent(child);
}

void bvPopup::ResetFirstScreenLocation() {}

void bvPopup::BeforeClosing(bool, bool) {}
void bvPopup::MouseActive() {}
void bvPopup::NewVersionFoundOnline(unsigned long) {}
void bvPopup::TabUpdated(bool) {}

// Here ok is true for both buttons and for Esc, false for the close box; save is true for OK
// alone. closing is set first, so a result arriving from now on is ignored. BeforeClosing runs
// while the windows still exist.
void bvPopup::EndWith(bool ok, bool save, int code)
{
    closing = true;
    BeforeClosing(ok, save);
    DownloadThreadClose();
    if (IsModal()) {
        EndModal(code);
    } else {
        // EndModal may be called only on a modal dialog. A modeless one is hidden, not destroyed,
        // and its result can be read with GetReturnCode.
        SetReturnCode(code);
        Hide();
    }
}

void bvPopup::OnClose(wxCloseEvent&) { EndWith(false, false, kPopupResultCancel); }

// Close sends a close event, so this road ends in OnClose and counts as cancelled.
void bvPopup::OnExit(wxCommandEvent&) { Close(true); }

void bvPopup::OnButtonCancel(wxCommandEvent&) { EndWith(true, false, kPopupResultCancel); }

void bvPopup::OnButtonOK(wxCommandEvent&)
{
    EndWith(true, true, kPopupResultOK);
    // Must stay behind EndWith, so that BeforeClosing still sees the real title and size.
    SetTitle("");
    SetSize(wxSize(100, 100));
    Hide();
}

void bvPopup::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Esc is not skipped in either case, so the focused control does not receive it.
    if (event.ShiftDown()) {
        Move(wxPoint(100, 100));
        return;
    }
    wxCommandEvent cancel(wxEVT_BUTTON, kPopupCancelId);
    OnButtonCancel(cancel);
}

void bvPopup::OnKeyUp(wxKeyEvent& event) { event.Skip(); }

void bvPopup::OnTabSelection(wxCommandEvent& event)
{
    // The tab strip's event is recognised by id 0. Radio buttons inside the pages send the same
    // event type, and theirs must pass on.
    if (event.GetId() != 0) {
        event.Skip();
        return;
    }
    currentTab = event.GetInt();
    UpdateTabSelection(-1);
    TabUpdated(true);
}

// Like the enter and leave handlers below, it reports activity and skips the event so that the
// control still gets its normal mouse handling.
void bvPopup::OnMousemove(wxMouseEvent& event)
{
    MouseActive();
    event.Skip();
}

void bvPopup::OnChildWindowEnter(wxMouseEvent& event)
{
    MouseActive();
    event.Skip();
}

void bvPopup::OnChildLeaveEnter(wxMouseEvent& event)
{
    MouseActive();
    event.Skip();
}

void bvPopup::OnButtonHover(wxMouseEvent& event)
{
    // The button is looked up among the dialog's children by the event's id, so styled buttons
    // need distinct ids.
    host->ButtonHover(FindWindow(event.GetId()));
    event.Skip();
}

void bvPopup::OnButtonLeave(wxMouseEvent& event)
{
    host->ButtonLeave(FindWindow(event.GetId()));
    event.Skip();
}

void bvPopup::OnButtonPressed(wxMouseEvent& event)
{
    host->ButtonPressed(FindWindow(event.GetId()));
    // Without Skip the native button would not see the press and could not produce a click.
    event.Skip();
}

void bvPopup::OnWebviewNavigating(wxWebViewEvent& event)
{
    const wxString url = event.GetURL();
    if (bvGuideNavigationAllowed(url, GuideUrl())) {
        event.Skip();
        return;
    }
    // A refused address that is not http or https is dropped altogether.
    event.Veto();
    if (bvIsWebAddress(url))
        bvOpenURL(url);
}

void bvPopup::OnWebviewLoaded(wxWebViewEvent& event) { event.Skip(); }

void bvPopup::OnResize(wxSizeEvent& event)
{
    TabUpdated(false);
    event.Skip();
}

void bvPopup::OnKillFocus(wxFocusEvent& event) { event.Skip(); }

void bvPopup::OnActivateEvent(wxActivateEvent& event) { event.Skip(); }

// Does nothing while a check is running. A finished worker still held is joined and freed before
// its pointer is replaced. If Create fails, downloading stays false and a later call can try
// again.
void bvPopup::OnDownloadThread(wxCommandEvent&)
{
    if (downloading)
        return;
    if (thread)
        DownloadThreadClose();
    host->SetKestrowFolder();
    thread =
        new MyThread(this, wxString::FromUTF8(host->changelogEntryName.c_str()),
                     wxString::FromUTF8(host->changelogUrl.c_str()), wxString(host->makerFolder),
                     wxString::FromUTF8(host->changelogFileName.c_str()));
    if (thread->Create() == wxTHREAD_NO_ERROR) {
        downloading = true;
        thread->Run();
    }
}

void bvPopup::OnDownloadThreadEnd(wxCommandEvent& event)
{
    // A result that arrives once closing has begun has nobody left to ask.
    if (closing)
        return;
    downloading = false;
    // A positive number is the build found. Testing before the cast matters, as a negative value
    // would turn into a huge unsigned one.
    if (event.GetInt() > 0)
        NewVersionFoundOnline(static_cast<unsigned long>(event.GetInt()));
    // Tested again because the hook may have closed the dialog, which already frees the worker.
    if (thread)
        DownloadThreadClose();
}

void bvPopup::OnDownloadThreadUpdate(wxCommandEvent&) {}

// Asks the worker to stop and blocks until it has ended, so the caller waits for it. Repeated
// calls are harmless: EndWith clears the pointer and the destructor's call then returns at once.
void bvPopup::DownloadThreadClose()
{
    wxMutexLocker lock(threadMutex);
    if (!thread)
        return;
    if (thread->Delete(nullptr, wxTHREAD_WAIT_BLOCK) != wxTHREAD_NO_ERROR) {
        wxLogDebug("Can't delete the thread!");
    }
    // Delete leaves an already finished worker unjoined; Wait joins it in every case.
    thread->Wait();
    // A joinable wxThread does not delete itself, so the object is freed here, after the join.
    delete thread;
    thread = nullptr;
    downloading = false;
}
