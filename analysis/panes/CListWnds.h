#pragma once
// The HRV pane, the technician marker pane and the user-marker dialog.
//
// Both panes are made by the child frame (HRV only for the J8 Plus, J8 Pro
// and J8 Elite) and given a window handle whose procedure calls WndProc:
//   CHRVWnd(context, parent): UWM_RELOAD_EVENT_LISTS (returns 1), UWM_HRV_UPDATED.
//   CTechnicianMarkerWnd(context, links, parent): UWM_RELOAD_MARKERS,
//     UWM_MARKER_LIST_SELECT; a double-click sends UWM_VIEW_GOTO_MARKER to
//     links.toView, then UWM_VIDEO_SEEK to links.toVideo.
// The view runs CTechnicianMarkerUserMarker modally and reads Name() after OK.

#include "analysis/panes/CListModels.h"
#include "analysis/panes/analysispanes_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/CIMessageHandler.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace QEL::UI {
class CGrid;
}

namespace QEL::VY7::Analysis::Panes {

class ANALYSISPANES_EXPORT CHRVWnd : public QWidget,
                                     public Win32::CIMessageHandler,
                                     public Util::UI::CIUpdateUI {
public:
    static constexpr int kPaneId = 1075;

    explicit CHRVWnd(AnalysisContext& context, QWidget* parent = nullptr);
    ~CHRVWnd() override;

    CHrvListModel& Model() { return *m_model; }
    UI::CGrid* Grid() const { return m_grid; }
    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;
    void UpdateUI() override;

private:
    void ShowRows();

    std::unique_ptr<CHrvListModel> m_model;
    UI::CGrid* m_grid = nullptr;
};

class ANALYSISPANES_EXPORT CTechnicianMarkerWnd : public QWidget,
                                                  public Win32::CIMessageHandler,
                                                  public Util::UI::CIUpdateUI {
public:
    static constexpr int kPaneId = 1031;

    CTechnicianMarkerWnd(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr);
    ~CTechnicianMarkerWnd() override;

    CMarkerListModel& Model() { return *m_model; }
    UI::CGrid* Grid() const { return m_grid; }
    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;
    void UpdateUI() override;
    void OnRowDoubleClicked(int gridRow);

private:
    void ShowRows();

    std::unique_ptr<CMarkerListModel> m_model;
    UI::CGrid* m_grid = nullptr;
};

// The name of a new user-defined marker: at most 40 characters; Enter does
// not confirm, only the OK button does.
class ANALYSISPANES_EXPORT CTechnicianMarkerUserMarker : public QDialog {
public:
    explicit CTechnicianMarkerUserMarker(QWidget* parent = nullptr);

    const std::string& Name() const { return m_name; }
    QLineEdit* Edit() const { return m_edit; }
    // The OK button's click.
    void OnOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string m_name;
    QLineEdit* m_edit = nullptr;
};

} // namespace QEL::VY7::Analysis::Panes
