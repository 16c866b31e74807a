#pragma once
// The import dialog: a folder box with a browse button, "copy into the data
// folder" (ticked when it opens) and Import. Import checks the folder, finds
// its record folders, asks before registering records in place, then runs
// the worker behind SuiteCommon's wait window and names every record that
// failed in its final message.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "studydesk/CImportWorker.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace QEL::UI {
class CQtMessageLoop;
}
namespace QEL::VY7::Common {
class CWaitDlg;
}

namespace QEL::VY7::StudyDesk {

class CBrowseFolderDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // `dataRoot`: where copies go; `sysDB`: where records are registered
    // (empty: the registered folder layout's).
    CBrowseFolderDlg(UI::CQtMessageLoop& loop, std::filesystem::path dataRoot,
                     std::filesystem::path sysDB = {}, QWidget* parent = nullptr);
    ~CBrowseFolderDlg() override;

    void UpdateUI() override;

    // The Import button's work; also what tests call.
    void OnImport();
    // The final text for an outcome: "done" only when nothing failed.
    static std::string FinalMessage(const CImportProgress::Outcome& outcome);

    QLineEdit* GetFolderEdit() const { return m_folder; }
    QCheckBox* GetCopyBox() const { return m_copy; }
    QPushButton* GetImportButton() const { return m_import; }
    // The last outcome, for tests and the shot tool.
    const std::optional<CImportProgress::Outcome>& GetLastOutcome() const { return m_lastOutcome; }
    void SetImporter(RecordImporter importer) { m_importer = std::move(importer); }

private:
    Win32::LRESULT OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    void OnCopyClicked(bool checked);
    void OnBrowse();

    UI::CQtMessageLoop& m_loop;
    std::filesystem::path m_dataRoot;
    std::filesystem::path m_sysDB;
    Win32::HWND m_hwnd = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_folder = nullptr;
    QToolButton* m_browse = nullptr;
    QPushButton* m_import = nullptr;
    QCheckBox* m_copy = nullptr;
    Common::CWaitDlg* m_wait = nullptr;
    std::shared_ptr<CImportProgress> m_progress;
    RecordImporter m_importer = DefaultRecordImporter();
    std::optional<CImportProgress::Outcome> m_lastOutcome;
};

} // namespace QEL::VY7::StudyDesk
