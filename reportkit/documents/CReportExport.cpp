/*
 * Produces Word reports from templates. ExportReport and ExportVtltReport place the template, and
 * where needed a workbook, in the output folder and hand over to a CreateAndShow method. That
 * method computes the figures with CReportStatistics, writes them into the document or workbook
 * and ends in Finish, which saves and shows the document. m_fields supplies folders, times and the
 * recording to all of them; m_lastDocument is cleared at the start of an export and set only after
 * a successful save. A CReportStatisticsError ends the export with a message and removes the
 * document.
 */
#include "reportkit/documents/CReportExport.h"

#include "buffer/CKXBuffer.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/PrivateProfile.h"
#include "reportkit/CReportStatistics.h"
#include "reportkit/ReportModule.h"
#include "reportkit/documents/CmyExcel.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/documents/WordMarkers.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace QEL::VY7::Report {

namespace {

using QEL::UI::CMessageBox;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;

// Closes the progress window on every way out of an export.
class ProgressScope {
public:
    explicit ProgressScope(IReportProgress* progress) : m_progress(progress) {}
    ~ProgressScope() { Exit(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    // May be called early, so that the window is gone before a message or the finished document
    // appears. Clearing the pointer makes the later call from the destructor do nothing, and a
    // null progress is accepted from the start.
    void Exit() {
        if (m_progress != nullptr)
            m_progress->Exit();
        m_progress = nullptr;
    }

private:
    IReportProgress* m_progress;
};

// The output folder may be shared by a group: the copy is made under a fresh
// name and renamed into place, so a link put there is never written through.
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error))
        return false;
    std::string why;
    const bool copied = QEL::Util::CNoFollowFile::Copy(from, to,
                                                       overwrite ? QEL::Util::CNoFollowFile::Existing::Replace
                                                                 : QEL::Util::CNoFollowFile::Existing::Keep,
                                                       why);
    if (!copied)
        QEL_LOG_WARN("report: cannot copy %s to %s: %s", from.string().c_str(), to.string().c_str(),
                     why.c_str());
    return copied;
}

// Removed from its folder as reached by the writers, never through a link
// another user may have put on the way.
void RemoveFile(const std::filesystem::path& path) {
    std::string why;
    if (!QEL::Util::CNoFollowFile::Remove(path, why))
        QEL_LOG_WARN("report: cannot remove %s", why.c_str());
}

// A picture of the table for the embedded workbook's preview.
void DrawTablePreview(const std::vector<std::vector<std::string>>& rows, const std::filesystem::path& path) {
    // The extra pixel in each direction holds the last grid line: 3 rows of 4 cells make 361 by
    // 61. With no rows at all the picture is a blank 91 by 21, never of size zero. Rows shorter
    // than the widest one get empty cells.
    constexpr int cellWidth = 90;
    constexpr int cellHeight = 20;
    std::size_t columns = 1;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    QImage image(static_cast<int>(columns) * cellWidth + 1,
                 static_cast<int>(std::max<std::size_t>(rows.size(), 1)) * cellHeight + 1,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            const QRect cell(static_cast<int>(c) * cellWidth, static_cast<int>(r) * cellHeight, cellWidth,
                             cellHeight);
            painter.setPen(QColor(0xC0, 0xC0, 0xC0));
            painter.drawRect(cell);
            if (c < rows[r].size()) {
                painter.setPen(Qt::black);
                painter.drawText(cell, Qt::AlignCenter, QString::fromStdString(rows[r][c]));
            }
        }
    // Painting has to be finished before the image is saved. The PNG is made in memory so that the
    // file itself can be written by CNoFollowFile.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string why;
    if (!QEL::Util::CNoFollowFile::Save(
            path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
            QEL::Util::CNoFollowFile::Existing::Replace, why))
        QEL_LOG_WARN("report: %s", why.c_str());
}

bool ContainsRq600(const CReportInfo* info) {
    return info != nullptr && info->GetDeviceType().find("RQ-600") != std::string::npos;
}

} // namespace

// progress and trendWindow may be null: each use below is guarded, and the export then runs
// without a progress window or without saving new trend graphs.
CReportExport::CReportExport(ReportExportFields fields, IReportProgress* progress,
                             ITrendPictureSource* trendWindow, QWidget* owner)
    : m_fields(std::move(fields)), m_progress(progress), m_trendWindow(trendWindow), m_owner(owner) {}

CReportExport::~CReportExport() = default;

void CReportExport::Message(const std::string& key, int icon) {
    CMessageBox::Show(m_owner, key, "", MessageButtons::Ok,
                      icon == 0 ? MessageIcon::None : MessageIcon::Warning);
}

void CReportExport::Step(const char* key) {
    if (m_progress != nullptr)
        m_progress->SetText(ReportText(key));
}

// An existing report is replaced only after the user agrees; on Cancelled it stays untouched. In
// the other branch the copy is made without overwrite, so a file that turns up after the check is
// not replaced. The user has been told of a failure by the time Failed is returned.
CReportExport::CopyResult CReportExport::PlaceTemplate(const std::filesystem::path& from,
                                                       const std::filesystem::path& to) {
    std::error_code error;
    if (std::filesystem::exists(to, error)) {
        if (CMessageBox::Show(m_owner, "REPORT_ID_TIP_REPORT_HAS_EXIST", "", MessageButtons::OkCancel,
                              MessageIcon::Question) != MessageAnswer::Ok)
            return CopyResult::Cancelled;
        if (!CopyFile(from, to, true)) {
            Message("REPORT_ID_TIP_REPORT_HAS_BEEN_OPENED");
            return CopyResult::Failed;
        }
        return CopyResult::Copied;
    }
    if (!CopyFile(from, to, false)) {
        Message("REPORT_ID_TIP_REPORT_CREATE_FAILED");
        return CopyResult::Failed;
    }
    return CopyResult::Copied;
}

void CReportExport::ExportReport(const std::string& fileName, const std::string& /*family*/) {
    m_lastDocument.clear();
    const std::string configured = QEL::Win32::GetPrivateProfileString("Report", "WordOutputPath", "",
                                                                       m_fields.appDir / "CommonCfg.ini");
    std::error_code error;
    // The configured folder counts only if it is set, at most 260 bytes long and an existing
    // directory; otherwise analysisDir stays as it is. The change is kept in m_fields, so later
    // exports by this object start from it too.
    if (!configured.empty() && configured.size() <= 260 && std::filesystem::is_directory(configured, error))
        m_fields.analysisDir = configured;
    const std::filesystem::path output = m_fields.analysisDir;
    const std::filesystem::path document = output / fileName;
    // Must be asked before PlaceTemplate, after which the document exists in any case. It decides
    // whether a workbook already in the folder may be overwritten.
    const bool existed = std::filesystem::exists(document, error);
    if (PlaceTemplate(m_fields.templateDir / fileName, document) != CopyResult::Copied)
        return;
    const std::string workbookName = "CPAP." + m_fields.excelExt;
    if (ContainsRq600(m_fields.reportInfo))
        CopyFile(m_fields.templateDir / workbookName, output / workbookName, existed);
    CreateAndShowReport(document, output);
    // The workbook is only a working file here, so it is removed whatever CreateAndShowReport
    // returned.
    RemoveFile(output / workbookName);
}

bool CReportExport::Finish(CmyWord& word, const std::filesystem::path& documentPath) {
    // Saved first, then shown: the handler opens the finished file.
    if (word.SaveAs(documentPath, m_fields.wordExt == "docx" ? 16 : 0) != 1)
        return false;
    // Reached only when SaveAs returned 1, so an empty m_lastDocument after an export means that
    // no document was finished.
    m_lastDocument = documentPath;
    ShowDocument(m_owner, documentPath);
    return true;
}

bool CReportExport::CreateAndShowReport(const std::filesystem::path& documentPath,
                                        const std::filesystem::path& outputFolder) {
    // Stands outside the try block so that the catch block can still close the window before its
    // message.
    ProgressScope progress(m_progress);
    try {
        Step("REPORT_ID_LOADING_STRING_LIGNT");
        if (m_trendWindow != nullptr)
            m_trendWindow->SaveTrendGraphs(0);
        CReportStatistics statistics(m_fields.reportInfo);
        statistics.m_nStartTime = m_fields.startTime;
        statistics.m_nEndTime = m_fields.endTime;

        Step("REPORT_ID_LOADING_STRING_SLEEP");
        ReportPatientInfo patient;
        statistics.GetPatientInfo(patient);
        ReportStageTable stages;
        ReportSleepSummary summary;
        // A result of 0 ends the export with a hint about stage scoring. The document is still the
        // bare template at this point, so it is removed again.
        if (statistics.GetSleepSummary(stages, summary) == 0) {
            progress.Exit();
            CMessageBox::Show(m_owner, "report_not_stagescoring_tip", "", MessageButtons::Ok,
                              MessageIcon::Warning);
            RemoveFile(documentPath);
            return false;
        }
        ReportArousalStatistics arousals;
        statistics.GetArousalStatistics(arousals);
        Step("REPORT_ID_LOADING_STRING_RESPIRE");
        std::vector<ReportEventRow10> respiratory;
        statistics.GetRespiratoryStatistics(respiratory);
        std::vector<ReportPositionRow19> positions;
        statistics.GetRespiratoryByPosition(positions);
        Step("REPORT_ID_LOADING_STRING_SPO2");
        std::vector<ReportTextPair> desaturations;
        statistics.GetDesaturationStatistics(desaturations);
        std::vector<ReportEventRow10> spo2;
        statistics.GetSpO2Statistics(spo2);
        Step("REPORT_ID_LOADING_STRING_OTHER");
        std::vector<ReportEcgRow4> ecg;
        statistics.GetEcgStatistics(ecg);
        std::vector<ReportLegRow8> legs;
        statistics.GetLegMovementStatistics(legs);
        std::int64_t seconds = 0;
        std::int64_t snores = 0;
        statistics.GetSnoreCount(seconds, snores);

        // The figures above are complete before the document is opened; only the pressure
        // distribution is computed while it is open.
        CmyWord word;
        if (word.Open(documentPath, 0, 0) != 1) {
            progress.Exit();
            RemoveFile(documentPath);
            return false;
        }
        FillPatientMarkers(patient, word, TodayText());
        FillSleepSummaryMarkers(summary, word);
        FillStageMarkers(word, stages);
        FillArousalMarkers(word, arousals);
        FillRespiratoryMarkers(word, respiratory);
        FillPositionMarkers(word, positions);
        FillDesaturationMarkers(word, desaturations);
        FillSpO2Markers(word, spo2);
        FillEcgMarkers(word, ecg);
        FillLegMovementMarkers(word, legs);
        // Takes the count first and the seconds second, the reverse of GetSnoreCount. Both have
        // the same type, so the compiler would not notice a swap.
        FillSnoreMarkers(snores, seconds, word);
        Step("REPORT_ID_LOADING_STRING_INSERT_PICTURE");
        InsertTrendPictures(word, m_fields.tmpDir / "TrendGraphCatche");
        Step("REPORT_ID_LOADING_STRING_DONE");
        if (ContainsRq600(m_fields.reportInfo)) {
            WritePressureWorkbook(word, outputFolder);
            // WritePressureWorkbook returns early when there is no pressure channel or the
            // workbook cannot be used, and the mark would then stay visible in the text.
            word.ReplaceText("[@excel]", "");
        }
        progress.Exit();
        return Finish(word, documentPath);
    } catch (const CReportStatisticsError& failure) {
        QEL_LOG_ERROR("report: %s", failure.what());
        progress.Exit();
        CMessageBox::ShowText(m_owner,
                              ReportText("REPORT_ID_TIP_REPORT_CREATE_FAILED") + "\n" + failure.what(), "",
                              MessageButtons::Ok, MessageIcon::Warning);
        // The CmyWord object was destroyed on the way out of the try block, before this removal of
        // the unfinished document.
        RemoveFile(documentPath);
        return false;
    }
}

// Embeds the pressure table at the "[@excel]" mark, or leaves the document alone. The recording is
// opened only to ask for channel 16; a null info, an empty path, a failed Open or a missing
// channel all leave hasPressure false. Past that check info cannot be null.
void CReportExport::WritePressureWorkbook(CmyWord& word, const std::filesystem::path& outputFolder) {
    const CReportInfo* info = m_fields.reportInfo;
    bool hasPressure = false;
    if (info != nullptr && !info->GetRawDataPath().empty()) {
        QEL::VY7::Buffer::CKXBuffer recording(3600, 0, 0);
        if (recording.Open(info->GetRawDataPath(), QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1)
            hasPressure = recording.HasChannel(16) == 1;
        recording.Close();
    }
    if (!hasPressure)
        return;
    const std::filesystem::path workbook = outputFolder / ("CPAP." + m_fields.excelExt);
    CmyExcel excel;
    if (excel.Open(workbook) != 1 || excel.SelectRange("A1", "B2") != 1)
        return;
    CReportStatistics pressure(info);
    pressure.m_nStartTime = m_fields.startTime;
    pressure.m_nEndTime = m_fields.endTime;
    std::vector<ReportPressureRow4> rows;
    pressure.GetPressureDistribution(rows);
    std::vector<std::vector<std::string>> preview;
    // The data starts in row 4 of the template, so k = 2 goes to row 6. SetCell counts columns
    // from 1 while the row array counts from 0, hence c - 1.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        for (int c = 1; c <= 4; ++c)
            excel.SetCell(4 + static_cast<int>(k), c, rows[k][static_cast<std::size_t>(c - 1)]);
        preview.emplace_back(rows[k].begin(), rows[k].end());
    }
    // Saved before the insertion, since InsertExcelObject is given the workbook by its path and
    // needs the new cells in the file.
    if (excel.Save() != 1)
        return;
    const std::filesystem::path picture = outputFolder / ".CPAP-preview.png";
    DrawTablePreview(preview, picture);
    word.InsertExcelObject("[@excel]", workbook, picture);
    RemoveFile(picture);
}

// Any family other than "WM5Titration" is treated as "Titration", and without a report info the
// language is "English". Templates then come from English/Titration under reportTempletDir, and
// the report goes to the Titration folder under analysisDir, which is made first because the
// copies need it.
void CReportExport::ExportVtltReport(const std::string& fileName, const std::string& family) {
    m_lastDocument.clear();
    const bool wm5 = family == "WM5Titration";
    const std::string kind = wm5 ? "WM5Titration" : "Titration";
    const std::string language = m_fields.reportInfo != nullptr ? m_fields.reportInfo->GetLang() : "English";
    const std::filesystem::path output = m_fields.analysisDir / kind;
    const std::filesystem::path templates = m_fields.reportTempletDir / language / kind;
    std::string why;
    if (!QEL::Util::CNoFollowFile::MakeFolder(output, why)) {
        // Told in its own words: it is no fault of the templates.
        QEL_LOG_ERROR("report: cannot make the report folder: %s", why.c_str());
        CMessageBox::ShowText(m_owner, ReportText("REPORT_ID_TIP_REPORT_CREATE_FAILED") + "\n" + why, "",
                              MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    const std::string workbookName = "CPAP." + m_fields.excelExt;
    // The workbook is replaced without asking; the user is asked only about the document. Unlike
    // in ExportReport, it stays in the folder afterwards.
    if (!CopyFile(templates / workbookName, output / workbookName, true)) {
        Message("REPORT_ID_TIP_WRONG_TEMPLATE");
        return;
    }
    if (PlaceTemplate(templates / fileName, output / fileName) != CopyResult::Copied)
        return;
    if (wm5)
        CreateAndShowWM5TitrateReport(output / fileName, output / workbookName);
    else
        CreateAndShowTitrateReport(output / fileName, output / workbookName);
}

bool CReportExport::CreateAndShowTitrateReport(const std::filesystem::path& documentPath,
                                               const std::filesystem::path& workbookPath) {
    CmyExcel excel;
    // Checked before the progress scope begins, so a workbook that cannot be used ends the export
    // without touching the progress window.
    if (excel.Open(workbookPath) != 1 || excel.SelectRange("A1", "B2") != 1)
        return false;
    ProgressScope progress(m_progress);
    try {
        Step("REPORT_ID_LOADING_STRING_TITRATE_DATA");
        if (m_trendWindow != nullptr)
            m_trendWindow->SaveTrendGraphs(1);
        CReportStatistics statistics(m_fields.reportInfo);
        statistics.m_nStartTime = m_fields.startTime;
        statistics.m_nEndTime = m_fields.endTime;
        ReportPatientInfo patient;
        statistics.GetPatientInfo(patient);
        ReportStageTable stages;
        ReportSleepSummary summary;
        statistics.GetSleepSummary(stages, summary);
        std::vector<ReportEventRow10> respiratory;
        statistics.GetRespiratoryStatistics(respiratory);
        std::vector<ReportEventRow10> spo2;
        statistics.GetSpO2Statistics(spo2);

        const std::filesystem::path vtltDb =
            std::filesystem::path(m_fields.reportInfo->GetGuidPath()) / "VtltDB";
        std::error_code error;
        // The titration figures are read from this file in the recording's folder. Without it the
        // export stops before the workbook is filled, and the window is closed ahead of the
        // message.
        if (!std::filesystem::is_regular_file(vtltDb, error)) {
            progress.Exit();
            CMessageBox::ShowFixedText(m_owner, "DB vtltDb is not exist", "", MessageButtons::Ok,
                                       MessageIcon::None);
            return false;
        }
        std::vector<ReportTitrationRow11> rows;
        statistics.GetTitrationStatistics(rows, vtltDb);
        std::vector<std::vector<std::string>> preview;
        // The data starts in row 5 here, not in row 4 as for the pressure table, and fills eleven
        // columns, A to K. The same rows are kept as text for the preview picture.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            for (int c = 1; c <= 11; ++c)
                excel.SetCell(5 + static_cast<int>(k), c, rows[k][static_cast<std::size_t>(c - 1)]);
            preview.emplace_back(rows[k].begin(), rows[k].end());
        }
        // Shades every second row beginning with the first: rows 5, 7, 9 and so on, over the same
        // columns A to K.
        for (std::size_t k = 0; k < rows.size(); k += 2) {
            const std::string row = std::to_string(5 + k);
            excel.FillRange("A" + row, "K" + row);
        }
        // This return and the next leave the window to the destructor of progress. The save must
        // succeed before the workbook is inserted by its path.
        if (excel.Save() != 1)
            return false;

        CmyWord word;
        if (word.Open(documentPath, 0, 0) != 1)
            return false;
        const std::filesystem::path picture = workbookPath.parent_path() / ".CPAP-preview.png";
        DrawTablePreview(preview, picture);
        // The mark is "excel" here, without the brackets used in WritePressureWorkbook, so it must
        // match the titration templates. The picture is needed only for this call and is removed
        // right after it.
        word.InsertExcelObject("excel", workbookPath, picture);
        RemoveFile(picture);
        Step("REPORT_ID_LOADING_STRING_INSERT_PICTURE");
        FillPatientMarkers(patient, word, TodayText());
        FillRespiratoryMarkers(word, respiratory);
        FillSpO2Markers(word, spo2);
        InsertTrendPictures(word, m_fields.tmpDir / "TrendGraphCatche");
        Step("REPORT_ID_LOADING_STRING_DONE");
        progress.Exit();
        return Finish(word, documentPath);
    } catch (const CReportStatisticsError& failure) {
        QEL_LOG_ERROR("report: %s", failure.what());
        progress.Exit();
        CMessageBox::ShowText(m_owner,
                              ReportText("REPORT_ID_TIP_REPORT_CREATE_FAILED") + "\n" + failure.what(), "",
                              MessageButtons::Ok, MessageIcon::Warning);
        RemoveFile(documentPath);
        return false;
    }
}

// The short form of the titration report: it fills the workbook with the pressure distribution and
// embeds it, but writes no patient or event markers and shows no progress window. Rows and columns
// are laid out as in WritePressureWorkbook, though without asking first whether the recording has
// a pressure channel.
bool CReportExport::CreateAndShowWM5TitrateReport(const std::filesystem::path& documentPath,
                                                  const std::filesystem::path& workbookPath) {
    CmyExcel excel;
    if (excel.Open(workbookPath) != 1 || excel.SelectRange("A1", "B2") != 1)
        return false;
    try {
        CReportStatistics statistics(m_fields.reportInfo);
        statistics.m_nStartTime = m_fields.startTime;
        statistics.m_nEndTime = m_fields.endTime;
        std::vector<ReportPressureRow4> rows;
        statistics.GetPressureDistribution(rows);
        std::vector<std::vector<std::string>> preview;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            for (int c = 1; c <= 4; ++c)
                excel.SetCell(4 + static_cast<int>(k), c, rows[k][static_cast<std::size_t>(c - 1)]);
            preview.emplace_back(rows[k].begin(), rows[k].end());
        }
        if (excel.Save() != 1)
            return false;
        CmyWord word;
        if (word.Open(documentPath, 0, 0) != 1)
            return false;
        // The leading dot keeps the picture out of ordinary listings on Unix while it exists. It
        // lies beside the workbook, in the output folder.
        const std::filesystem::path picture = workbookPath.parent_path() / ".CPAP-preview.png";
        DrawTablePreview(preview, picture);
        word.InsertExcelObject("excel", workbookPath, picture);
        RemoveFile(picture);
        return Finish(word, documentPath);
    } catch (const CReportStatisticsError& failure) {
        QEL_LOG_ERROR("report: %s", failure.what());
        CMessageBox::ShowText(m_owner,
                              ReportText("REPORT_ID_TIP_REPORT_CREATE_FAILED") + "\n" + failure.what(), "",
                              MessageButtons::Ok, MessageIcon::Warning);
        // The document placed by ExportVtltReport is removed, while the workbook copy stays in the
        // folder.
        RemoveFile(documentPath);
        return false;
    }
}

} // namespace QEL::VY7::Report
