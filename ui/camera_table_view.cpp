#include "ui/camera_table_view.h"

#include "tiles/table_order.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>

namespace {
constexpr TableColumn Shown[] = {
    TableColumn::Name,   TableColumn::Location, TableColumn::Address, TableColumn::Address2,
    TableColumn::Serial, TableColumn::LastSeen, TableColumn::Card,    TableColumn::Note};
constexpr int CellPadding = 16;
// Rows measured for the columns' widths: enough for a site's usual texts,
// few enough that 20,000 cameras cost no pause.
constexpr std::size_t MeasuredRows = 500;

// A column is never made wider than the screen, so a long text is measured
// by growing prefixes only until one is that wide: a name of 60,000 bytes
// otherwise costs a whole layout at every measuring.
int TextWidthUpTo(const wxDC& dc, const wxString& text, int limit)
{
    for (std::size_t prefix = 256; prefix < text.length(); prefix *= 4) {
        const int width = dc.GetTextExtent(text.Left(prefix)).x;
        if (width >= limit)
            return limit;
    }
    return std::min(dc.GetTextExtent(text).x, limit);
}
// Every screen side by side: the widest a window, and so a cell, can be seen.
std::size_t ScreensWidth()
{
    int width = 0;
    for (unsigned int i = 0; i < wxDisplay::GetCount(); ++i)
        width += wxDisplay(i).GetGeometry().GetWidth();
    return static_cast<std::size_t>(std::max(width, 640));
}
} // namespace

class CameraTableView::Model : public wxDataViewVirtualListModel {
public:
    explicit Model(const TableRows& rows)
        : wxDataViewVirtualListModel(static_cast<unsigned int>(rows.Size())), rows(rows)
    {
    }

    unsigned int GetColumnCount() const override { return TableColumnCount; }
    wxString GetColumnType(unsigned int) const override { return "string"; }

    void GetValueByRow(wxVariant& value, unsigned int row, unsigned int col) const override
    {
        if (row >= rows.Size()) {
            value = wxString();
            return;
        }
        const wxString text = TableCellText(rows.Row(row), static_cast<TableColumn>(col), now);
        // The toolkit lays out a cell's whole text at every paint and for
        // every row's height; copies, the sort and the filter read the rows.
        value = reach > 0 ? TableCellShown(text, reach) : text;
    }
    bool SetValueByRow(const wxVariant&, unsigned int, unsigned int) override { return false; }

    std::int64_t now = 0;
    std::size_t reach = 0; // the pixels a cell can ever be wide; 0: texts whole

private:
    const TableRows& rows;
};

CameraTableView::CameraTableView(wxWindow* parent, TableRows& rows)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxDV_SINGLE | wxDV_ROW_LINES),
      model(new Model(rows)),
      rows(rows)
{
    // The control starts with the rows as they are; steps before are not its.
    rows.TakeEdits();
    AssociateModel(model);
    model->DecRef();
    for (const TableColumn column : Shown) {
        wxDataViewColumn* shown = AppendTextColumn(
            TableColumnTitle(column), static_cast<unsigned int>(column), wxDATAVIEW_CELL_INERT, 80,
            wxALIGN_LEFT, wxDATAVIEW_COL_SORTABLE | wxDATAVIEW_COL_RESIZABLE);
        shown->SetMinWidth(40);
        widths.push_back(0);
    }
    // A right-to-left window shows a long text's end, not its start.
    if (GetLayoutDirection() != wxLayout_RightToLeft)
        model->reach = ScreensWidth();
    FitColumns();
}

TableColumn CameraTableView::ColumnOf(const wxDataViewColumn* column)
{
    return static_cast<TableColumn>(column->GetModelColumn());
}

void CameraTableView::FitColumns()
{
    // Columns grow with the first rows only: measuring every change of a
    // long list would cost each change more than the change itself.
    const std::size_t measured = std::min(rows.Size(), MeasuredRows);
    if (measured <= measuredRows && measuredRows > 0)
        return;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int widest = std::max(wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this), 640);
    for (unsigned int i = 0; i < GetColumnCount(); ++i) {
        wxDataViewColumn* column = GetColumn(i);
        const TableColumn which = ColumnOf(column);
        int width = dc.GetTextExtent(TableColumnTitle(which)).x + 2 * CellPadding;
        for (std::size_t row = 0; row < measured; ++row) {
            const wxString text = TableCellText(rows.Row(row), which, model->now);
            width = std::max(width, TextWidthUpTo(dc, text, widest) + CellPadding);
        }
        // The toolkit tells a column's width only once it is drawn.
        if (width > widths[i]) {
            widths[i] = width;
            column->SetWidth(width);
        }
    }
    measuredRows = measured;
}

int CameraTableView::WidthNeeded() const
{
    int width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 4;
    for (const int column : widths)
        width += column;
    return width;
}

void CameraTableView::TellSteps()
{
    const RowEdits edits = rows.TakeEdits();
    if (!edits.all) {
        // A row the control deletes may be the selected one; the selection
        // is the tiles' and is set again below, so the control's word of it
        // is not passed on.
        telling = true;
        for (const RowEdit& step : edits.steps) {
            const auto row = static_cast<unsigned int>(step.row);
            switch (step.kind) {
            case RowEdit::Deleted: model->RowDeleted(row); break;
            case RowEdit::Inserted: model->RowInserted(row); break;
            case RowEdit::Changed: model->RowChanged(row); break;
            }
        }
        telling = false;
    }
    // Rows of a virtual list are only numbers: with as many as before, a
    // repaint shows what they hold now.
    if (model->GetCount() != rows.Size()) {
        wxASSERT_MSG(edits.all, "the steps told leave another count of rows");
        model->Reset(static_cast<unsigned int>(rows.Size()));
    }
}

bool CameraTableView::TryBefore(wxEvent& event)
{
    if (telling && event.GetEventType() == wxEVT_DATAVIEW_SELECTION_CHANGED)
        return true;
    return wxDataViewCtrl::TryBefore(event);
}

void CameraTableView::RowsChanged(std::int64_t now, std::int32_t selectedTile)
{
    model->now = now;
    TellSteps();
    Refresh(false);
    FitColumns();
    const std::optional<std::size_t> row = rows.RowOf(selectedTile);
    if (!row) {
        if (GetSelectedItemsCount() > 0)
            UnselectAll();
        return;
    }
    if (SelectedRow() != row)
        SelectRow(*row);
}

std::optional<std::size_t> CameraTableView::RowOfItem(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return std::nullopt;
    const unsigned int row = model->GetRow(item);
    if (row >= rows.Size())
        return std::nullopt;
    return row;
}

std::optional<std::size_t> CameraTableView::SelectedRow() const
{
    return RowOfItem(GetSelection());
}

void CameraTableView::SelectRow(std::size_t row)
{
    const wxDataViewItem item = model->GetItem(static_cast<unsigned int>(row));
    Select(item);
    SetCurrentItem(item);
    EnsureVisible(item);
}

std::size_t CameraTableView::RowsPerPage() const
{
    const int rowHeight = std::max(1, GetCharHeight() + 8);
    return static_cast<std::size_t>(std::max(1, GetClientSize().y / rowHeight - 1));
}
