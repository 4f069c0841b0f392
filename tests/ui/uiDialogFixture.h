// Fixture of the codec settings dialog tests: a host object of a chosen kind in a private home, a
// record to edit, and the real dialog opened through UpdateOptions with an action run inside its
// modal loop.
#pragma once

#include "DialogIds.h"
#include "MyDialog.h"
#include "SettingsDialog.h"
#include "TestFFmpeg.h"
#include "kzConditionalGrid.h"
#include "kzSpinSlider.h"
#include "ovtOptionsSealed.h"
#include "uiPopupFixture.h"
#include "wxCodecInfo.h"

#include <wx/richtext/richtextctrl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// The sealed default record of a host and container, as the entry points build it.
inline ovtOptionsSealed DefaultRecord(OVT_HOST hostKind, OVT_PLUGIN_TYPE container)
{
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_Default(&record);
    ovtOS_SetSlot(&record, OVT_OS_WAS_RESET, 0);
    ovtOS_ChangePluginExt(&record, container);
    ovtOS_ChangeHost(&record, hostKind);
    ovtOS_Seal(&record);
    return record;
}

inline std::unique_ptr<wxCodecInfo> InfoFrom(ovtOptionsSealed record)
{
    auto info = std::make_unique<wxCodecInfo>();
    ovtOS_ToCodecInfo(&record, info.get(), false);
    wxCodecInfo_SetInfo(info.get());
    return info;
}

// The persisted options of a record as sealed bytes, for byte-for-byte comparisons.
inline std::vector<unsigned char> Sealed(wxCodecInfo* info)
{
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_FromCodecInfo(info, &record);
    ovtOS_Seal(&record);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(bytes, bytes + sizeof record);
}

inline MyDialog* OpenSettingsDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (MyDialog* dialog = dynamic_cast<MyDialog*>(window)) {
            if (dialog->IsModal())
                return dialog;
        }
    }
    return nullptr;
}

// Sends the event a user's action on the control sends, after changing the control.
inline void ChooseEntry(wxChoice* choice, int position)
{
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    choice->HandleWindowEvent(event);
}

inline void ClickCheck(wxCheckBox* check)
{
    check->SetValue(!check->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
    event.SetEventObject(check);
    event.SetInt(check->GetValue() ? 1 : 0);
    check->HandleWindowEvent(event);
}

inline void ClickRadio(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->HandleWindowEvent(event);
}

inline void PressButton(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

inline void SelectCodec(MyDialog* dialog, OVTCODECS codec)
{
    for (std::uint64_t i = 0; i < dialog->codecCount; ++i) {
        if (dialog->codecList[i] == static_cast<std::uint64_t>(codec)) {
            ChooseEntry(dialog->codecChoice, static_cast<int>(i));
            return;
        }
    }
    ADD_FAILURE() << "codec " << codec << " is not listed";
}

// Rows the grid shows, by index.
inline std::vector<int> ShownRows(MyDialog* dialog)
{
    std::vector<int> rows;
    for (int r = 0; r < ROW_COUNT; ++r) {
        if (dialog->encodingGrid->GetItem(r)->shown)
            rows.push_back(r);
    }
    return rows;
}

// What the help area shows.
inline wxString HelpShown(MyDialog* dialog) { return dialog->helpText->GetValue(); }

class DialogTest : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
        unsetenv("OVELTA_DIALOG_SCRIPT");
        previousLauncher_ = bvSetLauncher([this](const bvLaunchRequest& request) {
            launched.push_back(request.target);
            return true;
        });
    }
    void TearDown() override
    {
        bvSetLauncher(previousLauncher_);
        host.reset();
    }

    // A host object of the given kind with the settings of this test's home, as the entry points
    // create it.
    ovtHost* MakeHost(OVT_HOST kind)
    {
        const BV_PLUGIN plugin = kind == OVT_HOST_AE        ? BV_PLUGIN_AE
                                 : kind == OVT_HOST_DESKTOP ? BV_PLUGIN_DESKTOP
                                                            : BV_PLUGIN_PPRO;
        host = std::make_unique<ovtHost>(plugin, kind, false, true, true);
        host->UpdateColors();
        host->userGuideUrl = "about:blank";
        return host.get();
    }

    // Opens the real dialog through UpdateOptions and runs `action` inside its modal loop once it
    // is on the screen; the action ends the dialog. Answers UpdateOptions' result.
    int RunDialog(wxCodecInfo* info, bool openOnSettings, std::function<void(MyDialog*)> action)
    {
        bool ran = false;
        wxTimer start;
        start.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            MyDialog* dialog = OpenSettingsDialog();
            if (!dialog) {
                start.StartOnce(20);
                return;
            }
            ran = true;
            EXPECT_TRUE(PumpUntilShown(dialog)) << "the dialog never reached the screen";
            action(dialog);
        });
        wxTimer watchdog;
        watchdog.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            ADD_FAILURE() << "the dialog did not close";
            if (MyDialog* dialog = OpenSettingsDialog())
                dialog->EndModal(-1);
        });
        start.StartOnce(50);
        watchdog.StartOnce(kDialogLimitMs);
        const int result = UpdateOptions(host.get(), nullptr, info, openOnSettings);
        EXPECT_TRUE(ran) << "the action never ran";
        return result;
    }

    std::unique_ptr<ovtHost> host;
    std::vector<std::string> launched;

private:
    bvLauncher previousLauncher_;
};

}  // namespace uitest
