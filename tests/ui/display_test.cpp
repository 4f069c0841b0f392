// Tests that use the display itself (real pointer and key input, reading back pixels). They run
// alone, so no other test's window can come between them and the screen.
#include "uiPopupFixture.h"

#include <wx/uiaction.h>

namespace {

using uitest::MovePointer;
using uitest::Pump;
using uitest::PumpUntil;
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
            EXPECT_TRUE(PumpUntilShown(dialog));
            EXPECT_TRUE(MovePointer(sim, centre(dialog->okButton)));
            sim.MouseClick();
        });
        EXPECT_EQ(code, kPopupResultOK) << "clicking OK";
        delete dialog;  // now, while the host object it points to still exists
    }
    {
        StubPopup* dialog = new StubPopup(host.get(), {});
        const int code = RunModal(dialog, [&] {
            EXPECT_TRUE(PumpUntilShown(dialog));
            EXPECT_TRUE(MovePointer(sim, centre(dialog->pageText)));
            sim.MouseClick();
            // The key goes where the focus is: wait until the click has put it in the field.
            EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dialog->pageText; }));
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
    ASSERT_TRUE(PumpUntilShown(&dialog));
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
