// The options dialog of an output module and the global settings command: the GUI library's
// lifetime around them, one dialog at a time, handles without a session of their own, and what
// Cancel leaves.
#include <wx/app.h>

#include "OutmodTestSupport.h"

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

using OptionsDialog = OutmodTest;

TEST_F(OptionsDialog, CancelKeepsTheOptionsAndInstallsTheHandleAgain)
{
    sae::OutputModule* module = AddModule(mov);
    const AEGP_MemHandle handle = module->options;
    const std::vector<unsigned char> before = host->OptionsBytes(module);
    const long installs = host->CallCount("AEGP_SetOutSpecOptionsHandle");

    A_Boolean interacted = 0;
    EXPECT_EQ(host->OptionsDialog(module, &interacted), A_Err_NONE);
    EXPECT_EQ(interacted, 0);
    EXPECT_EQ(module->options, handle);
    EXPECT_EQ(host->OptionsBytes(module), before);
    EXPECT_EQ(host->CallCount("AEGP_SetOutSpecOptionsHandle"), installs + 1);
    // The host look was taken for the dialog: four interface colours.
    EXPECT_EQ(host->colourTypesAsked, kColourTypes);
    EXPECT_EQ(wxApp::GetInstance(), nullptr);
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

TEST_F(OptionsDialog, HandleWithoutASessionOfItsOwnGetsOne)
{
    // A reopened project's handle, and a copy of a live one.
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

using SettingsCommand = OutmodTest;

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
    // The command stores nothing in the project.
    EXPECT_TRUE(host->commentsSet().empty());
    EXPECT_TRUE(host->Balanced()) << host->BalanceText();
}

}  // namespace
