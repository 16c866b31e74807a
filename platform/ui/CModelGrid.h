#pragma once
// A read-only grid over a caller's table model, for long lists that change
// as a whole (an event list of thousands of rows): a QTableView over a sort
// proxy, so filling or refilling costs no item per cell. A header click
// sorts by that column (again: the other way round), with the column's
// sort role (kSortRole, else the shown text, case-insensitive and
// locale-aware); the column and order the rows arrive in (SetNaturalOrder)
// is shown without sorting anything.
//
// Rows are counted as shown (sorted); the row data of a row (kRowDataRole of
// column 0) stays with the row. GUI thread only.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/platformui_export.h"

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QAbstractItemModel;
class QSortFilterProxyModel;
class QTableView;

namespace QEL::UI {

class PLATFORMUI_EXPORT CModelGrid : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // The role under which column 0 holds a row's data (an integer).
    static constexpr int kRowDataRole = Qt::UserRole + 1;
    // The role a column sorts by when the model gives it (a number, say).
    static constexpr int kSortRole = Qt::UserRole + 2;

    explicit CModelGrid(QWidget* parent = nullptr);
    ~CModelGrid() override;

    // The model stays the caller's; header titles are language keys, one per
    // column (an empty key: no title).
    void SetModel(QAbstractItemModel* model, std::vector<std::string> titleKeys);
    void SetColumnWidth(int column, int widthPx);

    // The order of the model's own rows: shown with the sort mark, no sorting.
    void SetNaturalOrder(int column, Qt::SortOrder order);
    void Sort(int column, Qt::SortOrder order);
    int GetSortColumn() const { return m_sortColumn; }
    Qt::SortOrder GetSortOrder() const { return m_sortOrder; }
    // Header clicks sort (on by default).
    void EnableHeaderSort(bool enable);

    int GetRowCount() const;
    std::string GetText(int row, int column) const;
    long long GetInt(int row, int column) const;
    std::uintptr_t GetRowData(int row) const;
    // The shown row of this row data, or -1.
    int FindRowByData(std::uintptr_t userData) const;
    // The shown row of the model's row `sourceRow`, and back.
    int RowOfSource(int sourceRow) const;
    int SourceOfRow(int row) const;

    int GetCurrentRow() const;
    // Makes the row current and selected, and scrolls to it.
    void SetCurrentRow(int row);

    QTableView* GetView() const { return m_view; }

    void UpdateUI() override;

Q_SIGNALS:
    // A double-click on a cell, by shown row.
    void itemDoubleClicked(int row, int column);

private:
    void OnHeaderClicked(int column);

    QTableView* m_view = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    std::vector<std::string> m_titleKeys;
    int m_naturalColumn = -1;
    Qt::SortOrder m_naturalOrder = Qt::AscendingOrder;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_headerSort = true;
};

} // namespace QEL::UI
