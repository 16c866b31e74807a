#pragma once
// The event list pane's window: the main-type filter (a check list), the
// toolbar (show all or none, export) and the grid of CEventListModel's rows.
// Messages from the view go to the model; the grid follows its rows through
// a table model (no item per cell, so a long night fills and filters fast)
// and sorts by a header click, the epoch order being the rows' own.
//
// Made by the child frame with the links of its review window:
//   auto* pane = new CEventWnd(context, links, parent);
// then given a window handle whose procedure calls pane->WndProc; it takes
// UWM_RELOAD_EVENT_LISTS (returns 1), UWM_EVENT_LIST_ADD/UPDATE/REMOVE/SELECT.
// A row double-click sends UWM_VIEW_GOTO_EVENT to links.toView, then
// UWM_VIDEO_SEEK to links.toVideo. GUI thread only.

#include "analysis/panes/CEventListModel.h"
#include "analysis/panes/analysispanes_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/CIMessageHandler.h"

#include <QWidget>

#include <functional>
#include <memory>

class CCheckComboBox;
class CEventlistToolBar;

namespace QEL::UI {
class CModelGrid;
}

namespace QEL::VY7::Analysis::Panes::Internal {
class CEventListTable;
}

namespace QEL::VY7::Analysis::Panes {

class ANALYSISPANES_EXPORT CEventWnd : public QWidget,
                                       public Win32::CIMessageHandler,
                                       public Util::UI::CIUpdateUI {
public:
    static constexpr int kPaneId = 1028;
    // The message after an export (text, its caption key, whether it is an error).
    using ExportBox = std::function<void(const std::string& text, const std::string& captionKey, bool error)>;

    CEventWnd(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr, ExportBox exportBox = {});
    ~CEventWnd() override;

    CEventListModel& Model() { return *m_model; }
    UI::CModelGrid* Grid() const { return m_grid; }
    CCheckComboBox* Filter() const { return m_filter; }
    CEventlistToolBar* ToolBar() const { return m_toolBar; }

    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;
    void UpdateUI() override;

    // The toolbar's commands and the grid's double-click, as the user gives them.
    void OnCheckAll();
    void OnExport();
    void OnRowDoubleClicked(int gridRow);

private:
    void ShowRows();
    void ShowFilter();

    std::unique_ptr<CEventListModel> m_model;
    ExportBox m_exportBox;
    CCheckComboBox* m_filter = nullptr;
    CEventlistToolBar* m_toolBar = nullptr;
    std::unique_ptr<Internal::CEventListTable> m_table;
    UI::CModelGrid* m_grid = nullptr;
    unsigned m_shown = ~0u;
    bool m_filling = false;
};

} // namespace QEL::VY7::Analysis::Panes
