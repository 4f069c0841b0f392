// A message the settings dialog gives the user in a box over itself: something confirmed did not
// take effect (the global settings could not be saved).
#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;

// Shows `text` over `parent` and returns once the user has read it.
void ovtShowDialogNotice(wxWindow* parent, const wxString& text);

// Replaces how notices are shown (tests capture them; a dialog script, which nobody watches, has
// them written on standard error); an empty function restores the message box. Returns the
// previous one (empty when it was the message box).
using ovtDialogNotice = std::function<void(wxWindow* parent, const wxString& text)>;
ovtDialogNotice ovtSetDialogNotice(ovtDialogNotice notice);
