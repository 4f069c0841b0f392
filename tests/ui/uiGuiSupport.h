// Helpers of the window tests: event pumping, an event recorder, a frame with two stub pages and
// screenshots.
#pragma once

#include "bksHost.h"
#include "bksHostDialog.h"
#include "bvPopup.h"
#include "kzSpinSlider.h"
#include "ovtHost.h"
#include "ovtTestEnv.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

// Lets the toolkit deliver queued and pending events for about `ms` milliseconds. Outside a
// modal loop a loop of our own is activated, since the toolkit only runs inside an active one.
inline void Pump(int ms = 30)
{
    std::unique_ptr<wxGUIEventLoop> own;
    std::unique_ptr<wxEventLoopActivator> activator;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) {
        own = std::make_unique<wxGUIEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(own.get());
        loop = own.get();
    }
    wxStopWatch watch;
    do {
        wxTheApp->ProcessPendingEvents();
        while (loop->Pending())
            loop->Dispatch();
        wxMilliSleep(2);
    } while (watch.Time() < ms);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

// Upper bound of a wait for a condition in the window tests. Only a broken case waits that long;
// a loaded machine and X server may take seconds where an idle one takes milliseconds.
constexpr int kConditionLimitMs = 60000;

// Upper bound of one modal dialog run in the window tests, after which a watchdog ends it: only a
// loop nothing ends lasts that long, while a dialog on a loaded display may take a minute and wait
// for several conditions.
constexpr int kDialogLimitMs = 5 * kConditionLimitMs;

// Pumps until `done` answers true or `ms` pass; answers `done()`.
inline bool PumpUntil(const std::function<bool()>& done, int ms = kConditionLimitMs)
{
    wxStopWatch watch;
    while (!done() && watch.Time() < ms)
        Pump(10);
    return done();
}

// Pumps until `window` is mapped on the screen.
inline bool PumpUntilShown(wxWindow* window)
{
    return PumpUntil([window] { return window->IsShownOnScreen(); });
}

// Sees, for as long as it lives, which events of a kind our windows handle.
class EventWatch : public wxEventFilter {
public:
    EventWatch(wxEventType type, std::function<bool(wxEvent&)> matches)
        : type_(type), matches_(std::move(matches))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~EventWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == type_ && matches_(event))
            seen = true;
        return Event_Skip;
    }
    bool seen = false;

private:
    wxEventType type_;
    std::function<bool(wxEvent&)> matches_;
};

// Moves the real pointer to `screen` and pumps until the display has it there and, when one of
// our windows lies under that point, until that window has handled the pointer's arrival: what it
// does on a motion has been done by then.
inline bool MovePointer(wxUIActionSimulator& simulator, const wxPoint& screen)
{
    auto at = [screen](wxEvent& event) {
        auto* mouse = static_cast<wxMouseEvent*>(&event);
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        return window && window->ClientToScreen(mouse->GetPosition()) == screen;
    };
    EventWatch motion(wxEVT_MOTION, at);
    EventWatch enter(wxEVT_ENTER_WINDOW, at);
    const bool already = wxGetMousePosition() == screen;
    simulator.MouseMove(screen);
    return already || PumpUntil([&] {
               if (wxGetMousePosition() != screen)
                   return false;
               return motion.seen || enter.seen || wxFindWindowAtPoint(screen) == nullptr;
           });
}

// Receives the change events of the custom controls.
class EventTarget : public wxPanel {
public:
    struct Record {
        wxEventType type;
        int id;
        int integer;
        double real;
    };
    explicit EventTarget(wxWindow* parent) : wxPanel(parent)
    {
        Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
            records.push_back({e.GetEventType(), e.GetId(), e.GetInt(), 0.0});
        });
        Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& e) {
            records.push_back({e.GetEventType(), e.GetId(), 0, e.GetValue()});
        });
        Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
            records.push_back({e.GetEventType(), e.GetId(), e.GetInt(), 0.0});
        });
    }
    std::vector<Record> records;
};

// A top-level window to put controls in.
class TestFrame : public wxFrame {
public:
    TestFrame() : wxFrame(nullptr, wxID_ANY, "test", wxPoint(50, 50), wxSize(640, 480)) {}
};

// Where tests leave pictures for people to look at.
inline std::string OutputFolder()
{
    const std::string bin = ovttest::BinDir();
    std::string dir = (bin.empty() ? std::string("/tmp") : bin) + "/../test-output/ui";
    wxFileName::Mkdir(dir, 0755, wxPATH_MKDIR_FULL);
    return dir;
}

// The narrowest width GTK itself can draw `window`'s widget in, whatever size the program asked
// for (-1 when it cannot be asked): a widget given less overflows its room and GTK complains.
int GtkMinimumWidth(wxWindow* window);

// A spin-slider's spin on the screen has the room GTK needs for its field and both buttons, it ends
// before the label, and GTK printed no critical (in `gtkOutput`) while it was laid out.
inline void ExpectSpinFits(kzSpinSlider* slider, const std::string& gtkOutput)
{
    EXPECT_EQ(gtkOutput.find("CRITICAL"), std::string::npos) << gtkOutput;
    wxSpinCtrlDouble* spin = slider->realSpin;
    EXPECT_LE(GtkMinimumWidth(spin), spin->GetSize().x) << "text " << spin->GetTextValue();
    EXPECT_LE(spin->GetScreenRect().GetRight(), slider->label->GetScreenRect().GetLeft());
}

// What the display shows in a rectangle of the screen; an invalid image on failure.
wxImage CaptureScreen(const wxRect& screenRect);

// Saves what the display shows of `window` as a PNG in OutputFolder(); answers the path, or ""
// on failure.
std::string SaveScreenshot(wxWindow* window, const std::string& name);

// The dialog frame with two stub pages in place of the codec settings pages, so the frame can be
// tested on its own. It records what reaches its hooks.
class StubPopup : public bvPopup {
public:
    struct Options {
        int initialTab = 0;
        bool updateCheck = false;
        // A help area with its line beside the pages, as the codec settings dialog adds one.
        bool helpArea = false;
    };

    StubPopup(bksHost* host, Options options)
        : bvPopup(nullptr, "Ovelta test frame", wxDefaultPosition, wxDefaultSize, host,
                  wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP | wxDIALOG_NO_PARENT)
    {
        initialTab = options.initialTab;
        updateCheckEnabled = options.updateCheck;
        for (int i = 0; i < 4; ++i) {
            tabDescs[i].name = g_tabsDesc[i].name;
            tabDescs[i].title = g_tabsDesc[i].name;
            tabDescs[i].visible = g_tabsDesc[i].visible;
        }
        Setup();

        wxBoxSizer* first = new wxBoxSizer(wxVERTICAL);
        first->Add(new wxStaticText(pages[0], wxID_ANY, "First stub page"), 0, wxALL, 8);
        pageRadio = new wxRadioButton(pages[0], 500, "A radio option of the page");
        first->Add(pageRadio, 0, wxALL, 8);
        pageText = new wxTextCtrl(pages[0], wxID_ANY, "typing here");
        first->Add(pageText, 0, wxALL, 8);
        pages[0]->SetSizer(first);

        wxBoxSizer* second = new wxBoxSizer(wxVERTICAL);
        second->Add(new wxStaticText(pages[1], wxID_ANY, "Second stub page"), 0, wxALL, 8);
        second->AddSpacer(200);
        pages[1]->SetSizer(second);

        contentSizer->Add(pages[0], 1, wxEXPAND);
        contentSizer->Add(pages[1], 1, wxEXPAND);
        if (webView)
            contentSizer->Add(webView, 1, wxEXPAND);
        contentSizer->Add(aboutPanel, 1, wxEXPAND);
        if (options.helpArea) {
            helpLine = new wxPanel(mainPanel, wxID_ANY, wxDefaultPosition, wxSize(1, -1));
            helpPanel =
                new wxStaticText(mainPanel, wxID_ANY, "Help about the control under the mouse");
            contentSizer->Add(helpLine, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
            contentSizer->Add(helpPanel, 0, wxEXPAND);
        }
        SetupFinish(true);
    }

    void BeforeClosing(bool ok, bool save) override { closings.push_back({ok, save}); }
    void MouseActive() override { ++mouseActivity; }
    void NewVersionFoundOnline(unsigned long build) override
    {
        builds.push_back(build);
        if (onNewVersion)
            onNewVersion(build);
    }
    void TabUpdated(bool byUser) override { tabUpdates.push_back(byUser); }

    std::vector<std::pair<bool, bool>> closings;
    int mouseActivity = 0;
    std::vector<unsigned long> builds;
    std::vector<bool> tabUpdates;
    std::function<void(unsigned long)> onNewVersion;
    wxRadioButton* pageRadio = nullptr;
    wxTextCtrl* pageText = nullptr;
};

}  // namespace uitest
