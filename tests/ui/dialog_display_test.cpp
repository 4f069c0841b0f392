// Codec settings dialog tests that use the display itself: pictures of the pages and the real
// pointer over controls. They run alone, so no other test's window comes between them and the
// screen.
#include "uiDialogFixture.h"

#include <wx/uiaction.h>

namespace {

using namespace uitest;

class DialogDisplayTest : public DialogTest {};

struct PagePicture {
    const char* name;
    OVT_HOST host;
    OVTCODECS codec;
    bool settingsTab;
};

// Pictures for people to look at; each must show the whole dialog on a 1280x720 screen.
TEST_F(DialogDisplayTest, PicturesOfThePages)
{
    const PagePicture pictures[] = {
        {"encoding_h264", OVT_HOST_DESKTOP, OVT_CODEC_H264, false},
        {"encoding_prores4444", OVT_HOST_DESKTOP, OVT_CODEC_PRORES_4444, false},
        {"encoding_hapq", OVT_HOST_DESKTOP, OVT_CODEC_HAP_Q, false},
        {"encoding_gif", OVT_HOST_DESKTOP, OVT_CODEC_GIF, false},
        {"encoding_h264_premiere", OVT_HOST_PPRO, OVT_CODEC_H264, false},
        {"settings", OVT_HOST_DESKTOP, OVT_CODEC_H264, true},
    };
    for (const PagePicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        MakeHost(picture.host);
        auto info = InfoFrom(DefaultRecord(picture.host, OVT_PLUGIN_MOV));
        info->videoCodec = picture.codec;
        RunDialog(info.get(), picture.settingsTab, [&](MyDialog* dialog) {
            if (picture.host == OVT_HOST_PPRO)
                ClickCheck(dialog->multiRenderCheck);
            Pump(300);
            const wxRect frame = dialog->GetScreenRect();
            std::printf("%s: dialog %d,%d %dx%d page %dx%d\n", picture.name, frame.x, frame.y,
                        frame.width, frame.height, dialog->pages[0]->GetSize().x,
                        dialog->pages[0]->GetSize().y);
            std::printf("main %d content %d help %d pagesmin %d bottom %d tabs %d\n",
                        dialog->mainSizer->GetMinSize().x, dialog->contentSizer->GetMinSize().x,
                        dialog->helpPanel->GetEffectiveMinSize().x,
                        dialog->pages[0]->GetEffectiveMinSize().x,
                        dialog->bottomSizer->GetMinSize().x, dialog->tabStrip->GetMinSize().x);
            EXPECT_LE(frame.width, 1280);
            EXPECT_LE(frame.height, 720);
            EXPECT_FALSE(SaveScreenshot(dialog, std::string("dialog_") + picture.name).empty());
            PressButton(dialog->cancelButton);
        });
    }
}

}  // namespace
