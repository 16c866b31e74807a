/*
 * Collects samples and value spans in one line series and, on Redraw, turns them into a styled
 * line over a date axis and a value axis. Adding data only stores points, so new data shows after
 * the next Redraw. Once a Redraw has succeeded, m_drawn lets changes to the line, the fixed range
 * or the mapped labels refresh the chart at once; before that they are merely kept. Initialisation
 * has to come first, because adding data, mapping labels and drawing do nothing without the chart
 * control.
 */
#include "reportcharts/CReportChartsLineCtrl.h"

#include "platform/log/CQelLog.h"
#include "reportcharts/CReportChartsVisualObject.h"
#include "reportcharts/CVY7VirtualChartCtrl.h"
#include "reportcharts/internal/CChartOptionMap.h"

#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr int kWidthPx = 1440;
constexpr int kHeightPx = 360;
constexpr double kEndPaddingDays = 0.0001;

// Cuts toward zero; NaN and values past the 64-bit range are held.
std::int64_t CutMs(double ms) {
    // Only NaN differs from itself. It has to leave here, since the clamp would pass it on and
    // casting it to an integer is undefined.
    if (!(ms == ms)) {
        return 0;
    }
    // The bounds lie just inside the 64-bit range (about 9.22e18), so the cast stays defined.
    return static_cast<std::int64_t>(std::clamp(ms, -9.0e18, 9.0e18));
}
} // namespace

CReportChartsLineCtrl::CReportChartsLineCtrl(QWidget* parent)
    : CReportChartsCtrl(parent), m_lineBrush(CChartOptionMap::SeriesColour(0)) {}

CReportChartsLineCtrl::~CReportChartsLineCtrl() = default;

QChartView* CReportChartsLineCtrl::GetCtrl() const {
    return m_ctrl;
}

QChart* CReportChartsLineCtrl::GetChart() const {
    return m_ctrl != nullptr ? m_ctrl->GetVisualObject() : nullptr;
}

int CReportChartsLineCtrl::InitChartLineCtrl(const std::string& title, float titleFontSize, int category,
                                             int type) {
    (void)category;
    (void)type;
    // The control is created once; a repeated call restyles the same chart and keeps the stored
    // points.
    if (m_ctrl == nullptr) {
        m_ctrl = new CVY7VirtualChartCtrl(this);
        PlaceCtrl(m_ctrl, kWidthPx, kHeightPx);
    }
    CReportChartsVisualObject* chart = m_ctrl->GetVisualObject();
    SetUpChart(chart, title, titleFontSize, 3);
    chart->SetLabelShift(chart->GetLabelShift());
    CChartOptionMap::ApplyLegendPosition(chart, CChartOptionMap::kLegendNone);
    return 1;
}

int CReportChartsLineCtrl::AddDatas(int count, const unsigned short* values, const int* timesMs,
                                    int stepSeconds) {
    if (m_ctrl == nullptr) {
        return 0;
    }
    // A negative result means refusal. An accepted call returns 1, not the number of points.
    if (m_series.AppendSamples(count, values, timesMs, stepSeconds, GetXAxisStart()) < 0) {
        QEL_LOG_ERROR("line chart: refused samples with a step of %d s", stepSeconds);
        return 0;
    }
    return 1;
}

int CReportChartsLineCtrl::AddDatas(const std::vector<_ReportChartsVirtualInfo>& records) {
    if (m_ctrl == nullptr) {
        return 0;
    }
    // Both ends carry the same value, so a record draws as a level stretch. Records are appended
    // to what is already stored, in the order given.
    for (const _ReportChartsVirtualInfo& record : records) {
        m_series.Append(DateOfMs(CutMs(record.startMs)), record.value);
        m_series.Append(DateOfMs(CutMs(record.endMs)), record.value);
    }
    return static_cast<int>(records.size() * 2);
}

void CReportChartsLineCtrl::SetLineProperty(const QBrush& brush, double width, int feature, int grid) {
    m_lineBrush = brush;
    m_lineWidth = width;
    m_curveType = CChartOptionMap::CurveTypeOfFeature(feature);
    m_gridVisible = grid != 0;
    if (m_drawn) {
        Redraw();
    }
}

void CReportChartsLineCtrl::SetYFixedDisplayRange(double min, double max, double majorUnit) {
    // Nothing in this class clears the flag, so the range stays fixed from here on and later data
    // no longer moves the axis.
    m_yFixed = true;
    m_yMin = min;
    m_yMax = max;
    m_yUnit = majorUnit;
    if (m_drawn) {
        ApplyValueAxis();
    }
}

void CReportChartsLineCtrl::MapAxisValueToValue(int value, const std::string& text) {
    if (m_ctrl == nullptr) {
        return;
    }
    m_ctrl->GetVisualObject()->MapAxisValue(value, text);
    if (m_drawn) {
        ApplyValueAxis();
    }
}

int CReportChartsLineCtrl::Redraw() {
    QChart* chart = GetChart();
    if (chart == nullptr) {
        return 0;
    }
    // Qt deletes the removed series, so the line is built anew from the stored points each time.
    chart->removeAllSeries();
    const std::vector<double>& xDates = m_series.GetXDates();
    const std::vector<double>& values = m_series.GetValues();
    QList<QPointF> points;
    points.reserve(
        static_cast<qsizetype>(xDates.size() * (m_curveType == CChartOptionMap::kCurveStep ? 2 : 1)));
    for (std::size_t i = 0; i < xDates.size(); ++i) {
        const double x = AxisMsOf(xDates[i]);
        // A corner is needed only when time and value both change. With value 2 up to 1000 ms and
        // 5 from 3000 ms, (3000, 2) goes in before (3000, 5). If the next span starts exactly
        // where the last ended, the line already rises vertically.
        if (m_curveType == CChartOptionMap::kCurveStep && !points.isEmpty() && points.last().x() != x &&
            points.last().y() != values[i]) {
            // A step holds the previous value up to the next point's time.
            points.append(QPointF(x, points.last().y()));
        }
        points.append(QPointF(x, values[i]));
    }
    auto* line = new QLineSeries();
    line->replace(points);
    // Even without a visible line the series joins the chart, so both axes are still set up.
    if (m_curveType == CChartOptionMap::kCurveNone) {
        line->setPen(Qt::NoPen);
    } else {
        QPen pen(m_lineBrush, m_lineWidth);
        // Flat caps keep the line from reaching past its end points, and mitred joins keep the
        // corners of steps square.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        line->setPen(pen);
    }
    // Qt attaches axes only to series already on the chart, so the line joins before the axes are
    // replaced.
    chart->addSeries(line);
    ReplaceAxis(chart, MakeDateAxis(kEndPaddingDays, m_gridVisible), Qt::AlignBottom);
    m_drawn = true;
    ApplyValueAxis();
    return 1;
}

// Needs an existing control. Redraw checks the chart first, and the other callers wait for
// m_drawn, which is set only after that check.
void CReportChartsLineCtrl::ApplyValueAxis() {
    CReportChartsVisualObject* chart = m_ctrl->GetVisualObject();
    double min = m_yMin;
    double max = m_yMax;
    double unit = m_yUnit > 0.0 ? m_yUnit : 1.0;
    if (!m_yFixed) {
        const std::vector<double>& values = m_series.GetValues();
        if (values.empty()) {
            min = 0.0;
            max = 1.0;
        } else {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            min = *low;
            max = *high;
            // Equal values would give a range of no height: a constant 96 is widened to 95..97.
            if (max <= min) {
                min -= 1.0;
                max += 1.0;
            }
        }
        // This axis never joins a chart; it only serves to round the range and tick count to
        // convenient numbers.
        QValueAxis nice;
        nice.setRange(min, max);
        nice.applyNiceNumbers();
        min = nice.min();
        max = nice.max();
        // Five ticks make four intervals, so a rounded range of 90..100 gives a unit of 2.5. The
        // lower bound of 1 prevents a division by zero.
        unit = (max - min) / std::max(1, nice.tickCount() - 1);
    }
    QAbstractAxis* axis = nullptr;
    if (chart->HasMappedLabels()) {
        axis = chart->MakeMappedAxis(min, max, unit);
    } else {
        auto* valueAxis = new QValueAxis();
        valueAxis->setRange(min, max);
        // Ticks are counted from the minimum in steps of the unit, so they keep their spacing even
        // when the range is no whole multiple of it.
        valueAxis->setTickType(QValueAxis::TicksDynamic);
        valueAxis->setTickAnchor(min);
        valueAxis->setTickInterval(unit);
        valueAxis->setLabelFormat(QStringLiteral("%g"));
        axis = valueAxis;
    }
    StyleAxis(axis);
    axis->setGridLineVisible(m_gridVisible);
    ReplaceAxis(chart, axis, Qt::AlignLeft);
    chart->update();
}

} // namespace QEL::VY7::ReportCharts
