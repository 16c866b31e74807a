#pragma once
// A table model over a list of rows kept without a window (CEventList,
// CMarkerList): the list tells it of every change through CIRowSink, after
// the change, and it tells the views. It keeps its own row count, so a view
// asking while a removal is announced sees the rows it knew. UI thread only.

#include "suitecommon/panes/CIRowSink.h"
#include "suitecommon/suitecommon_export.h"

#include <QAbstractTableModel>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CRowsTableModel : public QAbstractTableModel, public CIRowSink {
    Q_OBJECT
public:
    CRowsTableModel(int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void OnRowsReset() override;
    void OnRowInserted(int row) override;
    void OnRowRemoved(int row) override;
    void OnRowChanged(int row) override;

protected:
    // The list's own row count now.
    virtual int ListRowCount() const = 0;
    // A cell of a row the list holds.
    virtual QVariant Cell(int row, int column, int role) const = 0;

private:
    int m_columns;
    int m_rows = 0;
};

} // namespace QEL::VY7::Common
