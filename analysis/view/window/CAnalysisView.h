#pragma once
// The signal view's window: the curve window with one curve per channel of
// the open analysis, the time-base label, the keys, the wheel, the context
// menus, the measuring tools, the one curve handler, adding and removing
// waves, rebuilding the curves from a workspace, the automatic analysis and
// printing. It keeps no rules of its own: paging, scoring and editing are
// the view library's classes; the window only connects them.
//
// The frame around it creates it with the open study, calls
// OnInitialUpdate once, forwards the ribbon's commands (OnCommand) and
// messages (WindowProc), and connects the pane notices, the message boxes
// and the main window through the hooks below.

#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/view/CAddWaveModel.h"
#include "analysis/view/CDisplayAttributes.h"
#include "analysis/view/CEventDisplay.h"
#include "analysis/view/CMyKXHandler.h"
#include "analysis/view/CPagePosition.h"
#include "analysis/view/CViewNotices.h"
#include "analysis/view/CWaveCommands.h"
#include "analysis/view/window/analysisviewwindow_export.h"

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPrinter;

namespace QEL::VY7::Buffer {
class CKXBuffer;
}
namespace QEL::VY7::Curve {
class CKXCurveControl;
}
namespace QEL::UI {
class CQtMessageLoop;
}
namespace QEL::VY7::Analysis {
struct AnalysisContext;
class CIStudyMessageSink;
} // namespace QEL::VY7::Analysis

namespace QEL::VY7::Analysis::View {

class CAnalysisViewSinks;

class ANALYSISVIEWWINDOW_EXPORT CAnalysisView : public QWidget,
                                                public Util::UI::CIUpdateUI,
                                                private CIPageHost,
                                                private CIViewHandlerHost {
    Q_OBJECT
public:
    // The frame's hooks; each may stay empty.
    struct Hooks {
        // A message to the main window (wParam and lParam 0).
        std::function<void(Win32::UINT)> toMainWindow;
        // The six time edits of the ribbon: clock h, m, s and elapsed h, m, s.
        std::function<void(const PagePosition::TimeTexts& clock, const PagePosition::TimeTexts& elapsed)>
            timeEdits;
        // The epoch edit of the ribbon.
        std::function<void(const std::string&)> epochText;
        // Whether automatic page turning runs (the wheel then does nothing).
        std::function<bool()> autoTurning;
        // The add-wave dialog; by default the view's own CNewAddWaveDlg.
        std::function<AddWaveChoice(CAddWaveModel&)> addWaveDialog;
        // The context menus; by default a QMenu at the point.
        std::function<int(const ViewMenu&, QPoint)> menu;
    };

    CAnalysisView(AnalysisContext& context, QWidget* parent = nullptr);
    ~CAnalysisView() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The message loop the automatic analysis's progress dialog runs on
    // (needed for UWM_START_AUTO_ANALYSIS); not owned.
    void SetMessageLoop(UI::CQtMessageLoop* loop) { m_loop = loop; }
    // Pane notices (the child frame's panes) and message boxes; not owned.
    void SetNoticeSink(CIViewNoticeSink* sink);
    void SetMessageSink(CIStudyMessageSink* sink);

    // The study load: 1 when the recording was opened (curves built when
    // the index has a page), 0 when the load stopped (a message was given).
    int OnInitialUpdate();

    // The ribbon's and the menus' commands; false for a command the view
    // does not handle.
    bool OnCommand(int command);
    // The private messages the view answers (UWM_*); the result. A job of
    // UWM_START_AUTO_ANALYSIS (wParam) is freed here, as its sender expects.
    Win32::LRESULT WindowProc(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);

    // Rebuilds every curve after a workspace was applied (UWM_RELOAD_ALL_CURVES).
    void OnReloadAllCurves(const std::string& propertyTable);
    int OnCurveRemoved(unsigned curveId, int showFlag);
    void OnShowBadData(bool on);
    int OnReloadMarkerDisplay();
    void OnToolStraightedge(bool on);
    void OnToolCallipers(bool on);
    void OnToolMagnifier(bool on);
    void OnSelectCurveMessage(int waveNumber);
    // The automatic analysis behind its progress dialog, then the refresh.
    int OnStartAutoAnalysis(const Auto::AutoAnalysisJob& job, UI::CQtMessageLoop& loop);

    // A typed character and a key as the window receives them.
    void OnChar(char key);
    void OnKeyDown(int qtKey);

    // Prints the current page: the curve window at half size on a landscape
    // A4 page. 1 when printed.
    int Print(QPrinter& printer);
    // Prints into a PDF file.
    int PrintToPdf(const std::filesystem::path& file);
    // The same; `why` says why a file was not written.
    int PrintToPdf(const std::filesystem::path& file, std::string& why);
    // The print preview of the printing command.
    void PrintPreview();

    // The language changed: display attributes, menu and label texts.
    void UpdateUI() override;

    PageState& Page() { return m_page; }
    CPageMover& Mover() { return m_mover; }
    WaveMaps& Maps() { return m_maps; }
    Curve::CKXCurveControl& CurveWindow() { return *m_wndCurve; }
    CMyKXHandler& Handler() { return *m_handler; }
    QLabel& TimeBaseLabel() { return *m_wndTimeBaseLabel; }
    const std::vector<ChannelInfoRow>& Channels() const { return m_vecChannels; }
    const std::vector<TechnicianMarkerLogRow>& Markers() const { return m_vecMarkers; }
    const PagePosition::TimeTexts& ClockTexts() const { return m_clock; }
    const PagePosition::TimeTexts& ElapsedTexts() const { return m_elapsed; }
    bool BadDataDisplay() const { return m_badDataDisplay; }
    void SetBadDataDisplay(bool on) { m_badDataDisplay = on; }
    int RespirationWave() const { return m_state.respirationWave; }

    // Clock and elapsed edits of the current position.
    void UpdateClockEdits();
    void UpdateOffsetEdits();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // CIPageHost
    void SendToMainWindow(Win32::UINT message) override;
    void SeekVideo(int deviceMs) override;
    void ClearCurveSelection() override;
    void MoveRefreshLine(int ms) override;
    void LoadPage(int startSecond, int lengthSeconds) override;
    void SetEpochText(const std::string& text) override;
    void RefreshTimeEdits(int positionSeconds) override;
    void RestoreTimeEdits() override;
    void ShowEpochRangeWarning(int epochCount) override;
    void SelectEventById(int id) override;
    void SelectLabelById(int id) override;
    void InvalidateCurveWindow() override;
    void SetContainerRefreshLine(int ms) override;
    void TimeBaseChanged(int seconds) override;
    // CIViewHandlerHost
    int CurveRemoved(unsigned curveId, int showFlag) override;
    void WheelScroll(int notches) override;
    bool IsAutoTurning() const override;
    int WheelStep() const;
    int PositionSeconds() const override { return m_page.position; }
    void ShowMenu(const ViewMenu& menu, QPoint screenPoint) override;

    EditSources Sources();
    void Notify(NoticeTarget target, Win32::UINT message, long long wParam = 0, long long lParam = 0);
    void Tell(const std::string& key);
    void BuildCurve(const ChannelInfoRow& row, int startMs, int endMs, bool presenceTest);
    void PlaceMarkers();
    void ScoreStage(int stageCode, int markerType);
    void DeleteSelected();
    void HandleKey(const QKeyEvent& event);
    void AddWave();
    void SetTimeBaseLabel(int seconds);

    AnalysisContext& m_context;
    Hooks m_hooks;
    std::unique_ptr<CAnalysisViewSinks> m_sinks;
    Curve::CKXCurveControl* m_wndCurve = nullptr;
    QLabel* m_wndTimeBaseLabel = nullptr;
    std::unique_ptr<QMenu> m_pTimeBaseMenu;
    std::unique_ptr<Buffer::CKXBuffer> m_signals;
    std::unique_ptr<Buffer::CKXBuffer> m_vtltSignals;
    PageState m_page;
    CPageMover m_mover;
    WaveMaps m_maps;
    Auto::ViewAnalysisState m_state;
    std::unique_ptr<CMyKXHandler> m_handler;
    std::unique_ptr<CViewCurveBuilders> m_builders;
    std::vector<ChannelInfoRow> m_vecChannels;
    std::vector<TechnicianMarkerLogRow> m_vecMarkers;
    std::vector<SysSettingRow> m_vecDisplaySettings;
    std::vector<WorkspaceRow> m_vecWorkspaces;
    PagePosition::TimeTexts m_clock;
    PagePosition::TimeTexts m_elapsed;
    UI::CQtMessageLoop* m_loop = nullptr;
    bool m_badDataDisplay = false;
    bool m_loaded = false;
};

} // namespace QEL::VY7::Analysis::View
