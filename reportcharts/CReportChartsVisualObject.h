#pragma once
// The chart of the histogram, line and range-bar kinds: a Qt chart that can show
// texts in place of the numbers of one value axis (stage names for rows, body
// positions for levels) and keeps room for the last time label at the right edge.

#include "reportcharts/reportcharts_export.h"

#include <QChart>

#include <map>
#include <string>

QT_BEGIN_NAMESPACE
class QCategoryAxis;
QT_END_NAMESPACE

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CReportChartsVisualObject : public QChart {
    Q_OBJECT
public:
    explicit CReportChartsVisualObject(QGraphicsItem* parent = nullptr);

    // The value axis shows `text` at `value` instead of the number.
    void MapAxisValue(int value, const std::string& text);
    bool HasMappedLabels() const { return !m_labels.empty(); }
    const std::map<int, std::string>& GetLabelMap() const { return m_labels; }
    // The text shown at a tick: the mapped text of the value cut to an integer,
    // else the number.
    std::string LabelOf(double value) const;

    // An axis from `min` to `max` with a tick every `unit` from `min`, labelled
    // through the map. The caller adds it to the chart.
    QCategoryAxis* MakeMappedAxis(double min, double max, double unit) const;

    // Pixels kept free right of the time axis so its last label is not cut off.
    void SetLabelShift(int pixels);
    int GetLabelShift() const { return m_labelShiftPx; }

private:
    std::map<int, std::string> m_labels;
    int m_labelShiftPx = 12;
};

} // namespace QEL::VY7::ReportCharts
