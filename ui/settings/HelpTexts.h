// The hover-help texts of the codec settings dialog, keyed by window id, and the page texts.
#pragma once

#include <wx/string.h>

// What the composed texts depend on.
struct HelpTextState {
    int selectedTradeoff = 1;  // 1 quality, 2 bitrate, 3 file size
    int videoCodec = 1;        // OVTCODECS value
    bool premiereFamily = false;
};

// The text explaining window `id`; false when the id has no text of its own (the help area then
// shows the page text).
bool HelpTextFor(int id, const HelpTextState& state, wxString* text);

// Text shown while the pointer is near no control, by tab (0 Encoding, 1 Settings, others empty).
wxString HelpPageText(int tab);

// The composed texts, built afresh each time they are shown.
wxString HelpSpeedText(const HelpTextState& state);
wxString HelpTuneProfileText(const HelpTextState& state);
