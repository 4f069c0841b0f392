#include "bksHostDialog.h"
#include "bvUpdateWorker.h"
#include "bvWXUtils.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtUpdateCheck.h"
#include "uiGuiSupport.h"
#include "uiHttpServer.h"
#include "uiZip.h"
#include "uiPopupFixture.h"

#include <wx/fileconf.h>
#include <wx/uiaction.h>
#include <wx/wfstream.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using uitest::PopupTest;
using uitest::Pump;
using uitest::PumpUntil;
using uitest::StubPopup;

TEST_F(PopupTest, ClosingRoadsEndWithTheirCodeAndHooks)
{
    struct Road {
        const char* name;
        std::function<void(StubPopup*)> act;
        int code;
        std::pair<bool, bool> closing;
    };
    const Road roads[] = {
        {"OK button",
         [](StubPopup* d) {
             wxCommandEvent click(wxEVT_BUTTON, kPopupOkId);
             click.SetEventObject(d->okButton);
             d->okButton->GetEventHandler()->ProcessEvent(click);
         },
         kPopupResultOK,
         {true, true}},
        {"Cancel button",
         [](StubPopup* d) {
             wxCommandEvent click(wxEVT_BUTTON, kPopupCancelId);
             click.SetEventObject(d->cancelButton);
             d->cancelButton->GetEventHandler()->ProcessEvent(click);
         },
         kPopupResultCancel,
         {true, false}},
        {"Esc in a text field",
         [](StubPopup* d) {
             wxKeyEvent key(wxEVT_KEY_DOWN);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(d->pageText);
             d->pageText->GetEventHandler()->ProcessEvent(key);
         },
         kPopupResultCancel,
         {true, false}},
        {"close box", [](StubPopup* d) { d->Close(); }, kPopupResultCancel, {false, false}},
        {"exit command",
         [](StubPopup* d) {
             wxCommandEvent exit(wxEVT_MENU, kPopupExitMenuId);
             d->GetEventHandler()->ProcessEvent(exit);
         },
         kPopupResultCancel,
         {false, false}},
    };
    for (const Road& road : roads) {
        StubPopup* dialog = new StubPopup(host.get(), {});
        const int code = RunModal(dialog, [dialog, &road] { road.act(dialog); });
        EXPECT_EQ(code, road.code) << road.name;
        ASSERT_EQ(dialog->closings.size(), 1u) << road.name;
        EXPECT_EQ(dialog->closings[0], road.closing) << road.name;
        if (road.code == kPopupResultOK) {
            EXPECT_EQ(dialog->GetTitle(), "") << "OK leaves the dialog untitled";
            EXPECT_FALSE(dialog->IsShown()) << "OK leaves the dialog hidden";
        }
        delete dialog;  // now, while the host object it points to still exists
    }
}

TEST_F(PopupTest, ShiftEscOnlyMovesTheDialog)
{
    StubPopup* dialog = new StubPopup(host.get(), {});
    wxPoint movedTo;
    const int code = RunModal(dialog, [&] {
        dialog->Move(400, 300);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_ESCAPE;
        key.SetShiftDown(true);
        key.SetEventObject(dialog->pageText);
        dialog->pageText->GetEventHandler()->ProcessEvent(key);
        Pump(50);
        movedTo = dialog->GetPosition();
        EXPECT_TRUE(dialog->IsModal()) << "Shift+Esc must not close";
        EXPECT_TRUE(dialog->closings.empty());
        dialog->Close();
    });
    EXPECT_EQ(code, kPopupResultCancel);
    EXPECT_EQ(movedTo, wxPoint(100, 100));
    delete dialog;
}

TEST_F(PopupTest, TabStripSelectsPagesButPageRadiosDoNot)
{
    StubPopup dialog(host.get(), {0, false, true});
    ASSERT_EQ(dialog.currentTab, 0);
    EXPECT_TRUE(dialog.pages[0]->IsShown());

    struct Step {
        int id;
        int tab;
        int expectedTab;
    } steps[] = {{0, 3, 3}, {500, 1, 3}, {0, 1, 1}, {0, 2, 2}, {0, 0, 0}};
    for (const Step& step : steps) {
        dialog.tabUpdates.clear();
        wxCommandEvent choose(wxEVT_RADIOBUTTON, step.id);
        choose.SetInt(step.tab);
        wxPostEvent(&dialog, choose);
        Pump();
        EXPECT_EQ(dialog.currentTab, step.expectedTab) << "event id " << step.id;
        const int tab = dialog.currentTab;
        EXPECT_EQ(dialog.pages[0]->IsShown(), tab == 0);
        EXPECT_EQ(dialog.pages[1]->IsShown(), tab == 1);
        EXPECT_EQ(dialog.aboutPanel->IsShown(), tab == 3);
        if (dialog.webView) {
            EXPECT_EQ(dialog.webView->IsShown(), tab == 2);
        }
        // The help area goes with the two pages only.
        EXPECT_EQ(dialog.helpPanel->IsShown(), tab < 2) << "tab " << tab;
        EXPECT_EQ(dialog.helpLine->IsShown(), tab < 2) << "tab " << tab;
        if (step.id == 0) {
            EXPECT_EQ(dialog.tabUpdates, (std::vector<bool>{false, true}));
        } else {
            EXPECT_TRUE(dialog.tabUpdates.empty());
        }
    }
}

TEST_F(PopupTest, FrameInstallsLightPaletteAndMeasuresScale)
{
    unsigned char before[15][3];
    std::memcpy(before, host->colors, sizeof before);
    ASSERT_TRUE(host->dark);
    StubPopup dialog(host.get(), {});
    EXPECT_FALSE(host->dark);
    for (int slot : {3, 4, 5, 6, 7, 9, 11, 13}) {
        EXPECT_EQ(0, std::memcmp(before[slot], host->colors[slot], 3)) << "slot " << slot;
    }
    EXPECT_EQ(host->GetColor(0), wxColour(236, 236, 236));
    EXPECT_EQ(host->GetColor(1), wxColour(48, 48, 48));
    EXPECT_EQ(host->GetColor(2), wxColour(168, 168, 168));
    EXPECT_EQ(host->GetColor(8), wxColour(202, 202, 202));
    EXPECT_EQ(host->GetColor(14), wxColour(236, 236, 236));

    EXPECT_EQ(dialog.GetFont().GetFaceName(), "DejaVu Sans") << "the tests pin the dialog font";
    EXPECT_EQ(dialog.GetFont().GetPointSize(), 10);
    const int fontHeight = dialog.GetFont().GetPixelSize().GetHeight();
    ASSERT_GT(fontHeight, 0);
    EXPECT_DOUBLE_EQ(host->pixelScale, fontHeight / 12.0);
    EXPECT_EQ(dialog.buttonHeight,
              static_cast<int>(std::lround(2.5f * dialog.buttonFont.GetPixelSize().GetHeight())));
    // The light palette leaves buttons on their background with accent-coloured text.
    EXPECT_EQ(dialog.okButton->GetForegroundColour(), wxColour(0x18, 0x83, 0xD7));
    EXPECT_EQ(dialog.cancelButton->GetForegroundColour(), wxColour(0x18, 0x83, 0xD7));
    // The minimum size is the main sizer's plus 32 each way, capped at 1024.
    const wxSize min = dialog.GetMinSize();
    EXPECT_EQ(min.GetWidth(), 1024);
    EXPECT_LE(min.GetHeight(), 1024);
}

TEST_F(PopupTest, AboutPageShowsLogoVersionAndOpensLinks)
{
    StubPopup dialog(host.get(), {3});
    bksHostDialog* about = dialog.aboutPanel;
    ASSERT_NE(about->logo, nullptr) << "the compiled-in logo must decode";
    EXPECT_EQ(about->okButton, nullptr);
    EXPECT_FALSE(about->hasButtonRow);
#if defined(__x86_64__)
    EXPECT_EQ(about->versionLabel->GetLabel(), "Version 1.11.2 (Build 506, Intel)");
#endif
    const wxString text = about->text->GetValue();
    EXPECT_TRUE(text.StartsWith("More Infos on : ")) << text;
    EXPECT_NE(text.Find("Using :\nwxWidgets : wxwidgets.org"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("WWW | Facebook | Twitter"), wxNOT_FOUND) << text;

    wxTextUrlEvent click(about->text->GetId(), wxMouseEvent(wxEVT_LEFT_DOWN), 0, 0);
    click.SetString("https://www.wxwidgets.org");
    click.SetEventObject(about->text);
    about->text->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], "https://www.wxwidgets.org");
}

TEST_F(PopupTest, CompiledInLogoIsTheTreesPicture)
{
    const std::string file = ovttest::ReadFile(ovttest::SourceDir() + "/ui/assets/ovelta_logo.png");
    ASSERT_FALSE(file.empty());
    std::size_t size = 0;
    const unsigned char* bytes = bksEmbeddedLogoPng(&size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, file.size());
    EXPECT_EQ(0, std::memcmp(bytes, file.data(), size));
}

TEST_F(PopupTest, UndecodableLogoLeavesThePageWithoutOne)
{
    static const unsigned char notPng[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    host->logoPng = notPng;
    host->logoPngSize = sizeof notPng;
    StubPopup dialog(host.get(), {3});
    EXPECT_EQ(dialog.aboutPanel->logo, nullptr);
    EXPECT_NE(dialog.aboutPanel->versionLabel, nullptr) << "the rest of the page is built";
}

TEST_F(PopupTest, ModalAboutDialogHasItsOkButton)
{
    host->UpdatePopupTitle();
    wxString title;
    bool sawButton = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* top : wxTopLevelWindows) {
            wxDialog* about = wxDynamicCast(top, wxDialog);
            if (!about || !about->IsModal())
                continue;
            title = about->GetTitle();
            wxButton* ok = wxDynamicCast(about->FindWindow(1004), wxButton);
            sawButton = ok != nullptr;
            if (ok) {
                EXPECT_EQ(ok->GetForegroundColour(), host->GetColor(11)) << "dark primary button";
                // The button leads its row; the 64-pixel spacer follows it.
                auto* panel = dynamic_cast<bksHostDialog*>(ok->GetParent());
                if (panel && panel->buttonRow && panel->buttonRow->GetItemCount() == 2) {
                    EXPECT_EQ(panel->buttonRow->GetItem(static_cast<size_t>(0))->GetWindow(), ok);
                    wxSizerItem* spacer = panel->buttonRow->GetItem(static_cast<size_t>(1));
                    EXPECT_TRUE(spacer->IsSpacer());
                    EXPECT_EQ(spacer->GetSpacer().GetWidth(), 64);
                } else {
                    ADD_FAILURE()
                        << "the About panel's button row holds the OK button and a spacer";
                }
                wxCommandEvent click(wxEVT_BUTTON, 1004);
                click.SetEventObject(ok);
                ok->GetEventHandler()->ProcessEvent(click);
            }
            if (about->IsModal())
                about->EndModal(kPopupResultCancel);
        }
    });
    host->ShowAbout(nullptr, wxPoint(20, 20));
    EXPECT_EQ(title, "About Ovelta 1.11.2 for Desktop");
    EXPECT_TRUE(sawButton);
}

TEST_F(PopupTest, LateUpdateResultAfterClosingIsIgnored)
{
    StubPopup dialog(host.get(), {});
    wxCommandEvent first(ID_DOWNLOADTHREAD_END, 0);
    first.SetInt(900);
    dialog.OnDownloadThreadEnd(first);
    EXPECT_EQ(dialog.builds, (std::vector<unsigned long>{900}));

    wxCommandEvent cancel(wxEVT_BUTTON, kPopupCancelId);
    dialog.OnButtonCancel(cancel);
    wxCommandEvent late(ID_DOWNLOADTHREAD_END, 0);
    late.SetInt(901);
    dialog.OnDownloadThreadEnd(late);
    EXPECT_EQ(dialog.builds, (std::vector<unsigned long>{900}));
}

// The whole road: the frame starts the check, the worker reads the archive from a loopback
// server, the dialog's hook asks once a week and stores the time.
TEST_F(PopupTest, UpdateCheckThroughTheFrameAsksOnceAWeek)
{
    uitest::LoopbackHttpServer server;
    server.Set("/downloads/Changelog_Ovelta.zip",
               {200, uitest::MakeZip({{"Ovelta.txt", "507\nFixes."}})});
    setenv("OVELTA_SITE_BASE", server.Base().c_str(), 1);
    host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, true, true);
    host->userGuideUrl = "about:blank";

    int asked = 0;
    ovtUpdateQuestion previous = ovtSetUpdateQuestion([&](const wxString&, const wxString&) {
        ++asked;
        return false;
    });
    for (int round = 0; round < 2; ++round) {
        StubPopup* dialog = new StubPopup(host.get(), {0, true});
        dialog->onNewVersion = [&, dialog](unsigned long build) {
            ovtAskForNewVersion(host.get(), build);
            dialog->CallAfter([dialog] { dialog->Close(); });
        };
        const int code = RunModal(dialog, [] {});
        EXPECT_EQ(code, kPopupResultCancel);
        EXPECT_EQ(dialog->builds, (std::vector<unsigned long>{507})) << "round " << round;
        EXPECT_FALSE(dialog->downloading);
        EXPECT_EQ(dialog->thread, nullptr);
        delete dialog;  // now, while the host object it points to still exists
        EXPECT_EQ(asked, 1) << "round " << round << ": asked at most once a week";
    }
    ovtSetUpdateQuestion(previous);

    wxFileInputStream in(wxString(host->GetFileConfigURL()));
    wxFileConfig config(in);
    const long long stored =
        std::stoll(config.Read("onlineUpdateCheckLastTime", "0").ToStdString());
    EXPECT_GT(stored, 0);
    EXPECT_LE(std::llabs(stored - static_cast<long long>(std::time(nullptr))), 60);
}

// The host is made without loading its settings, as a plug-in's first dialog on a fresh account
// is: the worker must still reach the server, and closing while the server never answers must not
// wait for the download.
TEST_F(PopupTest, ClosingDuringAStalledDownloadReturnsPromptly)
{
    uitest::LoopbackHttpServer server;
    server.Set("/downloads/Changelog_Ovelta.zip", {200, "", uitest::HttpAnswer::NeverAnswer});
    setenv("OVELTA_SITE_BASE", server.Base().c_str(), 1);
    host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
    host->userGuideUrl = "about:blank";

    StubPopup* dialog = new StubPopup(host.get(), {0, true});
    ASSERT_TRUE(dialog->downloading);
    // The worker needs no event loop to send its request; the server counts it on arrival.
    ASSERT_TRUE(
        PumpUntil([&] { return server.Requests("/downloads/Changelog_Ovelta.zip") > 0; }, 60000))
        << "the update check never reached the server";
    std::chrono::steady_clock::time_point closeAt;
    const int code = RunModal(dialog, [&] {
        closeAt = std::chrono::steady_clock::now();
        wxCommandEvent cancel(wxEVT_BUTTON, kPopupCancelId);
        cancel.SetEventObject(dialog->cancelButton);
        dialog->cancelButton->GetEventHandler()->ProcessEvent(cancel);
    });
    const long long tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - closeAt)
                                 .count();
    EXPECT_EQ(code, kPopupResultCancel);
    // A close that waited for the download would last until the worker's own time limit ends the
    // transfer; a generous bound well short of that limit tells the two apart.
    EXPECT_LT(tookMs, kUpdateTotalTimeoutSeconds * 1000 / 2) << "ms for the close";
    EXPECT_EQ(dialog->thread, nullptr);
    EXPECT_TRUE(dialog->builds.empty());
    delete dialog;
}

// Addresses that leave the guide are vetoed; only web addresses go on to the browser, so a page
// in the view cannot have a local file or another scheme's handler opened.
TEST_F(PopupTest, VetoedNavigationOpensOnlyWebAddresses)
{
    host->userGuideUrl = "http://127.0.0.1:9/ovelta/guide#user-guide";
    StubPopup dialog(host.get(), {});
    struct Case {
        const char* url;
        bool staysInView;
        bool opened;
    } cases[] = {
        {"http://127.0.0.1:9/ovelta/guide#codecs", true, false},
        {"https://example.org/page", false, true},
        {"HTTP://example.org/", false, true},
        {"file:///etc/passwd", false, false},
        {"ftp://example.org/file", false, false},
        {"mailto:someone@example.org", false, false},
        {"data:text/html,<b>x</b>", false, false},
        {"smb://server/share", false, false},
    };
    for (const Case& c : cases) {
        launched.clear();
        wxWebViewEvent navigating(wxEVT_WEBVIEW_NAVIGATING, wxID_ANY, c.url, "");
        dialog.OnWebviewNavigating(navigating);
        EXPECT_EQ(navigating.IsAllowed(), c.staysInView) << c.url;
        EXPECT_EQ(launched.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened && !launched.empty()) {
            EXPECT_EQ(launched[0], c.url);
        }
    }
}

// The user guide lives in the web view; links that leave it go to the launcher instead.
TEST_F(PopupTest, UserGuideKeepsNavigationInsideTheGuide)
{
    uitest::LoopbackHttpServer server;
    const std::string page =
        "<html><body><h1>Guide</h1><a href='/ovelta/guide/codecs'>codecs</a></body></html>";
    server.Set("/ovelta/guide", {200, page, uitest::HttpAnswer::Normal, "text/html"});
    server.Set("/ovelta/guide/codecs",
               {200, "<html><body>Codecs</body></html>", uitest::HttpAnswer::Normal, "text/html"});
    host->userGuideUrl = server.Base() + "/ovelta/guide#user-guide";

    StubPopup dialog(host.get(), {});
    if (!dialog.webView)
        GTEST_SKIP() << "no web view back end on this system";
    dialog.Show();
    wxCommandEvent guide(wxEVT_RADIOBUTTON, 0);
    guide.SetInt(2);
    wxPostEvent(&dialog, guide);
    Pump(50);
    ASSERT_TRUE(dialog.webView->IsShown());
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !dialog.webView->IsBusy() && dialog.webView->GetPageSource().Contains("Guide");
        },
        20000))
        << "the guide did not load: " << dialog.webView->GetCurrentURL();
    const int guideLoads = server.Requests("/ovelta/guide");
    EXPECT_GE(guideLoads, 1);

    // A look-alike address is not the guide: vetoed, handed to the browser, never loaded here.
    const std::string evil = server.Base() + "/ovelta/guide-evil";
    dialog.webView->RunScript("window.location.href = '" + evil + "';");
    ASSERT_TRUE(PumpUntil([&] { return !launched.empty(); }, 10000));
    EXPECT_EQ(launched.back(), evil);
    Pump(200);
    EXPECT_EQ(server.Requests("/ovelta/guide-evil"), 0);

    // A page below the guide stays in the view; coming back to the tab reloads the guide.
    dialog.webView->RunScript("window.location.href = '/ovelta/guide/codecs';");
    ASSERT_TRUE(PumpUntil([&] { return server.Requests("/ovelta/guide/codecs") > 0; }, 10000));
    EXPECT_EQ(launched.size(), 1u);
    PumpUntil([&] { return !dialog.webView->IsBusy(); }, 5000);
    for (int tab : {0, 2}) {
        wxCommandEvent choose(wxEVT_RADIOBUTTON, 0);
        choose.SetInt(tab);
        wxPostEvent(&dialog, choose);
        Pump(50);
    }
    EXPECT_TRUE(PumpUntil([&] { return server.Requests("/ovelta/guide") > guideLoads; }, 10000));
    dialog.Hide();
}

}  // namespace
