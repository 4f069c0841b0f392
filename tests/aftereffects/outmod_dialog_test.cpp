// The options dialog of an output module and the global settings command, run as the real codec
// settings dialog driven by a dialog script: what OK and Cancel store, the host object the dialog
// leaves in the session, the tab each opens on, one dialog at a time, and the GUI library's
// lifetime around them.
#include <unistd.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "DialogIds.h"
#include "OutmodTestSupport.h"
#include "bvHostSession.h"
#include "ovtHost.h"

namespace {

using namespace outmod;

const std::vector<PF_App_ColorType> kColourTypes = {55, 54, 8, 10};

// An application object of the GUI library for the test's lifetime: another dialog runs.
struct RunningGui {
    RunningGui() : previous(wxApp::GetInstance())
    {
        app = new wxApp();
        wxApp::SetInstance(app);
    }
    ~RunningGui()
    {
        wxApp::SetInstance(previous);
        delete app;
    }
    wxAppConsole* previous;
    wxApp* app;
};

// Which page the open settings dialog shows, looked at from inside its modal loop: the codec
// choice lives on the Encoding page, the session-log check box on the Settings page.
class PageWatcher {
public:
    // Starts looking; call while the GUI library runs (from a host call made during the dialog).
    void Start()
    {
        timer_ = std::make_unique<wxTimer>();
        timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        timer_->Start(50);
    }
    const std::string& page() const { return page_; }

private:
    void Look()
    {
        for (wxWindow* window : wxTopLevelWindows) {
            wxWindow* codec = window->FindWindow(ID_CODEC_CHOICE);
            wxWindow* log = window->FindWindow(ID_WRITE_LOG_CHECK);
            if (!codec || !log || !window->IsShownOnScreen())
                continue;
            page_ = codec->IsShownOnScreen() ? "Encoding"
                    : log->IsShownOnScreen() ? "Settings"
                                             : "neither";
            timer_->Stop();
            // Seen: the user closes the dialog with its close box.
            window->Close();
            return;
        }
    }
    std::unique_ptr<wxTimer> timer_;
    std::string page_;
};

class DialogTest : public OutmodTest {
public:
    void SetUp() override
    {
        OutmodTest::SetUp();
        Script("cancel\n");
    }
    void TearDown() override
    {
        unsetenv("OVELTA_DIALOG_SCRIPT");
        OutmodTest::TearDown();
    }

    // The steps the next dialogs play, as a user would.
    void Script(const std::string& steps)
    {
        const std::string path = tempHome.path() + "/dialog-script.txt";
        WriteFile(path, steps);
        setenv("OVELTA_DIALOG_SCRIPT", path.c_str(), 1);
    }

    // The host object that the module's session holds, reached through the pointer its handle
    // carries (the plug-in is built from the same engine headers as this test).
    ovtHost* SessionHost(const sae::OutputModule* module) const
    {
        const uint64_t pointer = SessionPointer(host->OptionsBytes(module));
        const bvHostSession* session = reinterpret_cast<const bvHostSession*>(pointer);
        return session ? session->host : nullptr;
    }

    static bool HasHostColours(const ovtHost* h)
    {
        const std::pair<int, PF_App_ColorType> slots[] = {{3, 55}, {5, 54}, {6, 8}, {7, 10}};
        for (const auto& slot : slots) {
            const PF_App_Color c = sae::InterfaceColour(slot.second);
            const unsigned char* rgb = h->colors[slot.first];
            if (rgb[0] != c.red >> 8 || rgb[1] != c.green >> 8 || rgb[2] != c.blue >> 8)
                return false;
        }
        return true;
    }

    std::string ConfigText() const
    {
        return ReadFile(tempHome.configHome() + "/Brenvik/Ovelta/Config.ini");
    }
};

using OptionsDialog = DialogTest;

TEST_F(OptionsDialog, CancelKeepsTheOptionsAndInstallsTheHandleAgain)
{
    sae::OutputModule* module = AddModule(mov);
    const AEGP_MemHandle handle = module->options;
    const std::vector<unsigned char> before = host->OptionsBytes(module);
    const long installs = host->CallCount("AEGP_SetOutSpecOptionsHandle");

    for (const char* ending : {"codec 7\ncancel\n", "codec 7\nescape\n", "codec 7\nclose\n"}) {
        SCOPED_TRACE(ending);
        Script(ending);
        A_Boolean interacted = 0;
        EXPECT_EQ(host->OptionsDialog(module, &interacted), A_Err_NONE);
        EXPECT_EQ(interacted, 0);
        EXPECT_EQ(module->options, handle);
        EXPECT_EQ(host->OptionsBytes(module), before);
        EXPECT_EQ(wxApp::GetInstance(), nullptr);
    }
    EXPECT_EQ(host->CallCount("AEGP_SetOutSpecOptionsHandle"), installs + 3);
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, OkStoresTheResealedOptionsAndTheirDescription)
{
    sae::OutputModule* module = AddModule(mov);
    const uint64_t session = SessionPointer(host->OptionsBytes(module));
    Script("codec 7\nok\n");
    A_Boolean interacted = 0;
    EXPECT_EQ(host->OptionsDialog(module, &interacted), A_Err_NONE);
    EXPECT_EQ(interacted, 1);

    const std::vector<unsigned char> bytes = host->OptionsBytes(module);
    const ovtOptionsSealed record = RecordOf(bytes);
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_VIDEO_CODEC), uint64_t(OVT_CODEC_PRORES_HQ));
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_CONTAINER), uint64_t(OVT_PLUGIN_MOV));
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_HOST), uint64_t(OVT_HOST_AE));
    EXPECT_TRUE(CheckValueVerifies(record));
    EXPECT_EQ(SessionPointer(bytes), session);
    // What the host shows for the module, and what the describe command writes, follow.
    EXPECT_EQ(module->infoText.substr(0, module->infoText.find('\n')), "ProRes HQ")
        << module->infoText;
    A_Boolean handled = 0;
    ASSERT_EQ(host->RunMenu("Describe Codecs in RQ Comments", &handled), A_Err_NONE);
    EXPECT_EQ(host->queue()[0]->comment, "ProRes HQ");
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, HandleWithoutASessionOfItsOwnGetsOne)
{
    // A reopened project's handle, and a copy of a live one: Cancel keeps their options.
    sae::OutputModule* module = AddModule(mov);
    host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV)));
    sae::OutputModule* copy = host->DuplicateOutputModule(host->queue()[0].get(), module);
    ASSERT_EQ(host->InitOutputSpec(module), A_Err_NONE);
    sae::OutputModule* twin = host->DuplicateOutputModule(host->queue()[0].get(), module);
    for (sae::OutputModule* m : {copy, twin}) {
        const std::vector<unsigned char> before = host->OptionsBytes(m);
        host->colourTypesAsked.clear();
        EXPECT_EQ(host->OptionsDialog(m, nullptr), A_Err_NONE);
        EXPECT_EQ(host->colourTypesAsked, kColourTypes);
        const std::vector<unsigned char> after = host->OptionsBytes(m);
        EXPECT_EQ(std::memcmp(after.data(), before.data(), 264), 0);
        EXPECT_NE(SessionPointer(after), 0u);
        EXPECT_NE(SessionPointer(after), SessionPointer(host->OptionsBytes(module)));
    }
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, OkOnAReopenedHandleStoresTheOptionsInIt)
{
    sae::OutputModule* module = AddModule(mp4);
    host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MP4)));
    const AEGP_MemHandle handle = module->options;
    Script("codec 3\nok\n");
    A_Boolean interacted = 0;
    EXPECT_EQ(host->OptionsDialog(module, &interacted), A_Err_NONE);
    EXPECT_EQ(interacted, 1);
    EXPECT_EQ(module->options, handle);
    const std::vector<unsigned char> bytes = host->OptionsBytes(module);
    const ovtOptionsSealed record = RecordOf(bytes);
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_VIDEO_CODEC), uint64_t(OVT_CODEC_H265));
    EXPECT_TRUE(CheckValueVerifies(record));
    EXPECT_NE(SessionPointer(bytes), 0u);
    // The project keeps the new options.
    std::vector<unsigned char> flat;
    ASSERT_EQ(host->FlatOptions(module, &flat), A_Err_NONE);
    EXPECT_EQ(std::memcmp(flat.data(), bytes.data(), 264), 0);
    ExpectAllGivenBack();
}

// A stored record the dialog has to correct (a quality beyond its range) is corrected in the
// dialog's copy at once; Cancel still stores nothing, and the module goes on describing what the
// handle holds.
TEST_F(OptionsDialog, CancelAfterACorrectionLeavesTheStoredOptions)
{
    sae::OutputModule* module = AddModule(mov);
    host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                              i.initialised = 1;
                              i.quality = 150;
                          })));
    ASSERT_EQ(host->InitOutputSpec(module), A_Err_NONE);
    const std::vector<unsigned char> before = host->OptionsBytes(module);
    const std::string description = module->infoText;
    ASSERT_NE(description.find("Q=150"), std::string::npos) << description;

    A_Boolean interacted = 0;
    EXPECT_EQ(host->OptionsDialog(module, &interacted), A_Err_NONE);
    EXPECT_EQ(interacted, 0);
    EXPECT_EQ(host->OptionsBytes(module), before);
    EXPECT_EQ(module->infoText, description);

    // OK takes the corrected value.
    Script("ok\n");
    EXPECT_EQ(host->OptionsDialog(module, &interacted), A_Err_NONE);
    EXPECT_EQ(interacted, 1);
    const ovtOptionsSealed record = RecordOf(host->OptionsBytes(module));
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_QUALITY), 70u);
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, HostObjectOfTheDialogStaysUntilARenderReplacesIt)
{
    sae::OutputModule* module = AddModule(mov, sae::Composition(), [] {
        sae::OutputSettings silent;
        silent.soundRate = 0;
        return silent;
    }());
    EXPECT_EQ(SessionHost(module), nullptr);
    EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
    // The dialog's host object took the host's interface colours into their slots, and stays.
    const ovtHost* dialogHost = SessionHost(module);
    ASSERT_NE(dialogHost, nullptr);
    EXPECT_TRUE(HasHostColours(dialogHost));
    EXPECT_EQ(dialogHost->hostVersionText, L"124.000");
    EXPECT_FALSE(dialogHost->writeLog);

    // A render makes its own host object, which reads the settings as they are now.
    WriteSettings("writeLog=1\n");
    setenv("FFTORLIN_FFMPEG", "/bin/true", 1);
    ASSERT_EQ(host->StartRender(module, outDir + "/clip.mov"), A_Err_NONE);
    const ovtHost* renderHost = SessionHost(module);
    ASSERT_NE(renderHost, nullptr);
    EXPECT_FALSE(HasHostColours(renderHost));
    EXPECT_TRUE(renderHost->writeLog);
    host->EndRender(module);
    unsetenv("FFTORLIN_FFMPEG");
    EXPECT_EQ(SessionHost(module), nullptr);
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, OpensOnTheEncodingTab)
{
    sae::OutputModule* module = AddModule(mov);
    PageWatcher watcher;
    host->onCall = [&](const std::string& name) {
        if (name == "PF_AppGetColor" && host->colourTypesAsked.empty())
            watcher.Start();
    };
    // The watcher closes the dialog once it has seen it; the script only bounds the wait.
    Script("wait 60000\ncancel\n");
    EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
    host->onCall = nullptr;
    EXPECT_EQ(watcher.page(), "Encoding");
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, OnlyOneDialogAtATime)
{
    sae::OutputModule* module = AddModule(mov);
    A_Err inner = -1;
    A_Boolean settingsHandled = 1;
    host->onCall = [&](const std::string& name) {
        if (name != "PF_AppGetColor" || inner != -1)
            return;
        // While the dialog runs: the same dialog again, and the global settings.
        inner = host->OptionsDialog(module, nullptr);
        host->RunMenu("Ovelta Settings", &settingsHandled);
    };
    EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
    host->onCall = nullptr;
    EXPECT_EQ(inner, A_Err_NONE);
    EXPECT_EQ(settingsHandled, 0);
    EXPECT_EQ(host->colourTypesAsked, kColourTypes);
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, NoDialogWhileAnotherGuiRuns)
{
    sae::OutputModule* module = AddModule(mov);
    {
        RunningGui gui;
        EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
        A_Boolean handled = 1;
        EXPECT_EQ(host->RunMenu("Ovelta Settings", &handled), A_Err_NONE);
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(wxApp::GetInstance(), gui.app);
    }
    EXPECT_TRUE(host->colourTypesAsked.empty());
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, OlderHandleIsBroughtToTheCurrentForm)
{
    sae::OutputModule* module = AddModule(mov);
    host->SetOptionsBytes(module, Version13Handle());
    EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
    const std::vector<unsigned char> bytes = host->OptionsBytes(module);
    ASSERT_EQ(bytes.size(), 272u);
    const ovtOptionsSealed record = RecordOf(bytes);
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_VIDEO_CODEC), uint64_t(OVT_CODEC_PRORES_4444));
    EXPECT_EQ(ovtOS_GetSlot(&record, OVT_OS_VERSION), 22u);
    EXPECT_TRUE(CheckValueVerifies(record));
    EXPECT_TRUE(host->memory().misuse().empty());
    ExpectAllGivenBack();
}

TEST_F(OptionsDialog, MissingApplicationSuiteEndsTheDialogCleanly)
{
    sae::OutputModule* module = AddModule(mov);
    host->missingSuites.insert(kPFAppSuite);
    EXPECT_EQ(host->OptionsDialog(module, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(wxApp::GetInstance(), nullptr);
    host->missingSuites.clear();
    // Nothing stays marked open: the next dialog runs.
    EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
    EXPECT_EQ(host->colourTypesAsked, kColourTypes);
    ExpectAllGivenBack();
}

using SettingsCommand = DialogTest;

TEST_F(SettingsCommand, RunsOnceWithTheMenuEntryDisabledMeanwhile)
{
    bool enabledDuring = true;
    A_Boolean innerHandled = 1;
    host->onCall = [&](const std::string& name) {
        if (name != "PF_AppGetColor" || innerHandled != 1)
            return;
        host->UpdateMenus();
        enabledDuring = host->FindMenu("Ovelta Settings")->enabled;
        host->RunCommand(host->FindMenu("Ovelta Settings")->command, &innerHandled);
    };
    A_Boolean handled = 0;
    EXPECT_EQ(host->RunMenu("Ovelta Settings", &handled), A_Err_NONE);
    host->onCall = nullptr;
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(innerHandled, 0);
    EXPECT_EQ(host->colourTypesAsked, kColourTypes);
    EXPECT_EQ(wxApp::GetInstance(), nullptr);
    ASSERT_EQ(host->UpdateMenus(), A_Err_NONE);
    EXPECT_TRUE(host->FindMenu("Ovelta Settings")->enabled);
    EXPECT_TRUE(host->Balanced()) << host->BalanceText();
}

TEST_F(SettingsCommand, OpensOnTheSettingsTab)
{
    PageWatcher watcher;
    host->onCall = [&](const std::string& name) {
        if (name == "PF_AppGetColor" && host->colourTypesAsked.empty())
            watcher.Start();
    };
    // The watcher closes the dialog once it has seen it; the script only bounds the wait.
    Script("wait 60000\ncancel\n");
    A_Boolean handled = 0;
    EXPECT_EQ(host->RunMenu("Ovelta Settings", &handled), A_Err_NONE);
    host->onCall = nullptr;
    EXPECT_EQ(watcher.page(), "Settings");
}

// OK saves the global settings and nothing else: the codec chosen meanwhile goes nowhere.
TEST_F(SettingsCommand, OkSavesTheSettingsFileAndStoresNothingInTheProject)
{
    sae::OutputModule* module = AddModule(mov);
    const std::vector<unsigned char> before = host->OptionsBytes(module);
    const std::string description = module->infoText;
    Script("codec 9\ntab 1\ncheck 1064 1\ncheck 1071 0\nok\n");
    A_Boolean handled = 0;
    EXPECT_EQ(host->RunMenu("Ovelta Settings", &handled), A_Err_NONE);
    EXPECT_EQ(handled, 1);

    const std::string config = ConfigText();
    EXPECT_NE(config.find("writeLog=1"), std::string::npos) << config;
    EXPECT_NE(config.find("metadataTimecode=0"), std::string::npos) << config;
    EXPECT_EQ(host->OptionsBytes(module), before);
    host->RefreshInfo(module);
    EXPECT_EQ(module->infoText, description);
    EXPECT_TRUE(host->commentsSet().empty());
    ExpectAllGivenBack();
}

// OK in either dialog that cannot save the global settings is reported to the host, naming the
// file and the cause; a save that works, and Cancel, report nothing.
TEST_F(DialogTest, SettingsThatCannotBeSavedAreReported)
{
    const std::string folder = tempHome.configHome() + "/Brenvik/Ovelta";
    const std::string config = folder + "/Config.ini";
    const std::string plain = tempHome.path() + "/plain-file";
    sae::OutputModule* module = AddModule(mov);
    const struct {
        const char* what;
        bool menu;       // the global settings command; else the module's options dialog
        bool unsavable;  // Config.ini is a link into a path under a regular file
        const char* script;
    } cases[] = {
        {"options dialog, saved", false, false, "codec 7\nok\n"},
        {"options dialog, not saved", false, true, "codec 7\nok\n"},
        {"options dialog cancelled", false, true, "codec 7\ncancel\n"},
        {"settings command, not saved", true, true, "tab 1\ncheck 1064 1\nok\n"},
        {"settings command, saved", true, false, "tab 1\ncheck 1064 1\nok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ovttest::RemoveTree(tempHome.configHome() + "/Brenvik");
        ASSERT_TRUE(ovttest::MakeFolders(folder));
        if (c.unsavable) {
            ASSERT_TRUE(ovttest::WriteFile(plain, "a file, not a folder"));
            ASSERT_EQ(symlink((plain + "/Config.ini").c_str(), config.c_str()), 0);
        }
        const size_t before = host->reports().size();
        Script(c.script);
        if (c.menu) {
            A_Boolean handled = 0;
            EXPECT_EQ(host->RunMenu("Ovelta Settings", &handled), A_Err_NONE);
        } else {
            EXPECT_EQ(host->OptionsDialog(module, nullptr), A_Err_NONE);
        }
        const std::vector<std::string> reports(host->reports().begin() + before,
                                               host->reports().end());
        if (c.unsavable && std::string(c.script).find("ok") != std::string::npos) {
            EXPECT_EQ(reports,
                      std::vector<std::string>{"Ovelta warning: The settings could not "
                                               "be saved to " +
                                               config + ": it is a link that leads nowhere."});
        } else {
            EXPECT_TRUE(reports.empty()) << reports.front();
        }
    }
    ExpectAllGivenBack();
}

}  // namespace
