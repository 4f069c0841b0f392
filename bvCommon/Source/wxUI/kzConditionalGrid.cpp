/*
 * Lays out rows of a label and a control in a two-column sizer where rows can be hidden without
 * leaving a gap. Show and ShowAll only record a flag in each item; Layout takes everything out of
 * the sizer and places the shown items again from the top. A change of visibility therefore needs
 * a Layout call to take effect, while Enable and RadioSetValue act at once. The grid owns its
 * items, which are addressed by the index AddItem returned.
 */
#include "kzConditionalGrid.h"

#include "bksHost.h"
#include "bvWXDrawing.h"

kzConditionalGridItem::kzConditionalGridItem(const wxString& text_, wxWindow* control_,
                                             wxWindow* labelParent_, bksHost* host, bool radio_,
                                             int flag_, int border_, int spaceBefore_, int labelId,
                                             bool separator_)
    : control(control_)
{
    SetInfos(text_, labelParent_, host, radio_, flag_, border_, spaceBefore_, labelId, separator_);
}

kzConditionalGridItem::kzConditionalGridItem(const wxString& text_, wxSizer* controlSizer_,
                                             wxWindow* labelParent_, bksHost* host, bool radio_,
                                             int flag_, int border_, int spaceBefore_, int labelId,
                                             bool separator_)
    : controlSizer(controlSizer_), isSizer(true)
{
    // isSizer, set above, tells every later step to use controlSizer instead of control.
    SetInfos(text_, labelParent_, host, radio_, flag_, border_, spaceBefore_, labelId, separator_);
}

// Shared by both constructors. It creates one label, a radio button or a static text, and leaves
// the other pointer alone; Label relies on that to find the right one.
void kzConditionalGridItem::SetInfos(const wxString& text_, wxWindow* labelParent_, bksHost* host,
                                     bool radio_, int flag_, int border_, int spaceBefore_,
                                     int labelId, bool separator_)
{
    text = text_;
    labelParent = labelParent_;
    radio = radio_;
    flag = flag_;
    border = border_;
    spaceBefore = spaceBefore_;
    separator = separator_;
    wxWindow* label = nullptr;
    if (radio) {
        radioLabel = new wxRadioButton(labelParent, labelId, text, wxDefaultPosition, wxDefaultSize,
                                       wxBORDER_NONE);
        label = radioLabel;
    } else {
        textLabel = new wxGenericStaticText(labelParent, labelId, text);
        label = textLabel;
    }
    // Without a host the label keeps the toolkit's own colours.
    if (host)
        host->SetBGFG_(label);
}

wxWindow* kzConditionalGridItem::Label() const
{
    if (radioLabel)
        return radioLabel;
    return textLabel;
}

// Acts on the control only; the label keeps its state. In a sizer just the direct child windows
// are switched, so those in nested sizers are not reached.
void kzConditionalGridItem::Enable(bool enable)
{
    if (!isSizer) {
        if (control)
            control->Enable(enable);
        return;
    }
    if (!controlSizer)
        return;
    for (wxSizerItem* item : controlSizer->GetChildren()) {
        if (item->IsWindow())
            item->GetWindow()->Enable(enable);
    }
}

kzConditionalGrid::kzConditionalGrid(wxWindow* parent_, bksHost* host_, wxColour lineColour_,
                                     int topSpace_, int vgap, int hgap)
    : wxGridBagSizer(vgap, hgap), parent(parent_), columns(2), column(0), row(0),
      topSpace(topSpace_), lineColour(lineColour_), host(host_)
{
}

// Detaching comes first because it reads the items, and because the base destructor would delete
// any control sizer still placed in the grid.
kzConditionalGrid::~kzConditionalGrid()
{
    DetachAll();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete *it;
    items.clear();
}

// Takes ownership of the item. Each item gets a line, with or without a separator, and Layout
// decides whether it is seen.
int kzConditionalGrid::AddItem(kzConditionalGridItem* item)
{
    item->line = new kzLinePanel(parent, nullptr, 1, lineColour, true, false);
    items.push_back(item);
    return static_cast<int>(items.size() - 1);
}

size_t kzConditionalGrid::Count() const { return items.size(); }

// The sign is tested before the cast, which would turn -1 into a huge index.
bool kzConditionalGrid::IsIndexOK(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < items.size();
}

kzConditionalGridItem* kzConditionalGrid::GetItem(int index) const
{
    // Null for a bad index lets Show, Enable and RadioSetValue ignore it quietly.
    return IsIndexOK(index) ? items[static_cast<size_t>(index)] : nullptr;
}

wxWindow* kzConditionalGrid::GetFirstColumn(int index) const
{
    kzConditionalGridItem* item = GetItem(index);
    return item ? item->Label() : nullptr;
}

void kzConditionalGrid::Show(int index, bool show)
{
    if (kzConditionalGridItem* item = GetItem(index))
        item->shown = show;
}

void kzConditionalGrid::ShowAll(bool show)
{
    for (kzConditionalGridItem* item : items)
        item->shown = show;
}

void kzConditionalGrid::Enable(int index, bool enable)
{
    if (kzConditionalGridItem* item = GetItem(index))
        item->Enable(enable);
}

void kzConditionalGrid::RadioSetValue(int index, bool value)
{
    kzConditionalGridItem* item = GetItem(index);
    // Does nothing for an item with a plain text label.
    if (item && item->radioLabel)
        item->radioLabel->SetValue(value);
}

void kzConditionalGrid::PositionReset()
{
    row = 0;
    column = 0;
}

// Moves through the cells in reading order: (0,0), (0,1), (1,0).
void kzConditionalGrid::PositionIncrement()
{
    ++column;
    if (column >= columns) {
        column = 0;
        ++row;
    }
}

wxGBPosition kzConditionalGrid::GetPosition() const
{
    return wxGBPosition(static_cast<int>(row), static_cast<int>(column));
}

void kzConditionalGrid::DetachAll()
{
    for (kzConditionalGridItem* item : items) {
        // Items that are not in the sizer are skipped, so calling this twice in a row does no
        // harm.
        if (item->notPlaced)
            continue;
        if (wxWindow* label = item->Label())
            Detach(label);
        if (item->isSizer) {
            // Must happen before Clear below, which deletes child sizers that are still inside.
            if (item->controlSizer)
                Detach(item->controlSizer);
        } else if (item->control) {
            Detach(item->control);
        }
        item->notPlaced = true;
        if (item->line)
            Detach(item->line);
    }
    // Only spacers remain; Clear deletes them but never the windows.
    Clear(false);
}

void kzConditionalGrid::Reset() { items.clear(); }

// Fills both cells of a row, so starting at column 0 it ends at column 0 of the next row.
void kzConditionalGrid::AddSpacerRow(int height)
{
    wxGridBagSizer::Add(1, height, GetPosition());
    PositionIncrement();
    wxGridBagSizer::Add(1, height, GetPosition());
    PositionIncrement();
}

void kzConditionalGrid::Layout()
{
    // Cells must be free and windows out of the sizer before they can be added again.
    DetachAll();
    PositionReset();
    if (topSpace > 0)
        AddSpacerRow(topSpace);

    for (kzConditionalGridItem* item : items) {
        // Hidden items are not added below, and this mark keeps the next DetachAll from looking
        // for them.
        item->notPlaced = !item->shown;
        // Leaving a window out of the sizer does not hide it, so visibility is set on label,
        // control and line separately.
        if (wxWindow* label = item->Label())
            label->Show(item->shown);
        if (item->isSizer) {
            if (item->controlSizer)
                item->controlSizer->ShowItems(item->shown);
        } else if (item->control) {
            item->control->Show(item->shown);
        }

        if (item->shown && item->separator && item->line) {
            item->line->Show(true);
            // The line spans both columns, so the row is advanced by hand while the column stays
            // 0. With a top space, a separator and a space before the first item, the spacer takes
            // row 0, the line row 1, the second spacer row 2 and the item row 3.
            wxGridBagSizer::Add(item->line, GetPosition(), wxGBSpan(1, 2), wxEXPAND | wxTOP, 16);
            ++row;
        } else if (item->line) {
            item->line->Show(false);
        }
        if (!item->shown)
            continue;

        if (item->spaceBefore > 0)
            AddSpacerRow(item->spaceBefore);

        if (item->radio) {
            wxGridBagSizer::Add(item->radioLabel, GetPosition(), wxDefaultSpan, 0, 0);
        } else {
            // Centred on the row: GTK controls are taller than the label's line.
            wxGridBagSizer::Add(item->textLabel, GetPosition(), wxDefaultSpan,
                                wxALIGN_CENTER_VERTICAL, 0);
        }
        PositionIncrement();
        if (item->isSizer) {
            wxGridBagSizer::Add(item->controlSizer, GetPosition(), wxDefaultSpan, item->flag,
                                item->border);
        } else {
            wxGridBagSizer::Add(item->control, GetPosition(), wxDefaultSpan, item->flag,
                                item->border);
        }
        PositionIncrement();
    }
    // The base version does the actual sizing and moving; the qualified name keeps this method
    // from calling itself.
    wxGridBagSizer::Layout();
}
