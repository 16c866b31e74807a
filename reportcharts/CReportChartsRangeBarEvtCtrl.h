#pragma once
// Range-bar chart of the report (1440 x 360 pixels, 1440 x 392 with a legend):
// one row per series, one bar per event span on the date axis. The first series
// is the top row. From the fourth series on, each new row makes the chart 20
// pixels taller.

#include "reportcharts/CReportChartsCtrl.h"

#include <vector>

namespace QEL::VY7::ReportCharts {

class CVY7VirtualChartCtrl;

class REPORTCHARTS_EXPORT CReportChartsRangeBarEvtCtrl : public CReportChartsCtrl {
    Q_OBJECT
public:
    struct RangePoint {
        double startDate;    // OLE date
        double row;          // 1001 for the first series, 1002 for the second, ...
        double durationDays; // whole seconds, in days
    };

    explicit CReportChartsRangeBarEvtCtrl(QWidget* parent = nullptr);
    ~CReportChartsRangeBarEvtCtrl() override;

    // Sets the chart up; category and type are not used (always range bars).
    // With `showLegend` the legend stands above the chart and rows are labelled
    // by the series' first letter. Returns 1.
    int InitChartRangeBarCtrl(const std::string& title, int showLegend, float titleFontSize, int category,
                              int type);
    // Bar height as a share of a row, in per cent (50 by default).
    void SetCustomSizePercent(int percent);
    // Whether a grid line marks each row (shown by default).
    void SetMajorGridLinesShow(int show);
    int isLegendShow() const { return m_legendShown ? 1 : 0; }

    // Adds a row named `name` with one bar per span (start and duration in ms
    // from the X-range start). A count of 0 or missing arrays add an empty row
    // that keeps its place. Returns the number of series; 0 before initialisation.
    int AddSeries(int count, const int* durationsMs, const int* startsMs, const std::string& name,
                  int unused);

    int GetSeriesCount() const { return static_cast<int>(m_series.size()); }
    // The series' name as the legend shows it; empty for an index outside.
    std::string GetSeriesName(int index) const;
    // The spans of a series; empty for an index outside.
    std::vector<RangePoint> GetRangePoints(int index) const;

    QChartView* GetCtrl() const override;
    QChart* GetChart() const override;

private:
    struct Series {
        std::string name;
        std::vector<RangePoint> points;
    };
    void Rebuild();

    CVY7VirtualChartCtrl* m_ctrl = nullptr;
    std::vector<Series> m_series;
    bool m_legendShown = false;
    int m_customSizePercent = 50;
    bool m_majorGridShown = true;
};

} // namespace QEL::VY7::ReportCharts
