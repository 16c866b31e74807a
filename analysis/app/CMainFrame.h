#pragma once
// The review program's main window: the ribbon (the start category until a
// study opens, then the study categories of its recorder model), the status
// bar, the MDI area of the review windows and the navigator pane. It keeps
// the command state, runs the frame's commands and the page turning, takes
// the language from the menu and from the other programs, and asks before
// it closes.

#include "analysis/app/CCommandTable.h"
#include "analysis/app/CLanguageSwitch.h"
#include "analysis/app/RibbonLayout.h"
#include "analysis/app/WindowHooks.h"
#include "analysis/app/analysisapp_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QDockWidget;
class QMdiArea;
class QPrintPreviewWidget;
class QPrinter;
class QStackedWidget;

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::UI {
class CQtMessageLoop;
class CRibbonBar;
class CRibbonCategory;
class CRibbonCommandState;
class CRibbonStatusBar;
} // namespace QEL::UI

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

class CChildFrame;

class ANALYSISAPP_EXPORT CMainFrame : public QMainWindow, public Util::UI::CIUpdateUI, private CITurnTimers {
    Q_OBJECT
public:
    // `outlets` stores and forwards a language chosen from the menu; the
    // windows of other libraries come from `hooks` (kept by reference).
    CMainFrame(AnalysisContext& context, LANGPACK::CQelLangPack& langPack, UI::CQtMessageLoop& loop,
               CILanguageOutlets& outlets, const WindowHooks& hooks, QWidget* parent = nullptr);
    ~CMainFrame() override;

    Win32::HWND Handle() const { return m_handle; }
    AnalysisContext& Context() const { return m_context; }
    UI::CRibbonBar* Ribbon() const { return m_ribbon; }
    UI::CRibbonStatusBar* Status() const { return m_status; }
    QMdiArea* MdiArea() const { return m_mdi; }
    QDockWidget* Navigator() const { return m_navigator; }
    CCommandTable& Commands() { return m_commands; }
    const std::string& NavigatorCaptionKey() const { return m_navigatorCaptionKey; }
    // The print preview of the active view's page, while it is open.
    QPrintPreviewWidget* PrintPreview() const { return m_preview; }

    // What the open-study command (32865) runs: the study dialogs.
    void SetOpenStudyHandler(std::function<void()> handler) { m_openStudy = std::move(handler); }

    // After a study was chosen: the study ribbon of its model, then its
    // review window.
    void StudyOpened();
    CChildFrame* CreateChildFrame();
    CChildFrame* ActiveChild() const;

    // Runs a ribbon command as a click does, then refreshes the ribbon.
    bool Execute(Win32::UINT id);
    // Whether the ribbon shows the command enabled now.
    bool IsCommandEnabled(Win32::UINT id);

    void UpdateUI() override;

    // The settings file of the window layout (saved when closing is
    // confirmed, read at start).
    void SetLayoutFile(const std::filesystem::path& file) { m_layoutFile = file; }
    const std::filesystem::path& GetLayoutFile() const { return m_layoutFile; }
    void RestoreLayout();

    // The close request of another program (or a stop signal): the open
    // dialogs end as on Cancel and the window closes without its question.
    void CloseWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Win32::LRESULT WindowProc(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    // The other programs' requests; true when carried out.
    bool OnCopyData(const Win32::COPYDATASTRUCT* data);
    void BuildStartCategory();
    void RenderCategory(const RibbonCategorySpec& spec);
    void RegisterHandlers();
    void OnCommand(Win32::UINT id);
    void OnUpdate(UI::CRibbonCommandState& state);
    void FrameActivated();
    bool HasWindow(Win32::UINT id) const;
    FramePageTexts PageTexts();
    std::string* StoredPageText(Win32::UINT id);
    void Print();
    void OpenPrintPreview();
    void ClosePrintPreview();
    static void AddPreviewPanels(UI::CRibbonCategory& category);
    bool IsAvailable(Win32::UINT id) const;
    Win32::LRESULT SendToView(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    void SetTimer(Win32::UINT id, int periodMs) override;
    void KillTimer(Win32::UINT id) override;

    AnalysisContext& m_context;
    LANGPACK::CQelLangPack& m_langPack;
    UI::CQtMessageLoop& m_loop;
    const WindowHooks& m_hooks;
    CLanguageSwitch m_languages;
    CCommandTable m_commands;
    Win32::HWND m_handle = nullptr;
    UI::CRibbonBar* m_ribbon = nullptr;
    UI::CRibbonStatusBar* m_status = nullptr;
    QMdiArea* m_mdi = nullptr;
    QStackedWidget* m_central = nullptr;
    QDockWidget* m_navigator = nullptr;
    std::unique_ptr<QPrinter> m_previewPrinter;
    QPrintPreviewWidget* m_preview = nullptr;
    int m_tagBeforePreview = TAG_ANALYSIS;
    std::vector<RibbonCategorySpec> m_studyRibbon;
    std::string m_navigatorCaptionKey = "Analysis_Dlg_DOCKPANEL_NavigatorBar_Ini";
    std::function<void()> m_openStudy;
    std::filesystem::path m_layoutFile;
    bool m_closeWithoutAsking = false;
    std::string m_strEpoch = "1";
    int m_nScreenSeconds = 30;
    int m_nPositionSeconds = 0;
    std::string m_strCurHour, m_strCurMinute, m_strCurSecond;
    std::string m_strOffsetHour, m_strOffsetMinute, m_strOffsetSecond;
};

} // namespace QEL::VY7::Analysis::App
