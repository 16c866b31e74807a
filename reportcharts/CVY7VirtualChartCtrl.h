#pragma once
// The chart control of the histogram, line and range-bar kinds: a chart view
// whose chart is a CReportChartsVisualObject, owned by the control.

#include "reportcharts/reportcharts_export.h"

#include <QChartView>

namespace QEL::VY7::ReportCharts {

class CReportChartsVisualObject;

class REPORTCHARTS_EXPORT CVY7VirtualChartCtrl : public QChartView {
    Q_OBJECT
public:
    explicit CVY7VirtualChartCtrl(QWidget* parent = nullptr);

    CReportChartsVisualObject* GetVisualObject() const { return m_visualObject; }

private:
    CReportChartsVisualObject* m_visualObject;
};

} // namespace QEL::VY7::ReportCharts
