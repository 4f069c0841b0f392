// The codec settings dialog against the option and settings tables: every row that names a control
// finds it in the real dialog showing the row's default within the row's range, and a value set
// through the control reaches the option or setting of that row on OK, and nothing else.
#include "ControlLookup.h"
#include "HelpTexts.h"
#include "ovtOptionTable.h"
#include "ovtSettingsTable.h"
#include "uiDialogFixture.h"

#include <map>
#include <set>

namespace {

using namespace uitest;

// Lets the option and settings tables drive the tests, so a row with a nonzero control id is
// covered without a test of its own. Options are compared as raw 64-bit values, whatever their
// kind. Defaults and ranges are read from one open dialog that is then cancelled, while writing
// takes a new host, record and dialog for each option row and ends with OK. Settings are turned
// together in one dialog and read back through a new host. The two tables below cover controls
// that do not map plainly to a value: radio groups and inverted check boxes.
class DialogOptionTableTest : public DialogTest {};

// Groups of radio buttons that encode one option: the radio of each value.
const std::map<int, std::map<std::uint64_t, int>> kRadioGroups = {
    {ID_QUALITY_RADIO, {{1, ID_QUALITY_RADIO}, {2, ID_BITRATE_RADIO}, {3, ID_FILESIZE_RADIO}}},
    {ID_ALPHA8_RADIO, {{1, ID_ALPHA8_RADIO}, {0, ID_ALPHA16_RADIO}}},
    {ID_AUDIO_AUTO_RADIO,
     {{1, ID_AUDIO_AUTO_RADIO}, {2, ID_AUDIO_AAC_RADIO}, {3, ID_AUDIO_WAVE_RADIO}}},
};
// "Disable Snappy compression" is ticked when its option is clear.
const std::set<int> kNegatedChecks = {ID_DISABLE_SNAPPY_CHECK};

bool Ranged(const ovtOptionRow& row) { return (row.flags & OVT_OPTION_RANGED) != 0; }
bool Real(const ovtOptionRow& row) { return row.kind == ovtOptionKind::Real; }

// Number of values an option can take in its control.
std::uint64_t ValueCount(const ovtOptionRow& row)
{
    // Both ends of the range count, so 1 to 3 gives 3 values. A row without a range is a flag with
    // two values, 0 and 1.
    return Ranged(row) ? static_cast<std::uint64_t>(row.high - row.low) + 1 : 2;
}

// A value other than the default, at an end of the range: the high end unless that is the default.
std::uint64_t OtherValue(const ovtOptionRow& row)
{
    // A real value has to go through the table's own raw conversion. A plain cast to an integer
    // would drop its fraction and would not match what the row's getter returns.
    if (Real(row))
        return ovtOptionToRaw(row.defaultValue != row.high ? row.high : row.low);
    // Low and high are not consulted for a flag: a nonzero default gives 0, a zero default gives
    // 1.
    if (!Ranged(row))
        return row.DefaultRaw() != 0 ? 0 : 1;
    // With a range of 1 to 3, a default of 1 gives 3, and a default of 3 gives 1.
    return static_cast<std::uint64_t>(row.defaultValue != row.high ? row.high : row.low);
}

// Returns pointers into the table rather than copies. The write test recognises its row by
// address, so the identity of the rows matters.
std::vector<const ovtOptionRow*> RowsWithControls()
{
    std::vector<const ovtOptionRow*> rows;
    for (const ovtOptionRow& row : ovtOptions()) {
        if (row.controlId != 0)
            rows.push_back(&row);
    }
    return rows;
}

// The Encoding grid row that holds `control` is labelled with the option's help id.
void ExpectInRowLabelled(MyDialog* dialog, wxWindow* control, int helpId)
{
    for (int r = 0; r < ROW_COUNT; ++r) {
        kzConditionalGridItem* item = dialog->encodingGrid->GetItem(r);
        // A grid item holds either one control directly or several in a sizer, as radio buttons
        // sharing a row may be, so both places are searched.
        const bool holds = item->control == control ||
                           (item->controlSizer && item->controlSizer->GetItem(control) != nullptr);
        if (holds) {
            EXPECT_EQ(item->Label()->GetId(), helpId) << "grid row " << r;
            return;
        }
    }
    ADD_FAILURE() << "no grid row holds the control";
}

TEST_F(DialogOptionTableTest, EveryControlShowsItsRowsDefaultWithinItsRange)
{
    const std::vector<const ovtOptionRow*> rows = RowsWithControls();
    ASSERT_FALSE(rows.empty());
    MakeHost(OVT_HOST_DESKTOP);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV));
    RunDialog(info.get(), false, [&](MyDialog* dialog) {
        for (const ovtOptionRow* row : rows) {
            SCOPED_TRACE(row->name);
            const int id = row->controlId;
            if (const auto group = kRadioGroups.find(id); group != kRadioGroups.end()) {
                // Radio groups are looked up first because one option is spread over several
                // controls, and the row names just one of them. A value added to the range without
                // a radio in the group fails here.
                EXPECT_EQ(group->second.size(), ValueCount(*row));
                for (const auto& [value, radioId] : group->second) {
                    wxRadioButton* radio = FindControl<wxRadioButton>(dialog, radioId);
                    ASSERT_NE(radio, nullptr) << radioId;
                    // Checks the unselected radios as well: the one whose value is the default
                    // must be on and the others off.
                    EXPECT_EQ(radio->GetValue(), value == row->DefaultRaw()) << radioId;
                }
                ExpectInRowLabelled(dialog, FindControl<wxRadioButton>(dialog, id), row->helpId);
            } else if (kzSpinSlider* slider = FindControl<kzSpinSlider>(dialog, id)) {
                ASSERT_TRUE(Ranged(*row));
                // The slider's mode decides which of its fields carry the range, so it must agree
                // with the row's kind before either set is read.
                ASSERT_EQ(slider->realMode, Real(*row));
                if (Real(*row)) {
                    EXPECT_EQ(slider->minD, row->low);
                    EXPECT_EQ(slider->maxD, row->high);
                    EXPECT_EQ(slider->GetValueDRounded(), row->defaultValue);
                } else {
                    // The spin field and the slider each keep their own limits, and both have to
                    // match the row.
                    EXPECT_EQ(slider->intSpin->GetMin(), row->low);
                    EXPECT_EQ(slider->intSpin->GetMax(), row->high);
                    EXPECT_EQ(slider->slider->GetMin(), row->low);
                    EXPECT_EQ(slider->slider->GetMax(), row->high);
                    EXPECT_EQ(slider->GetValue(), static_cast<long long>(row->defaultValue));
                }
                ExpectInRowLabelled(dialog, slider, row->helpId);
            } else if (wxChoice* choice = FindControl<wxChoice>(dialog, id)) {
                EXPECT_EQ(choice->GetCount(), ValueCount(*row));
                if (choice == dialog->codecChoice) {
                    // The codec list is compared by its text, so the test does not depend on the
                    // order of its entries.
                    EXPECT_EQ(choice->GetStringSelection(),
                              CodecEntryText(static_cast<OVTCODECS>(row->DefaultRaw())));
                } else {
                    // Entries count from 0 while values start at low: with a low of 1, a default
                    // of 2 is entry 1. No selection is -1, which becomes a huge unsigned number
                    // and fails the comparison.
                    EXPECT_EQ(static_cast<std::uint64_t>(choice->GetSelection()),
                              row->DefaultRaw() - static_cast<std::uint64_t>(row->low));
                }
                ExpectInRowLabelled(dialog, choice, row->helpId);
            } else if (wxCheckBox* check = FindControl<wxCheckBox>(dialog, id)) {
                ASSERT_FALSE(Ranged(*row));
                // The two tests are joined as an exclusive or: an option that is on by default
                // shows a ticked box, but an unticked one if its id is in kNegatedChecks.
                EXPECT_EQ(check->GetValue(),
                          (row->DefaultRaw() != 0) != (kNegatedChecks.count(id) != 0));
                ExpectInRowLabelled(dialog, check, row->helpId);
            } else {
                ADD_FAILURE() << "no control " << id;
            }
        }
        PressButton(dialog->cancelButton);
    });
}

// Sets the control of `row` to `value` the way a user's action does, with the control's event.
void SetThroughControl(MyDialog* dialog, const ovtOptionRow& row, std::uint64_t value)
{
    const int id = row.controlId;
    if (const auto group = kRadioGroups.find(id); group != kRadioGroups.end()) {
        ClickRadio(FindControl<wxRadioButton>(dialog, group->second.at(value)));
    } else if (kzSpinSlider* slider = FindControl<kzSpinSlider>(dialog, id)) {
        if (Real(row))
            slider->SetValue(ovtOptionFromRaw<double>(value));
        else
            slider->SetValue(static_cast<long long>(value));
        slider->UpdateFromSpin();
    } else if (wxChoice* choice = FindControl<wxChoice>(dialog, id)) {
        if (choice == dialog->codecChoice)
            SelectCodec(dialog, static_cast<OVTCODECS>(value));
        else
            ChooseEntry(choice, static_cast<int>(value - static_cast<std::uint64_t>(row.low)));
    } else if (wxCheckBox* check = FindControl<wxCheckBox>(dialog, id)) {
        // A click toggles the box, so it is made just when the box differs from the wanted state.
        // For a negated check, value 0 wants the box ticked.
        if (check->GetValue() != ((value != 0) != (kNegatedChecks.count(id) != 0)))
            ClickCheck(check);
    } else {
        ADD_FAILURE() << "no control " << id;
    }
}

TEST_F(DialogOptionTableTest, EachControlWritesItsOwnOptionOnOk)
{
    for (const ovtOptionRow* row : RowsWithControls()) {
        SCOPED_TRACE(row->name);
        // MultiRender is offered only in Premiere's hosts, the alpha depth only outside them.
        const bool multiRender =
            row->controlId == ID_MULTI_RENDER_CHECK || row->controlId == ID_UNIQUE_MARKERS_CHECK;
        const OVT_HOST kind = multiRender ? OVT_HOST_PPRO : OVT_HOST_DESKTOP;
        MakeHost(kind);
        auto info = InfoFrom(DefaultRecord(kind, OVT_PLUGIN_MOV));
        // A second record from the same defaults that the dialog never sees, kept as the reference
        // for the options that must not change.
        auto before = InfoFrom(DefaultRecord(kind, OVT_PLUGIN_MOV));
        const std::uint64_t value = OtherValue(*row);
        // If the record already held the value, the test would pass even with a control that
        // writes nothing.
        ASSERT_NE(value, row->member.get(*info));

        const int result = RunDialog(info.get(), false, [&](MyDialog* dialog) {
            SetThroughControl(dialog, *row, value);
            PressButton(dialog->okButton);
        });
        ASSERT_EQ(result, OVT_DIALOG_OK);
        for (const ovtOptionRow& other : ovtOptions()) {
            // Goes over the whole table, including rows without a control, so a side effect on
            // another option shows up under that option's name.
            const std::uint64_t expected = &other == row ? value : other.member.get(*before);
            EXPECT_EQ(other.member.get(*info), expected) << other.name;
        }
    }
}

std::vector<const ovtSettingRow*> SettingsWithControls()
{
    std::vector<const ovtSettingRow*> rows;
    for (const ovtSettingRow& row : ovtSettings()) {
        if (row.controlId != 0)
            rows.push_back(&row);
    }
    return rows;
}

TEST_F(DialogOptionTableTest, EverySettingsCheckShowsAndSavesItsSetting)
{
    const std::vector<const ovtSettingRow*> rows = SettingsWithControls();
    ASSERT_FALSE(rows.empty());
    // After Effects has every check box of the page.
    MakeHost(OVT_HOST_AE);
    auto info = InfoFrom(DefaultRecord(OVT_HOST_AE, OVT_PLUGIN_MOV));
    const int result = RunDialog(info.get(), true, [&](MyDialog* dialog) {
        for (const ovtSettingRow* row : rows) {
            SCOPED_TRACE(row->key);
            ASSERT_EQ(row->kind, ovtSettingKind::Flag);
            // The search starts at the Settings page, so a control with this id elsewhere in the
            // dialog does not count.
            wxCheckBox* check = FindControl<wxCheckBox>(dialog->pages[1], row->controlId);
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->GetValue(), row->defaultNumber != 0);
            wxString text;
            // Requires that a help text exists for the row's help id; its wording is not compared.
            EXPECT_TRUE(HelpTextFor(row->helpId, HelpTextState(), &text));
            // One click per box turns each setting to the opposite of its default, which the check
            // above has just confirmed as the starting state.
            ClickCheck(check);
        }
        PressButton(dialog->okButton);
    });
    ASSERT_EQ(result, OVT_DIALOG_OK);

    // Read back from the file, as the next process would: every setting turned, nothing else.
    ovtHost reader(BV_PLUGIN_AE, OVT_HOST_AE, false, true, true);
    ovtHost defaults(BV_PLUGIN_AE, OVT_HOST_AE, false, true, true);
    // This host is built with the same arguments as the reader, so it is put back to the defaults
    // before it serves as the reference.
    ovtSettings_SetDefaults(defaults);
    for (const ovtSettingRow& row : ovtSettings()) {
        SCOPED_TRACE(row.key);
        if (row.controlId != 0) {
            // The row holds a pointer to a host member, so the same row reads the flag from either
            // host. A default of 0 must now read true, and a nonzero one false.
            EXPECT_EQ(reader.*row.flag, row.defaultNumber == 0);
        } else if (row.kind == ovtSettingKind::Flag) {
            EXPECT_EQ(reader.*row.flag, defaults.*row.flag);
        } else if (row.kind == ovtSettingKind::Text) {
            EXPECT_EQ(reader.*row.text, defaults.*row.text);
        }
    }
}

}  // namespace
