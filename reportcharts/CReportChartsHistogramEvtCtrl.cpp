/*
 * Draws events over the night as thin bars that form one filled area on a time axis. AddSeries
 * turns each event into a date and a value in seconds, adds it to the points already held, and has
 * Rebuild draw the whole chart anew from them. The X range must be set beforehand, since the event
 * times count from its start and the bar width follows from its length.
 */
#include "reportcharts/CReportChartsHistogramEvtCtrl.h"

#include "reportcharts/CReportChartsVisualObject.h"
#include "reportcharts/CVY7VirtualChartCtrl.h"
#include "reportcharts/internal/CChartOptionMap.h"
#include "reportcharts/internal/CSkyline.h"

#include <QAreaSeries>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr int kWidthPx = 1440;
constexpr int kHeightPx = 360;
// About 0.86 ms, far less than can be seen on the axis.
constexpr double kEndPaddingDays = 1e-8;
// A bar is about three pixels wide on a 1440-pixel axis.
constexpr double kBarWidthShare = 1.0 / 480.0;
constexpr double kEmptyAxisMax = 40.0;
constexpr double kEmptyAxisUnit = 10.0;
} // namespace

CReportChartsHistogramEvtCtrl::CReportChartsHistogramEvtCtrl(QWidget* parent) : CReportChartsCtrl(parent) {}

CReportChartsHistogramEvtCtrl::~CReportChartsHistogramEvtCtrl() = default;

QChartView* CReportChartsHistogramEvtCtrl::GetCtrl() const {
    return m_ctrl;
}

QChart* CReportChartsHistogramEvtCtrl::GetChart() const {
    return m_ctrl != nullptr ? m_ctrl->GetVisualObject() : nullptr;
}

int CReportChartsHistogramEvtCtrl::InitChartVirtualEvtCtrl(const std::string& title, float titleFontSize,
                                                           int category, int type) {
    (void)category;
    (void)type;
    if (m_ctrl == nullptr) {
        m_ctrl = new CVY7VirtualChartCtrl(this);
        PlaceCtrl(m_ctrl, kWidthPx, kHeightPx);
    }
    CReportChartsVisualObject* chart = m_ctrl->GetVisualObject();
    SetUpChart(chart, title, titleFontSize, 4);
    chart->SetLabelShift(chart->GetLabelShift());
    CChartOptionMap::ApplyLegendPosition(chart, CChartOptionMap::kLegendNone);
    return 1;
}

// Points gather over several calls and the result is their total, not the number just added. A
// value of 12,500 ms is stored as 12.5 seconds.
int CReportChartsHistogramEvtCtrl::AddSeries(int count, const int* valuesMs, const int* timesMs, int unused) {
    (void)unused;
    if (m_ctrl == nullptr) {
        return 0;
    }
    if (count > 0 && valuesMs != nullptr && timesMs != nullptr) {
        for (int i = 0; i < count; ++i) {
            m_points.push_back(Point{DateOfMs(timesMs[i]), static_cast<double>(valuesMs[i]) / 1000.0});
        }
    } else if (m_points.empty()) {
        // Without data a single zero point at the range start is kept, so that an empty chart with
        // axes is still drawn. It stays in the list and counts in later results.
        m_points.push_back(Point{GetXAxisStart(), 0.0});
    }
    Rebuild();
    return static_cast<int>(m_points.size());
}

// Needs the chart control to exist, which AddSeries has checked before calling.
void CReportChartsHistogramEvtCtrl::Rebuild() {
    QChart* chart = GetChart();
    chart->removeAllSeries();

    // Made first because its limits, after rounding and padding, also fix the bar width and the
    // ends of the outline.
    QDateTimeAxis* timeAxis = MakeDateAxis(kEndPaddingDays, false);
    const double axisFrom = static_cast<double>(timeAxis->min().toMSecsSinceEpoch());
    const double axisTo = static_cast<double>(timeAxis->max().toMSecsSinceEpoch());
    CSkyline skyline;
    // On an axis of 8 hours this is 28,800,000 / 480 = 60,000 ms, so a bar covers one minute.
    skyline.SetMinimumWidth((axisTo - axisFrom) * kBarWidthShare);
    double maxValue = 0.0;
    bool anyEvent = false;
    for (const Point& point : m_points) {
        const double x = AxisMsOf(point.date);
        // The bar starts and ends at the same place; its visible width comes from the minimum
        // width set above.
        skyline.AddBar(x, x, point.value);
        maxValue = std::max(maxValue, point.value);
        anyEvent = anyEvent || point.value != 0.0;
    }

    auto* area = new QAreaSeries();
    // Both lines are children of the area series, so they are deleted with it when the next
    // rebuild removes all series.
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    upper->replace(skyline.Outline(axisFrom, axisTo));
    lower->append(axisFrom, 0.0);
    lower->append(axisTo, 0.0);
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    area->setName(QStringLiteral("Volume"));
    const QColor colour = CChartOptionMap::SeriesColour(0);
    area->setBrush(colour);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);

    auto* valueAxis = new QValueAxis();
    // A list of zeros only has no height to scale by, so it gets a fixed axis from 0 to 40 with
    // ticks at 0, 10, 20, 30 and 40.
    if (anyEvent) {
        valueAxis->setRange(0.0, maxValue * 1.05);
        valueAxis->applyNiceNumbers();
    } else {
        valueAxis->setRange(0.0, kEmptyAxisMax);
        valueAxis->setTickType(QValueAxis::TicksDynamic);
        valueAxis->setTickAnchor(0.0);
        valueAxis->setTickInterval(kEmptyAxisUnit);
        valueAxis->setTickCount(static_cast<int>(kEmptyAxisMax / kEmptyAxisUnit) + 1);
    }
    valueAxis->setLabelFormat(QStringLiteral("%g"));
    StyleAxis(valueAxis);
    // The area series is already in the chart here, so both calls can attach their axis to it.
    ReplaceAxis(chart, timeAxis, Qt::AlignBottom);
    ReplaceAxis(chart, valueAxis, Qt::AlignLeft);
    chart->update();
}

} // namespace QEL::VY7::ReportCharts
