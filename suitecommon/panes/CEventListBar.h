#pragma once
// The event list pane: one grid row per scored event of the open analysis
// (epoch, stage of that epoch, sub-type, start, duration, detail), a drop-down
// filter by main type, a toolbar to show or hide all types and to export the
// listed rows to "Events.txt" in the analysis folder. A double-click on a row
// sends WM_EVENT_LIST_DBLCLK (epoch, event ID) to the host window.
//
// The rows come from CEventList through a table model (no item per cell, so
// a long night fills and filters fast); a header click sorts by that column,
// the epoch order being the rows' own. The host keeps the pane in step with
// the review controller's change box. UI thread only.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/panes/CEventList.h"
#include "suitecommon/panes/CEventRowsModel.h"
#include "suitecommon/suitecommon_export.h"

#include <QDockWidget>

#include <filesystem>
#include <string>

class CCheckComboBox;
class CEventlistToolBar;

namespace QEL::UI {
class CModelGrid;
}

class SUITECOMMON_EXPORT CEventListBar : public QDockWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr QEL::Win32::UINT WM_EVENT_LIST_DBLCLK = 2024;
    static constexpr int kFilterBoxId = 1025;
    static constexpr int kGridId = 1026;
    static constexpr int kDropDownHeight = 500;

    explicit CEventListBar(QWidget* parent = nullptr);
    ~CEventListBar() override;

    void SetRule(double recordingStart, int reviewOffset, QEL::VY7::Common::CAnalysisRules* rules);
    // Reads the analysis of the program's folders; 0 without rules or catalogue.
    int Init();
    void SetHwnd(QEL::Win32::HWND hwnd);
    QEL::Win32::HWND GetHwnd() const { return m_hwnd; }

    int EventlistAdd(const QEL::VY7::Entity::EventsLog& event);
    int EventlistDelete(const QEL::VY7::Entity::EventsLog& event);
    int EventlistSelected(const QEL::VY7::Entity::EventsLog& event);
    int EventlistEdit(const QEL::VY7::Entity::EventsLog& event);
    int EventlistChangeSleepStage(int epoch, int stage);
    int EventlistChangeLabel(unsigned code);
    void UpdateUI() override;

    // Toolbar and filter commands.
    void OnCheckAll();
    void OnCKCBEventTypeSelChange();
    // The export with its message boxes: a notice that names the written
    // file with its full path, or an error box when it could not be written.
    void OnOutputEvent();
    // The listed rows to `target`; false with a reason.
    bool ExportEvents(const std::filesystem::path& target, std::string& error) const;
    void OnGridDoubleClicked(int row);

    QEL::UI::CModelGrid& GetGrid() const { return *m_grid; }
    CCheckComboBox& GetFilterBox() const { return *m_filter; }
    CEventlistToolBar& GetToolBar() const { return *m_toolBar; }
    const QEL::VY7::Common::CEventList& GetList() const { return m_list; }

private:
    void FillFilterBox();
    // Selects the list's row `listRow` where the grid shows it.
    void SelectRow(int listRow);
    void ShowCheckAllState();

    QEL::VY7::Common::CEventList m_list;
    QEL::VY7::Common::CEventRowsModel m_rows{m_list};
    CCheckComboBox* m_filter = nullptr;
    CEventlistToolBar* m_toolBar = nullptr;
    QEL::UI::CModelGrid* m_grid = nullptr;
    QEL::Win32::HWND m_hwnd = nullptr;
};
