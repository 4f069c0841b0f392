/*
 * Draws a strip of tabs by hand and turns mouse presses into a tab choice posted to the owner. One
 * routine walks the tabs in two modes: measuring, which also tests the last mouse position against
 * the tab rectangles, and drawing, which uses the state found. Mouse handlers change the shared
 * press and hover state, then call paintNow to measure and request a repaint. The paint handler
 * measures again before it draws.
 */
#include "kzTabs.h"

#include "bksHost.h"

#include <wx/dcbuffer.h>

#include <cmath>

const TabsDesc g_tabsDesc[4] = {
    {"Encoding", true, "Encoding"},
    {"Settings", true, "Settings"},
    {"User Guide", true, "User Guide"},
    {"About Ovelta", true, "About Ovelta"},
};

wxBEGIN_EVENT_TABLE(kzTabs, wxPanel) EVT_MOTION(kzTabs::mouseMoved) EVT_LEFT_DOWN(kzTabs::mouseDown)
    EVT_LEFT_UP(kzTabs::mouseReleased) EVT_LEAVE_WINDOW(kzTabs::mouseLeftWindow)
        EVT_PAINT(kzTabs::paintEvent) wxEND_EVENT_TABLE()

            namespace
{
    int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }
}  // namespace

// There are no tabs until SetTabsDesc is called. The host must be valid even for measuring; a null
// owner just gets no event.
kzTabs::kzTabs(wxWindow* parent, wxWindow* owner_, bksHost* host_, unsigned long selected_)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE),
      host(host_), owner(owner_), count(0), tabs(nullptr), margin(8), padding(0.0f),
      paddingFactor(0.75f), selected(static_cast<int>(selected_)), hovered(-1), pressed(false),
      mouseX(0), mouseY(0), mouseInside(false), pressedIndex(-1)
{
    // The whole strip is repainted by us; skipping the default erase avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void kzTabs::SetTabsDesc(TabsDesc* tabs_, size_t count_)
{
    // Only the pointer is kept, so the array must stay alive while the strip uses it. New tabs
    // show at the next paint.
    tabs = tabs_;
    count = count_;
}

void kzTabs::renderOrCompute(bool draw, wxDC& dc, wxSize* size)
{
    int x = margin;
    double textX = margin;
    double textY = margin;
    int selLeft = -1;
    int selRight = -1;
    int tabHeight = 0;
    const bool selectedPressed = pressed && pressedIndex == selected;
    wxColour lastFill = host->GetColor(8);

    if (draw)
        dc.SetBackgroundMode(wxTRANSPARENT);

    for (unsigned long long i = 0; i < count && tabs; ++i) {
        const TabsDesc& tab = tabs[i];
        const wxString title = wxString::FromUTF8(tab.title.c_str());
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent(title, &w, &h);
        if (i == 0) {
            // Padding and height always come from the first tab, shown or not.
            padding = static_cast<float>(h) * paddingFactor;
            textX += RoundHalfAway(padding);
            textY += RoundHalfAway(padding);
            tabHeight = RoundHalfAway(2.0 * padding + h);
        }
        // This test has to follow the first-tab block: skipping a hidden first tab earlier would
        // leave tabHeight at 0 for the others.
        if (!tab.visible)
            continue;

        const int idx = static_cast<int>(i);
        // With a text 50 wide and 16 high, padding is 16 * 0.75 = 12, so the tab is 74 wide and 40
        // high; starting at 8, it puts the next tab at 8 + 74 + 8 = 90.
        const int tabWidth = RoundHalfAway(2.0 * padding + w);
        if (idx == selected) {
            selLeft = x;
            selRight = x + tabWidth;
        }
        const wxRect rect(x, margin, tabWidth, tabHeight);

        if (draw) {
            int fill, outline, text;
            const bool beingPressed = pressed && idx == pressedIndex;
            if (idx == selected && beingPressed) {
                fill = 4;
                outline = 4;
                text = 14;
            } else if (idx == selected) {
                fill = 0;
                outline = 4;
                text = 4;
            } else if (idx == hovered && !pressed) {
                fill = 2;
                outline = 2;
                text = 1;
            } else if (idx == hovered) {
                fill = 4;
                outline = 2;
                text = 8;
            } else {
                fill = 8;
                outline = 2;
                text = 1;
            }
            lastFill = host->GetColor(fill);
            dc.SetPen(wxPen(host->GetColor(outline), 1, wxPENSTYLE_SOLID));
            dc.SetBrush(wxBrush(lastFill, wxBRUSHSTYLE_SOLID));
            dc.DrawRectangle(rect);
            dc.SetTextForeground(host->GetColor(text));
            dc.DrawText(title, static_cast<int>(textX), static_cast<int>(textY));
        } else if (mouseInside &&
                   rect.Contains(static_cast<int>(mouseX), static_cast<int>(mouseY))) {
            // The first tab to claim a press keeps it until pressedIndex is reset. The selected
            // tab never claims one, so pressing it leaves -1 and mouseDown posts nothing.
            auto pressRule = [&]() {
                if (pressed && idx != selected && pressedIndex == -1)
                    pressedIndex = idx;
            };
            if (hovered == -1) {
                hovered = idx;
                pressRule();
            } else if (pressed) {
                pressRule();
            } else {
                hovered = idx;
            }
        }
        x += tabWidth + 8;
        textX += tabWidth + 8;
    }

    const int bottom = margin + tabHeight;
    if (!draw) {
        // Taking the padding off textX leaves the last tab's right edge plus the 8-pixel gap,
        // which becomes the right margin.
        if (size)
            *size = wxSize(static_cast<int>(textX - padding), bottom);
        return;
    }

    // The strip's bottom line, then a gap under the selected tab so it opens onto the page.
    const int width = size ? size->GetWidth() : GetSize().GetWidth();
    dc.SetPen(wxPen(host->GetColor(4), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(lastFill, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, bottom - 1, width, bottom);
    if (selLeft >= 0) {
        dc.SetPen(wxPen(host->GetColor(selectedPressed ? 4 : 0), 1, wxPENSTYLE_SOLID));
        // A tab with selLeft 8 and selRight 82 covers pixels 8 to 81; the gap runs from 9 to 80,
        // so the side outlines still meet the bottom line.
        dc.DrawRectangle(wxRect(wxPoint(selLeft + 1, bottom - 1), wxPoint(selRight - 2, bottom)));
    }
}

void kzTabs::renderOn(wxDC& dc, bool setMinSize)
{
    // Both passes need the same font, or the drawn tabs would not match the measured ones.
    dc.SetFont(GetFont());
    wxSize computed;
    renderOrCompute(false, dc, &computed);
    if (setMinSize)
        SetMinSize(computed);
    wxSize current = GetSize();
    renderOrCompute(true, dc, &current);
}

void kzTabs::paintNow(bool setMinSize)
{
    // Hit testing and measuring happen here at once; the drawing itself is left to the paint
    // handler, since GTK 3 only shows what is drawn during a paint.
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    wxSize computed;
    renderOrCompute(false, dc, &computed);
    if (setMinSize)
        SetMinSize(computed);
    Refresh(false);
}

void kzTabs::render(wxDC& dc, bool setMinSize) { renderOn(dc, setMinSize); }

void kzTabs::updateMouseInfo() { paintNow(false); }

void kzTabs::paintEvent(wxPaintEvent&)
{
    // This DC relies on the wxBG_STYLE_PAINT set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    // Paint the strip's own background first; the tabs cover only part of it.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    renderOn(dc, true);
}

void kzTabs::mouseMoved(wxMouseEvent& event)
{
    mouseX = event.GetX();
    mouseY = event.GetY();
    mouseInside = true;
    paintNow(false);
    event.Skip();
}

void kzTabs::mouseDown(wxMouseEvent& event)
{
    pressed = true;
    // The hit test in paintNow fills pressedIndex, so pressed must be set before the call and
    // pressedIndex read after it. It uses the position of the latest motion event.
    paintNow(false);
    if (pressedIndex != -1) {
        selected = pressedIndex;
        paintNow(false);
        if (owner) {
            wxCommandEvent selection(wxEVT_RADIOBUTTON, 0);
            selection.SetInt(selected);
            wxPostEvent(owner, selection);
        }
    }
    event.Skip();
}

void kzTabs::mouseReleased(wxMouseEvent& event)
{
    pressed = false;
    pressedIndex = -1;
    // Cleared before paintNow, whose hit test sets it again if the pointer is still over a tab.
    hovered = -1;
    paintNow(false);
    event.Skip();
}

void kzTabs::mouseLeftWindow(wxMouseEvent& event)
{
    pressed = false;
    pressedIndex = -1;
    hovered = -1;
    // With this false the hit test is skipped, so no tab becomes hovered until the next motion
    // event.
    mouseInside = false;
    paintNow(false);
    event.Skip();
}
