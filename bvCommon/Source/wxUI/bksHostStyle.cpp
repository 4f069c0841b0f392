// The bksHost methods that style windows from the colour table.
#include "bksHost.h"

#include "bksHostDialog.h"
#include "bvWXDrawing.h"
#include "kzSpinSlider.h"

#include <wx/wx.h>

#include <cmath>
#include <unordered_map>

namespace {

constexpr int kColorSlots = 15;

bool SlotOK(int slot) { return slot >= 0 && slot < kColorSlots; }

bool IsPrimaryButton(const wxWindow* window)
{
    const int id = window->GetId();
    return id == 1004 || id == 2;
}

// Halfway between the text and the background: text that is plainly there but plainly not usable.
wxColour DisabledText(const wxColour& text, const wxColour& background)
{
    return wxColour(static_cast<unsigned char>((text.Red() + background.Red()) / 2),
                    static_cast<unsigned char>((text.Green() + background.Green()) / 2),
                    static_cast<unsigned char>((text.Blue() + background.Blue()) / 2));
}

// The text colours of a window in its two states.
struct StateColours {
    wxColour enabled;
    wxColour disabled;
};

std::unordered_map<wxWindow*, StateColours>& ColoursByWindow()
{
    static std::unordered_map<wxWindow*, StateColours> colours;
    return colours;
}

void ShowStateColour(wxWindow* window)
{
    const auto found = ColoursByWindow().find(window);
    if (found == ColoursByWindow().end())
        return;
    const wxColour& wanted = window->IsEnabled() ? found->second.enabled : found->second.disabled;
    if (window->GetForegroundColour() != wanted)
        window->SetForegroundColour(wanted);
}

// GTK keeps a colour given to a control in every state, so a disabled control would keep its
// dark text and look usable (only a choice's arrow would turn grey). The toolkit tells nobody
// when a window is enabled or disabled, but it asks every window for its state at idle time:
// there the text colour follows the state. A window styled again keeps one handler, with the
// latest colours.
void TextColourFollowsState(wxWindow* window, const wxColour& enabled, const wxColour& disabled)
{
    const bool followed = ColoursByWindow().count(window) != 0;
    ColoursByWindow()[window] = {enabled, disabled};
    ShowStateColour(window);
    if (followed)
        return;
    // Both events reach the parents of their window too: each handler acts on its own window only.
    window->Bind(wxEVT_UPDATE_UI, [window](wxUpdateUIEvent& event) {
        if (event.GetEventObject() == window)
            ShowStateColour(window);
        event.Skip();
    });
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == window)
            ColoursByWindow().erase(window);
        event.Skip();
    });
}

}  // namespace

void bksHost::UpdateStyling(wxWindow* window)
{
    dark = false;
    if (!window) {
        colors[14][0] = colors[8][0];
        colors[14][1] = colors[8][1];
        colors[14][2] = colors[8][2];
        return;
    }
    SetColor(1, wxColour(48, 48, 48));
    SetColor(0, wxColour(236, 236, 236));
    const wxColour background = GetColor(0);
    SetColor(8, NewColorMultiply(&background, 6, 7));
    SetColor(2, NewColorMultiply(&background, 5, 7));
    SetColor(14, background);
}

void bksHost::UpdateColors()
{
    SetColor(4, wxColour(0x18, 0x83, 0xD7));
    SetColor(9, wxColour(0x00, 0x55, 0x98));
}

void bksHost::SetColor(int slot, wxColour colour)
{
    if (!SlotOK(slot))
        return;
    colors[slot][0] = colour.Red();
    colors[slot][1] = colour.Green();
    colors[slot][2] = colour.Blue();
}

wxColour bksHost::GetColor(int slot)
{
    if (!SlotOK(slot))
        return wxColour(0, 0, 0, 255);
    return wxColour(colors[slot][0], colors[slot][1], colors[slot][2], 255);
}

void bksHost::SetPixelScale(double scale) { pixelScale = scale; }

int bksHost::GetScaledIntPixel(double value)
{
    return static_cast<int>(std::lround(value * pixelScale));
}

double bksHost::GetScaledPixel(double value) { return value * pixelScale; }

void bksHost::SetSizeMinMargin(wxWindow* window, wxSizer* sizer, bool resize)
{
    const wxSize min = sizer->GetMinSize();
    // Unsigned on purpose: a negative sum counts as huge and is capped as well.
    unsigned int width = static_cast<unsigned int>(min.GetWidth() + 32);
    unsigned int height = static_cast<unsigned int>(min.GetHeight() + 32);
    if (width > 1024u)
        width = 1024u;
    if (height > 1024u)
        height = 1024u;
    const wxSize size(static_cast<int>(width), static_cast<int>(height));
    if (resize)
        window->SetSize(size);
    window->SetMinSize(size);
}

bool bksHost::ButtonIsSpecial(wxWindow* window) { return window && IsPrimaryButton(window); }

void bksHost::SetBGFG(wxWindow* window)
{
    if (!window)
        return;
    if (dark)
        window->SetBackgroundColour(GetColor(0));
    TextColourFollowsState(window, GetColor(1), DisabledText(GetColor(1), GetColor(0)));
}

void bksHost::SetBGFG_(wxWindow* window) { SetBGFG(window); }

void bksHost::SetDarkBGFG(wxWindow* window) { SetBGFG(window); }

void bksHost::SetBGFG(kzSpinSlider* slider)
{
    if (!slider)
        return;
    SetBGFG(static_cast<wxWindow*>(slider->slider));
    SetBGFG(static_cast<wxWindow*>(slider->label));
    SetBGFG(static_cast<wxWindow*>(slider->intSpin));
    SetBGFG(static_cast<wxWindow*>(slider->realSpin));
}

void bksHost::TextSetBGFG(wxTextCtrl* text)
{
    if (!text)
        return;
    if (dark) {
        text->SetBackgroundColour(GetColor(8));
        wxFont font = text->GetFont();
        const wxSize px = font.GetPixelSize();
        font.SetPixelSize(wxSize(static_cast<int>(std::lround(px.GetWidth() * 1.1)),
                                 static_cast<int>(std::lround(px.GetHeight() * 1.1))));
        text->SetFont(font);
    }
    TextColourFollowsState(text, GetColor(1), DisabledText(GetColor(1), GetColor(0)));
}

void bksHost::ButtonSetBGFG(wxWindow* button)
{
    if (!button)
        return;
    const bool primary = IsPrimaryButton(button);
    if (dark) {
        button->SetBackgroundColour(GetColor(primary ? 4 : 8));
        button->SetForegroundColour(GetColor(primary ? 11 : 3));
    } else {
        button->SetForegroundColour(GetColor(4));
    }
}

void bksHost::ButtonHover(wxWindow* button)
{
    if (!button || !dark)
        return;
    const bool primary = IsPrimaryButton(button);
    button->SetBackgroundColour(GetColor(primary ? 9 : 2));
    button->SetForegroundColour(GetColor(primary ? 11 : 4));
}

void bksHost::ButtonPressed(wxWindow* button)
{
    if (!button || !dark)
        return;
    const bool primary = IsPrimaryButton(button);
    button->SetBackgroundColour(GetColor(primary ? 2 : 4));
    button->SetForegroundColour(GetColor(primary ? 4 : 8));
}

void bksHost::ButtonLeave(wxWindow* button) { ButtonSetBGFG(button); }

void bksHost::ShowAbout(wxWindow* parent, const wxPoint& position)
{
    kzHostDialog(this, parent, position);
}
