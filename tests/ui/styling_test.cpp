/*
 * Checks how the host colours buttons, panels and text fields in its dark and light palettes, how
 * it sizes a window around its content, and how multi-line text is drawn through a callback. The
 * styling tests switch the host's dark flag, style a fresh widget and compare its colours with the
 * host's numbered colour slots or with marker colours set beforehand. The drawing test first
 * records the rectangles passed to the callback, then copies real pixels and inspects the
 * resulting image.
 */
#include "bvWXDrawing.h"
#include "uiGuiSupport.h"

#include <wx/spinctrl.h>

#include <cmath>
#include <memory>

namespace {

class StylingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        host->UpdateColors();
        frame = new uitest::TestFrame;
    }
    void TearDown() override
    {
        // The frame is held by a plain pointer so that it can be deleted explicitly here, which
        // also deletes the widgets still attached to it.
        delete frame;  // now, while the host object its controls point to still exists
        host.reset();
    }
    std::unique_ptr<ovtHost> host;
    uitest::TestFrame* frame = nullptr;
};

TEST_F(StylingTest, ButtonColoursPerIdPaletteAndState)
{
    enum Op {
        Normal,
        Hover,
        Pressed,
        Leave
    };
    struct Case {
        bool dark;
        int id;
        Op op;
        int background;  // slot, or -1: left as it was
        int text;        // slot, or -1: left as it was
    };
    // In the dark palette ids 2 and 1004 share one set of colours and id 3 has its own; Leave
    // brings back the Normal colours. In the light palette the background is never touched, hover
    // and press change nothing, and Normal and Leave both set the text to slot 4.
    const Case cases[] = {
        {true, 2, Normal, 4, 11},  {true, 1004, Normal, 4, 11},  {true, 3, Normal, 8, 3},
        {true, 2, Hover, 9, 11},   {true, 1004, Hover, 9, 11},   {true, 3, Hover, 2, 4},
        {true, 2, Pressed, 2, 4},  {true, 1004, Pressed, 2, 4},  {true, 3, Pressed, 4, 8},
        {true, 2, Leave, 4, 11},   {true, 3, Leave, 8, 3},       {false, 2, Normal, -1, 4},
        {false, 3, Normal, -1, 4}, {false, 1004, Normal, -1, 4}, {false, 2, Hover, -1, -1},
        {false, 3, Hover, -1, -1}, {false, 2, Pressed, -1, -1},  {false, 3, Pressed, -1, -1},
        {false, 3, Leave, -1, 4},
    };
    // Distinct values in every slot, so a wrong slot cannot pass by accident.
    for (int slot = 0; slot < 15; ++slot)
        host->SetColor(slot, wxColour(slot * 16, 255 - slot, slot));
    // Every slot colour has a green part of at least 241, so these two markers cannot be mistaken
    // for one, and an untouched colour is told apart from one that was set.
    const wxColour sentinelBack(1, 2, 3), sentinelText(4, 5, 6);
    for (const Case& c : cases) {
        host->dark = c.dark;
        wxButton* button = new wxButton(frame, c.id, "B");
        button->SetBackgroundColour(sentinelBack);
        button->SetForegroundColour(sentinelText);
        switch (c.op) {
        case Normal:
            host->ButtonSetBGFG(button);
            break;
        case Hover:
            host->ButtonHover(button);
            break;
        case Pressed:
            host->ButtonPressed(button);
            break;
        case Leave:
            host->ButtonLeave(button);
            break;
        }
        const std::string what = std::string(c.dark ? "dark" : "light") + " id " +
                                 std::to_string(c.id) + " op " + std::to_string(c.op);
        EXPECT_EQ(button->GetBackgroundColour(),
                  c.background < 0 ? sentinelBack : host->GetColor(c.background))
            << what;
        EXPECT_EQ(button->GetForegroundColour(), c.text < 0 ? sentinelText : host->GetColor(c.text))
            << what;
        button->Destroy();
    }
    // A null window is ignored by every styler.
    host->dark = true;
    // There is nothing to compare here; the calls pass if they return without crashing.
    host->ButtonSetBGFG(nullptr);
    host->ButtonHover(nullptr);
    host->ButtonPressed(nullptr);
    host->SetBGFG(static_cast<wxWindow*>(nullptr));
}

TEST_F(StylingTest, WindowAndTextColours)
{
    for (bool dark : {true, false}) {
        host->dark = dark;
        wxPanel* panel = new wxPanel(frame);
        // A marker colour: the dark palette must replace it with slot 0, the light one must leave
        // it in place. The text colour is slot 1 in both.
        panel->SetBackgroundColour(wxColour(9, 9, 9));
        host->SetBGFG(static_cast<wxWindow*>(panel));
        EXPECT_EQ(panel->GetBackgroundColour(), dark ? host->GetColor(0) : wxColour(9, 9, 9));
        EXPECT_EQ(panel->GetForegroundColour(), host->GetColor(1));

        wxTextCtrl* text = new wxTextCtrl(frame, wxID_ANY, "x");
        wxFont font = text->GetFont();
        font.SetPixelSize(wxSize(0, 15));
        text->SetFont(font);
        // Read back from the control instead of assuming 15, since the font in use may report
        // another height. It must be taken before styling, which enlarges the font in the dark
        // palette.
        const wxSize before = text->GetFont().GetPixelSize();
        host->TextSetBGFG(text);
        EXPECT_EQ(text->GetForegroundColour(), host->GetColor(1));
        if (dark) {
            EXPECT_EQ(text->GetBackgroundColour(), host->GetColor(8));
            EXPECT_EQ(text->GetFont().GetPixelSize().GetHeight(),
                      std::lround(before.GetHeight() * 1.1));
        } else {
            EXPECT_EQ(text->GetFont().GetPixelSize(), before);
        }
        panel->Destroy();
        text->Destroy();
    }
}

TEST_F(StylingTest, SetSizeMinMarginAddsMarginAndCaps)
{
    struct Case {
        wxSize content;
        bool resize;
        wxSize expected;
    } cases[] = {
        {{1000, 900}, false, {1024, 932}},
        {{100, 50}, true, {132, 82}},
        {{2000, 3000}, true, {1024, 1024}},
    };
    for (const Case& c : cases) {
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(c.content.GetWidth(), c.content.GetHeight());
        // The frame takes ownership and deletes the sizer of the previous case.
        frame->SetSizer(sizer);
        // Clears the minimum left by the previous case, which would otherwise keep the frame from
        // shrinking to 300 x 200. That starting size lies between the two resizing results, so one
        // case has to shrink the frame and the other has to grow it.
        frame->SetMinSize(wxDefaultSize);
        frame->SetSize(wxSize(300, 200));
        host->SetSizeMinMargin(frame, sizer, c.resize);
        EXPECT_EQ(frame->GetMinSize(), c.expected);
        if (c.resize) {
            EXPECT_EQ(frame->GetSize(), c.expected);
        }
    }
}

struct BlitCall {
    wxRect destination, source;
};

// Stands in for a real blit: it copies no pixels and only notes the rectangles in the vector
// passed as user data.
void RecordBlit(wxRect destination, wxRect source, wxBitmap*, wxMemoryDC*, void* user)
{
    static_cast<std::vector<BlitCall>*>(user)->push_back({destination, source});
}

TEST_F(StylingTest, MultilineTextIsBlittedLineByLineClippedToTheBitmap)
{
    std::vector<BlitCall> calls;
    // Starts as null; the drawing function creates the bitmap through this pointer and the caller
    // has to delete it.
    wxBitmap* bitmap = nullptr;
    DrawMultilineTextCallback({"abc", "a longer line"}, 5, &bitmap, 10, *wxBLACK, *wxWHITE,
                              wxPoint(7, 20), nullptr, &calls);
    EXPECT_EQ(bitmap, nullptr) << "nothing happens without a blit function";

    DrawMultilineTextCallback({"abc", "a longer line"}, 5, &bitmap, 10, *wxBLACK, *wxWHITE,
                              wxPoint(7, 20), RecordBlit, &calls);
    ASSERT_NE(bitmap, nullptr);
    // The bitmap is five characters wide and one line high, so both cell sizes can be derived from
    // it without knowing the font.
    const int charWidth = bitmap->GetWidth() / 5;
    const int lineHeight = bitmap->GetHeight();
    ASSERT_GT(charWidth, 0);
    ASSERT_EQ(calls.size(), 2u);
    // Only the three cells in use are copied, not the full width of five. The second line has 13
    // characters and is cut to five, placed one line height lower.
    EXPECT_EQ(calls[0].destination, wxRect(7, 20, 3 * charWidth, lineHeight));
    EXPECT_EQ(calls[0].source, wxRect(0, 0, 3 * charWidth, lineHeight));
    EXPECT_EQ(calls[1].destination, wxRect(7, 20 + lineHeight, 5 * charWidth, lineHeight))
        << "a line wider than the bitmap is clipped to it";

    // The ready-made blit copies into a device context.
    wxBitmap target(200, 100);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        DrawMultilineTextCallback({"xyz"}, 5, &bitmap, 10, *wxBLACK, *wxWHITE, wxPoint(0, 0),
                                  DrawMultilineTextCallback_Fun_BlitToBitmap, &dc);
    }
    const wxImage picture = target.ConvertToImage();
    EXPECT_EQ(picture.GetRed(0, 0), 0) << "the text background was copied";
    // A point far from the text keeps the red fill, so only the text's own area was overwritten.
    EXPECT_EQ(picture.GetRed(150, 90), 255);
    delete bitmap;
}

}  // namespace
