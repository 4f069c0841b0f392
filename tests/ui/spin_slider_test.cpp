/*
 * Exercises a combined spin and slider control through its value mapping, its displayed decimals,
 * its width on screen and the events it sends. Each test gets a fresh host, frame and event
 * target, and small helpers build a control on them over a real or an integer range. Input arrives
 * as a stored value, typed text or a slider event, and results are read from the control's parts
 * and the target's records. Posted events reach those records only once the event loop is pumped,
 * so tests that count events drain them before acting and collect them afterwards.
 */
#include "kzSpinSlider.h"
#include "uiGuiSupport.h"

#include <cmath>
#include <memory>

namespace {

bool PrintReal(double v, wxString& text)
{
    text = wxString::Format("%.4f MB/s", v);
    return true;
}

bool PrintInt(int v, wxString& text)
{
    text = wxString::Format("Q=%d", v);
    return true;
}

class SpinSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        host->UpdateColors();
        frame = new uitest::TestFrame;
        target = new uitest::EventTarget(frame);
    }
    void TearDown() override
    {
        delete frame;  // now, while the host object its controls point to still exists
        host.reset();
    }
    // The frame is the parent and deletes the control in TearDown, so tests keep plain pointers. A
    // larger extra shows more decimals: 0.7 gets two with extra 0, while 0.5 gets three with extra
    // 1.
    kzSpinSlider* Real(double initial, double min, double max, long long extra = 1)
    {
        return new kzSpinSlider(frame, host.get(), 77, target, "label", initial, min, max,
                                PrintReal, 0, extra, false);
    }
    kzSpinSlider* Int(long long initial, long long min, long long max, bool hide = false)
    {
        return new kzSpinSlider(frame, host.get(), 78, target, "label", initial, min, max, PrintInt,
                                0, hide);
    }
    // Delivers the posted events and answers them.
    std::vector<uitest::EventTarget::Record> Events()
    {
        uitest::Pump(20);
        // Copied before clearing, so each call returns just what arrived since the previous one.
        auto out = target->records;
        target->records.clear();
        return out;
    }
    // Sends the text inside a hand-made wxEVT_TEXT instead of editing the field. ProcessEvent runs
    // the handlers before it returns, so the control's value can be checked at once, while the
    // event it posts still needs Events().
    static void Type(kzSpinSlider* s, wxWindow* spin, const char* text)
    {
        wxCommandEvent typed(wxEVT_TEXT, spin->GetId());
        typed.SetString(text);
        typed.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(typed);
        (void)s;
    }

    std::unique_ptr<ovtHost> host;
    uitest::TestFrame* frame = nullptr;
    uitest::EventTarget* target = nullptr;
};

TEST_F(SpinSliderTest, CubeLawMapsBothWays)
{
    kzSpinSlider* s = Real(4, 0.01, 900);
    // The position is 2000 times the cube root of the value's share of the range: 3.99 / 899.99 is
    // about 0.00443, its root about 0.1643, giving 328.6, which rounds to 329. Going back, 0.1645
    // cubed times 899.99 plus 0.01 gives 4.016, so a position only approximates the value it came
    // from.
    EXPECT_EQ(s->SliderValueFromDouble(4), 329);
    EXPECT_NEAR(s->ValueDoubleFromSlider(329), 4.016, 0.001);
    EXPECT_DOUBLE_EQ(s->ValueDoubleFromSlider(0), 0.01);
    EXPECT_DOUBLE_EQ(s->ValueDoubleFromSlider(2000), 900);
    EXPECT_EQ(s->SliderValueFromDouble(900), 2000);
    EXPECT_EQ(s->SliderValueFromDouble(-1.0), 0) << "no real root below the minimum";
    EXPECT_EQ(s->SliderValueFromDouble(std::nan("")), 0);
    // Position to value to position must be lossless, also next to both ends. At position 1 the
    // value exceeds the minimum by only about 0.0000001, so any rounding of the value in between
    // would lose the step.
    for (long long p : {1LL, 17LL, 329LL, 1000LL, 1999LL}) {
        EXPECT_EQ(s->SliderValueFromDouble(s->ValueDoubleFromSlider(p)), p) << p;
    }
}

TEST_F(SpinSliderTest, RealConstructionStartsAtTheSpinValue)
{
    kzSpinSlider* s = Real(4, 0.01, 900, 1);
    EXPECT_EQ(s->slider->GetValue(), 329);
    EXPECT_DOUBLE_EQ(s->GetValueD(), 4);
    // One decimal for a value from 1 up to 10, plus the one requested through extra.
    EXPECT_EQ(s->digits, 1 + 1);
    EXPECT_EQ(s->label->GetLabel(), "4.0000 MB/s");
    // The inner spin's own limit is 0 although the range starts at 0.01; the control itself holds
    // values at the real minimum.
    EXPECT_EQ(s->realSpin->GetMin(), 0);
    EXPECT_EQ(s->realSpin->GetMax(), 900);
    EXPECT_EQ(s->slider->GetMax(), 2000);

    // The spin control starts from the whole part of 0.7; the owner then sets the exact value.
    kzSpinSlider* t = Real(0.7, 0.001, 400, 0);
    EXPECT_DOUBLE_EQ(t->GetValueD(), 0.001) << "below the range it is held at the minimum";
    EXPECT_EQ(t->slider->GetValue(), 0);
    // Drops whatever construction may have posted, so the next check sees the effect of SetValue
    // alone.
    Events();
    t->SetValue(0.7);
    EXPECT_TRUE(Events().empty()) << "SetValue alone posts nothing";
    // Storing a value is silent; this call is what announces it, with a single event, and the
    // slider then stands at the matching position.
    t->UpdateFromSpin();
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, wxEVT_SPINCTRLDOUBLE);
    EXPECT_EQ(events[0].id, 0);
    EXPECT_NEAR(events[0].real, 0.7, 1e-9);
    EXPECT_EQ(t->slider->GetValue(), t->SliderValueFromDouble(0.7));
    EXPECT_EQ(t->digits, 2);
}

TEST_F(SpinSliderTest, DecimalsFollowTheValue)
{
    kzSpinSlider* s = Real(1, 0.001, 400, 1);
    struct Case {
        double value;
        long long digits;
        double rounded;
    } cases[] = {{0.0512, 4, 0.0512}, {0.5, 3, 0.5},   {3.14159, 2, 3.14},
                 {42.26, 1, 42.3},    {150.6, 0, 151}, {400, 0, 400}};
    for (const Case& c : cases) {
        s->SetValue(c.value);
        EXPECT_EQ(s->digits, c.digits) << c.value;
        EXPECT_NEAR(s->GetValueDRounded(), c.rounded, 1e-9) << c.value;
    }
}

// The rounded value is exactly the decimal the spin shows, so a value read back and stored again
// is the same double (700 * 0.001 is not 0.7).
TEST_F(SpinSliderTest, RoundedValueIsTheDecimalShown)
{
    kzSpinSlider* s = Real(1, 0.001, 400, 1);
    // None of these has more decimals than are shown at its size (0.0999 has four, 9.99 two, 99.9
    // one), so rounding must return it unchanged. The comparison is exact on purpose, since a
    // tolerance would hide a last-bit difference.
    for (double v : {0.7, 0.001, 0.0999, 0.35, 2.35, 8.03, 9.99, 12.5, 99.9, 150.0}) {
        s->SetValue(v);
        EXPECT_EQ(s->GetValueDRounded(), v) << v;
    }
}

// GTK draws a spin control's text field and both buttons side by side: the control takes the
// width its widest value needs instead of clipping digits at the design's 56 pixels.
TEST_F(SpinSliderTest, SpinIsWideEnoughForItsWidestValue)
{
    kzSpinSlider* i = Int(0, 0, 300);
    kzSpinSlider* r = Real(1, 0.001, 400, 1);
    // The samples stand for the longest texts: three digits for a maximum of 300, and four
    // decimals for a real value below 0.1.
    EXPECT_GE(i->intSpin->GetMinSize().x, i->intSpin->GetSizeFromText("000").x);
    EXPECT_GE(r->realSpin->GetMinSize().x, r->realSpin->GetSizeFromText("0.0000").x);
    EXPECT_GE(i->intSpin->GetMinSize().x, host->GetScaledIntPixel(56));
    // The row asks for that width.
    EXPECT_GE(r->GetBestSize().x, r->realSpin->GetMinSize().x);
}

// In a real window, at every value: GTK has room to draw the text field and both buttons (the
// "+" does not slip under the label) and does not complain about the room it was given. In the
// dialogs' light palette the spin has its borders.
TEST_F(SpinSliderTest, SpinFitsEveryValueOnScreen)
{
    host->UpdateStyling(frame);
    const struct {
        double min, max;
        long long extra;
        double value;
    } cases[] = {{0.001, 400, 1, 0.05}, {0.001, 400, 1, 0.5},  {0.001, 400, 1, 5},
                 {0.001, 400, 1, 50},   {0.001, 400, 1, 400},  {0.01, 900, 1, 0.05},
                 {0.01, 900, 0, 0.05},  {0.001, 400, 3, 0.002}};
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    frame->SetSizer(column);
    frame->Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.min << ".." << c.max << " +" << c.extra << " at " << c.value);
        // Capturing starts before the control exists, so complaints made during creation and
        // layout are included. GoogleTest allows one stderr capture at a time, so each pass must
        // end its own with GetCapturedStderr.
        testing::internal::CaptureStderr();
        kzSpinSlider* s = Real(c.min, c.min, c.max, c.extra);
        column->Add(s, 0, wxEXPAND);
        frame->Layout();
        // The control is built at its minimum and changed afterwards, so the fit is tested after
        // the number of decimals has changed, not just for the initial text.
        s->SetValue(c.value);
        s->UpdateFromSpin();
        frame->Layout();
        uitest::Pump(100);
        uitest::ExpectSpinFits(s, testing::internal::GetCapturedStderr());
    }
}

TEST_F(SpinSliderTest, TypedTextIsReadAtItsStartAndClampedBeforePosting)
{
    kzSpinSlider* i = Int(50, 0, 300);
    Events();
    struct IntCase {
        const char* text;
        // Reading stops at the first character that does not fit, and the result is then held in
        // 0..300, so 5000 becomes 300 and -7 becomes 0. Text without a leading number gives 1
        // here, neither the minimum nor the previous value.
        long long value;
    } intCases[] = {{"12abc", 12}, {"abc", 1}, {"5000", 300}, {"-7", 0}, {" 42", 42}};
    for (const IntCase& c : intCases) {
        Type(i, i->intSpin, c.text);
        EXPECT_EQ(i->GetValue(), c.value) << c.text;
        // An integer control's slider position is the value itself, without the cube law.
        EXPECT_EQ(i->slider->GetValue(), c.value) << c.text;
        auto events = Events();
        ASSERT_EQ(events.size(), 1u) << c.text;
        EXPECT_EQ(events[0].type, wxEVT_SLIDER);
        EXPECT_EQ(events[0].id, 0);
        EXPECT_EQ(events[0].integer, c.value) << c.text;
    }
    EXPECT_EQ(i->label->GetLabel(), "Q=42");

    kzSpinSlider* r = Real(4, 0.01, 900);
    Events();
    struct RealCase {
        const char* text;
        // Exponents are understood, so 1e9 is read in full and then held at 900. A comma ends the
        // number, so "12,5" gives 12. Unlike the integer control, unreadable text falls to the
        // minimum.
        double value;
    } realCases[] = {{"2.5x", 2.5}, {"letters", 0.01}, {"1e9", 900}, {"12,5", 12}};
    for (const RealCase& c : realCases) {
        Type(r, r->realSpin, c.text);
        EXPECT_DOUBLE_EQ(r->GetValueD(), c.value) << c.text;
        auto events = Events();
        ASSERT_EQ(events.size(), 1u) << c.text;
        EXPECT_DOUBLE_EQ(events[0].real, c.value) << c.text;
    }
    // The last case left the value at 12, so the slider has to move for this check to pass.
    Type(r, r->realSpin, "letters");
    EXPECT_EQ(r->slider->GetValue(), 0) << "unreadable text leaves the slider at its left end";
}

TEST_F(SpinSliderTest, SliderMovesPostOneEventWithId0)
{
    kzSpinSlider* s = Real(4, 0.01, 900);
    Events();
    s->slider->SetValue(1000);
    // The event a user's drag would cause is sent by hand, after the slider has been placed,
    // because the handler's result must match position 1000.
    wxCommandEvent moved(wxEVT_SLIDER, s->slider->GetId());
    moved.SetEventObject(s->slider);
    s->slider->GetEventHandler()->ProcessEvent(moved);
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 0);
    EXPECT_NEAR(events[0].real, s->ValueDoubleFromSlider(1000), 1e-9);
    // The spin control shows the value at the decimals that go with it (none from 100 up).
    EXPECT_EQ(s->digits, 0);
    // Half the range cubed is 0.125, so the value is about 112.51. The spin shows it without
    // decimals and may be off by up to half a unit.
    EXPECT_NEAR(s->realSpin->GetValue(), s->ValueDoubleFromSlider(1000), 0.5);

    kzSpinSlider* i = Int(3, 0, 8);
    Events();
    i->SetValue(6LL);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(i->intSpin->GetValue(), 6);
    i->UpdateFromSpin();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].integer, 6);
}

TEST_F(SpinSliderTest, TicksAndHiddenSpin)
{
    // A range of 8 steps gets tick marks and one of 300 does not.
    EXPECT_TRUE(Int(3, 0, 8)->slider->HasFlag(wxSL_AUTOTICKS));
    EXPECT_FALSE(Int(3, 0, 300)->slider->HasFlag(wxSL_AUTOTICKS));

    kzSpinSlider* hidden = Int(3, 0, 8, true);
    frame->Show();
    uitest::Pump(50);
    EXPECT_FALSE(hidden->intSpin->IsShown());
    EXPECT_TRUE(hidden->slider->IsShown());
    Events();
    // Hiding the spin removes it from view only: its text handler still updates the value and
    // posts one event.
    Type(hidden, hidden->intSpin, "7");
    EXPECT_EQ(hidden->GetValue(), 7);
    EXPECT_EQ(Events().size(), 1u);
}

}  // namespace
