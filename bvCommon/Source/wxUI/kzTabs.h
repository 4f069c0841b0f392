// Owner-drawn tab strip over an array of tab descriptions.
#pragma once

#include <wx/wx.h>

#include <cstddef>
#include <string>

class bksHost;

// One tab of the strip. A hidden tab takes no space.
struct TabsDesc {
    const char* name = nullptr;
    bool visible = false;
    std::string title;
};

// The settings dialog's four tabs, in strip order.
extern const TabsDesc g_tabsDesc[4];
constexpr std::size_t g_tabsDescCount = 4;

// Tells its owner about a newly chosen tab by posting a wxEVT_RADIOBUTTON command event with
// window id 0 and the tab index as its integer. The owner tells it from its pages' radio buttons
// by that id.
class kzTabs : public wxPanel {
public:
    kzTabs(wxWindow* parent, wxWindow* owner, bksHost* host, unsigned long selected);

    void SetTabsDesc(TabsDesc* tabs, size_t count);

    void paintNow(bool setMinSize);
    void render(wxDC& dc, bool setMinSize);
    void updateMouseInfo();
    // draw false: hit test and measure, *size receives the strip's size; draw true: paints into a
    // window of *size.
    void renderOrCompute(bool draw, wxDC& dc, wxSize* size);

    void paintEvent(wxPaintEvent& event);
    void mouseMoved(wxMouseEvent& event);
    void mouseDown(wxMouseEvent& event);
    void mouseReleased(wxMouseEvent& event);
    void mouseLeftWindow(wxMouseEvent& event);

    bksHost* host;
    wxWindow* owner;
    unsigned long long count;
    TabsDesc* tabs;
    int margin;
    float padding;
    float paddingFactor;
    int selected;
    int hovered;
    bool pressed;
    long long mouseX;
    long long mouseY;
    bool mouseInside;
    int pressedIndex;

private:
    void renderOn(wxDC& dc, bool setMinSize);
    wxDECLARE_EVENT_TABLE();
};
