// Separator lines and small text-drawing helpers shared by the dialogs.
#pragma once

#include <wx/wx.h>

#include <string>
#include <vector>

// A coloured line: its colour is its background, its thickness its fixed height (horizontal) or
// width (vertical).
class kzLinePanel : public wxPanel {
public:
    kzLinePanel(wxWindow* parent, wxSizer* sizer, int thickness, wxColour colour, bool horizontal,
                bool addToSizer);
    ~kzLinePanel() override;
};

// Height of `lines` lines of text at 1.2 lines per line of characters.
int ComputeTextHeight(wxSize* charSize, int lines);

// Each channel times numerator / denominator, rounded toward zero and kept to its low 8 bits.
wxColour NewColorMultiply(const wxColour* colour, int numerator, int denominator);

// Draws `text` in the heaviest weight at (0, 0) on a solid rectangle and returns that rectangle.
wxRect DrawTextSolidBackground(wxDC* dc, wxString text, wxColour background, wxColour foreground);

typedef void (*DrawMultilineTextBlit)(wxRect destination, wxRect source, wxBitmap* bitmap,
                                      wxMemoryDC* memoryDC, void* userData);

// Renders each line into an offscreen bitmap (created when *bitmap is null, `maxChars` characters
// wide and one line high) and hands it to `blit`, moving down one line each time.
void DrawMultilineTextCallback(const std::vector<std::string>& lines, unsigned long maxChars,
                               wxBitmap** bitmap, int pointSize, wxColour background,
                               wxColour foreground, wxPoint origin, DrawMultilineTextBlit blit,
                               void* userData);

// Ready-made blit: userData is the destination wxDC*.
void DrawMultilineTextCallback_Fun_BlitToBitmap(wxRect destination, wxRect source, wxBitmap* bitmap,
                                                wxMemoryDC* memoryDC, void* userData);
