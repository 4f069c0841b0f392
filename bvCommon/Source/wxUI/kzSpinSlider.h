// Numeric input: a spin control, a label with a formatted reading and a slider kept in step.
// Integer mode: slider positions are the values. Real mode: a 0..2000 slider mapped onto the range
// through a cube law, so the low end of a wide range gets most of the travel.
#pragma once

#include <wx/spinctrl.h>
#include <wx/wx.h>

class bksHost;

// Every change is posted to `target` with window id 0: wxEVT_SLIDER (integer mode, integer =
// value) or wxEVT_SPINCTRLDOUBLE (real mode, value = valueD).
class kzSpinSlider : public wxPanel {
public:
    typedef bool (*IntPrinter)(int, wxString&);
    typedef bool (*RealPrinter)(double, wxString&);

    kzSpinSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target,
                 const wxString& labelText, long long initial, long long min, long long max,
                 IntPrinter printer, unsigned long labelWidth, bool hideSpin);
    kzSpinSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target,
                 const wxString& labelText, double initial, double min, double max,
                 RealPrinter printer, unsigned long labelWidth, long long extraDigits,
                 bool hideSpin);

    void SetValue(long long v);
    void SetValue(double v);
    void SetValue(float v);
    void UpdateFromSpin();
    long long GetValue() const;
    double GetValueD() const;
    double GetValueDRounded() const;
    double ValueDoubleFromSlider(long long position) const;
    long long SliderValueFromDouble(double v) const;
    void UpdateDigits();
    void ValueUpdated(bool updateDigits);

    void OnSliderUpdate(wxCommandEvent& event);
    void OnSpinUpdate(wxSpinEvent& event);
    void OnSpinUpdateD(wxSpinDoubleEvent& event);
    void OnSps64extUpdate(wxCommandEvent& event);
    void OnSps64extUpdateEnter(wxCommandEvent& event);
    void OnChildWindowEnter(wxMouseEvent& event);
    void OnChildLeaveEnter(wxMouseEvent& event);
    void OnMousemove(wxMouseEvent& event);

    wxStaticText* label = nullptr;
    wxSpinCtrl* intSpin = nullptr;
    wxSpinCtrlDouble* realSpin = nullptr;
    wxSlider* slider = nullptr;
    IntPrinter intPrinter = nullptr;
    RealPrinter realPrinter = nullptr;
    unsigned long labelWidth = 0;
    long long extraDigits = 0;
    long long digits = -1;
    wxBoxSizer* rowSizer = nullptr;
    wxWindow* target = nullptr;
    bool realMode = false;
    bool cubic = true;
    double exponent = 3.0;
    bool hideSpin = false;
    long long value = 0;
    long long initialPosition = 0;
    long long sliderMin = 0;
    long long sliderMax = 0;
    double valueD = 0.0;
    double initialD = 0.0;
    double minD = 0.0;
    double maxD = 0.0;

private:
    void Init(wxWindow* target, const wxString& labelText);
    void SetSliderPosition(long long position);
    wxWindow* Spin() const;

    // Set while we move the children ourselves, so their events are not taken for user input.
    bool updatingChildren_ = false;
};
