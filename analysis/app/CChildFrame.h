#pragma once
// One open study in the main frame's MDI area: the review window around the
// signal view, with the panes docked around it. It cannot be closed by its
// caption or tab; it lives until the program ends.

#include "analysis/app/PaneSpecs.h"
#include "analysis/app/WindowHooks.h"
#include "analysis/autoanalysis/AutoAnalysisJob.h"
#include "analysis/app/analysisapp_export.h"
#include "analysis/view/CPagePosition.h"
#include "platform/win32/Win32Types.h"

#include <QMdiSubWindow>

#include <QSize>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QDockWidget;
class QMainWindow;
class QPrinter;

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

class CEdgeTabs;
class CReviewView;

class ANALYSISAPP_EXPORT CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the view and the model's panes: each through its slot of
    // `hooks` when that gives one, else the program's own (CreatePane).
    CChildFrame(AnalysisContext& context, UI::CQtMessageLoop& loop, Win32::HWND mainWindow,
                const WindowHooks& hooks, FramePageTexts pageTexts = {}, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // Loads the study into the view (once): called by the main frame after
    // this window lies in it, so the view's notices reach the main frame's
    // navigator. The shown panes take their starting sizes first.
    void LoadStudy();

    // The plain view, null when the view slot gave the view.
    CReviewView* View() const { return m_view; }
    QWidget* ViewWidget() const { return m_viewWidget; }
    // Where the main frame's messages for the view go.
    Win32::HWND ViewHandle() const { return m_viewHandle; }
    // Draws the view's current page onto the printer.
    bool CanPrint() const { return static_cast<bool>(m_print); }
    void PrintPage(QPrinter& printer) const;

    // The report (32929): the window of the analysed time, then the report
    // dialog; a recording that cannot be read is told and nothing opens.
    void Report();
    // The pane of the id, or null when the model has none.
    QWidget* Pane(Win32::UINT paneId) const;
    QDockWidget* PaneDock(Win32::UINT paneId) const;
    const std::vector<PaneSpec>& Panes() const { return m_panes; }

    // The ribbon's pane toggles (32918-32921, 32923, 32924).
    bool HasPaneCommand(Win32::UINT commandId) const;
    bool IsPaneCommandTicked(Win32::UINT commandId) const;
    void TogglePane(Win32::UINT commandId);
    // Shows a hidden pane; the first time with its starting size.
    void ShowPane(QDockWidget* dock);
    // The docks of the hidden panes that have a tab on the window's edge.
    std::vector<QDockWidget*> EdgeTabbedDocks() const;
    // The width and height a pane starts with (its docking rectangle).
    static QSize StartingSize(Win32::UINT paneId);

    // Tells the main frame which study is active (UWM_FRAME_ACTIVATED).
    void Activated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDockWidget* DockOfCommand(Win32::UINT commandId) const;
    void ApplyStartingSizes();
    void ApplyStartingSize(Win32::UINT paneId, QDockWidget* dock);
    void ReapplyStartingSizesLater();

    AnalysisContext& m_context;
    Win32::HWND m_mainWindow;
    const WindowHooks& m_hooks;
    QMainWindow* m_inner = nullptr;
    CReviewView* m_view = nullptr;
    QWidget* m_viewWidget = nullptr;
    Win32::HWND m_viewHandle = nullptr;
    std::function<void(QPrinter&)> m_print;
    std::vector<PaneSpec> m_panes;
    std::map<Win32::UINT, QDockWidget*> m_docks; // by pane id
    std::set<Win32::UINT> m_sized;               // panes that took their starting size
    bool m_loaded = false;                       // the study is in the view
    bool m_sizesSettled = false;                 // the user has taken the panes' sizes
    bool m_sizesPending = false;                 // the starting sizes wait for the layout
    CEdgeTabs* m_edgeTabs = nullptr;
    std::function<void()> m_initialUpdate;
};

// The signal view's window: pages through the study with the view's paging
// logic, answers the main frame's messages and records those it does not
// act on yet. Its curves are drawn by the view library's window.
class ANALYSISAPP_EXPORT CReviewView : public QWidget, private View::CIPageHost {
    Q_OBJECT
public:
    struct Received {
        Win32::UINT message;
        Win32::WPARAM wParam;
        Win32::LPARAM lParam;
    };

    CReviewView(AnalysisContext& context, UI::CQtMessageLoop& loop, Win32::HWND mainWindow,
                FramePageTexts pageTexts = {}, QWidget* parent = nullptr);
    ~CReviewView() override;

    Win32::HWND Handle() const { return m_handle; }
    const View::PageState& Page() const { return m_page; }
    const std::vector<Received>& Messages() const { return m_messages; }
    const std::string& EpochText() const { return m_epochText; }
    // The last automatic-analysis job received (the view owns and frees it).
    const std::optional<Auto::AutoAnalysisJob>& LastJob() const { return m_lastJob; }
    // Shows the page from `seconds` with `screenSeconds` on the screen (a
    // time base of 0 keeps the current one).
    void GoTo(int seconds, int screenSeconds);
    // The page as shown, on one landscape page.
    void Print(QPrinter& printer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Win32::LRESULT WindowProc(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    // The page commands of the ribbon; the stage buttons are only recorded.
    void OnCommand(Win32::UINT id);
    std::string Shown(Win32::UINT id) const;
    void SetText(Win32::UINT id, const std::string& text);

    void SendToMainWindow(Win32::UINT message) override;
    void SeekVideo(int) override {}
    void ClearCurveSelection() override {}
    void MoveRefreshLine(int) override {}
    void LoadPage(int startSecond, int lengthSeconds) override;
    void SetEpochText(const std::string& text) override;
    void RefreshTimeEdits(int positionSeconds) override;
    void RestoreTimeEdits() override;
    void ShowEpochRangeWarning(int epochCount) override;
    void SelectEventById(int) override {}
    void SelectLabelById(int) override {}
    void InvalidateCurveWindow() override { update(); }
    void SetContainerRefreshLine(int) override {}
    void TimeBaseChanged(int) override { update(); }

    AnalysisContext& m_context;
    Win32::HWND m_mainWindow;
    Win32::HWND m_handle = nullptr;
    FramePageTexts m_texts;
    View::PageState m_page;
    View::CPageMover m_mover;
    std::string m_epochText = "1";
    std::vector<Received> m_messages;
    std::optional<Auto::AutoAnalysisJob> m_lastJob;
};

} // namespace QEL::VY7::Analysis::App
