/*
 * Checks how the settings grid places its rows and how the tab strip answers the mouse, using real
 * controls in a test frame. The fixture builds the host first, because the controls keep a pointer
 * to it, and deletes the frame before the host. Grid tests change a row's visibility, lay the grid
 * out again and read back cell positions. Strip tests send mouse events straight to the control at
 * positions computed by TabCentre, then pump the event loop so that posted selection events reach
 * their target.
 */
#include "bvWXDrawing.h"
#include "kzConditionalGrid.h"
#include "kzTabs.h"
#include "uiGuiSupport.h"

#include <cmath>
#include <memory>

namespace {

class GridTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        host->UpdateColors();
        host->UpdateStyling(nullptr);
        frame = new uitest::TestFrame;
        panel = new wxPanel(frame);
    }
    void TearDown() override
    {
        delete frame;  // now, while the host object its controls point to still exists
        host.reset();
    }
    std::unique_ptr<ovtHost> host;
    uitest::TestFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

// Where a window sits in the grid, or (-1, -1) when it is not placed.
wxGBPosition Cell(kzConditionalGrid* grid, wxWindow* w)
{
    return grid->FindItem(w) ? grid->GetItemPosition(w) : wxGBPosition(-1, -1);
}

TEST_F(GridTabsTest, HiddenRowsTakeNoSpaceAndComeBackInPlace)
{
    // The grid, the panel and the controls are not deleted here: the sizer belongs to the panel
    // once set, and the frame's deletion in TearDown takes its children with it.
    auto* grid = new kzConditionalGrid(panel, host.get(), wxColour(24, 131, 215), 0, 4, 8);
    wxWindow* controls[3];
    for (int i = 0; i < 3; ++i)
        controls[i] = new wxTextCtrl(panel, wxID_ANY, "c");
    grid->AddItem(new kzConditionalGridItem("Row A", controls[0], panel, host.get(), false,
                                            wxEXPAND, 0, 0, 100, false));
    grid->AddItem(new kzConditionalGridItem("Row B", controls[1], panel, host.get(), false,
                                            wxEXPAND, 0, 0, 101, true));
    grid->AddItem(new kzConditionalGridItem("Row C", controls[2], panel, host.get(), true, wxEXPAND,
                                            0, 10, 102, false));
    panel->SetSizer(grid);
    frame->Show();
    grid->Layout();
    uitest::Pump();

    kzConditionalGridItem* b = grid->GetItem(1);
    // A: row 0; B: separator on row 1, its cells on row 2; C: spacer row 3, cells on row 4.
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(0)), wxGBPosition(0, 0));
    EXPECT_EQ(Cell(grid, controls[0]), wxGBPosition(0, 1));
    EXPECT_EQ(Cell(grid, b->line), wxGBPosition(1, 0));
    EXPECT_EQ(grid->GetItemSpan(b->line), wxGBSpan(1, 2));
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(1)), wxGBPosition(2, 0));
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(2)), wxGBPosition(4, 0));
    // Row C was added with the flag after the host set to true, which makes its first column a
    // radio button instead of a plain label.
    EXPECT_NE(wxDynamicCast(grid->GetFirstColumn(2), wxRadioButton), nullptr);
    // Kept to prove later that hiding B moves C up and that showing it again restores the exact
    // position.
    const int cShownY = controls[2]->GetPosition().y;

    // Show alone is not relied on to move anything: the Layout call after it settles the new
    // positions that are read below.
    grid->Show(1, false);
    grid->Layout();
    uitest::Pump();
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(1)), wxGBPosition(-1, -1));
    EXPECT_EQ(Cell(grid, b->line), wxGBPosition(-1, -1));
    EXPECT_FALSE(controls[1]->IsShown());
    EXPECT_FALSE(b->line->IsShown());
    // B gave up both its separator row and its cell row, so C's spacer moves from row 3 to 1 and
    // its cells from 4 to 2.
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(2)), wxGBPosition(2, 0));
    EXPECT_LT(controls[2]->GetPosition().y, cShownY) << "the gap closes";

    grid->Show(1, true);
    grid->Layout();
    uitest::Pump();
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(1)), wxGBPosition(2, 0));
    EXPECT_TRUE(controls[1]->IsShown());
    EXPECT_EQ(controls[2]->GetPosition().y, cShownY);

    // Indexes outside the three rows give null or do nothing, so callers need not check the range
    // first.
    EXPECT_EQ(grid->GetItem(3), nullptr);
    EXPECT_EQ(grid->GetItem(-1), nullptr);
    EXPECT_EQ(grid->GetFirstColumn(7), nullptr);
    grid->Show(9, false);  // ignored
    // Disabling a row greys only its control; the first column stays enabled.
    grid->Enable(0, false);
    EXPECT_FALSE(controls[0]->IsEnabled());
    EXPECT_TRUE(grid->GetFirstColumn(0)->IsEnabled());
}

TEST_F(GridTabsTest, TopSpaceAddsASpacerRow)
{
    auto* grid = new kzConditionalGrid(panel, host.get(), *wxBLUE, 12, 0, 0);
    wxWindow* control = new wxTextCtrl(panel, wxID_ANY, "c");
    grid->AddItem(new kzConditionalGridItem("Only", control, panel, host.get(), false, 0, 0, 0,
                                            wxID_ANY, true));
    panel->SetSizer(grid);
    grid->Layout();
    // Spacer row 0, separator row 1, cells row 2.
    EXPECT_EQ(Cell(grid, grid->GetFirstColumn(0)), wxGBPosition(2, 0));
    EXPECT_EQ(Cell(grid, control), wxGBPosition(2, 1));
}

// Centre of tab `index`, laid out as the strip lays it out.
wxPoint TabCentre(kzTabs* strip, int index)
{
    // The text is measured with the strip's own font; another font would give other widths and put
    // the clicks on the wrong tab.
    wxClientDC dc(strip);
    dc.SetFont(strip->GetFont());
    int x = strip->margin;
    int height = 0;
    double padding = 0;
    // Starts at tab 0 even when that tab is hidden, since its text height sets the padding and
    // height for the whole strip.
    for (int i = 0; i <= index; ++i) {
        wxCoord w, h;
        dc.GetTextExtent(wxString::FromUTF8(strip->tabs[i].title.c_str()), &w, &h);
        if (i == 0) {
            padding = h * strip->paddingFactor;
            height = static_cast<int>(std::lround(2 * padding + h));
        }
        // A hidden tab takes neither width nor gap. If the wanted tab itself is hidden, the loop
        // runs out and (-1, -1) is returned.
        if (!strip->tabs[i].visible)
            continue;
        const int width = static_cast<int>(std::lround(2 * padding + w));
        if (i == index)
            return wxPoint(x + width / 2, strip->margin + height / 2);
        x += width + 8;
    }
    return wxPoint(-1, -1);
}

// ProcessEvent runs the strip's handler before it returns, so the strip's fields can be checked at
// once. The strip's own event to its owner is posted and needs a Pump first.
void Mouse(kzTabs* strip, wxEventType type, wxPoint at)
{
    wxMouseEvent event(type);
    event.m_x = at.x;
    event.m_y = at.y;
    event.SetEventObject(strip);
    strip->GetEventHandler()->ProcessEvent(event);
}

TEST_F(GridTabsTest, TabStripPostsOneEventPerNewSelection)
{
    TabsDesc tabs[4];
    for (int i = 0; i < 4; ++i)
        tabs[i] = g_tabsDesc[i];
    uitest::EventTarget* owner = new uitest::EventTarget(frame);
    kzTabs* strip = new kzTabs(panel, owner, host.get(), 0);
    strip->SetTabsDesc(tabs, 4);
    // Painting works out the tab layout, so it has to happen before the first mouse event is
    // matched to a tab.
    strip->paintNow(true);
    frame->Show();
    uitest::Pump();

    // Click on the selected tab: nothing.
    Mouse(strip, wxEVT_MOTION, TabCentre(strip, 0));
    Mouse(strip, wxEVT_LEFT_DOWN, TabCentre(strip, 0));
    Mouse(strip, wxEVT_LEFT_UP, TabCentre(strip, 0));
    uitest::Pump();
    EXPECT_TRUE(owner->records.empty());

    // Click on tab 2: one event, drawn pressed until the release.
    Mouse(strip, wxEVT_MOTION, TabCentre(strip, 2));
    EXPECT_EQ(strip->hovered, 2);
    Mouse(strip, wxEVT_LEFT_DOWN, TabCentre(strip, 2));
    // The selection changes when the button goes down, not when it is released.
    EXPECT_EQ(strip->selected, 2);
    EXPECT_TRUE(strip->pressed);
    EXPECT_EQ(strip->pressedIndex, 2);
    uitest::Pump();
    ASSERT_EQ(owner->records.size(), 1u);
    EXPECT_EQ(owner->records[0].type, wxEVT_RADIOBUTTON);
    EXPECT_EQ(owner->records[0].id, 0);
    EXPECT_EQ(owner->records[0].integer, 2);
    Mouse(strip, wxEVT_LEFT_UP, TabCentre(strip, 2));
    EXPECT_FALSE(strip->pressed);
    EXPECT_EQ(strip->pressedIndex, -1);

    // Hover follows the mouse with the button up; leaving the strip clears it.
    Mouse(strip, wxEVT_MOTION, TabCentre(strip, 1));
    EXPECT_EQ(strip->hovered, 1);
    Mouse(strip, wxEVT_MOTION, TabCentre(strip, 3));
    EXPECT_EQ(strip->hovered, 3);
    Mouse(strip, wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_EQ(strip->hovered, -1);
    EXPECT_FALSE(strip->mouseInside);
    // Still the one event from the click: neither the release nor hovering posts another.
    EXPECT_EQ(owner->records.size(), 1u);
}

TEST_F(GridTabsTest, HiddenFirstTabStillSetsPaddingAndHeight)
{
    TabsDesc tabs[4];
    for (int i = 0; i < 4; ++i)
        tabs[i] = g_tabsDesc[i];
    kzTabs* strip = new kzTabs(panel, panel, host.get(), 1);
    strip->SetTabsDesc(tabs, 4);
    strip->paintNow(true);
    const wxSize all = strip->GetMinSize();
    const float padding = strip->padding;

    // SetTabsDesc is not called again, so the strip must read this array itself for the repaint to
    // see the change.
    tabs[0].visible = false;
    tabs[0].title = "Encoding";
    strip->paintNow(true);
    const wxSize without = strip->GetMinSize();
    // Height and padding still come from the hidden first tab's text; only the width it took is
    // gone.
    EXPECT_FLOAT_EQ(strip->padding, padding);
    EXPECT_EQ(without.GetHeight(), all.GetHeight());
    EXPECT_LT(without.GetWidth(), all.GetWidth());
}

}  // namespace
