#pragma once
// The HRV list pane: the heart-rate-variability results of the open analysis,
// one grid row per analysed segment, read again whenever the host asks.
// UI thread only.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "suitecommon/suitecommon_export.h"

#include <QDockWidget>

namespace QEL::UI {
class CGrid;
}

class SUITECOMMON_EXPORT CHrvListBar : public QDockWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr int kGridId = 1028;

    explicit CHrvListBar(QWidget* parent = nullptr);

    // Refills the grid from the program's analysis database.
    void UpdateData();
    void AdjustLayout();
    void UpdateUI() override;

    QEL::UI::CGrid& GetGrid() const { return *m_grid; }

private:
    void FillListCtrl();

    QEL::UI::CGrid* m_grid = nullptr;
};
