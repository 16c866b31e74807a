#pragma once
// Pie (or doughnut) chart of the report (720 x 480 pixels): one slice per item.

#include "reportcharts/CReportChartsCtrl.h"
#include "reportcharts/_ReportChartsInfo.h"

#include <vector>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CReportChartsPieCtrl : public CReportChartsCtrl {
    Q_OBJECT
public:
    explicit CReportChartsPieCtrl(QWidget* parent = nullptr);
    ~CReportChartsPieCtrl() override;

    // Sets the chart up; the doughnut categories (5, 6, 7) leave a hole of half
    // the radius. The second argument is not used. Returns 1.
    int InitChartPieCtrl(const std::string& title, int unused, float titleFontSize, int category);
    // One slice per item, labelled with its value; the first slice stands out a
    // little further. Returns the number of slices; 0 before initialisation.
    int AddDataPoints(const std::vector<_ReportChartsInfo>& items);

    QChartView* GetCtrl() const override { return m_ctrl; }
    QChart* GetChart() const override;

private:
    QChartView* m_ctrl = nullptr;
    int m_category = 0;
};

} // namespace QEL::VY7::ReportCharts
