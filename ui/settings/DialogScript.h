// Automation of the real codec settings dialog, for tests and for stand-in hosts that drive a
// plug-in (which exports nothing but its entry point, so the script travels in the environment).
//
// When the environment variable OVELTA_DIALOG_SCRIPT names a file, UpdateOptions runs that file's
// steps inside the dialog's modal loop, one step every 30 ms starting 150 ms after the loop starts.
// The file is read afresh by every UpdateOptions call and played from its first step; the variable
// may be changed between calls.
// Each step acts on a real control the way a user would and sends the event the control itself
// sends, so the dialog's own handlers run. The file is UTF-8 text, one step per line; blank lines
// and lines starting with "#" are skipped; numbers use a dot as decimal point.
//
//   codec <n>            select the codec whose OVTCODECS value is n in the codec choice (1006)
//   choice <id> <entry>  select an entry of the choice with window id <id>: "#<k>" is position k
//                        (from 0); otherwise the entry whose text, blanks trimmed, equals <entry>
//                        or ends with a blank followed by <entry> (codec names without their
//                        A/I feature column), which must be unique
//   value <id> <number>  set the spin-slider <id> as if typed in its spin (whole numbers for the
//                        integer ones); the control clamps a value outside its range
//   check <id> <0|1>     clear or tick the check box <id>
//   radio <id>           select the radio button <id>
//   tab <k>              choose tab k as a click on the tab strip does (0 Encoding, 1 Settings,
//                        2 User Guide, 3 About)
//   wait <ms>            pause before the next step (0 to 60000)
//   ok | cancel | escape | close
//                        end the dialog: the OK button, the Cancel button, the Esc key, the close
//                        box; this must be the last step (without one the dialog stays open)
//
// Controls are found by window id among the dialog's windows, by kind (so id 1009 names the
// BitRate spin-slider, not its row label). A step on a control that is hidden (its row is not
// shown) or disabled fails, as it would for a user; a control on the page of another tab may be
// used. A step that selects what is already selected sends nothing. An unreadable file, a name
// that holds no regular file (a folder, a named pipe, a device: refused without waiting on it), a
// line that cannot be read or a step that fails writes one line "ovelta dialog script: <file>:
// <line>: <reason>" on standard error (line 0 for the file itself) and ends the dialog with Cancel.
// While a script plays, a message the dialog would show in a box (DialogNotice.h) is written on
// standard error instead, as "ovelta dialog script: <file>: message: <text>", and nothing waits.
#pragma once

#include "DialogNotice.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <memory>
#include <vector>

class MyDialog;

constexpr char kDialogScriptVariable[] = "OVELTA_DIALOG_SCRIPT";

struct DialogScriptStep {
    enum Verb {
        Codec,
        Choice,
        Value,
        Check,
        Radio,
        Tab,
        Wait,
        Ok,
        Cancel,
        Escape,
        Close
    };
    Verb verb = Wait;
    int id = 0;
    double number = 0.0;
    wxString text;
    int line = 0;
};

struct DialogScript {
    wxString source;  // file name, for messages
    std::vector<DialogScriptStep> steps;
};

// Reads the script text; false with the line number and the reason at the first line it cannot
// read.
bool ParseDialogScript(const wxString& text, DialogScript* script, int* errorLine, wxString* error);

// Plays a script on a dialog from inside its modal loop.
class DialogScriptRunner : public wxEvtHandler {
public:
    DialogScriptRunner(MyDialog* dialog, DialogScript script);
    ~DialogScriptRunner() override;
    // Starts the first step `delayMs` after the dialog's loop starts delivering timer events.
    void Start(int delayMs);

private:
    void OnTimer(wxTimerEvent& event);
    // Applies one step; false with `error` when it cannot.
    bool Apply(const DialogScriptStep& step, wxString* error);
    void Fail(int line, const wxString& reason);

    MyDialog* dialog_;
    DialogScript script_;
    ovtDialogNotice previousNotice_;
    size_t next_ = 0;
    wxTimer timer_;
};

// Reads the file named by OVELTA_DIALOG_SCRIPT and prepares it for `dialog`; null when the
// variable is not set or empty. The caller starts the runner before the modal loop and deletes it
// after the loop ended. A file that cannot be read or parsed gives a runner that cancels.
std::unique_ptr<DialogScriptRunner> DialogScriptFromEnvironment(MyDialog* dialog);
