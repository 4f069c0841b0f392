/*
 * Draws separator lines and monospaced text. DrawMultilineTextCallback renders one line at a time
 * into a single offscreen bitmap with DrawTextSolidBackground, and a caller's blit function copies
 * each line to its destination before the next one overwrites it. It can start the GUI library for
 * the length of the call when no application object exists.
 */
#include "bvWXDrawing.h"

#include "bvWXUtils.h"

#include <wx/dcmemory.h>
#include <wx/stdpaths.h>

kzLinePanel::kzLinePanel(wxWindow* parent, wxSizer* sizer, int thickness, wxColour colour,
                         bool horizontal, bool addToSizer)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
    // Equal minimum and maximum fix the thickness; -1 leaves the other direction free to stretch.
    if (horizontal) {
        SetMinSize(wxSize(-1, thickness));
        SetMaxSize(wxSize(-1, thickness));
    } else {
        SetMinSize(wxSize(thickness, -1));
        SetMaxSize(wxSize(thickness, -1));
    }
    SetBackgroundColour(colour);
    // A caller that places the line itself passes no sizer, as kzConditionalGrid does.
    if (addToSizer && sizer) {
        sizer->Add(this, 0, wxEXPAND | (horizontal ? (wxLEFT | wxRIGHT) : (wxTOP | wxBOTTOM)), 0);
    }
}

kzLinePanel::~kzLinePanel() = default;

int ComputeTextHeight(wxSize* charSize, int lines)
{
    // Multiplies before dividing, because 12 / 10 alone would be 1. Three lines of height 16 give
    // 576 / 10 = 57.
    return lines * charSize->GetHeight() * 12 / 10;
}

wxColour NewColorMultiply(const wxColour* colour, int numerator, int denominator)
{
    // A zero denominator gives opaque black instead of a division by zero.
    if (denominator == 0)
        return wxColour(0, 0, 0, 255);
    auto scale = [&](unsigned char c) {
        // Values above 255 wrap rather than clamp: 200 * 3 / 2 = 300 becomes 44. The result is
        // opaque whatever the alpha of the input.
        return static_cast<unsigned char>((static_cast<long long>(c) * numerator / denominator) &
                                          0xFF);
    };
    return wxColour(scale(colour->Red()), scale(colour->Green()), scale(colour->Blue()), 255);
}

wxRect DrawTextSolidBackground(wxDC* dc, wxString text, wxColour background, wxColour foreground)
{
    const int h = dc->GetCharHeight();
    const int w = dc->GetCharWidth();
    const int n = static_cast<int>(text.length());
    dc->SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc->SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc->SetTextForeground(foreground);
    dc->SetTextBackground(background);
    // Width is the character count times the average character width, so it fits monospaced fonts:
    // 10 characters of 8 by 16 give 80 by 16.
    const wxRect rect(0, 0, w * n, h);
    dc->DrawRectangle(rect);
    wxFont font = dc->GetFont();
    // The heavy font is set after measuring and stays in the DC, as do the pen, brush and text
    // colours.
    font.SetNumericWeight(wxFONTWEIGHT_MAX);
    dc->SetFont(font);
    dc->DrawText(text, 0, 0);
    return rect;
}

void DrawMultilineTextCallback(const std::vector<std::string>& lines, unsigned long maxChars,
                               wxBitmap** bitmap, int pointSize, wxColour background,
                               wxColour foreground, wxPoint origin, DrawMultilineTextBlit blit,
                               void* userData)
{
    if (!blit || !bitmap || !userData)
        return;

    bool startedHere = false;
    // Fonts and bitmaps need a running library, so this comes before the first of them.
    if (!wxApp::GetInstance()) {
        int argc = 0;
        wxEntryStart(argc, static_cast<wxChar**>(nullptr));
        startedHere = true;
        if (wxApp::GetInstance()) {
            wxStandardPaths::Get().UseAppInfo(wxStandardPaths::AppInfo_VendorName);
        }
    }

    wxFont font(wxFontInfo(pointSize).Family(wxFONTFAMILY_TELETYPE));
    if (!*bitmap) {
        // A memory DC needs a bitmap selected to measure text; one pixel is enough.
        wxBitmap scratch(1, 1);
        wxMemoryDC measure(scratch);
        measure.SetFont(font);
        const int ch = measure.GetCharHeight();
        const int cw = measure.GetCharWidth();
        measure.SelectObject(wxNullBitmap);
        // At least one pixel each way, since a bitmap cannot be empty. The new bitmap is left to
        // the caller through the pointer.
        const int width = static_cast<int>(std::max<unsigned long>(1, maxChars * cw));
        *bitmap = new wxBitmap(width, std::max(1, ch));
    }

    {
        // The inner scope destroys the DC before wxEnd can shut the library down.
        wxMemoryDC dc(**bitmap);
        dc.SetFont(font);
        wxPoint at = origin;
        const int bw = (*bitmap)->GetWidth();
        const int bh = (*bitmap)->GetHeight();
        for (const std::string& line : lines) {
            wxRect drawn = DrawTextSolidBackground(&dc, wxString::FromUTF8(line.c_str()),
                                                   background, foreground);
            // A line longer than the bitmap is cut at its right edge. An empty line has width 0
            // but still moves the position down.
            const int w = std::min(drawn.width, bw);
            const int h = std::min(drawn.height, bh);
            blit(wxRect(at.x, at.y, w, h), wxRect(0, 0, w, h), *bitmap, &dc, userData);
            at.y += h;
        }
        dc.SelectObject(wxNullBitmap);
    }

    if (startedHere)
        wxEnd();
}

void DrawMultilineTextCallback_Fun_BlitToBitmap(wxRect destination, wxRect source,
                                                wxBitmap* /*bitmap*/, wxMemoryDC* memoryDC,
                                                void* userData)
{
    wxDC* target = static_cast<wxDC*>(userData);
    target->Blit(destination.x, destination.y, destination.width, destination.height, memoryDC,
                 source.x, source.y, wxCOPY, false);
}
