#pragma once
// The chart pictures of the PDF report: each chart is drawn by a hidden chart
// window of ReportCharts, filled from the study's analysis database or its
// recording, saved as <TmpDir>/TrendGraphCatche/Curve-<kind>.png and deleted
// again. Every chart reads the study named by the CReportInfo (record folder
// and analysis name) so the pictures show the data the statistics counted.
// Needs a QApplication (off screen is enough); UI thread only.

#include "reportcharts/_ReportChartsInfo.h"
#include "reportkit/CReportInfo.h"
#include "reportkit/ReportTypes.h"
#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT CExportCurves {
public:
    enum ChartKind {
        SleepStage = 0,
        SimpleStage = 1,
        Position = 2,
        SpO2 = 3,
        OxygenDesaturation = 4,
        Snore = 5,
        Respiratory = 6,
        SummaryBar = 31,
        SummaryPie = 32,
    };

    // Picture folder = tmpDir/TrendGraphCatche/, emptied (or made). The X range
    // of every chart runs from startText to endText ("%Y-%m-%d %H:%M:%S"); a
    // text that is no date-time at all stands for 0, one that names no real
    // date (month 13) for -1.
    CExportCurves(const CReportInfo& info, const std::filesystem::path& tmpDir, const std::string& endText,
                  const std::string& startText);

    void SetDeviceType(unsigned code) { m_deviceType = code; }
    unsigned GetDeviceType() const { return m_deviceType; }
    double GetXStart() const { return m_xStart; }
    double GetXEnd() const { return m_xEnd; }
    const std::filesystem::path& GetPictureFolder() const { return m_pictureFolder; }

    static std::string GetChartTitle(int kind);
    std::string GetPictureName(int kind) const;
    std::filesystem::path GetPicturePath(int kind) const;

    // Each returns 1 when its picture was written.
    int ExportSummaryBar(int kind, const std::vector<QEL::VY7::ReportCharts::_ReportChartsInfo>& values);
    int ExportSummaryPie(int kind, const std::vector<QEL::VY7::ReportCharts::_ReportChartsInfo>& values);
    int ExportEventHistogram(int kind);
    int ExportPositionChart();
    int ExportSpO2Chart(int kind);
    int ExportStageChart(int kind);
    int ExportRespiratoryChart(int kind);

    // The names of the respiratory chart's series for the model, in order.
    static std::vector<std::string> RespiratorySeriesNames(unsigned deviceType);

private:
    std::filesystem::path AnalysisDbPath() const;
    std::int64_t RangeMs() const;

    std::filesystem::path m_pictureFolder;
    std::string m_pictureType = "png";
    double m_xStart = 0.0;
    double m_xEnd = 0.0;
    double m_divisions = 8.0;
    unsigned m_deviceType = 0x60004;
    CReportInfo m_info;
};

// The eight pictures of the PDF report, made as the PDF export makes them:
// range = recording start to start + duration text, the summary bar and pie
// from the stage table's minutes, then kinds 4, 5, 2, 3, 0 and 6. Returns the
// paths of the pictures written.
REPORTKIT_EXPORT std::vector<std::filesystem::path> ExportReportPictures(const CReportInfo& info,
                                                                         const ReportStageTable& stages,
                                                                         const std::filesystem::path& tmpDir);

} // namespace QEL::VY7::Report
