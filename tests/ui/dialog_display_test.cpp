// Codec settings dialog tests that use the display itself: pictures of the pages and the real
// pointer over controls. They run alone, so no other test's window comes between them and the
// screen or the pointer.
#include "uiDialogFixture.h"

#include <wx/uiaction.h>

namespace {

using namespace uitest;

// Room a window manager's title bar takes on a 1280x720 screen.
constexpr int kTitleBar = 30;

class DialogDisplayTest : public DialogTest {
protected:
    // Moves the real pointer and lets the dialog see it.
    void PointAt(const wxPoint& screen)
    {
        EXPECT_TRUE(MovePointer(simulator, screen)) << screen.x << "," << screen.y;
    }
    void PointAt(wxWindow* window, int dx = 0)
    {
        const wxRect r = window->GetScreenRect();
        PointAt(wxPoint(r.x + r.width / 2 + dx, r.y + r.height / 2));
    }
    // Moves the pointer to the screen's corner before a dialog opens (the simulator needs some
    // window of ours to exist).
    void PointerAway()
    {
        TestFrame* frame = new TestFrame;
        frame->Show();
        EXPECT_TRUE(PumpUntilShown(frame));
        PointAt(wxPoint(1, 1));
        frame->Destroy();
        Pump(50);
    }
    // As a click on the tab strip does.
    static void ChooseTab(MyDialog* dialog, int tab)
    {
        dialog->tabStrip->selected = tab;
        wxCommandEvent selection(wxEVT_RADIOBUTTON, 0);
        selection.SetInt(tab);
        wxPostEvent(dialog, selection);
        Pump(150);
    }

    // The desktop tool's dialog on its Encoding page, H.264, the pointer out of the way.
    void RunDesktopDialog(const std::function<void(MyDialog*)>& action)
    {
        MakeHost(OVT_HOST_DESKTOP);
        auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
        info->videoCodec = OVT_CODEC_H264;
        PointerAway();
        RunDialog(info.get(), false, action);
    }

    wxUIActionSimulator simulator;
};

struct PagePicture {
    const char* name;
    OVT_HOST host;
    OVTCODECS codec;
    bool settingsTab;
};

// Pictures for people to look at; each dialog must fit a 1280x720 screen with a title bar.
TEST_F(DialogDisplayTest, PicturesOfThePages)
{
    const PagePicture pictures[] = {
        {"encoding_h264", OVT_HOST_DESKTOP, OVT_CODEC_H264, false},
        {"encoding_prores4444", OVT_HOST_AE, OVT_CODEC_PRORES_4444, false},
        {"encoding_hapq", OVT_HOST_DESKTOP, OVT_CODEC_HAP_Q, false},
        {"encoding_gif", OVT_HOST_DESKTOP, OVT_CODEC_GIF, false},
        {"encoding_h264_premiere", OVT_HOST_PPRO, OVT_CODEC_H264, false},
        {"settings", OVT_HOST_DESKTOP, OVT_CODEC_H264, true},
    };
    PointerAway();
    for (const PagePicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        MakeHost(picture.host);
        auto info = InfoFrom(DefaultRecord(picture.host, OVT_PLUGIN_MOV));
        info->videoCodec = picture.codec;
        RunDialog(info.get(), picture.settingsTab, [&](MyDialog* dialog) {
            if (picture.host == OVT_HOST_PPRO) {
                // Premiere's tallest page: every x26x row and both MultiRender rows.
                ClickRadio(dialog->audioAacRadio);
                ClickCheck(dialog->multiRenderCheck);
            }
            if (picture.settingsTab)
                ChooseTab(dialog, 1);
            Pump(200);
            const wxRect frame = dialog->GetScreenRect();
            EXPECT_LE(frame.width, 1280);
            EXPECT_LE(frame.height, 720 - kTitleBar);
            // Nothing of the page is cut off: the last shown row ends inside the page.
            wxWindow* page = dialog->pages[picture.settingsTab ? 1 : 0];
            for (wxWindow* child : page->GetChildren()) {
                if (child->IsShown() && child->GetId() > 0) {
                    EXPECT_LE(child->GetRect().GetBottom(), page->GetClientSize().y)
                        << child->GetId();
                    EXPECT_LE(child->GetRect().GetRight(), page->GetClientSize().x)
                        << child->GetId();
                }
            }
            EXPECT_FALSE(SaveScreenshot(dialog, std::string("dialog_") + picture.name).empty());
            PressButton(dialog->cancelButton);
        });
    }
}

// The darkest pixel of a choice's text, read from the screen (the arrow at the right is left out).
int DarkestText(wxWindow* choice)
{
    const wxRect r = choice->GetScreenRect();
    const wxImage image = CaptureScreen(wxRect(r.x + 2, r.y + 2, r.width * 2 / 3, r.height - 4));
    if (!image.IsOk())
        return -1;
    int darkest = 255;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int grey = (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
            darkest = std::min(darkest, grey);
        }
    }
    return darkest;
}

// A disabled choice looks disabled: its text is drawn clearly lighter than an enabled one's, and
// dark again once it is enabled. H.264 RGB disables the colour range, chroma and profile choices.
TEST_F(DialogDisplayTest, DisabledChoicesLookDisabled)
{
    RunDesktopDialog([&](MyDialog* dialog) {
        constexpr int kLighter = 50;  // grey levels between usable and unusable text
        wxWindow* enabled = dialog->bitDepthChoice;
        SelectCodec(dialog, OVT_CODEC_H264_RGB);
        ASSERT_TRUE(enabled->IsEnabled());
        for (wxWindow* disabled : {static_cast<wxWindow*>(dialog->colorRangeChoice),
                                   static_cast<wxWindow*>(dialog->chromaChoice),
                                   static_cast<wxWindow*>(dialog->profileChoice)}) {
            ASSERT_FALSE(disabled->IsEnabled());
            EXPECT_TRUE(PumpUntil([&] {
                return DarkestText(disabled) >= DarkestText(enabled) + kLighter;
            })) << "disabled "
                << DarkestText(disabled) << ", enabled " << DarkestText(enabled);
        }
        EXPECT_FALSE(SaveScreenshot(dialog, "dialog_h264_rgb_disabled").empty());

        SelectCodec(dialog, OVT_CODEC_H264);
        ASSERT_TRUE(dialog->colorRangeChoice->IsEnabled());
        EXPECT_TRUE(PumpUntil([&] {
            return std::abs(DarkestText(dialog->colorRangeChoice) - DarkestText(enabled)) < 20;
        })) << "enabled again "
            << DarkestText(dialog->colorRangeChoice) << ", enabled " << DarkestText(enabled);
        PressButton(dialog->cancelButton);
    });
}

// The FileSize spin at its smallest values shows the most decimals ("0.0500"): the field still
// fits, both buttons stay inside the control, and GTK has nothing to complain about.
TEST_F(DialogDisplayTest, FileSizeSpinFitsItsSmallValues)
{
    RunDesktopDialog([&](MyDialog* dialog) {
        ClickRadio(dialog->fileSizeRadio);
        kzSpinSlider* slider = dialog->fileSizeSlider;
        for (double value : {0.05, 0.5, 5.0, 50.0}) {
            SCOPED_TRACE(value);
            testing::internal::CaptureStderr();
            slider->SetValue(value);
            slider->UpdateFromSpin();
            Pump(200);
            ExpectSpinFits(slider, testing::internal::GetCapturedStderr());
            if (value == 0.05) {
                EXPECT_FALSE(SaveScreenshot(dialog, "dialog_filesize_small").empty());
            }
        }
        PressButton(dialog->cancelButton);
    });
}

TEST_F(DialogDisplayTest, PointerOverAControlExplainsIt)
{
    MakeHost(OVT_HOST_PPRO);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_PPRO, OVT_PLUGIN_MOV));
    info->videoCodec = OVT_CODEC_HAP;
    PointerAway();
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        auto label = [dialog](int row) { return dialog->encodingGrid->GetItem(row)->Label(); };
        const struct {
            wxWindow* window;
            const char* begins;  // after the encoding summary
        } cases[] = {
            {dialog->codecChoice, "Codecs currently available are :"},
            {label(ROW_CODEC), "Codecs currently available are :"},
            {label(ROW_HAP_COMPRESSION), "Disable compression with the lossless Snappy"},
            {dialog->disableSnappyCheck, "Disable compression with the lossless Snappy"},
            {label(ROW_HAP_CHUNKS), "When Snappy compression is used you may choose"},
            {dialog->chunksSlider, "When Snappy compression is used you may choose"},
            {dialog->hapAlgorithmChoice, "Different algorithms for the DXT texture encoding"},
            {label(ROW_VR), "3D / VR Metadata to be written in the output file."},
            {dialog->multiRenderCheck, "MultiRender lets you batch export parts"},
        };
        for (const auto& c : cases) {
            PointAt(c.window);
            const wxString shown = HelpShown(dialog);
            // The whole text fits the help area: it has no scroll bar.
            EXPECT_TRUE(dialog->helpText->IsPositionVisible(dialog->helpText->GetLastPosition()))
                << c.begins;
            EXPECT_TRUE(shown.StartsWith("Video : Hap\nAudio : WAV PCM\n\n")) << shown;
            EXPECT_TRUE(
                shown.AfterFirst('\n').AfterFirst('\n').AfterFirst('\n').StartsWith(c.begins))
                << c.begins << "\n---\n"
                << shown;
        }

        // The FileSize radio has no text of its own: the page text shows.
        SelectCodec(dialog, OVT_CODEC_H264);
        Pump(100);
        PointAt(dialog->fileSizeRadio);
        EXPECT_TRUE(HelpShown(dialog).EndsWith("Welcome to Ovelta Exporter !"))
            << HelpShown(dialog);
        PointAt(dialog->speedSlider);
        EXPECT_TRUE(HelpShown(dialog).Contains("while keeping the same quality"))
            << HelpShown(dialog);
        PressButton(dialog->cancelButton);
    });
}

TEST_F(DialogDisplayTest, PointerNearAControlAndTabChanges)
{
    MakeHost(OVT_HOST_DESKTOP);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
    PointerAway();
    RunDialog(info.get(), true, [&](MyDialog* dialog) {
        // Opened on Settings: the Encoding page text stays until the pointer moves over the dialog.
        EXPECT_TRUE(HelpShown(dialog).StartsWith("Video : H264 Q=70 S=5\nAudio : AAC 256k\n"))
            << HelpShown(dialog);
        EXPECT_TRUE(HelpShown(dialog).EndsWith("Welcome to Ovelta Exporter !"))
            << HelpShown(dialog);

        const wxRect box = dialog->timecodeCheck->GetScreenRect();
        const int y = box.y + box.height / 2;
        // Less than 3 pixels right of the box: its text; 3 pixels: near nothing, the page text.
        PointAt(wxPoint(box.GetRight() + 3, y));
        EXPECT_EQ(HelpShown(dialog), "Add the timecode track metadata");
        PointAt(wxPoint(box.GetRight() + 4, y));
        EXPECT_TRUE(HelpShown(dialog).StartsWith("You can modify Ovelta global settings here."))
            << HelpShown(dialog);
        EXPECT_TRUE(HelpShown(dialog).Contains("FFTorlin executable was found in "))
            << HelpShown(dialog);
        PointAt(dialog->writeLogCheck);
        EXPECT_TRUE(HelpShown(dialog).StartsWith("fftorlin log contains precious information"));
        PointAt(dialog->sectionLabel);  // "Debug", a label
        EXPECT_TRUE(HelpShown(dialog).StartsWith("By default if your CPU supports AVX512"));

        // A tab chosen by the user shows its page text even with the pointer on a control, until
        // the pointer goes to another control.
        PointAt(dialog->openDirCheck);
        ASSERT_TRUE(HelpShown(dialog).StartsWith("At the end of each render"));
        ChooseTab(dialog, 1);
        EXPECT_TRUE(HelpShown(dialog).StartsWith("You can modify Ovelta global settings here."));
        PointAt(dialog->openDirCheck, 3);
        EXPECT_TRUE(HelpShown(dialog).StartsWith("You can modify Ovelta global settings here."));
        PointAt(dialog->writeLogCheck);
        EXPECT_TRUE(HelpShown(dialog).StartsWith("fftorlin log contains precious information"));

        // The longest text under the summary of an x264 codec still fits this host's shorter
        // dialog.
        ChooseTab(dialog, 0);
        PointAt(dialog->codecChoice);
        ASSERT_TRUE(HelpShown(dialog).Contains("Codecs currently available are :"));
        EXPECT_TRUE(dialog->helpText->IsPositionVisible(dialog->helpText->GetLastPosition()));
        PressButton(dialog->cancelButton);
    });
}

}  // namespace
