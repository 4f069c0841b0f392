// Hover help: the areas of the current page's controls, the control nearest the pointer, and the
// text the help area shows for it, with the encoding summary and the encoder's status.
#include "SettingsDialog.h"

#include "DialogIds.h"
#include "HelpTexts.h"
#include "TestFFmpeg.h"
#include "ovtHost.h"
#include "wxCodecInfo.h"

#include <wx/richtext/richtextctrl.h>

#include <algorithm>

int square(int v) { return v * v; }

// Squared distance in pixels from the point to the rectangle, 0 when the point is inside. On each
// axis at most one of the two terms is positive. For x 10 and width 20, a point at x 33 level with
// the rectangle gives dx 3, dy 0 and the answer 9.
int DistanceRectPoint(wxRect rect, wxPoint point)
{
    const int dx = std::max(0, rect.x - point.x) + std::max(0, point.x - (rect.x + rect.width));
    const int dy = std::max(0, rect.y - point.y) + std::max(0, point.y - (rect.y + rect.height));
    return square(dx) + square(dy);
}

namespace {

// The rich-text control starts a paragraph at each line feed; a carriage return before it would
// show as a character of its own.
wxString ForDisplay(wxString text)
{
    text.Replace("\r\n", "\n");
    return text;
}

}  // namespace

// Rebuilds the area list from nothing, so hidden or moved controls leave no stale entry. On a tab
// other than 0 and 1 the list stays empty. UpdateExplanation calls back here, and passing false is
// what keeps the two from calling each other without end.
void MyDialog::TabUpdated(bool byUser)
{
    helpCount = 0;
    if (currentTab == 0)
        UpdateHelpWindowsRec(pages[0]);
    else if (currentTab == 1)
        UpdateHelpWindowsRec(pages[1]);
    if (byUser)
        UpdateExplanation(true, currentTab);
}

void MyDialog::MouseActive() { UpdateExplanation(true, -1); }

void MyDialog::UpdateHelpWindows() { TabUpdated(false); }

void MyDialog::UpdateHelpWindowsRec(wxWindow* page)
{
    // Screen positions mean nothing before the dialog is on the screen.
    if (!page || !page->IsShown() || !IsShown())
        return;
    // Direct children only: a control nested deeper gets no area of its own from this loop.
    for (wxWindow* child : page->GetChildren()) {
        if (helpCount >= 100)
            break;
        // Ids that wxWidgets assigns itself are negative, so this keeps only controls that were
        // given an id to look a text up by.
        if (!child->IsShown() || child->GetId() <= 0)
            continue;
        UpdateHelpWindowsAdd(*child);
    }
}

bool MyDialog::UpdateHelpWindowsAdd(wxWindow& window)
{
    // Repeats the caller's limit, so the highest index written is 99 whoever calls.
    if (helpCount >= 100)
        return false;
    // Areas are kept in the dialog's client coordinates, the same system UpdateExplanation
    // converts the pointer to; the two must stay alike for the distances to mean anything.
    const wxPoint topLeft = ScreenToClient(window.GetScreenPosition());
    helpAreas[helpCount].rect = wxRect(topLeft, window.GetSize());
    helpAreas[helpCount].id = window.GetId();
    ++helpCount;
    return true;
}

// A negative `tab` asks for the text of the control in question; a tab number asks for the page
// text, even with the pointer on a control. Without the mouse, or while the dialog is hidden,
// currentHelpId stands in for the nearest control.
void MyDialog::UpdateExplanation(bool fromMouse, int tab)
{
    if (!helpText)
        return;
    int id = currentHelpId;
    if (fromMouse && IsShown()) {
        TabUpdated(false);
        const wxPoint pointer = ScreenToClient(wxGetMousePosition());
        if (helpCount > 0) {
            int best = 0;
            int bestDistance = DistanceRectPoint(helpAreas[0].rect, pointer);
            for (int i = 1; i < helpCount; ++i) {
                const int d = DistanceRectPoint(helpAreas[i].rect, pointer);
                // Strictly smaller, so of two areas equally near the one collected first wins.
                if (d < bestDistance) {
                    best = i;
                    bestDistance = d;
                }
            }
            // The distance is squared, so below 9 means nearer than 3 pixels: 2 across and 2 down
            // give 8 and still count, 3 straight across give 9 and do not.
            id = bestDistance < 9 ? helpAreas[best].id : kHelpIdNearNothing;
        }
    }

    // While the pointer stays on one control its text is left alone, which spares a redraw for
    // each mouse event. Near no control the code goes on to the page text each time, so the
    // summary there follows the controls.
    if (id == shownHelpId) {
        if (tab < 0 && id != kHelpIdNearNothing)
            return;
    } else {
        shownHelpId = id;
        HelpTextState state;
        state.selectedTradeoff = selectedTradeoff;
        state.videoCodec = static_cast<int>(workInfo->videoCodec);
        state.premiereFamily = host->isPremiereFamily != 0;
        wxString text;
        if (HelpTextFor(id, state, &text) && tab < 0) {
            DrawExplanation(text, false);
            return;
        }
    }

    // The page text; on the Encoding page the summary must show the controls as they are now.
    if (currentTab == 0)
        SaveOptionsBack();
    DrawExplanation(HelpPageText(currentTab), currentTab == 0 || currentTab == 1);
}

// Replaces the whole content of the help area. There must be no return between Freeze and Thaw, or
// the control would stop repainting.
void MyDialog::DrawExplanation(const wxString& text, bool withEncoderStatus)
{
    wxRichTextCtrl* control = helpText;
    control->Freeze();
    control->Clear();

    wxString shown = text;
    // On the Encoding page the summary precedes a control's text as well as the page text. It
    // reads workInfo, so it is only as recent as the last SaveOptionsBack, which the path for a
    // control's text does not call.
    if (currentTab == 0) {
        wxString summary = L"Video : " + wxString(workInfo->shortCodecText) + L"\nAudio : " +
                           wxString(workInfo->audioDescription);
        if (workInfo->isX264) {
            summary += L"\nRe-importable into Adobe without color shift : ";
            summary += workInfo->reimportable ? L"Yes" : L"No";
        }
        shown = summary + L"\n\n" + text;
    }
    control->BeginTextColour(host->GetColor(1));
    control->WriteText(ForDisplay(shown));
    control->EndTextColour();

    if (withEncoderStatus && encoderLocator) {
        const bool found = encoderLocator->usable && encoderLocator->versionOk;
        // A usable encoder is reported on the Settings page alone, while the message for a missing
        // one appears on both pages that ask for the status.
        if (found && currentTab == 1) {
            control->BeginTextColour(foundColour);
            control->WriteText(L"\n\nFFTorlin executable was found in ");
            control->BeginBold();
            control->WriteText(encoderLocator->locationDescription);
            control->EndBold();
            control->WriteText(L" !\n" + encoderLocator->versionDescription);
            control->EndTextColour();
        } else if (!found) {
            control->BeginTextColour(missingColour);
            control->WriteText(ForDisplay(
                L"\n\nfftorlin executable was not found or not up-to-date !\nPlease reinstall the "
                L"plugin by downloading again the installer and launching it again. fftorlin "
                L"should be next to the plugins in the folder : " +
                encoderLocator->localFolder + L"\n\n" + encoderLocator->versionDescription));
            control->EndTextColour();
        }
    }
    // Writing leaves the insertion point at the end. The control shows no scroll bars, so the view
    // is put back to the first line.
    control->ShowPosition(0);
    control->Thaw();
}
