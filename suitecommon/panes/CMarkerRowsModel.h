#pragma once
// The technician markers' rows as a table model for UI::CModelGrid: epoch,
// time of day and name, the marker ID as each row's data and the sub-type
// number as the name cell's data; times sort by their milliseconds.

#include "suitecommon/panes/CRowsTableModel.h"
#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class CMarkerList;

class SUITECOMMON_EXPORT CMarkerRowsModel : public CRowsTableModel {
    Q_OBJECT
public:
    // The role of the name cell that holds the marker's sub-type number.
    static constexpr int kSubTypeRole = Qt::UserRole + 3;

    explicit CMarkerRowsModel(const CMarkerList& list, QObject* parent = nullptr);

protected:
    int ListRowCount() const override;
    QVariant Cell(int row, int column, int role) const override;

private:
    const CMarkerList& m_list;
};

} // namespace QEL::VY7::Common
