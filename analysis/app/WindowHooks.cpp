#include "analysis/app/WindowHooks.h"

#include "platform/download/CDeviceDataDownloadDlg.h"
#include "platform/download/DownloadModule.h"

#include <QDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace QEL::VY7::Analysis::App {

void InstallWindowHooks(WindowHooks& hooks) {
    hooks.runModal = [](QDialog& dialog) { return dialog.exec(); };
    hooks.choosePrinter = [](QPrinter& printer, QWidget* owner) {
        QPrintDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    hooks.initDownloadModule = [](LANGPACK::CQelLangPack* langPack, Common::CAppPath* appPath) {
        InitDownloadModule(langPack, appPath);
    };
    hooks.outputEdf = [](const std::filesystem::path& recordingFolder, QWidget* owner) {
        // Download kind 7: the recording folder exported as EDF+.
        Download::CDeviceDataDownloadDlg dialog(7, recordingFolder.wstring(), owner);
        dialog.exec();
    };
    // The rule sheets, the settings dialogs, the workspace dialogs and the
    // panes and view of their own libraries are connected here as those
    // libraries join the program.
}

int RunModal(const WindowHooks& hooks, QDialog& dialog) {
    return hooks.runModal ? hooks.runModal(dialog) : dialog.exec();
}

} // namespace QEL::VY7::Analysis::App
