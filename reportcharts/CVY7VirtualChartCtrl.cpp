/*
 * Gives the view base a new visual object and keeps a typed pointer to that same chart.
 */
#include "reportcharts/CVY7VirtualChartCtrl.h"

#include "reportcharts/CReportChartsVisualObject.h"

namespace QEL::VY7::ReportCharts {

CVY7VirtualChartCtrl::CVY7VirtualChartCtrl(QWidget* parent)
    : QChartView(new CReportChartsVisualObject(), parent),
      m_visualObject(static_cast<CReportChartsVisualObject*>(chart())) {}

} // namespace QEL::VY7::ReportCharts
