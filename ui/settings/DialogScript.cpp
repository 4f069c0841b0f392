/*
 * Plays a text script on the settings dialog in place of a user. The file named by an environment
 * variable is read and parsed completely before anything runs; an error in it turns the whole
 * script into a single cancel step. The runner then applies one step per tick of a one-shot timer
 * while the dialog is modal, and rearms the timer after the step has returned. Steps change a
 * control and then send the event a user's action would have caused, because the setters alone do
 * not run the dialog's handlers. A step that cannot be applied is reported on standard error and
 * cancels the dialog.
 */
#include "DialogScript.h"

#include "ControlLookup.h"
#include "DialogIds.h"
#include "DialogNotice.h"
#include "SettingsDialog.h"
#include "bvWholeFile.h"
#include "kzSpinSlider.h"
#include "kzTabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Pause after a step other than wait; it lets the event loop handle repaints and posted events
// before the next step.
constexpr int kStepIntervalMs = 30;
constexpr size_t kMaxScriptBytes = 64 * 1024;

// The whole token must be a number: "12x" and an empty token fail. `out` is left untouched on
// failure.
bool ReadInt(const wxString& token, long low, long high, int* out)
{
    long v = 0;
    if (!token.ToCLong(&v) || v < low || v > high)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// A user can act only on a control that is shown in its row and enabled.
bool Usable(wxWindow* control, int id, wxString* error)
{
    // IsShown() reads the control's own flag and not its parents', so a control on a page that is
    // hidden as a whole still passes.
    if (!control->IsShown()) {
        *error = wxString::Format("control %d is hidden", id);
        return false;
    }
    if (!control->IsEnabled()) {
        *error = wxString::Format("control %d is disabled", id);
        return false;
    }
    return true;
}

// HandleWindowEvent() runs the handlers before it returns, so the dialog has already reacted when
// the step ends.
void SendCommand(wxWindow* control, wxEventType type, int integer)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(integer);
    control->HandleWindowEvent(event);
}

bool SelectChoice(wxChoice* choice, int position)
{
    // Choosing the entry that is already selected counts as success but sends no event.
    if (choice->GetSelection() == position)
        return true;
    choice->SetSelection(position);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(position);
    event.SetString(choice->GetString(static_cast<unsigned>(position)));
    choice->HandleWindowEvent(event);
    return true;
}

// Finds an entry by position ("#2" is the third one) or by text. An exact match wins at once, even
// after a suffix match. Otherwise the text must be the end of exactly one entry, after a space:
// "fast" finds "Very fast" but not "Breakfast". Returns -1 with `error` set when nothing or more
// than one entry fits.
int FindEntry(const wxChoice* choice, const wxString& wanted, wxString* error)
{
    if (wanted.StartsWith("#")) {
        int position = 0;
        // With an empty list the upper bound is -1, so every position is refused.
        if (!ReadInt(wanted.Mid(1), 0, static_cast<long>(choice->GetCount()) - 1, &position)) {
            *error = "no entry " + wanted;
            return -1;
        }
        return position;
    }
    int suffixMatch = -1;
    int suffixCount = 0;
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
        wxString entry = choice->GetString(i);
        entry.Trim(true).Trim(false);
        if (entry == wanted)
            return static_cast<int>(i);
        if (entry.EndsWith(" " + wanted)) {
            suffixMatch = static_cast<int>(i);
            ++suffixCount;
        }
    }
    if (suffixCount == 1)
        return suffixMatch;
    *error = suffixCount > 1 ? "more than one entry matches \"" + wanted + "\""
                             : "no entry \"" + wanted + "\"";
    return -1;
}

}  // namespace

// Stops at the first bad line, setting `errorLine` and `error` and returning false; the steps
// before it stay in `script`. On success both outputs are left as they were, so a caller that goes
// by `error` must pass it in empty. A script without a closing step is accepted.
bool ParseDialogScript(const wxString& text, DialogScript* script, int* errorLine, wxString* error)
{
    script->steps.clear();
    // The '\0' turns off wxSplit's escape character, so a backslash stays an ordinary character.
    wxArrayString lines = wxSplit(text, '\n', '\0');
    bool ended = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        // Counted over all lines, blank ones and comments included, so the number matches the
        // file.
        const int lineNumber = static_cast<int>(n) + 1;
        wxString line = lines[n];
        line.Trim(true).Trim(false);
        if (line.empty() || line.StartsWith("#"))
            continue;
        auto fail = [&](const wxString& reason) {
            *errorLine = lineNumber;
            *error = reason;
            return false;
        };
        if (ended)
            return fail("a step after the closing step");

        // Only the first two spaces-separated words are split off; the remainder stays whole.
        // "choice 1200 Very fast" gives the verb "choice", `first` "1200" and `second` "Very
        // fast", so entries may contain spaces.
        wxString verb = line.BeforeFirst(' ');
        wxString rest = line.AfterFirst(' ');
        rest.Trim(false);
        wxString first = rest.BeforeFirst(' ');
        wxString second = rest.AfterFirst(' ');
        second.Trim(false);

        DialogScriptStep step;
        step.line = lineNumber;
        if (verb == "ok" || verb == "cancel" || verb == "escape" || verb == "close") {
            if (!rest.empty())
                return fail("\"" + verb + "\" takes nothing");
            step.verb = verb == "ok"       ? DialogScriptStep::Ok
                        : verb == "cancel" ? DialogScriptStep::Cancel
                        : verb == "escape" ? DialogScriptStep::Escape
                                           : DialogScriptStep::Close;
            ended = true;
        } else if (verb == "codec") {
            step.verb = DialogScriptStep::Codec;
            if (!second.empty() || !ReadInt(first, OVT_CODEC_FIRST, OVT_CODEC_LAST, &step.id))
                return fail("codec wants a codec number from 1 to 15");
        } else if (verb == "choice") {
            step.verb = DialogScriptStep::Choice;
            if (!ReadInt(first, 1, 99999, &step.id) || second.empty())
                return fail("choice wants a window id and an entry");
            step.text = second;
        } else if (verb == "value") {
            step.verb = DialogScriptStep::Value;
            // The number parser can also yield infinity or NaN, which the clamping to the slider's
            // range could not turn into a meaningful value.
            if (!ReadInt(first, 1, 99999, &step.id) || !second.ToCDouble(&step.number) ||
                !std::isfinite(step.number)) {
                return fail("value wants a window id and a number");
            }
        } else if (verb == "check") {
            step.verb = DialogScriptStep::Check;
            int state = 0;
            if (!ReadInt(first, 1, 99999, &step.id) || !ReadInt(second, 0, 1, &state))
                return fail("check wants a window id and 0 or 1");
            step.number = state;
        } else if (verb == "radio") {
            step.verb = DialogScriptStep::Radio;
            if (!second.empty() || !ReadInt(first, 1, 99999, &step.id))
                return fail("radio wants a window id");
        } else if (verb == "tab") {
            step.verb = DialogScriptStep::Tab;
            if (!second.empty() || !ReadInt(first, 0, 3, &step.id))
                return fail("tab wants 0, 1, 2 or 3");
        } else if (verb == "wait") {
            step.verb = DialogScriptStep::Wait;
            int ms = 0;
            if (!second.empty() || !ReadInt(first, 0, 60000, &ms))
                return fail("wait wants milliseconds from 0 to 60000");
            step.number = ms;
        } else {
            return fail("unknown step \"" + verb + "\"");
        }
        script->steps.push_back(step);
    }
    return true;
}

DialogScriptRunner::DialogScriptRunner(MyDialog* dialog, DialogScript script)
    : dialog_(dialog), script_(std::move(script)), timer_(this)
{
    Bind(wxEVT_TIMER, &DialogScriptRunner::OnTimer, this);
    // Nobody is there to close a message box: what it would say goes on standard error, unless
    // someone (a test) already takes the notices.
    const wxString source = script_.source;
    // Setting a notice is the only way to learn whether one was set, so it is replaced first and
    // put back if there was one. The lambda holds its own copy of the source name and does not
    // depend on the runner.
    previousNotice_ = ovtSetDialogNotice([source](wxWindow*, const wxString& text) {
        std::fprintf(stderr, "ovelta dialog script: %s: message: %s\n", source.utf8_str().data(),
                     text.utf8_str().data());
        std::fflush(stderr);
    });
    if (previousNotice_)
        ovtSetDialogNotice(previousNotice_);
}

// Puts back the notice found at construction; an empty one brings back the message box. The runner
// must therefore live as long as the dialog is being scripted, as its end also stops the timer.
DialogScriptRunner::~DialogScriptRunner()
{
    timer_.Stop();
    ovtSetDialogNotice(previousNotice_);
}

void DialogScriptRunner::Start(int delayMs)
{
    next_ = 0;
    timer_.StartOnce(delayMs);
}

void DialogScriptRunner::Fail(int line, const wxString& reason)
{
    std::fprintf(stderr, "ovelta dialog script: %s:%d: %s\n", script_.source.utf8_str().data(),
                 line, reason.utf8_str().data());
    std::fflush(stderr);
    // Moved past the end before the cancel event goes out, so no later tick can apply a remaining
    // step.
    next_ = script_.steps.size();
    SendCommand(dialog_->cancelButton, wxEVT_BUTTON, 0);
}

void DialogScriptRunner::OnTimer(wxTimerEvent&)
{
    // Nothing is left to act on once the dialog has ended (the user may have closed it).
    if (!dialog_->IsModal() || next_ >= script_.steps.size())
        return;
    // Advanced before the step runs. The timer is one-shot and rearmed only below, so a handler
    // that runs its own event loop, such as a nested box, holds the script back and no two steps
    // overlap.
    const DialogScriptStep& step = script_.steps[next_++];
    wxString error;
    if (!Apply(step, &error)) {
        Fail(step.line, error);
        return;
    }
    // The step may have ended the dialog, so its state is asked again. A wait step does its
    // waiting here: "wait 500" puts the next step 500 ms later, and "wait 0" becomes 1 ms to keep
    // the interval positive.
    if (next_ < script_.steps.size() && dialog_->IsModal()) {
        const int delay =
            step.verb == DialogScriptStep::Wait ? static_cast<int>(step.number) : kStepIntervalMs;
        timer_.StartOnce(delay > 0 ? delay : 1);
    }
}

// Carries out one step. Returns false with `error` set when the control is missing, hidden,
// disabled or does not take the value; the caller then cancels the dialog.
bool DialogScriptRunner::Apply(const DialogScriptStep& step, wxString* error)
{
    MyDialog* dialog = dialog_;
    switch (step.verb) {
    case DialogScriptStep::Codec: {
        // The index in codecList is also the entry's position in the choice, so the codec number
        // is translated by searching the list.
        for (std::uint64_t i = 0; i < dialog->codecCount; ++i) {
            if (dialog->codecList[i] == static_cast<std::uint64_t>(step.id)) {
                if (!Usable(dialog->codecChoice, ID_CODEC_CHOICE, error))
                    return false;
                return SelectChoice(dialog->codecChoice, static_cast<int>(i));
            }
        }
        *error = wxString::Format("codec %d is not offered here", step.id);
        return false;
    }
    case DialogScriptStep::Choice: {
        // The lookup goes by type as well as id, so a label that shares the id is passed over.
        wxChoice* choice = FindControl<wxChoice>(dialog, step.id);
        if (!choice) {
            *error = wxString::Format("no choice with id %d", step.id);
            return false;
        }
        if (!Usable(choice, step.id, error))
            return false;
        const int position = FindEntry(choice, step.text, error);
        return position >= 0 && SelectChoice(choice, position);
    }
    case DialogScriptStep::Value: {
        kzSpinSlider* slider = FindControl<kzSpinSlider>(dialog, step.id);
        if (!slider) {
            *error = wxString::Format("no spin-slider with id %d", step.id);
            return false;
        }
        if (!Usable(slider, step.id, error))
            return false;
        if (slider->realMode) {
            slider->SetValue(step.number);
        } else {
            // A fraction is refused and not rounded, but a whole number out of range is accepted
            // and limited: with a range of 0 to 51, 2.5 fails while 1e30 becomes 51.
            if (step.number != std::floor(step.number)) {
                *error = wxString::Format("spin-slider %d takes whole numbers", step.id);
                return false;
            }
            // Clamped as the control clamps, before the conversion: a number beyond the 64-bit
            // range has no integer value at all.
            const double clamped = std::clamp(step.number, static_cast<double>(slider->sliderMin),
                                              static_cast<double>(slider->sliderMax));
            slider->SetValue(static_cast<long long>(clamped));
        }
        slider->UpdateFromSpin();
        return true;
    }
    case DialogScriptStep::Check: {
        wxCheckBox* check = FindControl<wxCheckBox>(dialog, step.id);
        if (!check) {
            *error = wxString::Format("no check box with id %d", step.id);
            return false;
        }
        if (!Usable(check, step.id, error))
            return false;
        const bool ticked = step.number != 0;
        // As with a real click, an event goes out only when the state changes; a box already in
        // the wanted state is left alone.
        if (check->GetValue() != ticked) {
            check->SetValue(ticked);
            SendCommand(check, wxEVT_CHECKBOX, ticked ? 1 : 0);
        }
        return true;
    }
    case DialogScriptStep::Radio: {
        wxRadioButton* radio = FindControl<wxRadioButton>(dialog, step.id);
        if (!radio) {
            *error = wxString::Format("no radio button with id %d", step.id);
            return false;
        }
        if (!Usable(radio, step.id, error))
            return false;
        // A radio button can only be switched on; wxWidgets clears the others of its group.
        if (!radio->GetValue()) {
            radio->SetValue(true);
            SendCommand(radio, wxEVT_RADIOBUTTON, 1);
        }
        return true;
    }
    case DialogScriptStep::Tab: {
        // Setting the field draws nothing by itself, hence the Refresh(). The event is posted, not
        // handled at once, so the page changes after this step has returned; its integer carries
        // the tab number.
        dialog->tabStrip->selected = step.id;
        dialog->tabStrip->Refresh();
        wxCommandEvent selection(wxEVT_RADIOBUTTON, 0);
        selection.SetInt(step.id);
        wxPostEvent(dialog, selection);
        return true;
    }
    // Nothing to do here: the timer handler turns the number into the delay before the next step.
    case DialogScriptStep::Wait:
        return true;
    case DialogScriptStep::Ok:
        SendCommand(dialog->okButton, wxEVT_BUTTON, 0);
        return true;
    case DialogScriptStep::Cancel:
        SendCommand(dialog->cancelButton, wxEVT_BUTTON, 0);
        return true;
    case DialogScriptStep::Escape: {
        // Sent to the dialog itself, so it works whichever control has the focus.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog);
        dialog->HandleWindowEvent(key);
        return true;
    }
    case DialogScriptStep::Close:
        dialog->Close();
        return true;
    }
    return false;
}

// Returns null when the variable is unset or empty, which means no script. Otherwise there is a
// runner even if the file is unusable; it does nothing until Start() is called.
std::unique_ptr<DialogScriptRunner> DialogScriptFromEnvironment(MyDialog* dialog)
{
    const char* path = std::getenv(kDialogScriptVariable);
    if (!path || !*path)
        return nullptr;

    DialogScript script;
    script.source = wxString::FromUTF8(path);
    wxString error;
    int errorLine = 0;
    std::string bytes;
    std::string why;
    // Checked as the settings file is: a name that holds no file (a folder, a named pipe nobody
    // writes into, a device) is refused at once, never waited on or read from.
    const bvFileSystem::WholeFileRead read =
        bvFileSystem::readRegularFile(path, bytes, why, kMaxScriptBytes);
    if (read == bvFileSystem::WholeFileRead::NotAFile) {
        error = "is " + wxString::FromUTF8(why) + ", not a file";
    } else if (read == bvFileSystem::WholeFileRead::Failed) {
        error = "cannot be read";
    } else if (read == bvFileSystem::WholeFileRead::TooLarge) {
        error = "is larger than 64 KiB";
    } else {
        const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
        // FromUTF8() gives an empty string for invalid input, so only bytes without text are an
        // error. An empty file is a valid script with no steps.
        if (!bytes.empty() && text.empty())
            error = "is not UTF-8 text";
        else
            ParseDialogScript(text, &script, &errorLine, &error);
    }

    // `errorLine` is still 0 when the file as a whole was refused, and that 0 appears in the
    // message.
    if (!error.empty()) {
        // A broken script never leaves an unattended dialog waiting: report it and cancel.
        std::fprintf(stderr, "ovelta dialog script: %s:%d: %s\n", path, errorLine,
                     error.utf8_str().data());
        std::fflush(stderr);
        // Drops the steps parsed before the bad line, so a broken script is not applied halfway.
        script.steps.clear();
        DialogScriptStep cancel;
        cancel.verb = DialogScriptStep::Cancel;
        script.steps.push_back(cancel);
    }
    return std::make_unique<DialogScriptRunner>(dialog, std::move(script));
}
