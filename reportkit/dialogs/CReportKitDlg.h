#pragma once
// The report dialog: the templates that fit the study's recorder model,
// Word or PDF output, "create" to run one export per selected template, and
// the list of reports already written. It owns the exports object and hands
// it the dialog's fields; the Word exports ask the review's trend window for
// its pictures with WM_SAVE_TREND_GRAPHS (synchronous) and show the progress
// window while they work.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "reportkit/CReportInfo.h"
#include "reportkit/dialogs/ReportTemplates.h"
#include "reportkit/documents/CReportExport.h"
#include "reportkit/reportkit_export.h"

#include <QDialog>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace QEL::VY7::Report {

// Sent to the trend window before a Word export: wParam 0 the report set,
// 1 the titration set of trend pictures; lParam 0.
inline constexpr Win32::UINT WM_SAVE_TREND_GRAPHS = 0x444;

class REPORTKIT_EXPORT CReportKitDlg : public QDialog, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // The analysis window in ms from the recording start; `reserved` is kept
    // and not read. `info` must outlive the dialog.
    CReportKitDlg(unsigned long startMs, unsigned long endMs, unsigned short reserved, CReportInfo* info,
                  QWidget* parent = nullptr);
    ~CReportKitDlg() override;

    void SetTrendHwnd(Win32::HWND hwnd) { m_hTrendWnd = hwnd; }
    // Another template root than the program's (tools); before the first show.
    void SetTemplateRoot(const std::filesystem::path& root) { m_templateRoot = root; }

    // Chooses the output kind and fills the list; runs once, on the first
    // show at the latest.
    void OnInitDialog();
    void UpdateUI() override;
    // Lists the templates of the chosen output kind (also on every radio click).
    void InitControls();
    void OnBnClickedCreateReport();
    // Shows the saved-reports dialog on the output folder, modally.
    void OnBnClickedViewReport();

    bool IsWord() const { return m_bWord; }
    // The folder the exports write to and the saved-reports dialog lists.
    std::filesystem::path GetAnalysisDir() const;
    const std::filesystem::path& GetTemplateDir() const { return m_strTemplateDir; }
    std::uint32_t GetStartTime() const { return m_dwStartTime; }
    std::uint32_t GetEndTime() const { return m_dwEndTime; }

    QListWidget* GetTemplateList() const { return m_listTemplates; }
    QRadioButton* GetPdfRadio() const { return m_radioPdf; }
    QRadioButton* GetWordRadio() const { return m_radioWord; }
    QPushButton* GetCreateButton() const { return m_buttonCreate; }
    QPushButton* GetViewButton() const { return m_buttonView; }

    CReportExport& GetExports() { return *m_exports; }
    // Another exports object (tests); it keeps the fields of the current one.
    void SetExports(std::unique_ptr<CReportExport> exports);
    // The progress and trend pieces handed to the exports.
    IReportProgress& GetProgress();
    ITrendPictureSource& GetTrendPictures();

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Progress;
    class TrendPictures;

    std::filesystem::path TemplateRoot() const;
    void ShowMessages(const std::vector<TemplateMessage>& messages);

    QListWidget* m_listTemplates = nullptr;
    QLabel* m_labelSelect = nullptr;
    QRadioButton* m_radioPdf = nullptr;
    QRadioButton* m_radioWord = nullptr;
    QPushButton* m_buttonCreate = nullptr;
    QPushButton* m_buttonView = nullptr;

    CReportInfo* m_pReportInfo;
    Win32::HWND m_hTrendWnd = nullptr;
    bool m_bWord = false;
    std::uint32_t m_dwStartTime;
    std::uint32_t m_dwEndTime;
    std::uint16_t m_wReserved;
    std::string m_strWordExt = "docx";
    std::string m_strExcelExt = "xlsx";
    std::filesystem::path m_strTemplateDir;
    std::filesystem::path m_templateRoot;
    bool m_initialised = false;

    std::optional<CReportTemplateCatalog> m_catalog;
    std::unique_ptr<Progress> m_progress;
    std::unique_ptr<TrendPictures> m_trendPictures;
    std::unique_ptr<CReportExport> m_exports;
};

} // namespace QEL::VY7::Report
