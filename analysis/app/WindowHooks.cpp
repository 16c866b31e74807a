/*
 * Gives each window slot a lambda that builds its dialog or view when the command runs, not when
 * the slots are filled. The dialog slots that work on the open study look up the main frame from
 * the owner widget, take the study from frame->Context() and end without a window, with result 0
 * where one is returned, if there is no frame. Program dialogs then go through RunModal, so a
 * replaced runModal slot answers them too. UseFrameDisplayPages sets the Auto library's display
 * page factory, which the rule sheet slot needs in place for as long as its sheet lives.
 */
#include "analysis/app/WindowHooks.h"

#include "analysis/app/AppCommands.h"
#include "analysis/app/CMainFrame.h"
#include "analysis/app/FrameLinks.h"
#include "analysis/app/SignalView.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/window/CWorkspaceDialogs.h"
#include "analysis/app/CStudyDialogs.h"
#include "analysis/autoanalysis/RuleSheets.h"
#include "analysis/panes/CDisplayPages.h"
#include "analysis/panes/CSettingDialogs.h"
#include "platform/download/CDeviceDataDownloadDlg.h"
#include "suitecommon/CAppPath.h"
#include "platform/download/DownloadModule.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/win32/WindowFunctions.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace QEL::VY7::Analysis::App {

void InstallWindowHooks(WindowHooks& hooks, const Common::CAppPath& appPath,
                        const LANGPACK::CQelLangPack& langPack) {
    hooks.runModal = [](QDialog& dialog) { return dialog.exec(); };
    // The print dialog runs its own exec, not runModal, so a test that must not open a window has
    // to replace this slot as well. The user's choices end up in `printer`, which the caller owns.
    hooks.choosePrinter = [](QPrinter& printer, QWidget* owner) {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    hooks.initDownloadModule = [](LANGPACK::CQelLangPack* langPack, Common::CAppPath* appPath) {
        InitDownloadModule(langPack, appPath);
    };
    // `hooks` is captured by reference, so a runModal set after installation is the one used. A
    // copied WindowHooks would still run its dialogs through the original object.
    hooks.outputEdf = [&hooks](const std::filesystem::path& recordingFolder, QWidget* owner) {
        // Download kind 7: the recording folder exported as EDF+.
        Download::CDeviceDataDownloadDlg dialog(7, recordingFolder.wstring(), owner);
        RunModal(hooks, dialog);
    };
    // The sub-type key prefix is not used here: the command id alone picks the sheet.
    hooks.openRuleSheet = [&hooks](Win32::UINT commandId, const std::string&, QWidget* owner) -> int {
        CMainFrame* frame = MainFrameOf(owner);
        if (frame == nullptr)
            return 0;
        // Set before the sheet exists, as its pages are requested from the factory while it is
        // shown.
        UseFrameDisplayPages(frame);
        std::unique_ptr<UI::CPropertySheet> sheet =
            Auto::CreateRuleSheet(static_cast<int>(commandId), frame->Context(), owner);
        const int result = sheet ? RunModal(hooks, *sheet) : 0;
        // Destroyed by hand because the pointer would otherwise live until the return, after the
        // factory has been removed.
        sheet.reset();
        UseFrameDisplayPages(nullptr);
        return result;
    };
    hooks.createView = [&langPack](const WindowServices& services, QWidget* parent) {
        return MakeSignalView(services, langPack, parent);
    };
    hooks.saveWorkspace = [&hooks, &langPack](QWidget* owner) {
        CMainFrame* frame = MainFrameOf(owner);
        if (frame == nullptr)
            return;
        // Declared before the dialog, which keeps its address, so that it is destroyed after the
        // dialog.
        CMessageBoxSink sink(langPack, owner);
        View::CSaveAsWorkspaceDlg dialog(frame->Context(), &sink, owner);
        RunModal(hooks, dialog);
    };
    hooks.loadWorkspace = [&hooks, &langPack](QWidget* owner, Win32::HWND view) {
        CMainFrame* frame = MainFrameOf(owner);
        if (frame == nullptr)
            return;
        CMessageBoxSink sink(langPack, owner);
        // The view rebuilds its curves from the workspace's property table.
        const auto reload = [view](const std::string& propertyTable) {
            const std::wstring table(propertyTable.begin(), propertyTable.end());
            // The pointer leads into the local `table`, so the text is valid during this call
            // only. The message has to be sent, not posted, and a receiver that keeps the text
            // must copy it.
            Win32::SendMessage(view, UWM_RELOAD_ALL_CURVES, 0,
                               reinterpret_cast<Win32::LPARAM>(table.c_str()));
        };
        View::CLoadWorkspace dialog(frame->Context(), &sink, reload, owner);
        RunModal(hooks, dialog);
    };
    hooks.openSettingsDialog = [&hooks, &appPath](Win32::UINT commandId, QWidget* owner) -> int {
        CMainFrame* frame = MainFrameOf(owner);
        if (frame == nullptr)
            return 0;
        AnalysisContext& context = frame->Context();
        std::unique_ptr<QDialog> dialog;
        // An id outside these four leaves `dialog` null, and the slot returns 0 without opening
        // anything.
        if (commandId == ID_MARKER_DISPLAY)
            dialog =
                std::make_unique<Panes::CDisplayTechnicianMarkerDlg>(context, MainFrameLinks(*frame), owner);
        else if (commandId == ID_GENERAL_SETTING)
            dialog = std::make_unique<Panes::CSettingGenralDlg>(context, MainFrameLinks(*frame), owner);
        else if (commandId == ID_WINDOW_COLOUR)
            dialog = std::make_unique<Panes::CSettingGeneralWIE>(context, MainFrameLinks(*frame), owner);
        else if (commandId == ID_SYSTEM_SETTING)
            dialog = std::make_unique<Panes::CSettingSysDlg>(context, appPath.GetSysDBPath(), owner);
        return dialog ? RunModal(hooks, *dialog) : 0;
    };
    // The program's own panes and navigator are made by the frames
    // (CreatePane); the slots replace them in tests and tools.
}

void UseFrameDisplayPages(CMainFrame* frame) {
    if (frame == nullptr) {
        Auto::SetDisplayPageFactory({});
        return;
    }
    // What the pages store reaches the active review window's view and panes.
    const Panes::PaneLinks links = MainFrameLinks(*frame);
    // `links` is captured by value because the factory is called long after this function has
    // returned.
    Auto::SetDisplayPageFactory([links](const Auto::DisplayPageRequest& request) -> UI::CPropertyPage* {
        using Auto::Sheets::PageKind;
        // Two page kinds have fixed type numbers, 2 and 10; other kinds pass on the event type of
        // the request, so eventType 5 asks for page type 5.
        const int type = request.kind == PageKind::SleepStageDisplay           ? 2
                         : request.kind == PageKind::CharacteristicWaveDisplay ? 10
                                                                               : request.eventType;
        return request.context != nullptr ? Panes::CreateDisplayPage(type, *request.context, links) : nullptr;
    });
}

// An empty std::function throws when called, hence the test before the call.
int RunModal(const WindowHooks& hooks, QDialog& dialog) {
    return hooks.runModal ? hooks.runModal(dialog) : dialog.exec();
}

} // namespace QEL::VY7::Analysis::App
