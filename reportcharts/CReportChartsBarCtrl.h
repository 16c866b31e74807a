#pragma once
// Bar chart of the report (720 x 480 pixels): one bar per item, each in its own
// slot with its own colour and legend entry.

#include "reportcharts/CReportChartsCtrl.h"
#include "reportcharts/_ReportChartsInfo.h"

#include <vector>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CReportChartsBarCtrl : public CReportChartsCtrl {
    Q_OBJECT
public:
    explicit CReportChartsBarCtrl(QWidget* parent = nullptr);
    ~CReportChartsBarCtrl() override;

    // Sets the chart up; `category` 9 draws horizontal bars, others columns.
    // The second argument is not used. Returns 1.
    int InitChartBarCtrl(const std::string& title, int unused, float titleFontSize, int category, int type);
    // One series per item: item i holds its value in slot i and nothing in the
    // others. Returns the number of series; 0 before initialisation.
    int AddDataPoints(const std::vector<_ReportChartsInfo>& items);

    QChartView* GetCtrl() const override { return m_ctrl; }
    QChart* GetChart() const override;

private:
    QChartView* m_ctrl = nullptr;
    int m_category = 0;
    int m_type = 0;
};

} // namespace QEL::VY7::ReportCharts
