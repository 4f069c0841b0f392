#include "kzSpinSlider.h"

#include "bksHost.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr long long kRealSliderMax = 2000;

// Numbers typed by the user are read with the "C" conventions whatever the process locale.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The real number at the start of the text, or -1.0 when there is none or it is out of range.
double LeadingReal(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* start = utf8.data();
    char* end = nullptr;
    errno = 0;
    const double v = strtod_l(start, &end, CLocale());
    if (end == start || errno == ERANGE || !std::isfinite(v))
        return -1.0;
    return v;
}

// The decimal integer at the start of the text, or 1 when there is none.
long long LeadingInteger(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* start = utf8.data();
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll_l(start, &end, 10, CLocale());
    if (end == start)
        return 1;
    return v;
}

// The design width is too narrow for GTK's spin buttons (text field plus two buttons side by side):
// the control gets the width its widest value needs, never less than the design width.
void FitSpinWidth(wxControl* spin, int designWidth, int characters)
{
    const wxSize needed = spin->GetSizeFromText(wxString('0', static_cast<size_t>(characters)));
    const int width = std::max(designWidth, needed.GetWidth());
    spin->SetMinSize(wxSize(width, -1));
    spin->SetSize(wxSize(width, -1));
}

int DigitCount(long long v)
{
    int count = v < 0 ? 2 : 1;
    for (long long rest = v < 0 ? -(v / 10) : v / 10; rest != 0; rest /= 10)
        ++count;
    return count;
}

// Keeps programmatic changes of the children from being taken for user typing.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

}  // namespace

kzSpinSlider::kzSpinSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target_,
                           const wxString& labelText, long long initial, long long min,
                           long long max, IntPrinter printer, unsigned long labelWidth_,
                           bool hideSpin_)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    intPrinter = printer;
    labelWidth = labelWidth_;
    hideSpin = hideSpin_;
    digits = -1;
    exponent = 3.0;
    cubic = true;
    realMode = false;
    initialPosition = initial;
    sliderMin = min;
    sliderMax = max;

    long style = wxSP_ARROW_KEYS | wxALIGN_CENTRE_HORIZONTAL;
    if (host && host->dark)
        style |= wxBORDER_NONE;
    const int width = host ? host->GetScaledIntPixel(56) : 56;
    intSpin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1),
                             style, static_cast<int>(min), static_cast<int>(max),
                             static_cast<int>(std::clamp(initial, min, max)));
    intSpin->SetBase(10);
    FitSpinWidth(intSpin, width, std::max(DigitCount(min), DigitCount(max)));
    intSpin->Bind(wxEVT_SPINCTRL, &kzSpinSlider::OnSpinUpdate, this);
    Init(target_, labelText);
}

kzSpinSlider::kzSpinSlider(wxWindow* parent, bksHost* host, int id, wxWindow* target_,
                           const wxString& labelText, double initial, double min, double max,
                           RealPrinter printer, unsigned long labelWidth_, long long extraDigits_,
                           bool hideSpin_)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    digits = -1;
    exponent = 3.0;
    cubic = true;
    realMode = true;
    extraDigits = extraDigits_;
    hideSpin = hideSpin_;
    sliderMin = 0;
    sliderMax = kRealSliderMax;
    initialD = initial;
    minD = min;
    maxD = max;
    realPrinter = printer;
    labelWidth = labelWidth_;
    initialPosition = SliderValueFromDouble(initial);

    long style = wxSP_ARROW_KEYS | wxALIGN_CENTRE_HORIZONTAL;
    if (host && host->dark)
        style |= wxBORDER_NONE;
    const int width = host ? host->GetScaledIntPixel(56) : 56;
    // The spin control works on whole numbers of the range; the slider mapping keeps the exact
    // bounds.
    const double spinMin = std::trunc(minD);
    const double spinMax = std::trunc(maxD);
    const double spinInitial = std::clamp(std::trunc(initialD), spinMin, spinMax);
    realSpin = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxSize(width, -1), style, spinMin, spinMax, spinInitial, 1.0);
    // GTK sizes the field for the range's widest end written with the decimals shown now, and
    // the decimals grow as the value falls (a value below 0.1 shows the most): room for the
    // whole part of the widest end, the point and all those decimals.
    const long long decimals = 3 + std::max(0LL, extraDigits);
    const int wholeDigits = std::max(DigitCount(static_cast<long long>(spinMin)),
                                     DigitCount(static_cast<long long>(spinMax)));
    FitSpinWidth(realSpin, width, wholeDigits + 1 + static_cast<int>(decimals));
    realSpin->Bind(wxEVT_SPINCTRLDOUBLE, &kzSpinSlider::OnSpinUpdateD, this);
    Init(target_, labelText);
}

wxWindow* kzSpinSlider::Spin() const
{
    if (realMode)
        return realSpin;
    return intSpin;
}

void kzSpinSlider::Init(wxWindow* target_, const wxString& labelText)
{
    target = target_;
    rowSizer = new wxBoxSizer(wxHORIZONTAL);

    label = new wxStaticText(this, wxID_ANY, labelText);
    if (labelWidth != 0)
        label->SetMinSize(wxSize(static_cast<int>(labelWidth), -1));

    long sliderStyle = wxSL_HORIZONTAL;
    if (sliderMax < 21)
        sliderStyle |= wxSL_AUTOTICKS;
    slider = new wxSlider(this, wxID_ANY,
                          static_cast<int>(std::clamp(initialPosition, sliderMin, sliderMax)),
                          static_cast<int>(sliderMin), static_cast<int>(sliderMax),
                          wxDefaultPosition, wxDefaultSize, sliderStyle);
    slider->Bind(wxEVT_SLIDER, &kzSpinSlider::OnSliderUpdate, this);
    for (wxWindow* w : {static_cast<wxWindow*>(slider), static_cast<wxWindow*>(label)}) {
        w->Bind(wxEVT_ENTER_WINDOW, &kzSpinSlider::OnChildWindowEnter, this);
        w->Bind(wxEVT_LEAVE_WINDOW, &kzSpinSlider::OnChildLeaveEnter, this);
    }

    wxWindow* spin = Spin();
    spin->Bind(wxEVT_TEXT, &kzSpinSlider::OnSps64extUpdate, this);
    rowSizer->Add(spin, 0, wxALL, 0);
    spin->Bind(wxEVT_ENTER_WINDOW, &kzSpinSlider::OnChildWindowEnter, this);
    spin->Bind(wxEVT_LEAVE_WINDOW, &kzSpinSlider::OnChildLeaveEnter, this);
    if (hideSpin)
        spin->Hide();

    // Centred on the spin control, which GTK draws much taller than the label's line.
    rowSizer->Add(label, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    rowSizer->Add(slider, 1, wxEXPAND | wxRIGHT, 0);
    SetSizer(rowSizer);
    Layout();

    // Start from what the spin control accepted (it clamps to its whole-number range); this also
    // gives the first decimals and the first label.
    UpdateFromSpin();
}

void kzSpinSlider::SetSliderPosition(long long position)
{
    // Out-of-range values show the slider's nearer end.
    const long long clamped = std::clamp(position, sliderMin, sliderMax);
    ScopedFlag guard(updatingChildren_);
    slider->SetValue(static_cast<int>(clamped));
}

double kzSpinSlider::ValueDoubleFromSlider(long long position) const
{
    if (sliderMax == sliderMin)
        return minD;
    double t =
        static_cast<double>(position - sliderMin) / static_cast<double>(sliderMax - sliderMin);
    if (cubic)
        t = std::pow(t, exponent);
    return minD + (maxD - minD) * t;
}

long long kzSpinSlider::SliderValueFromDouble(double v) const
{
    if (maxD == minD || !std::isfinite(v))
        return sliderMin;
    double t = (v - minD) / (maxD - minD);
    if (cubic) {
        // No real root below the range's minimum: that is the slider's left end.
        if (t < 0.0)
            return sliderMin;
        t = std::pow(t, 1.0 / exponent);
    }
    const double position =
        static_cast<double>(sliderMin) + static_cast<double>(sliderMax - sliderMin) * t;
    if (!std::isfinite(position))
        return sliderMin;
    if (position >= static_cast<double>(LLONG_MAX))
        return LLONG_MAX;
    if (position <= static_cast<double>(LLONG_MIN))
        return LLONG_MIN;
    return std::llround(position);
}

void kzSpinSlider::SetValue(long long v)
{
    value = v;
    SetSliderPosition(v);
    if (intSpin) {
        ScopedFlag guard(updatingChildren_);
        intSpin->SetValue(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
    }
}

void kzSpinSlider::SetValue(double v)
{
    if (!realMode)
        return;
    valueD = v;
    SetSliderPosition(SliderValueFromDouble(v));
    {
        ScopedFlag guard(updatingChildren_);
        realSpin->SetValue(v);
    }
    UpdateDigits();
}

void kzSpinSlider::SetValue(float v) { SetValue(static_cast<double>(v)); }

void kzSpinSlider::UpdateFromSpin()
{
    if (realMode) {
        valueD = realSpin->GetValue();
        SetSliderPosition(SliderValueFromDouble(valueD));
    } else {
        value = intSpin->GetValue();
        SetSliderPosition(value);
    }
    ValueUpdated(true);
}

long long kzSpinSlider::GetValue() const { return value; }

double kzSpinSlider::GetValueD() const { return valueD; }

double kzSpinSlider::GetValueDRounded() const
{
    // Dividing the rounded count by the exact power of ten gives the double nearest the decimal
    // shown; multiplying by a step such as 0.001 would not (700 * 0.001 is not 0.7), and a record
    // would change on OK although nobody touched it.
    const double scale = std::pow(10.0, static_cast<double>(digits));
    const double r = std::round(valueD * scale) / scale;
    return std::min(maxD, std::max(minD, r));
}

void kzSpinSlider::UpdateDigits()
{
    long long base;
    if (valueD < 0.1) {
        base = 3;
    } else if (valueD < 1.0) {
        base = 2;
    } else if (valueD < 10.0) {
        base = 1;
    } else {
        base = 0;
    }
    if (valueD < 100.0)
        base += extraDigits;
    digits = base;
    if (realSpin) {
        ScopedFlag guard(updatingChildren_);
        realSpin->SetDigits(static_cast<unsigned>(std::clamp<long long>(digits, 0, 20)));
    }
}

void kzSpinSlider::ValueUpdated(bool updateDigits)
{
    if (realMode) {
        // Unreadable or out-of-range input never leaves the control as a value.
        if (!(valueD >= minD))
            valueD = minD;
        if (valueD > maxD)
            valueD = maxD;
        // The very first reading already uses the decimals of its value.
        if (digits < 0)
            UpdateDigits();
        if (realPrinter) {
            wxString text;
            realPrinter(GetValueDRounded(), text);
            label->SetLabel(text);
        }
        if (target) {
            wxSpinDoubleEvent changed(wxEVT_SPINCTRLDOUBLE, 0, valueD);
            wxPostEvent(target, changed);
        }
        if (updateDigits)
            UpdateDigits();
    } else {
        value = std::clamp(value, sliderMin, sliderMax);
        if (intPrinter) {
            wxString text;
            intPrinter(static_cast<int>(value), text);
            label->SetLabel(text);
        }
        if (target) {
            wxCommandEvent changed(wxEVT_SLIDER, 0);
            changed.SetInt(static_cast<int>(value));
            wxPostEvent(target, changed);
        }
    }
}

void kzSpinSlider::OnSliderUpdate(wxCommandEvent&)
{
    value = slider->GetValue();
    if (realMode) {
        valueD = ValueDoubleFromSlider(value);
        ScopedFlag guard(updatingChildren_);
        realSpin->SetValue(valueD);
    } else {
        ScopedFlag guard(updatingChildren_);
        intSpin->SetValue(static_cast<int>(value));
    }
    ValueUpdated(true);
}

void kzSpinSlider::OnSpinUpdate(wxSpinEvent&)
{
    if (updatingChildren_)
        return;
    UpdateFromSpin();
}

void kzSpinSlider::OnSpinUpdateD(wxSpinDoubleEvent&)
{
    if (updatingChildren_)
        return;
    UpdateFromSpin();
}

void kzSpinSlider::OnSps64extUpdate(wxCommandEvent& event)
{
    if (updatingChildren_)
        return;
    if (realMode) {
        valueD = LeadingReal(event.GetString());
        SetSliderPosition(SliderValueFromDouble(valueD));
    } else {
        value = LeadingInteger(event.GetString());
        SetSliderPosition(value);
    }
    ValueUpdated(false);
}

void kzSpinSlider::OnSps64extUpdateEnter(wxCommandEvent&)
{
    if (realMode)
        ValueUpdated(true);
}

void kzSpinSlider::OnChildWindowEnter(wxMouseEvent& event)
{
    wxPostEvent(this, event);
    event.Skip();
}

void kzSpinSlider::OnChildLeaveEnter(wxMouseEvent& event)
{
    wxPostEvent(this, event);
    event.Skip();
}

void kzSpinSlider::OnMousemove(wxMouseEvent& event)
{
    wxPostEvent(this, event);
    event.Skip();
}
