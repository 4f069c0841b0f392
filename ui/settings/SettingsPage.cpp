// The Settings page: the global settings of the host object as check boxes in three sections. The
// settings table names the setting each check box edits.
#include "SettingsDialog.h"

#include "ControlLookup.h"
#include "DialogIds.h"
#include "bvStyle.h"
#include "ovtHost.h"
#include "ovtSettingsTable.h"

#include <wx/generic/stattextg.h>

#include <vector>

namespace {

struct CheckSpec {
    int id;  // the control id of its setting's row
    const char* text;
    wxCheckBox* MyDialog::*member;
    bool xmp;  // created only where the host writes the project link
};

struct SectionSpec {
    int id;
    const char* label;
    std::vector<CheckSpec> checks;
};

const SectionSpec kSections[] = {
    {ID_WORKFLOW_SECTION,
     "Workflow",
     {{ID_OPEN_DIR_CHECK,
       "Open render's folder when render completed, or bring to the front if folder already "
       "opened",
       &MyDialog::openDirCheck, false},
      {ID_WRITE_LOG_CHECK, "Write encoding logs to a file", &MyDialog::writeLogCheck, false}}},
    {ID_FILENAME_SECTION,
     "Filename\n&& Metadata",
     {{ID_APPEND_OPTIONS_CHECK, "Append encoding options to render's filename",
       &MyDialog::appendOptionsCheck, false},
      {ID_TIMECODE_CHECK, "Timecode", &MyDialog::timecodeCheck, false},
      {ID_XMP_CHECK, "XMP with AE Project Link", &MyDialog::xmpCheck, true}}},
    {ID_DEBUG_SECTION,
     "Debug",
     {{ID_AVX512_CHECK, "Disable AVX512 (Intel accelerated instructions)", &MyDialog::avx512Check,
       false}}},
};

// The check box that edits a setting; null for a setting without one, or whose box this host's
// page does not have.
wxCheckBox* SettingCheck(wxWindow* page, const ovtSettingRow& row)
{
    if (row.controlId == 0 || row.kind != ovtSettingKind::Flag)
        return nullptr;
    return FindControl<wxCheckBox>(page, row.controlId);
}

}  // namespace

void MyDialog::CreateSettingsPanel()
{
    wxWindow* page = pages[1];
    settingsGrid = new wxFlexGridSizer(0, 2, 16, 16);
    page->SetSizer(settingsGrid);
    const bool xmpHost = host->isAE || host->isOtherHost;

    for (const SectionSpec& section : kSections) {
        // A generic label has a window of its own, so the pointer over it reaches the help.
        wxGenericStaticText* label = new wxGenericStaticText(page, section.id, section.label);
        sectionLabel = label;
        host->SetBGFG(label);
        AddComponent(label);
        settingsGrid->Add(label, 0, 0, 0);

        wxBoxSizer* boxes = new wxBoxSizer(wxVERTICAL);
        for (const CheckSpec& spec : section.checks) {
            if (spec.xmp && !xmpHost)
                continue;
            wxCheckBox* check = new wxCheckBox(page, spec.id, spec.text);
            host->SetBGFG(check);
            AddComponent(check);
            boxes->Add(check, 0, wxALL, 2);
            this->*spec.member = check;
        }
        settingsGrid->Add(boxes, 1, wxEXPAND | wxALL, 0);
    }
    settingsGrid->AddSpacer(0);
    settingsGrid->AddSpacer(0);
    settingsGrid->AddGrowableCol(1, 1);
}

void MyDialog::RestoreSettingsChecks()
{
    for (const ovtSettingRow& row : ovtSettings()) {
        if (wxCheckBox* check = SettingCheck(pages[1], row))
            check->SetValue(host->*row.flag);
    }
}

bool MyDialog::SaveSettings()
{
    for (const ovtSettingRow& row : ovtSettings()) {
        if (wxCheckBox* check = SettingCheck(pages[1], row))
            host->*row.flag = check->GetValue();
    }
    const wxSize size = GetSize();
    host->windowWidth = static_cast<std::int64_t>(size.GetWidth());
    host->windowHeight = static_cast<std::int64_t>(size.GetHeight());
    return host->SaveConfig();
}
