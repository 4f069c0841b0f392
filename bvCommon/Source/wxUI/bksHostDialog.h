// About page: the product logo, a version line and a read-only text with the product page, the
// libraries used and the maker's links.
#pragma once

#include <wx/richtext/richtextctrl.h>
#include <wx/wx.h>

#include <cstddef>

class bksHost;

class bksHostDialog : public wxPanel {
public:
    // With the OK button (id 1004) the panel is the content of a modal dialog `parent`, which a
    // close request on the panel ends with 5101.
    bksHostDialog(bksHost* host, wxWindow* parent, bool withOkButton, int id);

    void SetupAboutUI();
    void OnTextURL(wxTextUrlEvent& event);
    void OnClose(wxCloseEvent& event);
    void bksButtonBind(wxButton* button);
    void bksButtonHoverEvent(wxMouseEvent& event);
    void bksButtonLeaveEvent(wxMouseEvent& event);
    void bksButtonPressedEvent(wxMouseEvent& event);

    // "Version 1.11.2 (Build 506, Intel)".
    static wxString VersionLine(const bksHost* host);

    bool closesDialog;
    bool hasOkButton;
    bool hasButtonRow;
    wxWindow* parentWindow;
    wxDialog* enclosingDialog;
    wxBoxSizer* sizer;
    wxButton* okButton;
    int border;
    wxBoxSizer* buttonRow;
    wxRichTextCtrl* text;
    wxStaticText* versionLabel;
    wxStaticBitmap* logo;
    bksHost* host;

private:
    wxDECLARE_EVENT_TABLE();
};

// The small modal About dialog around the panel with its OK button.
void kzHostDialog(bksHost* host, wxWindow* parent, const wxPoint& position);

// The logo compiled into the library, used when the host object carries none.
const unsigned char* bksEmbeddedLogoPng(std::size_t* size);

// The maker's addresses shown on the About page and in the bottom bar.
wxString bksMakerSiteUrl();
wxString bksMakerFacebookUrl();
wxString bksMakerTwitterUrl();
