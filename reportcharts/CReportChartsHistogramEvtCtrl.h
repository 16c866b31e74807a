#pragma once
// Event histogram of the report (1440 x 360 pixels): one bar per event at its
// time on the date axis, its height the event's value in seconds.

#include "reportcharts/CReportChartsCtrl.h"

#include <vector>

namespace QEL::VY7::ReportCharts {

class CVY7VirtualChartCtrl;

class REPORTCHARTS_EXPORT CReportChartsHistogramEvtCtrl : public CReportChartsCtrl {
    Q_OBJECT
public:
    struct Point {
        double date;  // OLE date
        double value; // seconds
    };

    explicit CReportChartsHistogramEvtCtrl(QWidget* parent = nullptr);
    ~CReportChartsHistogramEvtCtrl() override;

    // Sets the chart up; category and type are not used (the kind is fixed). Returns 1.
    int InitChartVirtualEvtCtrl(const std::string& title, float titleFontSize, int category, int type);
    // Adds `count` events to the series "Volume": event i at X-range start +
    // timesMs[i], height valuesMs[i] / 1000. Without any event the value axis
    // runs 0..40 and one zero bar stands at the range start. Returns the number
    // of points of the series; 0 before initialisation.
    int AddSeries(int count, const int* valuesMs, const int* timesMs, int unused);

    const std::vector<Point>& GetPoints() const { return m_points; }

    QChartView* GetCtrl() const override;
    QChart* GetChart() const override;

private:
    void Rebuild();

    CVY7VirtualChartCtrl* m_ctrl = nullptr;
    std::vector<Point> m_points;
};

} // namespace QEL::VY7::ReportCharts
