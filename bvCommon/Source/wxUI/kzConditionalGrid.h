// Two-column grid of label/control rows that can be shown or hidden; hidden rows take no space.
#pragma once

#include <wx/gbsizer.h>
#include <wx/generic/stattextg.h>
#include <wx/wx.h>

#include <vector>

class bksHost;
class kzLinePanel;

// One row. It does not own its windows (they belong to their parents); the grid owns the row.
class kzConditionalGridItem : public wxObject {
public:
    kzConditionalGridItem(const wxString& text, wxWindow* control, wxWindow* labelParent,
                          bksHost* host, bool radio, int flag, int border, int spaceBefore,
                          int labelId, bool separator);
    kzConditionalGridItem(const wxString& text, wxSizer* controlSizer, wxWindow* labelParent,
                          bksHost* host, bool radio, int flag, int border, int spaceBefore,
                          int labelId, bool separator);

    void SetInfos(const wxString& text, wxWindow* labelParent, bksHost* host, bool radio, int flag,
                  int border, int spaceBefore, int labelId, bool separator);
    // Enables the control, or every window directly in the control sizer; the label is left alone.
    void Enable(bool enable);

    // The label: radio button or static text. The text label has a window of its own, so the
    // pointer over it reaches mouse handlers (a plain static text has none on GTK).
    wxWindow* Label() const;

    wxString text;
    bool shown = true;
    bool notPlaced = true;
    wxWindow* control = nullptr;
    wxSizer* controlSizer = nullptr;
    wxWindow* labelParent = nullptr;
    kzLinePanel* line = nullptr;
    bool separator = false;
    bool isSizer = false;
    int flag = 0;
    int border = 0;
    int spaceBefore = 0;
    bool radio = false;
    wxRadioButton* radioLabel = nullptr;
    wxGenericStaticText* textLabel = nullptr;
};

class kzConditionalGrid : public wxGridBagSizer {
public:
    kzConditionalGrid(wxWindow* parent, bksHost* host, wxColour lineColour, int topSpace, int vgap,
                      int hgap);
    ~kzConditionalGrid() override;

    int AddItem(kzConditionalGridItem* item);
    size_t Count() const;
    kzConditionalGridItem* GetItem(int index) const;
    bool IsIndexOK(int index) const;
    wxWindow* GetFirstColumn(int index) const;
    void Show(int index, bool show);
    void ShowAll(bool show);
    void Enable(int index, bool enable);
    void RadioSetValue(int index, bool value);
    void PositionReset();
    void PositionIncrement();
    wxGBPosition GetPosition() const;
    void DetachAll();
    void Reset();
    void Layout() override;

    wxWindow* parent;
    long long columns;
    long long column;
    long long row;
    int topSpace;
    wxColour lineColour;
    bksHost* host;
    std::vector<kzConditionalGridItem*> items;

private:
    void AddSpacerRow(int height);
};
