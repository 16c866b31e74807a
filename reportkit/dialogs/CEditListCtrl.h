#pragma once
// A list whose one editable column is edited in place: a double click on
// any cell of a row edits that row's cell of the editable column. When the
// edit ends with a changed text, Renamed is emitted with the row, the new
// text and the previous one.

#include "reportkit/reportkit_export.h"

#include <QTableWidget>

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT CEditListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CEditListCtrl(QWidget* parent = nullptr);
    ~CEditListCtrl() override;

    void SetEditableColumn(int column) { m_editableColumn = column; }
    int GetEditableColumn() const { return m_editableColumn; }
    // Starts editing the row's cell of the editable column; false for no row.
    bool BeginEdit(int row);
    // The row being edited, -1 when none.
    int GetEditRow() const { return m_editRow; }

Q_SIGNALS:
    void Renamed(int row, const QString& text, const QString& previousText);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void OnItemChanged(QTableWidgetItem* item);

    int m_editableColumn = 0;
    int m_editRow = -1;
    QString m_previousText;
};

} // namespace QEL::VY7::Report
