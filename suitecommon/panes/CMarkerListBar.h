#pragma once
// The technician-marker pane: one grid row per placed marker (epoch, time of
// day, name), sorted by a header click (the epoch order being the rows' own). The host fills it once the
// recording is open and keeps it in step with the review controller's change box; a double-click on a row
// sends WM_MARKER_LIST_DBLCLK (epoch, marker ID) to the host window. UI thread only.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/panes/CMarkerList.h"
#include "suitecommon/panes/CMarkerRowsModel.h"
#include "suitecommon/suitecommon_export.h"

#include <QDockWidget>

namespace QEL::UI {
class CModelGrid;
}

class SUITECOMMON_EXPORT CMarkerListBar : public QDockWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr QEL::Win32::UINT WM_MARKER_LIST_DBLCLK = 2025;
    static constexpr int kGridId = 1027;

    explicit CMarkerListBar(QWidget* parent = nullptr);
    ~CMarkerListBar() override;

    void SetRule(double recordingStart, int reviewOffset, QEL::VY7::Common::CAnalysisRules* rules);
    // Reads the markers of the program's analysis; returns 1.
    int Init();
    void SetHwnd(QEL::Win32::HWND hwnd);
    QEL::Win32::HWND GetHwnd() const { return m_hwnd; }

    int MarkerListAdd(const QEL::VY7::Entity::TechnMarkerLog& marker);
    int MarkerListEdit(const QEL::VY7::Entity::TechnMarkerLog& marker);
    int MarkerListDelete(const QEL::VY7::Entity::TechnMarkerLog& marker);
    int MarkerListSelected(const QEL::VY7::Entity::TechnMarkerLog& marker);
    void MarkerListChangeLabel();
    void UpdateUI() override;

    void OnGridDoubleClicked(int row);

    QEL::UI::CModelGrid& GetGrid() const { return *m_grid; }
    const QEL::VY7::Common::CMarkerList& GetList() const { return m_list; }

private:
    // Selects the list's row `listRow` where the grid shows it.
    void SelectRow(int listRow);

    QEL::VY7::Common::CMarkerList m_list;
    QEL::VY7::Common::CMarkerRowsModel m_rows{m_list};
    QEL::UI::CModelGrid* m_grid = nullptr;
    QEL::Win32::HWND m_hwnd = nullptr;
};
