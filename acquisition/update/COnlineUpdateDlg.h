#pragma once
// The online update dialog of the acquisition: shows the installed version,
// checks the update server for a newer one, downloads and hands it to the
// updater, with progress and one message per failure. The work runs on a
// worker thread (COnlineUpdate); its reports come here as blocking calls on
// the dialog's thread, as sent messages would.

#include "acquisition/update/COnlineUpdate.h"
#include "acquisition/update/acquisitionupdateui_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::DAq::Update {

class ACQUISITIONUPDATEUI_EXPORT COnlineUpdateDlg : public QDialog,
                                                    public QEL::Util::UI::CIUpdateUI,
                                                    private CIUpdateSink {
    Q_OBJECT
public:
    explicit COnlineUpdateDlg(UpdateSettings settings, QWidget* parent = nullptr);
    // Stops a running worker and waits for it.
    ~COnlineUpdateDlg() override;

    // The main window's update command: shown (state reset unless updated), centred on the parent.
    void ShowUpdate();
    // The start-up's check: runs on this thread without any message; true
    // when the server offers another version than the program's (state 1).
    bool CheckQuietly();
    void UpdateUI() override;

    int GetState() const { return m_work.GetState(); }
    bool IsWorking() const { return m_working.load(); }
    const std::string& GetLatestVersion() const { return m_latestVersion; }
    QString GetTitleText() const;
    QString GetInfoText() const;
    int GetProgress() const;
    QPushButton* GetFirstButton() const { return m_first; }
    QPushButton* GetSecondButton() const { return m_second; }

public Q_SLOTS:
    void OnOK();
    void OnCancel();

protected:
    void reject() override;

private:
    void OnFileInfo(int index, int count, const std::string& name) override;
    void OnProgress(unsigned position) override;
    void OnResult(int code, const std::string& text) override;
    void HandleResult(int code, const std::string& text);
    bool StartWorker(bool download);
    void JoinWorker();
    void Fail(const std::string& textKey, int code);

    std::unique_ptr<QEL::UI::CQtMessageLoop> m_loop; // carries the downloader's progress messages
    QEL::Win32::HWND m_progressWindow = nullptr;
    COnlineUpdate m_work;
    std::atomic<int> m_runFlag{0};
    std::atomic<bool> m_working{false};
    bool m_quiet = false;
    std::thread m_worker;
    std::string m_latestVersion;
    QLabel* m_title = nullptr;
    QLabel* m_info = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_second = nullptr;
};

// The start-up's online-update step: asks the update server quietly; when it
// offers another version the dialog is shown modally (download and update, or
// cancel). NoUpdate when there is none or the server cannot be asked.
enum class StartupUpdate { NoUpdate, Offered, Updated };
ACQUISITIONUPDATEUI_EXPORT StartupUpdate RunStartupUpdateStep(QWidget* parent,
                                                              const UpdateSettings& settings);

// The main window's update command: the dialog is made once (kept in
// `dialog`, owned by the main window) and shown.
ACQUISITIONUPDATEUI_EXPORT void ShowOnlineUpdate(std::unique_ptr<COnlineUpdateDlg>& dialog, QWidget* frame,
                                                 const UpdateSettings& settings);

// The hook for the main window's update command: settings from the folders
// of the program (CAppPath: program, download and temporary folders, the
// update server's URLs), the key "update-key.pem" and the updater "Update"
// beside the program.
ACQUISITIONUPDATEUI_EXPORT UpdateSettings DefaultUpdateSettings();

} // namespace QEL::DAq::Update
