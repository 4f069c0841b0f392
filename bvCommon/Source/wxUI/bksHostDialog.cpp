/*
 * Builds an about page from the texts, logo data, credits and colours of a host object, either as
 * a panel inside another window or as a modal dialog. The constructor prepares the optional OK
 * button and its row, then SetupAboutUI stacks logo, version line and linked text in one vertical
 * sizer and adds the row below them. Link clicks and button mouse events come back to the panel,
 * which passes them on to the URL opener or the host. The host pointer is kept and not owned, so
 * the host must outlive the panel.
 */
#include "bksHostDialog.h"

#include "bksHost.h"
#include "bvWXDrawing.h"
#include "bvWXUtils.h"
#include "ovtLogoPng.h"

#include <wx/imagpng.h>
#include <wx/mstream.h>

#include <cmath>

// Close events do not travel from window to window, so OnClose runs for a close sent to this
// panel, not for one sent to the dialog around it.
wxBEGIN_EVENT_TABLE(bksHostDialog, wxPanel) EVT_CLOSE(bksHostDialog::OnClose) wxEND_EVENT_TABLE()

    namespace
{
    // Differs from wxID_OK, so wxDialog's built-in handling does not end the dialog; the handler
    // bound in the constructor does.
    constexpr int kAboutOkId = 1004;
    constexpr int kModalCancel = 5101;
    constexpr int kModalOk = 5100;

    wxString Widen(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

}  // namespace

const unsigned char* bksEmbeddedLogoPng(std::size_t* size)
{
    // A caller that needs only the data may pass null.
    if (size)
        *size = ovtLogoPng_size;
    return ovtLogoPng;
}

wxString bksMakerSiteUrl() { return Widen(bksSiteBase()) + "/"; }

wxString bksMakerFacebookUrl() { return "https://www.facebook.com/brenvik"; }

wxString bksMakerTwitterUrl() { return "https://twitter.com/brenvik"; }

// The processor is fixed at compile time. With versionText "2.1" and buildNumber 37, an ARM64
// build gives "Version 2.1 (Build 37, Apple silicon)".
wxString bksHostDialog::VersionLine(const bksHost* host)
{
#if defined(__aarch64__)
    const char* processor = ", Apple silicon";
#else
    const char* processor = ", Intel";
#endif
    return wxString("Version ") + wxString(host->versionText) + " (Build " +
           wxString::Format("%d", host->buildNumber) + processor + ")";
}

// With withOkButton set, a parent that is not a wxDialog leaves enclosingDialog null, and OK then
// closes nothing.
bksHostDialog::bksHostDialog(bksHost* host_, wxWindow* parent, bool withOkButton, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      closesDialog(withOkButton), hasOkButton(withOkButton), hasButtonRow(withOkButton),
      parentWindow(parent),
      enclosingDialog(withOkButton ? wxDynamicCast(parent, wxDialog) : nullptr), sizer(nullptr),
      okButton(nullptr), border(4), buttonRow(nullptr), text(nullptr), versionLabel(nullptr),
      logo(nullptr), host(host_)
{
    host->SetBGFG(static_cast<wxWindow*>(this));
    sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    // The row must exist before SetupAboutUI runs, because that call puts it into the sizer.
    if (withOkButton) {
        okButton = new wxButton(this, kAboutOkId, "OK");
        buttonRow = new wxBoxSizer(wxHORIZONTAL);
    }
    SetupAboutUI();
    if (withOkButton) {
        host->ButtonSetBGFG(okButton);
        bksButtonBind(okButton);
        // The OK button has no role of its own beyond closing the About dialog.
        okButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // EndModal is valid only while the dialog runs modally, hence the test.
            if (enclosingDialog && enclosingDialog->IsModal())
                enclosingDialog->EndModal(kModalOk);
        });
        // The row already holds the 64-pixel spacer; the button goes in front of it.
        buttonRow->Insert(0, okButton, 1, wxEXPAND | wxALL, border);
    }
}

void bksHostDialog::SetupAboutUI()
{
    // A host object without logo data gets the one compiled into this library; data that is
    // present but empty or undecodable leaves the page without a logo.
    const unsigned char* png = host->logoPng;
    std::size_t pngSize = host->logoPngSize;
    if (!png)
        png = bksEmbeddedLogoPng(&pngSize);
    if (png && pngSize != 0) {
        // Image handlers are global to the program, so PNG is registered only if nobody has done
        // so yet; wxImage then owns the handler.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Silences wx's log messages to the end of this block, so a logo that cannot be decoded is
        // skipped without a message.
        wxLogNull quiet;
        // The stream reads the bytes in place without copying them; they are needed only until the
        // image is decoded on the next line.
        wxMemoryInputStream stream(png, pngSize);
        wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (image.IsOk()) {
            wxBitmap bitmap(image);
            if (bitmap.IsOk()) {
                logo = new wxStaticBitmap(this, wxID_ANY, bitmap);
                sizer->Add(logo, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 8);
            }
        }
    }

    versionLabel = new wxStaticText(this, wxID_ANY, VersionLine(host), wxDefaultPosition,
                                    wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    wxFont versionFont = versionLabel->GetFont().Bold();
    const wxSize px = versionFont.GetPixelSize();
    // Enlarges the font by 1.4 with rounding: a height of 16 pixels gives 22.4, so 22. A width of
    // 0, which leaves the width to the system, stays 0.
    versionFont.SetPixelSize(wxSize(static_cast<int>(std::lround(px.GetWidth() * 1.4)),
                                    static_cast<int>(std::lround(px.GetHeight() * 1.4))));
    versionLabel->SetFont(versionFont);
    sizer->Add(versionLabel, 0, wxEXPAND | wxALL, 8);

    // Read back after the scaling, so the text height is computed from the enlarged font and not
    // from the label's original one.
    wxSize charSize = versionFont.GetPixelSize();
    const int height = ComputeTextHeight(&charSize, 8);
    text = new wxRichTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, height),
                              wxRE_READONLY | wxRE_MULTILINE | wxBORDER_NONE);
    text->SetBackgroundColour(host->GetColor(0));
    text->EnableVerticalScrollbar(false);

    text->Freeze();
    text->SetDefaultStyle(wxRichTextAttr());
    text->BeginAlignment(wxTEXT_ALIGNMENT_CENTRE);
    text->BeginTextColour(host->GetColor(1));

    // The rich text control keeps opened styles on a stack, so each Begin needs its End, in
    // reverse order. The url given here is what OnTextURL later receives as the event's string.
    auto link = [this](const wxString& url, const wxString& label) {
        text->BeginURL(url);
        text->BeginUnderline();
        text->WriteText(label);
        text->EndUnderline();
        text->EndURL();
    };

    const wxString productUrl(host->productUrl);
    text->WriteText("More Infos on : ");
    link(productUrl, productUrl);
    text->WriteText("\n\nUsing :");
    for (const bksCredit& credit : host->credits) {
        text->WriteText("\n" + Widen(credit.name) + " : ");
        link(Widen(credit.link), Widen(credit.site));
    }
    text->WriteText("\n\n");
    link(bksMakerSiteUrl(), "WWW");
    text->WriteText(" | ");
    link(bksMakerFacebookUrl(), "Facebook");
    text->WriteText(" | ");
    link(bksMakerTwitterUrl(), "Twitter");
    text->WriteText("\n");

    // Closes the colour and the alignment opened before the first text, innermost first.
    text->EndTextColour();
    text->EndAlignment();
    text->Thaw();
    text->Bind(wxEVT_TEXT_URL, &bksHostDialog::OnTextURL, this);

    sizer->Add(text, 1, wxEXPAND | wxALL, 0);
    host->SetBGFG(static_cast<wxWindow*>(text));

    // Adding the row hands its ownership to the panel's sizer. It holds only the spacer until the
    // constructor inserts the button.
    if (hasButtonRow) {
        sizer->Add(buttonRow, 1, wxEXPAND | wxALL, 8);
        buttonRow->AddSpacer(64);
    }
}

void bksHostDialog::OnTextURL(wxTextUrlEvent& event)
{
    bvOpenURL(event.GetString());
    event.Skip();
}

// On a page with an OK button inside a dialog, the event is consumed and a modal dialog ends with
// kModalCancel, a result distinct from OK's kModalOk. Otherwise Skip leaves the close to the
// default handling.
void bksHostDialog::OnClose(wxCloseEvent& event)
{
    if (closesDialog && enclosingDialog) {
        if (enclosingDialog->IsModal())
            enclosingDialog->EndModal(kModalCancel);
        return;
    }
    event.Skip();
}

void bksHostDialog::bksButtonBind(wxButton* button)
{
    button->Bind(wxEVT_ENTER_WINDOW, &bksHostDialog::bksButtonHoverEvent, this);
    button->Bind(wxEVT_LEAVE_WINDOW, &bksHostDialog::bksButtonLeaveEvent, this);
    // The handlers call Skip so that the button still gets the mouse events itself; without it, a
    // press would not become the click that the OK handler waits for.
    button->Bind(wxEVT_LEFT_DOWN, &bksHostDialog::bksButtonPressedEvent, this);
}

void bksHostDialog::bksButtonHoverEvent(wxMouseEvent& event)
{
    host->ButtonHover(wxDynamicCast(event.GetEventObject(), wxWindow));
    event.Skip();
}

void bksHostDialog::bksButtonLeaveEvent(wxMouseEvent& event)
{
    host->ButtonLeave(wxDynamicCast(event.GetEventObject(), wxWindow));
    event.Skip();
}

void bksHostDialog::bksButtonPressedEvent(wxMouseEvent& event)
{
    host->ButtonPressed(wxDynamicCast(event.GetEventObject(), wxWindow));
    event.Skip();
}

// Blocks until the user closes the dialog and discards the modal result. Host is dereferenced at
// once and must not be null; parent may be.
void kzHostDialog(bksHost* host, wxWindow* parent, const wxPoint& position)
{
    const wxString title = wxString("About ") + wxString(host->popupTitle);
    long style = wxCAPTION | wxSTAY_ON_TOP | wxCLOSE_BOX;
    // Without this flag wx would pick a parent itself, usually the application's main window.
    if (!parent)
        style |= wxDIALOG_NO_PARENT;
    wxDialog* dialog = new wxDialog(parent, wxID_ANY, title, position, wxSize(280, 250), style);
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(box);
    bksHostDialog* panel = new bksHostDialog(host, dialog, true, wxID_ANY);
    box->Add(panel, 1, 0, 0);
    host->SetBGFG(static_cast<wxWindow*>(dialog));
    dialog->SetSize(wxSize(340, 250));
    dialog->ShowModal();
    // The dialog is on the heap and ShowModal only hides it at the end; Destroy frees it together
    // with the panel, its child.
    dialog->Destroy();
}
