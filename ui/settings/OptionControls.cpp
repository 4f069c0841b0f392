/*
 * Links dialog controls to rows of the option table by control id, so that defaults and ranges
 * come from the row and not from the dialog. Bind has to run first: it fills the list that
 * Restore, WriteBack and ShowDefaults walk, and with an empty list these change nothing. Values
 * pass between record and control as raw 64-bit words, converted according to the row's kind and
 * the control's type. Radio groups go through two free functions instead, which take the row from
 * the caller.
 */
#include "OptionControls.h"

#include "ControlLookup.h"
#include "ovtOptionTable.h"
#include "wxCodecInfo.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

bool Contains(std::initializer_list<int> ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IsReal(const ovtOptionRow& row) { return row.kind == ovtOptionKind::Real; }

double RealOf(uint64_t raw) { return ovtOptionFromRaw<double>(raw); }

// The first value of an option: the range's low end, 0 for an option without a range (a flag).
uint64_t LowOf(const ovtOptionRow& row)
{
    return (row.flags & OVT_OPTION_RANGED) ? static_cast<uint64_t>(row.low) : 0;
}

// The row of a slider's option, which must be of the slider's kind.
const ovtOptionRow& SliderRow(int id, bool real)
{
    // An unknown id already throws inside OptionRow; the test below catches a slider built with
    // the overload for the other kind.
    const ovtOptionRow& row = OptionRow(id);
    if (IsReal(row) != real)
        throw std::logic_error(std::string(row.name) + " is not " +
                               (real ? "a real" : "an integer"));
    return row;
}

}  // namespace

const ovtOptionRow& OptionRow(int controlId)
{
    const ovtOptionRow* row = ovtOption_ByControlId(controlId);
    if (!row)
        throw std::logic_error("no option is edited by control " + std::to_string(controlId));
    return *row;
}

kzSpinSlider* NewOptionSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target,
                              const wxString& labelText, kzSpinSlider::IntPrinter printer,
                              unsigned long labelWidth, bool hideSpin)
{
    const ovtOptionRow& row = SliderRow(id, false);
    return new kzSpinSlider(parent, host, id, target, labelText,
                            static_cast<long long>(row.defaultValue),
                            static_cast<long long>(row.low), static_cast<long long>(row.high),
                            printer, labelWidth, hideSpin);
}

kzSpinSlider* NewOptionSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target,
                              const wxString& labelText, kzSpinSlider::RealPrinter printer,
                              unsigned long labelWidth, long long extraDigits, bool hideSpin)
{
    const ovtOptionRow& row = SliderRow(id, true);
    return new kzSpinSlider(parent, host, id, target, labelText, row.defaultValue, row.low,
                            row.high, printer, labelWidth, extraDigits, hideSpin);
}

// The last radio is never asked, since it is the answer left over. With low 1 and three radios,
// the second one set gives 1 + 1 = 2, and none set gives 3.
uint64_t RadioGroupValue(std::initializer_list<wxRadioButton*> radios, const ovtOptionRow& row)
{
    uint64_t value = LowOf(row);
    for (auto radio = radios.begin(); radio + 1 < radios.end(); ++radio, ++value) {
        if ((*radio)->GetValue())
            return value;
    }
    return value;
}

bool ShowRadioGroupValue(std::initializer_list<wxRadioButton*> radios, const ovtOptionRow& row,
                         uint64_t value)
{
    const uint64_t low = LowOf(row);
    // The range test alone is not enough: `value < low` keeps the unsigned subtraction from
    // wrapping, and the size test covers a group with fewer radios than the range has values. With
    // low 1 and three radios, 3 sets the radio at index 2 and 4 is refused.
    if (!row.InRange(value) || value < low || value - low >= radios.size())
        return false;
    radios.begin()[value - low]->SetValue(true);
    return true;
}

// The list holds plain pointers and owns nothing, so it must be bound again if the controls are
// rebuilt. Ids in `ownMapping` are skipped and stay the caller's to restore and store.
void OptionControls::Bind(wxWindow* root, std::initializer_list<int> negatedChecks,
                          std::initializer_list<int> ownMapping)
{
    bound_.clear();
    for (const ovtOptionRow& row : ovtOptions()) {
        if (row.controlId == 0 || Contains(ownMapping, row.controlId))
            continue;
        // The id is looked up once per control type. The other methods test for a slider, then a
        // choice, and otherwise use the check box without a null test, which relies on the throw
        // below.
        Bound b{&row, FindControl<kzSpinSlider>(root, row.controlId),
                FindControl<wxChoice>(root, row.controlId),
                FindControl<wxCheckBox>(root, row.controlId),
                Contains(negatedChecks, row.controlId)};
        if (!b.slider && !b.choice && !b.check)
            throw std::logic_error("no control " + std::to_string(row.controlId) + " for " +
                                   row.name);
        bound_.push_back(b);
    }
}

bool OptionControls::Restore(const wxCodecInfo& info) const
{
    bool allValid = true;
    for (const Bound& b : bound_) {
        const ovtOptionRow& row = *b.row;
        uint64_t raw = row.member.get(info);
        if (!row.InRange(raw)) {
            // Only the control gets the default; the record keeps its bad value until WriteBack
            // stores what is shown.
            raw = row.DefaultRaw();
            allValid = false;
        }
        if (b.slider) {
            if (IsReal(row))
                b.slider->SetValue(RealOf(raw));
            else
                b.slider->SetValue(static_cast<long long>(raw));
            b.slider->UpdateFromSpin();
        } else if (b.choice) {
            // Entries count from 0 and values from low: with low 1, the value 3 selects entry 2.
            b.choice->SetSelection(static_cast<int>(raw - LowOf(row)));
        } else {
            // A negated box flips the flag: a raw 1 leaves it unticked and a raw 0 ticks it.
            b.check->SetValue((raw != 0) != b.negated);
        }
    }
    return allValid;
}

void OptionControls::WriteBack(wxCodecInfo& info) const
{
    for (const Bound& b : bound_) {
        const ovtOptionRow& row = *b.row;
        // Starting from the default gives the branches below their fallback: one that finds no
        // usable value simply leaves `raw` alone.
        uint64_t raw = row.DefaultRaw();
        if (b.slider && IsReal(row)) {
            const double v = b.slider->GetValueDRounded();
            if (std::isfinite(v))
                raw = ovtOptionToRaw(v);
        } else if (b.slider) {
            raw = static_cast<uint64_t>(b.slider->GetValue());
        } else if (b.choice) {
            // No selection (-1) compares as a huge unsigned number.
            const unsigned selection = static_cast<unsigned>(b.choice->GetSelection());
            // Number of values in the range, both ends included: low 1 and high 3 give 3, so
            // entries 0 to 2 are accepted and stored as 1 to 3.
            const uint64_t count = static_cast<uint64_t>(row.high) - LowOf(row) + 1;
            if (selection < count)
                raw = LowOf(row) + selection;
        } else {
            // The inverse of the mapping in Restore: a ticked negated box stores 0.
            raw = b.check->GetValue() != b.negated ? 1 : 0;
        }
        row.member.set(info, raw);
    }
}

// Changes the controls only. The record takes the defaults over at the next WriteBack, so the
// mapping here has to match the one in Restore.
void OptionControls::ShowDefaults() const
{
    for (const Bound& b : bound_) {
        const ovtOptionRow& row = *b.row;
        const uint64_t raw = row.DefaultRaw();
        if (b.slider && IsReal(row))
            b.slider->SetValue(RealOf(raw));
        else if (b.slider)
            b.slider->SetValue(static_cast<long long>(raw));
        else if (b.choice)
            b.choice->SetSelection(static_cast<int>(raw - LowOf(row)));
        else
            b.check->SetValue((raw != 0) != b.negated);
    }
}
