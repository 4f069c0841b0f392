// The dialog's controls that edit persisted options, found through the option table's control ids.
// The option's row gives every control its default and valid range; the dialog keeps only how a
// control shows its option.
#pragma once

#include "kzSpinSlider.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class bksHost;
class wxCheckBox;
class wxChoice;
class wxCodecInfo;
class wxRadioButton;
class wxWindow;
struct ovtOptionRow;

// The row of the option that control `controlId` edits; a control without one is a programming
// error (std::logic_error).
const ovtOptionRow& OptionRow(int controlId);

// A spin-slider for the option its id edits, starting at the option's default and limited to its
// range: whole numbers for an integer option, reals for a real one.
kzSpinSlider* NewOptionSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target,
                              const wxString& labelText, kzSpinSlider::IntPrinter printer,
                              unsigned long labelWidth, bool hideSpin);
kzSpinSlider* NewOptionSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target,
                              const wxString& labelText, kzSpinSlider::RealPrinter printer,
                              unsigned long labelWidth, long long extraDigits, bool hideSpin);

// A group of radio buttons that encodes one option: radio i stands for the value low + i.
// The value the group shows (the last radio's when no other is set).
std::uint64_t RadioGroupValue(std::initializer_list<wxRadioButton*> radios,
                              const ovtOptionRow& row);
// Sets the radio of `value`; false, and nothing changes, when the value is outside the range.
bool ShowRadioGroupValue(std::initializer_list<wxRadioButton*> radios, const ovtOptionRow& row,
                         std::uint64_t value);

// The spin-sliders, choices and check boxes that each edit one option as it is: a slider its
// value, a choice the entry at value - low, a check box whether the option is set (a negated box,
// whether it is clear). Controls that encode their option otherwise (the codec choice, whose
// entries are the listed codecs, and radio groups) are left to the dialog.
class OptionControls {
public:
    // Finds the controls below `root` for every option row with a control id.
    void Bind(wxWindow* root, std::initializer_list<int> negatedChecks,
              std::initializer_list<int> ownMapping);

    // Shows the record's options; an option outside its range (NaN and infinities too) shows its
    // default. False when any was outside.
    bool Restore(const wxCodecInfo& info) const;
    // Stores what the controls show; a real the control cannot give as a finite number stores the
    // default, a choice without a valid selection too.
    void WriteBack(wxCodecInfo& info) const;
    // Every control at its option's default.
    void ShowDefaults() const;

private:
    struct Bound {
        const ovtOptionRow* row;
        kzSpinSlider* slider;
        wxChoice* choice;
        wxCheckBox* check;
        bool negated;
    };
    std::vector<Bound> bound_;
};
