#pragma once
// A grid over QTableWidget with the shape the suite's lists need: columns
// with a title key, width, alignment, sort order and edit kind; per-row user
// data; sorting by a header click; an optional filter row above the grid.
//
// Edits of editable cells are announced with cellEdited(row, column), a
// double-click on a cell with itemDoubleClicked(row, column); the row of a
// cell is its current position (it changes when sorted), while the row's
// user data stays with the row. Rows keep their places until Sort runs or a
// header is clicked.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/CGridItem.h"
#include "platform/ui/platformui_export.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QTableWidget;
class QLineEdit;

namespace QEL::UI {

enum class GridEditKind { ReadOnly, Text, Integer, Color };

struct GridColumn {
    std::string titleKey;
    int widthPx = 80;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    GridSortOrder sortOrder = GridSortOrder::Text;
    GridEditKind editKind = GridEditKind::ReadOnly;
};

class PLATFORMUI_EXPORT CGrid : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CGrid(QWidget* parent = nullptr);
    ~CGrid() override;

    int AddColumn(const GridColumn& column);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const GridColumn& GetColumn(int column) const { return m_columns.at(static_cast<std::size_t>(column)); }

    // Appends a row with user data; returns its row number.
    int AddRow(std::uintptr_t userData = 0);
    // Inserts a row before `row` (appends when `row` is past the end).
    int InsertRow(int row, std::uintptr_t userData = 0);
    // Appends one row per user data in one step (long lists); returns the
    // first new row.
    int AddRows(const std::vector<std::uintptr_t>& userData);
    void RemoveRow(int row);
    void RemoveAllRows();
    int GetRowCount() const;
    std::uintptr_t GetRowData(int row) const;
    void SetRowData(int row, std::uintptr_t userData);
    // The row that carries this user data, or -1.
    int FindRowByData(std::uintptr_t userData) const;

    void SetText(int row, int column, const std::string& text);
    std::string GetText(int row, int column) const;
    void SetInt(int row, int column, long long value);
    long long GetInt(int row, int column) const;
    void SetColor(int row, int column, const QColor& color);
    QColor GetColor(int row, int column) const;

    void Sort(int column, Qt::SortOrder order);
    // The last Sort or header click again (rows added since take their
    // places); nothing when the rows were never sorted.
    void Resort();
    // Header clicks sort (on by default).
    void EnableHeaderSort(bool enable);

    // The row a click or the keyboard made current; -1 when there is none
    // or the filter hides it.
    int GetCurrentRow() const;
    void SetCurrentRow(int row);

    // The filter row: one field per column; a row stays visible when every
    // non-empty field is contained in its cell (case-insensitive).
    void EnableFilterRow(bool enable);
    void SetFilter(int column, const std::string& text);
    bool IsRowHidden(int row) const;
    // The prompt an empty filter field shows: a fixed text such as "<all>";
    // the empty text brings back the language text "ui_grid_filter".
    void SetFilterPrompt(const std::string& text);

    QTableWidget* GetTable() const { return m_table; }

    void UpdateUI() override;

Q_SIGNALS:
    void cellEdited(int row, int column);
    void itemDoubleClicked(int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceFilters();
    CGridItem* Cell(int row, int column);
    void MakeCells(int row, std::uintptr_t userData);
    void ApplyFilter();

    QTableWidget* m_table = nullptr;
    QWidget* m_filterRow = nullptr;
    std::vector<QLineEdit*> m_filters;
    std::vector<GridColumn> m_columns;
    std::string m_filterPrompt;
    bool m_filling = false;
    // Some row is hidden by the filter: the filter must run even when every
    // field is empty.
    bool m_rowsHidden = false;
    // Some filter field holds a text.
    bool m_filtering = false;
    bool m_headerSort = true;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace QEL::UI
