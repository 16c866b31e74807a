/*
 * Draws the chart pictures of a study report and saves them as image files. ExportReportPictures
 * drives the work: it derives the time range from the recording start and the duration text,
 * builds one CExportCurves, feeds stage minutes to the summary bar and pie, then runs the charts
 * that read the analysis database or the recording. An export builds its own chart object, fills
 * it and writes it to the path for its kind. The picture folder, X range and device model are
 * shared state, and the model has to be set before the stage and respiratory charts, which pick
 * their series by it.
 */
#include "reportkit/CExportCurves.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/COleDate.h"
#include "platform/log/CQelLog.h"
#include "reportcharts/CReportChartsBarCtrl.h"
#include "reportcharts/CReportChartsHistogramEvtCtrl.h"
#include "reportcharts/CReportChartsLineCtrl.h"
#include "reportcharts/CReportChartsPieCtrl.h"
#include "reportcharts/CReportChartsRangeBarEvtCtrl.h"
#include "reportcharts/CReportChartsRangeBarSleepCtrl.h"
#include "reportkit/ReportModule.h"
#include "reportkit/ReportTexts.h"
#include "studystore/CBPIFragmentDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageFragmentDao.h"

#include <QBrush>
#include <QColor>

#include <cmath>
#include <cstdio>
#include <memory>

namespace QEL::VY7::Report {

namespace fs = std::filesystem;
using namespace QEL::VY7::ReportCharts;

namespace {

// Passed to the Init call of the charts below, so that the titles come out at one size across the
// report's pictures.
constexpr float kTitleFontSize = 32.0f;

// A text that is not a date-time at all stands for 0, one whose fields name
// no real date for -1 (as the date parser's type mismatch and other failures).
double RangeDate(const std::string& text) {
    double oleDate = 0.0;
    if (ParseStudyDateTime(text, oleDate))
        return oleDate;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Six converted fields mean the text has the shape of a date-time even though the parser
    // refused it. So "2024-13-01 10:00:00" gives -1, while "abc" converts nothing and falls
    // through to 0.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6)
        return -1.0;
    return 0.0;
}

// Chooses between the long and short series sets: these models get R and N1 to N3 in the stage
// charts and RERA and CSB in the respiratory chart, others a shorter list.
bool IsJ8ProOrElite(unsigned code) {
    return IsVY7J8Pro(code) || IsVY7J8Elite(code);
}

} // namespace

// The end text comes before the start text. Both are strings, so swapped arguments still compile
// and merely turn the X range round. The study info is copied into m_info, so the caller's object
// need not outlive this one.
CExportCurves::CExportCurves(const CReportInfo& info, const fs::path& tmpDir, const std::string& endText,
                             const std::string& startText)
    : m_pictureFolder(tmpDir / "TrendGraphCatche" / ""), m_xStart(RangeDate(startText)),
      m_xEnd(RangeDate(endText)), m_info(info) {
    // The pictures' own folder: emptied, or made. Anything else in its place
    // (a link another user of a shared data root put there) is removed
    // itself, never followed, and a link such a user may have put on the way
    // to it is refused.
    const fs::path folder = tmpDir / "TrendGraphCatche";
    std::string why;
    if (!QEL::Util::CNoFollowFile::Remove(folder, why) ||
        !QEL::Util::CNoFollowFile::MakeFolder(folder, why)) {
        QEL_LOG_ERROR("report: the picture folder cannot be made: %s", why.c_str());
        // The cleared folder is the mark of failure. GetPicturePath then answers with an empty
        // path for each kind, and ExportReportPictures, which lists only regular files, leaves
        // those pictures out.
        m_pictureFolder.clear();
    }
}

// The position in the table is the chart kind, so the order has to follow ChartKind: entry 0 is
// the sleep stage title, 3 is SpO2, 31 the summary bar and 32 the summary pie. A key inserted in
// the middle would shift the titles behind it.
std::string CExportCurves::GetChartTitle(int kind) {
    static const char* const kKeys[] = {"chart_sleep_stage_title",
                                        "chart_simple_stage_title",
                                        "chart_position_title",
                                        "chart_spo2_title",
                                        "chart_oxygen_desaturation_event_title",
                                        "chart_snore_event_title",
                                        "chart_respiratory_event_title",
                                        "chart_osa_event_title",
                                        "chart_csa_event_title",
                                        "chart_msa_event_title",
                                        "chart_usa_event_title",
                                        "chart_rera_event_title",
                                        "chart_csb_event_title",
                                        "chart_hyp_event_title",
                                        "chart_arousal_event_title",
                                        "chart_plm_event_title",
                                        "chart_lm_event_title",
                                        "chart_rm_event_title",
                                        "chart_ecg_event_title",
                                        "chart_bradycardia_event_title",
                                        "chart_tachycardia_event_title",
                                        "chart_wide_complex_qrs_event_title",
                                        "chart_narrow_complex_qrs_event_title",
                                        "chart_cardiac_arrest_event_title",
                                        "chart_ptt_title",
                                        "chart_bp_title",
                                        "chart_st_ratio_title",
                                        "chart_st_value_title",
                                        "chart_vtlt_pressure_title",
                                        "chart_vtlt_leak_title",
                                        "chart_vtlt_flow_title",
                                        "chart_summary_bar_title",
                                        "chart_summary_pie_title"};
    if (kind < 0 || kind >= static_cast<int>(std::size(kKeys)))
        return ReportText("");
    return ReportText(kKeys[kind]);
}

std::string CExportCurves::GetPictureName(int kind) const {
    return "Curve-" + std::to_string(kind) + "." + m_pictureType;
}

fs::path CExportCurves::GetPicturePath(int kind) const {
    // Without the check an empty folder joined with the name would give the relative path
    // "Curve-4.png", and the picture would land in the current working directory.
    return m_pictureFolder.empty() ? fs::path() : m_pictureFolder / GetPictureName(kind);
}

fs::path CExportCurves::AnalysisDbPath() const {
    // The exports test this path with is_regular_file before they open a DAO on it. A study with
    // no analysis database therefore still goes through the chart code, just without data.
    return fs::path(m_info.GetGuidPath()) / m_info.GetAnalysisName() / "SingleAnalysis";
}

std::int64_t CExportCurves::RangeMs() const {
    const double days =
        QEL::Util::COleDate::ToLinearDays(m_xEnd) - QEL::Util::COleDate::ToLinearDays(m_xStart);
    // Rounds to whole seconds before going to milliseconds, which removes the noise of fractional
    // days: 0.3125 days gives 27000 s and so 27000000. The result is negative when the end lies
    // before the start, and callers have to cope with that.
    return std::llround(days * 86400.0) * 1000;
}

// Draws the values as passed and reads neither the database, the X range nor the device model.
// That is why ExportReportPictures can call it before SetDeviceType.
int CExportCurves::ExportSummaryBar(int kind, const std::vector<_ReportChartsInfo>& values) {
    auto chart = std::make_unique<CReportChartsBarCtrl>();
    chart->InitChartBarCtrl(GetChartTitle(kind), 1, kTitleFontSize, 8, 1);
    chart->AddDataPoints(values);
    return chart->ExportChart(GetPicturePath(kind));
}

int CExportCurves::ExportSummaryPie(int kind, const std::vector<_ReportChartsInfo>& values) {
    auto chart = std::make_unique<CReportChartsPieCtrl>();
    chart->InitChartPieCtrl(GetChartTitle(kind), 1, kTitleFontSize, 3);
    chart->AddDataPoints(values);
    return chart->ExportChart(GetPicturePath(kind));
}

int CExportCurves::ExportEventHistogram(int kind) {
    // Only these two kinds map to an event type below; any other returns 0 before a chart is made.
    if (kind != OxygenDesaturation && kind != Snore)
        return 0;
    std::vector<Entity::EventsLog> events;
    std::error_code error;
    if (fs::is_regular_file(AnalysisDbPath(), error)) {
        QEL::VY7::DAL::CEventsLogDao dao(AnalysisDbPath());
        // Event type 4 is desaturation and 6 is snoring, the same numbers the report statistics
        // use when they query EventsLogTable.
        dao.GetAllEventLog(events, kind == OxygenDesaturation ? 4 : 6, -1);
    }
    // AddSeries takes two parallel arrays, so entry i of both must belong to the same event. With
    // no events the count is 0, the arrays are not to be read, and the picture is still exported.
    std::vector<int> durations;
    std::vector<int> starts;
    for (const auto& event : events) {
        durations.push_back(event.Duration);
        starts.push_back(event.StartTime);
    }
    auto chart = std::make_unique<CReportChartsHistogramEvtCtrl>();
    chart->InitChartVirtualEvtCtrl(GetChartTitle(kind), kTitleFontSize, 8, 1);
    chart->SetXAxisRange(m_xStart, m_xEnd, m_divisions);
    chart->AddSeries(static_cast<int>(events.size()), durations.data(), starts.data(), 1);
    return chart->ExportChart(GetPicturePath(kind));
}

int CExportCurves::ExportPositionChart() {
    std::vector<Entity::BPIFragment> runs;
    std::error_code error;
    if (fs::is_regular_file(AnalysisDbPath(), error)) {
        QEL::VY7::DAL::CBPIFragmentDao dao(AnalysisDbPath());
        dao.GetAllInfo(runs);
    }
    std::vector<_ReportChartsVirtualInfo> records;
    for (const auto& run : runs) {
        // Turns the stored position code into a height on the Y axis: 1 becomes 2 (Prone), 2
        // becomes 3 (Supine), 4 and 5 keep their number (Left, Right). Any other code, 3 included,
        // stays at 1 (Unsure). The labels mapped further down must be changed together with this
        // switch.
        double level = 1.0;
        switch (run.PositionValue) {
            case 1:
                level = 2.0;
                break;
            case 2:
                level = 3.0;
                break;
            case 4:
                level = 4.0;
                break;
            case 5:
                level = 5.0;
                break;
            default:
                break;
        }
        records.push_back({level, static_cast<double>(run.StartTime), static_cast<double>(run.EndTime)});
    }
    // With no position runs, or no database, one record of zero length at level 0 is passed, so
    // AddDatas is not called with an empty list.
    if (records.empty())
        records.push_back({0.0, 0.0, 0.0});
    auto chart = std::make_unique<CReportChartsLineCtrl>();
    chart->InitChartLineCtrl(GetChartTitle(Position), kTitleFontSize, 1, 1);
    chart->SetLineProperty(QBrush(QColor(8, 101, 169)), 2.0, 1, 0);
    chart->SetXAxisRange(m_xStart, m_xEnd, m_divisions);
    chart->AddDatas(records);
    // The highest level is 5, so the upper limit of 5.3 keeps a line at Right just below the edge
    // of the plot.
    chart->SetYFixedDisplayRange(0.0, 5.3, 1.0);
    chart->MapAxisValueToValue(0, "");
    chart->MapAxisValueToValue(1, "Unsure");
    chart->MapAxisValueToValue(2, "Prone");
    chart->MapAxisValueToValue(3, "Supine");
    chart->MapAxisValueToValue(4, "Left");
    chart->MapAxisValueToValue(5, "Right");
    chart->Redraw();
    return chart->ExportChart(GetPicturePath(Position));
}

int CExportCurves::ExportSpO2Chart(int kind) {
    QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
    const fs::path guid(m_info.GetGuidPath());
    bool opened = false;
    // The folders are tried in order and the first that opens wins: the raw data path named by the
    // study info, then SD_RawData, then PC_RawData in the record folder. An empty raw data path is
    // skipped.
    for (const fs::path& folder :
         {fs::path(m_info.GetRawDataPath()), guid / "SD_RawData", guid / "PC_RawData"}) {
        if (!folder.empty() &&
            recording.Open(folder, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1) {
            opened = true;
            break;
        }
    }
    if (!opened)
        return 0;
    if (kind != SpO2) {
        recording.Close();
        return 0;
    }
    const std::int64_t length = RangeMs();
    // The read buffer time is in seconds and the positions are in milliseconds. The lower bound of
    // 1 keeps the step above zero; a step of 0 would leave the loop below running forever.
    const std::int64_t step = static_cast<std::int64_t>(std::max(1, recording.GetReadBufTime())) * 1000;
    auto chart = std::make_unique<CReportChartsLineCtrl>();
    chart->InitChartLineCtrl(GetChartTitle(kind), kTitleFontSize, 1, 1);
    chart->SetLineProperty(QBrush(QColor(128, 0, 0)), 1.0, 0, 0);
    chart->SetXAxisRange(m_xStart, m_xEnd, m_divisions);
    // Positions are narrowed to int for the buffer calls, so the range stops at 0x7FFFFFFF ms,
    // about 24.8 days. The loop counter itself has 64 bits, so p + step cannot overflow. A zero or
    // negative range skips the loop and leaves a chart without a curve.
    const std::int64_t end = std::min<std::int64_t>(length, 0x7FFFFFFF);
    for (std::int64_t p = 0; p < end; p += step) {
        int timeCount = 0;
        const int* times = recording.GetDeviceTime(static_cast<int>(p), timeCount);
        int sampleCount = 0;
        const std::uint16_t* samples = recording.GetData(
            21, static_cast<int>(p), static_cast<int>(std::min(p + step, end)), sampleCount);
        // Times and samples come from separate calls and may differ in number. The smaller count
        // keeps both arrays within bounds: 3600 times with 3598 samples plot 3598 points.
        const int count = std::min(timeCount, sampleCount);
        if (times != nullptr && samples != nullptr && count > 0)
            chart->AddDatas(count, samples, times, 1);
    }
    recording.Close();
    chart->SetYFixedDisplayRange(70.0, 100.0, 5.0);
    chart->Redraw();
    return chart->ExportChart(GetPicturePath(kind));
}

int CExportCurves::ExportStageChart(int kind) {
    const bool full = IsJ8ProOrElite(m_deviceType);
    auto chart = std::make_unique<CReportChartsRangeBarSleepCtrl>();
    // The title follows the device model while the file name follows kind. Called with SleepStage
    // for a model with the short set, this writes Curve-0.png under the simple stage title.
    chart->InitChartBarCtrl(GetChartTitle(full ? SleepStage : SimpleStage), 0, kTitleFontSize, 8, 1);
    chart->SetXAxisRange(m_xStart, m_xEnd, m_divisions);
    std::vector<Entity::StageInfo> runs;
    std::error_code error;
    if (fs::is_regular_file(AnalysisDbPath(), error)) {
        QEL::VY7::DAL::CSleepStageFragmentDao dao(AnalysisDbPath());
        const std::int64_t length = std::min<std::int64_t>(RangeMs(), 0x7FFFFFFF);
        // Together with the cap above, this holds the length within 0 to 0x7FFFFFFF before it
        // becomes an int. A reversed range gives 0 instead of a negative end.
        dao.Update(0, static_cast<int>(std::max<std::int64_t>(0, length)), IsVY7(m_deviceType) ? 3 : 4);
        dao.GetStages(runs, -1);
    }
    chart->AddVirualSeries(1, "?");
    chart->AddVirualSeries(2, "W");
    chart->AddVirualSeries(3, "");
    chart->AddVirualSeries(4, full ? "R" : "S");
    if (full) {
        chart->AddVirualSeries(5, "");
        chart->AddVirualSeries(6, "N1");
        chart->AddVirualSeries(7, "N2");
        chart->AddVirualSeries(8, "N3");
    }
    std::vector<_ReportChartsVirtualInfo> records;
    // The stage subtype serves as the record's level, so it has to use the numbering of the series
    // added above, where 2 is W and, for the long set, 6 to 8 are N1 to N3.
    for (const auto& run : runs)
        records.push_back({static_cast<double>(run.SleepStageSubType), static_cast<double>(run.StartTime),
                           static_cast<double>(run.EndTime)});
    chart->AddDatas(records);
    return chart->ExportChart(GetPicturePath(kind));
}

std::vector<std::string> CExportCurves::RespiratorySeriesNames(unsigned deviceType) {
    std::vector<std::string> names = {"*APN", "HYP"};
    // RQ600A stops at two names, other models get five, and J8 Pro or Elite seven. The names must
    // match those in ExportRespiratoryChart's subtype table letter for letter, since that chart
    // selects its series by comparing them.
    if (!IsRQ600A(deviceType)) {
        names.insert(names.end(), {"OSA", "CSA", "MSA"});
        if (IsJ8ProOrElite(deviceType))
            names.insert(names.end(), {"RERA", "CSB"});
    }
    return names;
}

int CExportCurves::ExportRespiratoryChart(int kind) {
    auto chart = std::make_unique<CReportChartsRangeBarEvtCtrl>();
    chart->InitChartRangeBarCtrl(GetChartTitle(kind), 0, kTitleFontSize, 8, 1);
    chart->SetXAxisRange(m_xStart, m_xEnd, m_divisions);
    if (kind == Respiratory) {
        // Pairs each series name with its event subtype number, and its order is the order in
        // which series are added. A name missing from RespiratorySeriesNames for the model is
        // skipped, so a new series needs an entry in both places.
        static const std::pair<const char*, int> kSubtypes[] = {
            {"*APN", 8}, {"HYP", 4}, {"OSA", 1}, {"CSA", 2}, {"MSA", 3}, {"RERA", 9}, {"CSB", 10}};
        const std::vector<std::string> names = RespiratorySeriesNames(m_deviceType);
        std::error_code error;
        const bool haveDb = fs::is_regular_file(AnalysisDbPath(), error);
        for (const auto& [name, subtype] : kSubtypes) {
            if (std::find(names.begin(), names.end(), name) == names.end())
                continue;
            std::vector<Entity::EventsLog> events;
            if (haveDb) {
                QEL::VY7::DAL::CEventsLogDao dao(AnalysisDbPath());
                dao.GetAllEventLog(events, 5, subtype);
            }
            if (events.empty()) {
                // A subtype with no events still adds its named series, so the rows of the chart
                // depend on the model alone and not on what the night contained.
                chart->AddSeries(0, nullptr, nullptr, name, 1);
                continue;
            }
            std::vector<int> durations;
            std::vector<int> starts;
            for (const auto& event : events) {
                durations.push_back(event.Duration);
                starts.push_back(event.StartTime);
            }
            chart->AddSeries(static_cast<int>(events.size()), durations.data(), starts.data(), name, 1);
        }
    }
    return chart->ExportChart(GetPicturePath(kind));
}

std::vector<fs::path> ExportReportPictures(const CReportInfo& info, const ReportStageTable& stages,
                                           const fs::path& tmpDir) {
    const unsigned model = static_cast<unsigned>(GetDeviceType(info.GetDeviceType().c_str()));
    double start = 0.0;
    std::string startText = info.GetSDStartTime();
    // The end starts out equal to the start. If the start text cannot be parsed, both ends stay
    // the same and the charts get a range of zero length.
    std::string endText = startText;
    if (ParseStudyDateTime(startText, start)) {
        // Fields that sscanf cannot read stay 0. "07:30:00" gives 27000 s, and an unreadable
        // duration leaves the end at the start.
        int h = 0, m = 0, s = 0;
        std::sscanf(info.GetDuration().c_str(), "%d:%d:%d", &h, &m, &s);
        const std::int64_t seconds = static_cast<std::int64_t>(h) * 3600 + m * 60 + s;
        endText = StudyDateTimeText(QEL::Util::COleDate::AddMs(start, seconds * 1000));
    }
    CExportCurves curves(info, tmpDir, endText, startText);

    // Goes through text to round to one decimal, so the charts get the rounded figure: "01:30:20"
    // is 90.333 minutes and becomes 90.3.
    const auto minutes = [&](int index) {
        int h = 0, m = 0, s = 0;
        std::sscanf(stages.text[static_cast<std::size_t>(index)].c_str(), "%d:%d:%d", &h, &m, &s);
        char text[32];
        std::snprintf(text, sizeof(text), "%.1f", h * 60.0 + m + s / 60.0);
        return std::atof(text);
    };
    const bool full = IsJ8ProOrElite(model);
    std::vector<_ReportChartsInfo> values;
    values.push_back({"W", minutes(0), 0, 0});
    values.push_back({full ? "R" : "S", minutes(6), 0, 0});
    if (full) {
        values.push_back({"N1", minutes(3), 0, 0});
        values.push_back({"N2", minutes(4), 0, 0});
        values.push_back({"N3", minutes(5), 0, 0});
    }
    values.push_back({"?", minutes(2), 0, 0});

    curves.ExportSummaryBar(CExportCurves::SummaryBar, values);
    curves.ExportSummaryPie(CExportCurves::SummaryPie, values);
    // Must come before the stage and respiratory charts, which would otherwise pick their series
    // by the member's default model.
    curves.SetDeviceType(model);
    curves.ExportEventHistogram(CExportCurves::OxygenDesaturation);
    curves.ExportEventHistogram(CExportCurves::Snore);
    curves.ExportPositionChart();
    curves.ExportSpO2Chart(CExportCurves::SpO2);
    curves.ExportStageChart(CExportCurves::SleepStage);
    curves.ExportRespiratoryChart(CExportCurves::Respiratory);

    std::vector<fs::path> written;
    std::error_code error;
    // The return codes of the exports are not used; a picture counts when its file exists. Since
    // the constructor emptied the folder, a file found here comes from this run. The list keeps
    // the order of the export calls, and that is the order of the returned paths.
    for (int kind : {31, 32, 4, 5, 2, 3, 0, 6}) {
        if (fs::is_regular_file(curves.GetPicturePath(kind), error))
            written.push_back(curves.GetPicturePath(kind));
    }
    return written;
}

} // namespace QEL::VY7::Report
