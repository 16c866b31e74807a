#pragma once
// The Word and titration exports of the report dialog. The dialog owns one
// object, fills its fields and calls an export per selected template; every
// message goes through CMessageBox, every progress step through the progress
// window, and the trend pictures come from the review's trend window.
//
// Each export ends cleanly on every way out: a failed statistics query gives
// one message, closes the progress window and removes the unfilled copy.

#include "reportkit/CReportInfo.h"
#include "reportkit/reportkit_export.h"

#include <cstdint>
#include <filesystem>
#include <string>

class QWidget;

namespace QEL::VY7::Report {

class CmyWord;

// The patient's SD text as one file-name component: path separators, "..",
// control and reserved characters become "_".
REPORTKIT_EXPORT std::string PdfNameComponent(const std::string& text);
// <path> when free, else <stem>-2.pdf, <stem>-3.pdf, ...
REPORTKIT_EXPORT std::filesystem::path UniquePdfPath(const std::filesystem::path& path);

// The report's progress window.
class REPORTKIT_EXPORT IReportProgress {
public:
    virtual ~IReportProgress() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void Exit() = 0;
};

// The review's trend window: writes the report set (0) or the titration set
// (1) of trend pictures into <TmpDir>/TrendGraphCatche.
class REPORTKIT_EXPORT ITrendPictureSource {
public:
    virtual ~ITrendPictureSource() = default;
    virtual void SaveTrendGraphs(int set) = 0;
};

struct ReportExportFields {
    std::string wordExt = "docx";
    std::string excelExt = "xlsx";
    std::filesystem::path templateDir;      // the listed templates
    std::filesystem::path analysisDir;      // the output folder
    std::filesystem::path appDir;           // CommonCfg.ini
    std::filesystem::path tmpDir;           // TrendGraphCatche lives here
    std::filesystem::path reportTempletDir; // <dir>/<language>/Titration, .../WM5Titration
    // The PDF font's language: LangPack's order number of the chosen
    // language (1 English, 2 Chinese (simplified)); 0 when none was found.
    int pdfLangType = 1;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    const CReportInfo* reportInfo = nullptr;
};

class REPORTKIT_EXPORT CReportExport {
public:
    CReportExport(ReportExportFields fields, IReportProgress* progress, ITrendPictureSource* trendWindow,
                  QWidget* owner = nullptr);
    virtual ~CReportExport();
    CReportExport(const CReportExport&) = delete;
    CReportExport& operator=(const CReportExport&) = delete;

    // fileName is <template name>.<wordExt>; the family is not used.
    virtual void ExportReport(const std::string& fileName, const std::string& family);
    // "WM5Titration" takes the WM5 kind, anything else the ventilator kind.
    virtual void ExportVtltReport(const std::string& fileName, const std::string& family);

    // The PDF report; the written file's path, empty when none was written.
    virtual std::filesystem::path ExportPDF();

    // The path of the last document written, empty when none was.
    const std::filesystem::path& LastDocument() const { return m_lastDocument; }
    const ReportExportFields& Fields() const { return m_fields; }
    // The owner changes its fields between exports (the listed templates).
    ReportExportFields& MutableFields() { return m_fields; }

private:
    enum class CopyResult { Copied, Cancelled, Failed };
    CopyResult PlaceTemplate(const std::filesystem::path& from, const std::filesystem::path& to);
    void Step(const char* key);
    bool CreateAndShowReport(const std::filesystem::path& documentPath,
                             const std::filesystem::path& outputFolder);
    void WritePressureWorkbook(CmyWord& word, const std::filesystem::path& outputFolder);
    bool CreateAndShowTitrateReport(const std::filesystem::path& documentPath,
                                    const std::filesystem::path& workbookPath);
    bool CreateAndShowWM5TitrateReport(const std::filesystem::path& documentPath,
                                       const std::filesystem::path& workbookPath);
    bool Finish(CmyWord& word, const std::filesystem::path& documentPath);
    void Message(const std::string& key, int icon = 0);

    ReportExportFields m_fields;
    IReportProgress* m_progress;
    ITrendPictureSource* m_trendWindow;
    QWidget* m_owner;
    std::filesystem::path m_lastDocument;
};

} // namespace QEL::VY7::Report
