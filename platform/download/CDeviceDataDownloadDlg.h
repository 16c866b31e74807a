#pragma once
// The device-data dialog of the download module, run modally by the
// programs. Kind 7 exports the recording folder `path` as an EDF+ file; kind
// 0 imports one record of a recorder card (choose the card folder, pick a
// record, convert it into a new record folder, registered by the program's
// CIDownloadHost). Both show their progress; Cancel stops a running job,
// which then leaves nothing behind, and closes the dialog otherwise.

#include "platform/download/CPluginJob.h"
#include "platform/download/download_export.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace QEL::Download {

class DOWNLOAD_EXPORT CDeviceDataDownloadDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDeviceDownload = 0;
    static constexpr int kEdfOutput = 7;

    CDeviceDataDownloadDlg(int kind, const std::wstring& path, QWidget* parent);
    ~CDeviceDataDownloadDlg() override;

    int GetKind() const { return m_kind; }

    // EDF output: the file written (a suggestion until the user changes it).
    void SetOutputPath(const std::filesystem::path& path);
    std::filesystem::path GetOutputPath() const;
    // Card download: reads the folder and lists its records.
    bool SetCardFolder(const std::filesystem::path& folder);
    const CardListing& GetListing() const { return m_listing; }

    // Starts the job (the EDF output, or the chosen card record); false when
    // nothing could be started (the status line says why).
    bool StartJob();
    // Stops a running job (its end is shown when it comes); closes otherwise.
    void OnCancel();
    bool IsRunning() const;
    // Waits for the running job and shows its end (tests and closing).
    void WaitForJob();

    QString GetStatusText() const;
    QProgressBar* GetProgressBar() const { return m_progress; }
    QTreeWidget* GetRecordList() const { return m_records; }
    QPushButton* GetStartButton() const { return m_start; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    const JobOutcome& GetLastOutcome() const { return m_outcome; }

    // The text of an outcome: its key's text, then the detail on a new line.
    static QString OutcomeText(const JobOutcome& outcome);

protected:
    void reject() override;

private:
    void BuildEdfPage(const std::filesystem::path& recording);
    void BuildCardPage();
    void OnBrowse();
    void OnTimer();
    void ShowEnd();
    void SetBusy(bool busy);
    void SetStatus(const QString& text);

    int m_kind;
    std::filesystem::path m_recording;
    CardListing m_listing;
    std::unique_ptr<CEdfExportJob> m_edfJob;
    std::unique_ptr<CCardDownloadJob> m_cardJob;
    JobOutcome m_outcome;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_browse = nullptr;
    QTreeWidget* m_records = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace QEL::Download
