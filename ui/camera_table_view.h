#pragma once

#include "tiles/table_rows.h"

#include <wx/dataview.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The table view of the cameras: the toolkit's own data-view control (a
// native list that screen readers can read) over a virtual model that
// reads the rows by number, so that no row is copied into the control.
// Sorting is the rows' own; the control only shows the header's arrow.
class CameraTableView : public wxDataViewCtrl {
public:
    CameraTableView(wxWindow* parent, TableRows& rows);

    // The rows changed: the control is told the steps they went through
    // (or reads them all again when there were too many), repaints the
    // rows it shows with their ages as of second now, and the selection
    // follows the selected tile (-1: none).
    void RowsChanged(std::int64_t now, std::int32_t selectedTile);
    std::optional<std::size_t> SelectedRow() const;
    void SelectRow(std::size_t row);
    std::optional<std::size_t> RowOfItem(const wxDataViewItem& item) const;
    // The widths of all the columns and the vertical scroll bar.
    int WidthNeeded() const;
    // The column a header belongs to.
    static TableColumn ColumnOf(const wxDataViewColumn* column);
    // Rows wholly visible at once.
    std::size_t RowsPerPage() const;

private:
    class Model;
    void FitColumns();
    void TellSteps();
    bool TryBefore(wxEvent& event) override;

    Model* model; // owned by the control through its reference count
    TableRows& rows;
    bool telling = false; // the control hears of rows that moved
    std::vector<int> widths; // as set, by column
    std::size_t measuredRows = 0;
};
