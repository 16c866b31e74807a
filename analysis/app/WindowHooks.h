#pragma once
// The windows of the review program that live in other libraries, reached
// through one slot each. A command whose slot is empty is shown disabled and
// does nothing, so the frame never reaches a window that is not there; the
// pane and view slots fall back to the program's own placeholders.
//
// InstallWindowHooks fills the slots once, when the program object is made;
// tests and tools may change them before the main frame is built.

#include "analysis/app/analysisapp_export.h"
#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <functional>
#include <string>

class QDialog;
class QPrinter;
class QWidget;

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

class CMainFrame;

// The main frame's page edits on the ribbon: the epoch edit 32877, the
// clock edits 32878-32880 and the elapsed edits 32881-32883. `shown` is what
// an edit shows now (typed by the user), `stored` what the frame last wrote
// into it, and `set` writes both.
struct FramePageTexts {
    std::function<std::string(Win32::UINT id)> shown;
    std::function<std::string(Win32::UINT id)> stored;
    std::function<void(Win32::UINT id, const std::string& text)> set;
};

// What a pane or the view is built with.
struct WindowServices {
    AnalysisContext& context;
    UI::CQtMessageLoop& loop;
    Win32::HWND mainWindow = nullptr;
    // The review window's view (null while the view itself is built).
    Win32::HWND view = nullptr;
    // The suite's temporary folder: the trend pane writes the report's
    // pictures into its TrendGraphCatche.
    std::filesystem::path tmpDir;
    FramePageTexts pageTexts;
};

// The signal view of a review window. `widget` must carry a window handle
// (CWidgetHandle) that takes the main frame's messages, among them the
// ribbon commands the view executes (WM_COMMAND with the id in wParam: stage
// buttons 32866-32872, page commands and edits 32873-32883); `print` draws
// the current page onto a printer (empty: the page cannot be printed).
struct ViewWindow {
    QWidget* widget = nullptr;
    std::function<void(QPrinter& printer)> print;
    // The study load, run once the review window's panes exist (they hear
    // of the loaded channels and stages); empty: nothing to run.
    std::function<void()> initialUpdate;
};

struct WindowHooks {
    // Rule sheets 32864 and 32908-32916, run modally over the open study;
    // `subtypeKeyPrefix` names the language keys of the event's sub-types
    // (empty for 32864 and 32916). The sheet's result is returned.
    std::function<int(Win32::UINT commandId, const std::string& subtypeKeyPrefix, QWidget* owner)>
        openRuleSheet;
    // The technician-marker display dialog (32917), the general display
    // dialog (32925), the window-colour dialog (32926) and the system settings
    // dialog (32927), run modally.
    std::function<int(Win32::UINT commandId, QWidget* owner)> openSettingsDialog;
    // Workspaces (32905, 32906): the load dialog (it tells `view` to reload
    // its curves after a load) and the save-as dialog with the save.
    std::function<void(QWidget* owner, Win32::HWND view)> loadWorkspace;
    std::function<void(QWidget* owner)> saveWorkspace;
    // EDF output (32930) of the open study's recording folder, modal.
    std::function<void(const std::filesystem::path& recordingFolder, QWidget* owner)> outputEdf;
    // Set-up call of the download library at start-up, before the report
    // library's.
    std::function<void(LANGPACK::CQelLangPack* langPack, Common::CAppPath* appPath)> initDownloadModule;

    // A pane of the review window (ids 1028, 1029, 1031, 1075, and 1030 and
    // 1109 to replace the built-in trend and property panes); null keeps the
    // built-in pane or the placeholder. A pane that takes messages carries a
    // window handle (CWidgetHandle); the trend pane must, as the report asks
    // it for its pictures.
    std::function<QWidget*(Win32::UINT paneId, const WindowServices& services, QWidget* parent)> createPane;
    // The navigator pane of the main frame; null keeps the placeholder.
    std::function<QWidget*(const WindowServices& services, QWidget* parent)> createNavigator;
    // The signal view of a review window; a null widget keeps the plain view.
    std::function<ViewWindow(const WindowServices& services, QWidget* parent)> createView;

    // Runs a modal dialog of this program (the report dialog); tests answer
    // it without a window.
    std::function<int(QDialog& dialog)> runModal;
    // Chooses the printer before printing (the print dialog); false cancels.
    std::function<bool(QPrinter& printer, QWidget* owner)> choosePrinter;
};

// Fills the slots of the windows this program is built with; `hooks`,
// `appPath` and `langPack` must outlive the slots (all are members of the
// program object).
ANALYSISAPP_EXPORT void InstallWindowHooks(WindowHooks& hooks, const Common::CAppPath& appPath,
                                           const LANGPACK::CQelLangPack& langPack);

// The rule sheets' display pages as the program builds them: the panes'
// editors, whose stores reach the frame's active review window. The pages
// are made when a sheet first shows them, so this stays set while a sheet
// lives; null removes it.
ANALYSISAPP_EXPORT void UseFrameDisplayPages(CMainFrame* frame);

// The modal run of `dialog` through the slot, or exec() without one.
ANALYSISAPP_EXPORT int RunModal(const WindowHooks& hooks, QDialog& dialog);

} // namespace QEL::VY7::Analysis::App
