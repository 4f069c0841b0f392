// Tests that use the display itself (real pointer and key input, reading back pixels). They run
// alone, so no other test's window can come between them and the screen.
#include "uiPopupFixture.h"

#include <wx/uiaction.h>

namespace {

using uitest::Pump;
using uitest::StubPopup;

class DisplayTest : public uitest::PopupTest {};

// Real pointer and keyboard input through the display server.
TEST_F(DisplayTest, SimulatedClicksAndKeys)
{
    wxUIActionSimulator sim;
    auto centre = [](wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    };

    {
        StubPopup* dialog = new StubPopup(host.get(), {});
        const int code = RunModal(dialog, [&] {
            Pump(200);
            sim.MouseMove(centre(dialog->okButton));
            Pump(100);
            sim.MouseClick();
        });
        EXPECT_EQ(code, kPopupResultOK) << "clicking OK";
        delete dialog;  // now, while the host object it points to still exists
    }
    {
        StubPopup* dialog = new StubPopup(host.get(), {});
        const int code = RunModal(dialog, [&] {
            Pump(200);
            sim.MouseMove(centre(dialog->pageText));
            Pump(50);
            sim.MouseClick();
            Pump(100);
            sim.Char(WXK_ESCAPE);
        });
        EXPECT_EQ(code, kPopupResultCancel) << "Esc in the text field";
        delete dialog;  // now, while the host object it points to still exists
    }
}

TEST_F(DisplayTest, ScreenshotOfTheFrameWithStubPages)
{
    StubPopup dialog(host.get(), {});
    dialog.Show();
    // Centring happens before the frame takes its final width; keep the whole frame on the picture.
    dialog.Move(0, 0);
    Pump(300);
    const std::string path = uitest::SaveScreenshot(&dialog, "frame_stub_pages");
    ASSERT_FALSE(path.empty());
    wxImage image(path, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), dialog.GetScreenRect().GetSize());
    // The strip's accent-coloured line must be on the picture: it is not blank.
    bool accent = false;
    for (int y = 0; y < image.GetHeight() && !accent; ++y) {
        for (int x = 0; x < image.GetWidth() && !accent; ++x) {
            accent = image.GetRed(x, y) == 0x18 && image.GetGreen(x, y) == 0x83 &&
                     image.GetBlue(x, y) == 0xD7;
        }
    }
    EXPECT_TRUE(accent) << path;

    // As a click on the strip does: the strip marks its tab, then tells the frame.
    dialog.tabStrip->selected = 3;
    wxCommandEvent about(wxEVT_RADIOBUTTON, 0);
    about.SetInt(3);
    wxPostEvent(&dialog, about);
    Pump(100);
    EXPECT_FALSE(uitest::SaveScreenshot(&dialog, "frame_about").empty());
    dialog.Hide();
}

}  // namespace
