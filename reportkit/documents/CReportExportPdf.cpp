// The PDF report of CReportExport: fixed pages of patient and record boxes,
// the stage table, summary charts, the event and oxygen tables, the charts
// over the night and, outside the main recorder family, the CPAP table.

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/PrivateProfile.h"
#include "reportkit/CExportCurves.h"
#include "reportkit/CReportStatistics.h"
#include "reportkit/ReportModule.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/documents/CPDFDocment.h"
#include "reportkit/documents/CReportExport.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/documents/WordMarkers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace QEL::VY7::Report {

namespace {

using QEL::Report::CPDFDocment;
using QEL::Report::PdfTable;
using QEL::UI::CMessageBox;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;

std::string T(const char* key) {
    return ReportText(key);
}

// Formats the current local time. The 64-byte buffer bounds the result: the two formats used here
// need 15 and 11 bytes with the terminator, and a longer format must still fit, because strftime
// leaves the buffer unspecified when it does not.
std::string NowText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Closes a grid table and frees it.
float Close(CPDFDocment& pdf, PdfTable* table, float thickness, const std::string* note = nullptr) {
    // Ownership moves to the unique_ptr before CloseTable runs, so the table is freed on return
    // and also if CloseTable throws. The caller's pointer is dead afterwards; ExportPDF assigns it
    // anew from CreateTable before the next use.
    std::unique_ptr<PdfTable> owned(table);
    return pdf.CloseTable(table, thickness, note);
}

} // namespace

// Works byte by byte, so bytes of 0x80 and above, such as those of UTF-8 text, pass unchanged.
// Each reserved byte becomes one "_", which keeps the length: "A/B..1" gives "A_B__1". Empty text
// stays empty, and the caller has to handle that case.
std::string PdfNameComponent(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        const bool reserved = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                              c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        out += reserved ? '_' : static_cast<char>(c);
    }
    // The search resumes at the replaced position, which now holds no dot, so the loop moves
    // forward and ends. "..." becomes "__.": the single dot left over is harmless inside a longer
    // name.
    for (std::size_t pos = out.find(".."); pos != std::string::npos; pos = out.find("..", pos))
        out.replace(pos, 2, "__");
    // A name of just one dot means the current folder, and the loop above only catches pairs.
    if (out == ".")
        out = "_";
    return out;
}

// A name nothing holds yet; a link, even one leading nowhere, holds its name.
std::filesystem::path UniquePdfPath(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return path;
    const std::string stem = path.stem().string();
    // Numbering starts at 2 because the plain name counts as the first: with a.pdf and a-2.pdf
    // taken, the result is a-3.pdf. Only the last extension is cut from the stem, so other dots in
    // the name survive, and the candidate always ends in .pdf.
    for (int n = 2;; ++n) {
        const std::filesystem::path candidate =
            path.parent_path() / (stem + "-" + std::to_string(n) + ".pdf");
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error)))
            return candidate;
    }
}

// Runs in three stages: the statistics and pictures are collected, the pages are drawn from top to
// bottom with cursor carrying the next free height, and the file is saved and shown. Apart from
// the pressure distribution, the statistics are read before drawing starts. Nothing is written to
// the PDF path until SaveToFile, so a statistics failure leaves no partial report, though pictures
// may already be in the temporary folder.
std::filesystem::path CReportExport::ExportPDF() {
    // Cleared first so that each early return leaves LastDocument() empty instead of naming the
    // previous export's file.
    m_lastDocument.clear();
    const CReportInfo* info = m_fields.reportInfo;
    if (info == nullptr)
        return {};
    try {
        CReportStatistics statistics(info);
        // The time range has to be in place before the first query, since all the figures of the
        // report come from this one object.
        statistics.m_nStartTime = m_fields.startTime;
        statistics.m_nEndTime = m_fields.endTime;
        ReportPatientInfo patient;
        statistics.GetPatientInfo(patient);
        const auto& p = patient.text;

        const std::string configured = QEL::Win32::GetPrivateProfileString("Report", "PdfOutputPath", "",
                                                                           m_fields.appDir / "CommonCfg.ini");
        std::error_code error;
        // The configured folder is used only if it is at most 260 bytes long and already exists as
        // a directory; otherwise analysisDir stays as the owner set it. An error while checking
        // counts as "not a directory". The assignment changes the object's own field, so it also
        // decides where the CPAP workbook is removed at the end and stays in force after this
        // call.
        if (!configured.empty() && configured.size() <= 260 &&
            std::filesystem::is_directory(configured, error))
            m_fields.analysisDir = configured;
        const std::string time = NowText("%Y%m%d%H%M%S");
        // p[11], the value printed under the serial number label below, leads the name: "12/7"
        // exported on 2 January 2024 at 03:04:05 gives 12_7-20240102030405.pdf. Without it the
        // time stands alone. The stamp has a resolution of one second, so UniquePdfPath settles a
        // second export within the same second.
        const std::string name = p[11].empty() ? time : PdfNameComponent(p[11]) + "-" + time;
        const std::filesystem::path path = UniquePdfPath(m_fields.analysisDir / (name + ".pdf"));

        ReportStageTable stages;
        ReportSleepSummary summary;
        // Zero means there is no sleep summary to report. The user is told and the export stops
        // before any picture is made.
        if (statistics.GetSleepSummary(stages, summary) == 0) {
            CMessageBox::Show(m_owner, "report_not_stagescoring_tip", "", MessageButtons::Ok,
                              MessageIcon::Warning);
            return {};
        }
        std::vector<ReportEventRow10> respiratory;
        statistics.GetRespiratoryStatistics(respiratory);
        std::vector<ReportPositionRow19> positions;
        statistics.GetRespiratoryByPosition(positions);
        std::vector<ReportTextPair> desaturations;
        statistics.GetDesaturationStatistics(desaturations);
        std::vector<ReportEventRow10> spo2;
        statistics.GetSpO2Statistics(spo2);
        std::int64_t seconds = 0;
        std::int64_t snores = 0;
        statistics.GetSnoreCount(seconds, snores);

        // Only the pictures written now: a picture folder refused as a link is never read.
        const std::vector<std::filesystem::path> written =
            ExportReportPictures(*info, stages, m_fields.tmpDir);
        const std::filesystem::path pictures = m_fields.tmpDir / "TrendGraphCatche";
        // Gives the path of Curve-<kind>.png if this export wrote it, else an empty path, so a
        // picture left by an earlier export is not picked up. Paths are compared as text, not as
        // files, so ExportReportPictures must return them built in the same form, from tmpDir and
        // TrendGraphCatche.
        auto curve = [&](int kind) {
            const std::filesystem::path picture = pictures / ("Curve-" + std::to_string(kind) + ".png");
            return std::find(written.begin(), written.end(), picture) != written.end()
                       ? picture
                       : std::filesystem::path();
        };

        // Without a known language Init has no font language to work with, so the export ends with
        // a message before the document is set up.
        if (m_fields.pdfLangType <= 0) {
            CMessageBox::Show(m_owner, "REPORT_ID_TIP_REPORT_CREATE_FAILED", "", MessageButtons::Ok,
                              MessageIcon::Warning);
            return {};
        }
        const unsigned model = static_cast<unsigned>(GetDeviceType(info->GetDeviceType().c_str()));
        // Selects the shorter layout: two event columns instead of six, no table by body position,
        // no position chart, and a later page break among the charts.
        const bool rq600a = IsRQ600A(model);

        CPDFDocment pdf;
        // Header picture, font path and title are assigned before Init and the first AddPage, so
        // both find them filled in.
        pdf.m_strHeaderPicture = m_fields.appDir / "pdfsuite" / "header.png";
        pdf.m_strFontPath = m_fields.appDir / "pdfsuite" / "arial.ttf";
        pdf.m_strHeaderTitle = T("pdf_report_title");
        pdf.Init(m_fields.pdfLangType);
        const float margin = 5;
        const float indent = 6;

        // Page 1.
        float cursor = pdf.AddPage();
        pdf.SetFontSize(15);
        // Labels and values are parallel lists, eight of each, so an entry added to one needs its
        // partner at the same place in the other. The returned height is dropped because the
        // record box starts from the same cursor + 5: the two boxes share one band of the page.
        pdf.DrawInfoBox(
            T("common_patient_info_basic"),
            {T("common_patient_info_name"), T("common_patient_info_gender"), T("common_patient_info_age"),
             T("ZD_Dlg_AdvancedSearch_IDC_CK_BIRTHDAY"), T("common_patient_info_height"),
             T("common_patient_info_weight"), T("BMI"), T("common_patient_info_id")},
            {p[0], p[1], p[2], p[3], MeasureWithUnit(p[4], "cm"), MeasureWithUnit(p[5], "kg"), p[6], p[10]},
            cursor + 5, margin, indent, 0.5f, 0);
        // The last argument changes from 0 to 1 for the second half-width box, and only this call
        // moves the cursor on. The empty string belongs to the doctor label, which is printed
        // without a value.
        cursor =
            pdf.DrawInfoBox(T("pdf_report_record_info"),
                            {T("pdf_report_record_trt"), T("pdf_report_record_info_sleep_bp"),
                             T("pdf_report_record_info_wake_bp"), T("common_patient_info_sn"),
                             T("common_patient_info_mrn"), T("pdf_report_record_info_date"),
                             T("pdf_report_record_info_doctor"), T("pdf_report_record_info_report_date")},
                            {summary.text[2], MeasureWithUnit(p[7], "mmHg"), MeasureWithUnit(p[8], "mmHg"),
                             p[11], p[9], p[12], "", NowText("%Y-%m-%d")},
                            cursor + 5, margin, indent, 0.5f, 1);
        pdf.SetFontSize(15);
        // Nine labels and nine values, matched by position. The summary indexes are out of
        // sequence because the values follow the order of the labels: lost time, the fourth label,
        // is text 13. Text 2 is missing here because the record box above already shows it.
        cursor = pdf.DrawKeyValueTable(
            T("pdf_report_stage_table_title"),
            {T("pdf_report_stage_table_light_off"), T("pdf_report_stage_table_light_on"),
             T("pdf_report_stage_table_inbed_time"), T("pdf_report_stage_table_lost_time"),
             T("pdf_report_stage_table_tst"), T("pdf_report_stage_table_se"),
             T("pdf_report_stage_table_sleep_latency"), T("pdf_report_stage_table_stage_changes"),
             T("pdf_report_stage_table_s_fragment_number")},
            {summary.text[0], summary.text[1], summary.text[3], summary.text[13], summary.text[4],
             summary.text[5], summary.text[6], summary.text[8], summary.text[11]},
            cursor, margin, indent, 0.8f);
        // Bar and pie are drawn at the same height with half width each, so only the second call
        // advances the cursor.
        pdf.DrawPicture(cursor, 0, 0.5f, curve(CExportCurves::SummaryBar));
        cursor = pdf.DrawPicture(cursor, 2, 0.5f, curve(CExportCurves::SummaryPie));

        // Respiratory events.
        pdf.SetFontSize(15);
        PdfTable* table = pdf.CreateTable(1, T("pdf_report_respiratory_table_title"), cursor, margin, 0.96f);
        pdf.SetFontSize(12);
        std::vector<std::string> names;
        std::vector<int> spans;
        // Holds the rows of the respiratory statistics to print, one for each table column after
        // the row labels. Hence names and spans have the same length and columns is one shorter.
        // In the full layout the label column has weight 2, which makes 8 units in all.
        std::vector<std::size_t> columns;
        if (rq600a) {
            names = {T(""), T("pdf_report_respiratory_table_apn"), T("pdf_report_respiratory_table_hyp")};
            spans = {1, 1, 1};
            columns = {3, 5};
        } else {
            names = {T(""),
                     T("pdf_report_respiratory_table_osa"),
                     T("pdf_report_respiratory_table_csa"),
                     T("pdf_report_respiratory_table_msa"),
                     T("pdf_report_respiratory_table_usa"),
                     T("pdf_report_respiratory_table_total_apn"),
                     T("pdf_report_respiratory_table_hyp")};
            spans = {2, 1, 1, 1, 1, 1, 1};
            columns = {0, 1, 2, 3, 4, 5};
        }
        pdf.DrawTableHeader(table, names, spans, 0);
        const std::vector<int> fourRows = {1, 1, 1, 1};
        pdf.DrawRowStripes(table, fourRows);
        // The same function draws both kinds of heading: here 0 goes with column spans for the top
        // row and 1 with row weights for the labels down the side. The four labels match the four
        // texts read in the loop below.
        pdf.DrawTableHeader(
            table,
            {T("pdf_report_table_share_sub_title_time"),
             T("pdf_report_table_share_sub_title_index") + T("pdf_report_table_share_sub_title_index_unit"),
             T("pdf_report_table_share_sub_title_mean_event"),
             T("pdf_report_table_share_sub_title_longest_event")},
            fourRows, 1);
        // The statistics hold one row per event type, while the table shows one line per measure,
        // so the loops turn them round: the outer one picks the measure and the inner one the
        // event type. A missing event type gives a blank cell and keeps the columns aligned.
        for (std::size_t text = 0; text < 4; ++text) {
            std::vector<std::string> values;
            for (std::size_t row : columns)
                values.push_back(row < respiratory.size() ? respiratory[row][text] : "");
            pdf.DrawTableRow(fourRows, table, values, spans);
        }
        char snoreIndex[32];
        // Snores per hour of the counted time: 150 snores in 27000 seconds are 150 / 7.5 = 20.0.
        // Zero seconds gives 0.0 instead of a division by zero.
        const double hours = static_cast<double>(seconds) / 3600.0;
        std::snprintf(snoreIndex, sizeof snoreIndex, "%.1f",
                      hours > 0 ? static_cast<double>(snores) / hours : 0.0);
        // The AHI is the second text of row 6, the row after those used as columns; with fewer
        // than seven rows it is shown as "0".
        const std::string note = "AHI:" + (respiratory.size() > 6 ? respiratory[6][1] : std::string("0")) +
                                 "   " + T("pdf_report_snore_table_index") + ":" + snoreIndex + " " +
                                 T("pdf_report_snore_table_times") + ":" + std::to_string(snores);
        Close(pdf, table, 1, &note);

        // Page 2.
        cursor = pdf.AddPage();
        // When this table is left out, the cursor is still the one AddPage returned, so the oxygen
        // table starts at the top of the page.
        if (!rq600a) {
            pdf.SetFontSize(15);
            table = pdf.CreateTable(1, T("pdf_report_respiratory_table_title"), cursor, margin, 0.96f);
            pdf.SetFontSize(12);
            // Both heading lines must add up to the same width: 4 + 5 x 2 = 14 here, and 4 + 10 x
            // 1 = 14 in the line below. That puts a count and an index column under each position.
            const std::vector<int> first = {4, 2, 2, 2, 2, 2};
            pdf.DrawTableHeader(table,
                                {T(""), T("daq_curve_position_supine"), T("daq_curve_position_prostrate"),
                                 T("daq_curve_position_left"), T("daq_curve_position_right"),
                                 T("daq_curve_position_unsure")},
                                first, 0);
            pdf.SetFontSize(9);
            std::vector<std::string> second = {T("pdf_report_respiratory_table_sub_title")};
            std::vector<int> secondSpans = {4};
            for (int k = 0; k < 5; ++k) {
                second.push_back(T("pdf_report_table_share_sub_title_time"));
                second.push_back(T("pdf_report_table_share_sub_title_index"));
                secondSpans.push_back(1);
                secondSpans.push_back(1);
            }
            pdf.DrawTableHeader(table, second, secondSpans, 0);
            pdf.SetFontSize(12);
            // Eight lines: the total duration and the seven pairs below. A line added to the table
            // has to be counted here and labelled in the side heading.
            const std::vector<int> eightRows(8, 1);
            pdf.DrawRowStripes(table, eightRows);
            pdf.DrawTableHeader(
                table,
                {T("pdf_report_table_share_sub_title_total_duration"), T("pdf_report_respiratory_table_osa"),
                 T("pdf_report_respiratory_table_csa"), T("pdf_report_respiratory_table_msa"),
                 T("pdf_report_respiratory_table_usa"), T("pdf_report_respiratory_table_total_apn"),
                 T("pdf_report_respiratory_table_hyp"), T("pdf_report_table_share_sub_title_total")},
                eightRows, 1);
            std::vector<std::string> times;
            // Index k must follow the order of the position headings, from supine to unsure. The
            // duration is one text per position, so this line uses the wide spans of the top
            // heading rather than the split ones.
            for (std::size_t k = 0; k < 5; ++k)
                times.push_back(k < positions.size() ? positions[k][0] : "");
            pdf.DrawTableRow(eightRows, table, times, first);
            // Places of count and index within a position's row, listed in the order of the side
            // labels. They do not rise steadily: hypopnea, at 7 and 8, is printed after total
            // apnea, at 11 and 12. Texts 13 to 16 are not shown.
            const std::pair<int, int> pairs[] = {{1, 2}, {3, 4}, {5, 6}, {9, 10}, {11, 12}, {7, 8}, {17, 18}};
            for (const auto& [count, index] : pairs) {
                std::vector<std::string> values;
                for (std::size_t k = 0; k < 5; ++k) {
                    values.push_back(k < positions.size() ? positions[k][static_cast<std::size_t>(count)]
                                                          : "");
                    values.push_back(k < positions.size() ? positions[k][static_cast<std::size_t>(index)]
                                                          : "");
                }
                pdf.DrawTableRow(eightRows, table, values, secondSpans);
            }
            cursor = Close(pdf, table, 1);
        }

        // Oxygen desaturation.
        pdf.SetFontSize(15);
        table = pdf.CreateTable(1, T("pdf_report_oxygen_desaturation_table_title"), cursor, margin, 0.96f);
        pdf.SetFontSize(12);
        const std::vector<int> threeColumns = {1, 1, 1};
        pdf.DrawTableHeader(
            table,
            {"", T("pdf_report_table_share_sub_title_time"), T("pdf_report_table_share_sub_title_index")},
            threeColumns, 0);
        const std::vector<int> twoRows = {1, 1};
        pdf.DrawRowStripes(table, twoRows);
        pdf.DrawTableHeader(table, {T("W") + T("pdf_report_table_share_sub_title_after_fall_sleep"), T("S")},
                            twoRows, 1);
        // "S" is sleep: the total pair (pair 2 is REM only).
        for (std::size_t pair : {std::size_t{0}, std::size_t{3}}) {
            // A missing pair falls back to an empty one, so the line is still drawn and the table
            // keeps its two rows.
            const ReportTextPair values =
                pair < desaturations.size() ? desaturations[pair] : ReportTextPair{};
            pdf.DrawTableRow(twoRows, table, {values[0], values[1]}, threeColumns);
        }
        cursor = Close(pdf, table, 1);

        // SpO2.
        pdf.SetFontSize(15);
        table = pdf.CreateTable(1, T("pdf_report_spo2_table_title"), cursor, margin, 0.96f);
        pdf.SetFontSize(12);
        // The widths add up to 9 units, and the subtitle line further down has to keep that sum.
        const std::vector<int> spo2Columns = {3, 2, 2, 2};
        pdf.DrawTableHeader(table, {"", T("W"), T("S"), T("pdf_report_table_share_sub_title_total")},
                            spo2Columns, 0);
        // Ten lines: maximum, mean and minimum, one subtitle, then six saturation ranges. The
        // blank fourth side label leaves room for the subtitle line, which brings its own text.
        const std::vector<int> tenRows(10, 1);
        pdf.DrawRowStripes(table, tenRows);
        pdf.DrawTableHeader(table,
                            {T("pdf_report_spo2_table_max"), T("pdf_report_spo2_table_mean"),
                             T("pdf_report_spo2_table_min"), T(""), T("90%-100%"), T("80%-90%"), T("70%-80%"),
                             T("60%-70%"), T("50%-60%"), T("<50%")},
                            tenRows, 1);
        // Only the row is checked against the data; the text index must lie within the row, and
        // the loops here use 0 to 8.
        auto spo2Text = [&](std::size_t row, std::size_t text) {
            return row < spo2.size() ? spo2[row][text] : std::string();
        };
        // Wake, sleep (NREM and REM; row 2 is REM only) and all.
        for (std::size_t text = 0; text < 3; ++text)
            pdf.DrawTableRow(tenRows, table, {spo2Text(0, text), spo2Text(3, text), spo2Text(4, text)},
                             spo2Columns);
        // The spans 2 + 7 + 0 + 0 keep the 9 units of the table but let the subtitle run across
        // the value columns.
        pdf.DrawTableRow(tenRows, table, {T("pdf_report_spo2_table_sub_title"), "", ""}, {2, 7, 0, 0});
        // Texts 3 to 8 are the six ranges, in the order of the side labels from 90%-100% down to
        // <50%.
        for (std::size_t text = 3; text < 9; ++text)
            pdf.DrawTableRow(tenRows, table, {spo2Text(0, text), spo2Text(3, text), spo2Text(4, text)},
                             spo2Columns);
        cursor = Close(pdf, table, 1);

        // Charts over the night.
        cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::SleepStage));
        // Where the page breaks depends on the layout. With the position table on page 2, only the
        // sleep stage and position charts follow there and the other four go to a new page.
        // Without it, snore and respiratory charts still go on page 2, and the new page starts
        // with SpO2.
        if (!rq600a) {
            pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::Position));
            cursor = pdf.AddPage();
            cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::Snore));
            cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::Respiratory));
        } else {
            cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::Snore));
            cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::Respiratory));
            cursor = pdf.AddPage();
        }
        cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::SpO2));
        cursor = pdf.DrawPicture(cursor, 1, 1.0f, curve(CExportCurves::OxygenDesaturation));

        // CPAP pressure, outside the main recorder family only.
        if (!IsVY7(model) && !info->GetRawDataPath().empty()) {
            // The recording is opened only to ask whether it has channel 16. The inner block ends
            // the buffer's life before the pressure distribution is queried, and Close runs
            // whether or not Open succeeded. A recording that cannot be opened just leaves the
            // table out.
            bool hasPressure = false;
            {
                QEL::VY7::Buffer::CKXBuffer recording(3600, 0, 0);
                if (recording.Open(info->GetRawDataPath(), QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr,
                                   0) == 1)
                    hasPressure = recording.HasChannel(16) == 1;
                recording.Close();
            }
            if (hasPressure) {
                std::vector<ReportPressureRow4> rows;
                statistics.GetPressureDistribution(rows);
                pdf.SetFontSize(15);
                table = pdf.CreateTable(0, T("pdf_report_cpap_pressure_distribution_chart"), cursor, margin,
                                        0.96f);
                pdf.SetFontSize(12);
                // The first width is 0 because these lines have no side labels, yet the heading
                // still needs its empty first entry. The four texts of each row fill the other
                // columns.
                const std::vector<int> cpapColumns = {0, 1, 1, 1, 1};
                pdf.DrawTableHeader(table,
                                    {T(""), T("pdf_report_cpap_pressure"), T("pdf_report_cpap_time"),
                                     T("pdf_report_cpap_pressure"),
                                     T("pdf_report_cpap_total_time_percentage")},
                                    cpapColumns, 0);
                // One weight per pressure row, so this table grows with the data, unlike the fixed
                // ones above.
                const std::vector<int> unitRows(rows.size(), 1);
                pdf.DrawRowStripes(table, unitRows);
                for (const ReportPressureRow4& row : rows)
                    pdf.DrawTableRow(unitRows, table, {row[0], row[1], row[2], row[3]}, cpapColumns);
                cursor = Close(pdf, table, 1);
            }
        }

        pdf.m_strPageNumberFormat = "%d / %d";
        // If saving fails, the message names the path that could not be written, and
        // LastDocument() stays empty.
        if (!pdf.SaveToFile(path)) {
            CMessageBox::ShowText(m_owner,
                                  ReportText("REPORT_ID_TIP_REPORT_CREATE_FAILED") + "\n" + path.string(), "",
                                  MessageButtons::Ok, MessageIcon::Warning);
            return {};
        }
        // Recorded only once the file is saved, and before it is shown.
        m_lastDocument = path;
        ShowDocument(m_owner, path);
        std::string why;
        // Removes the pressure workbook, CPAP.xlsx with the default extension, from the output
        // folder. The reason text is not looked at, so a failed removal does not change the
        // result: the PDF is already written.
        QEL::Util::CNoFollowFile::Remove(m_fields.analysisDir / ("CPAP." + m_fields.excelExt), why);
        return path;
    } catch (const CReportStatisticsError& failure) {
        // Reached when a statistics query throws. All queries come before SaveToFile, so no PDF
        // exists at this point; the cause goes to the log and, below the general text, into the
        // message.
        QEL_LOG_ERROR("report: %s", failure.what());
        CMessageBox::ShowText(m_owner,
                              ReportText("REPORT_ID_TIP_REPORT_CREATE_FAILED") + "\n" + failure.what(), "",
                              MessageButtons::Ok, MessageIcon::Warning);
        return {};
    }
}

} // namespace QEL::VY7::Report
