/*
 * Stores event spans row by row and draws each row as one filled area whose upper edge rises
 * wherever an event lies. Each added series gets the next row number from 1001, a label on the row
 * axis and, beyond the third, extra chart height; then the whole chart is rebuilt from the stored
 * spans. Initialisation must come first, as it creates the control and settles how names are
 * shown. Bar height and grid lines are read only during a rebuild, so they have to be set before
 * the series they should affect.
 */
#include "reportcharts/CReportChartsRangeBarEvtCtrl.h"

#include "foundation/utility/COleDate.h"
#include "reportcharts/CReportChartsVisualObject.h"
#include "reportcharts/CVY7VirtualChartCtrl.h"
#include "reportcharts/internal/CChartOptionMap.h"
#include "reportcharts/internal/CSkyline.h"

#include <QAreaSeries>
#include <QDateTime>
#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QLineSeries>

#include <algorithm>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr int kWidthPx = 1440;
constexpr int kHeightPx = 360;
constexpr int kLegendHeightPx = 32;
constexpr int kGrowAfterSeries = 3;
constexpr int kGrowPerSeriesPx = 20;
constexpr int kTimeLabelShiftPx = 40;
constexpr int kFirstRow = 1001;
constexpr double kRowAxisBase = 1000.0;
// Three rows give an axis from 1000 to 1003.9: room for the lower half of the last bar, but no
// tick for a fourth row.
constexpr double kRowAxisTail = 0.9;
constexpr double kEndPaddingShare = 1e-8;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;

QString FirstLetter(const std::string& name) {
    return QString::fromStdString(name).left(1);
}

} // namespace

CReportChartsRangeBarEvtCtrl::CReportChartsRangeBarEvtCtrl(QWidget* parent) : CReportChartsCtrl(parent) {}

CReportChartsRangeBarEvtCtrl::~CReportChartsRangeBarEvtCtrl() = default;

QChartView* CReportChartsRangeBarEvtCtrl::GetCtrl() const {
    return m_ctrl;
}

QChart* CReportChartsRangeBarEvtCtrl::GetChart() const {
    return m_ctrl != nullptr ? m_ctrl->GetVisualObject() : nullptr;
}

int CReportChartsRangeBarEvtCtrl::InitChartRangeBarCtrl(const std::string& title, int showLegend,
                                                        float titleFontSize, int category, int type) {
    (void)category;
    (void)type;
    // Set before the control is created, as its height depends on it. AddSeries also reads it when
    // it forms names, so series already added keep their old form.
    m_legendShown = showLegend != 0;
    if (m_ctrl == nullptr) {
        m_ctrl = new CVY7VirtualChartCtrl(this);
        PlaceCtrl(m_ctrl, kWidthPx, kHeightPx + (m_legendShown ? kLegendHeightPx : 0));
    }
    CReportChartsVisualObject* chart = m_ctrl->GetVisualObject();
    SetUpChart(chart, title, titleFontSize, 4);
    chart->SetLabelShift(chart->GetLabelShift());
    CChartOptionMap::ApplyLegendPosition(chart, m_legendShown ? CChartOptionMap::kLegendTop
                                                              : CChartOptionMap::kLegendNone);
    // The axis starts one unit before the first row; the empty text keeps that tick from showing a
    // number.
    chart->MapAxisValue(static_cast<int>(kRowAxisBase), std::string());
    return 1;
}

void CReportChartsRangeBarEvtCtrl::SetCustomSizePercent(int percent) {
    // At 100 the bars fill their rows and touch the neighbouring ones; the lower bound keeps them
    // from vanishing.
    m_customSizePercent = std::clamp(percent, 1, 100);
}

void CReportChartsRangeBarEvtCtrl::SetMajorGridLinesShow(int show) {
    m_majorGridShown = show != 0;
}

int CReportChartsRangeBarEvtCtrl::AddSeries(int count, const int* durationsMs, const int* startsMs,
                                            const std::string& name, int unused) {
    (void)unused;
    if (m_ctrl == nullptr) {
        return 0;
    }
    Series series;
    // With a legend, "Apnea" becomes "Apnea - A" there and its row is labelled "A", so the letter
    // can be looked up. Without one, the row carries the full name.
    series.name = m_legendShown ? name + " - " + FirstLetter(name).toStdString() : name;
    // Taken before the series is stored, so the size is still the zero-based index and the first
    // series gets 1001.
    const double row = kFirstRow + static_cast<double>(m_series.size());
    if (count > 0 && durationsMs != nullptr && startsMs != nullptr) {
        series.points.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Integer division drops the part second: 10900 ms becomes 10 s, and 999 ms becomes 0
            // s.
            const double wholeSeconds = static_cast<double>(durationsMs[i] / 1000);
            series.points.push_back(RangePoint{DateOfMs(startsMs[i]), row, wholeSeconds / kSecondsPerDay});
        }
    }
    m_series.push_back(std::move(series));
    const auto seriesCount = static_cast<int>(m_series.size());
    // The count now includes the new series, so 1000 plus the count is the same row number its
    // points carry.
    m_ctrl->GetVisualObject()->MapAxisValue(static_cast<int>(kRowAxisBase) + seriesCount,
                                            m_legendShown ? FirstLetter(name).toStdString() : name);
    if (seriesCount > kGrowAfterSeries) {
        GrowCtrl(kGrowPerSeriesPx);
    }
    Rebuild();
    return seriesCount;
}

std::string CReportChartsRangeBarEvtCtrl::GetSeriesName(int index) const {
    if (index < 0 || index >= GetSeriesCount()) {
        return std::string();
    }
    return m_series[static_cast<std::size_t>(index)].name;
}

std::vector<CReportChartsRangeBarEvtCtrl::RangePoint>
CReportChartsRangeBarEvtCtrl::GetRangePoints(int index) const {
    if (index < 0 || index >= GetSeriesCount()) {
        return {};
    }
    return m_series[static_cast<std::size_t>(index)].points;
}

void CReportChartsRangeBarEvtCtrl::Rebuild() {
    CReportChartsVisualObject* chart = m_ctrl->GetVisualObject();
    chart->removeAllSeries();
    chart->SetLabelShift(kTimeLabelShiftPx);

    // OLE dates before their zero day do not grow evenly with time, so the length is taken from
    // linear days instead of the raw dates.
    const double xRangeDays =
        QEL::Util::COleDate::ToLinearDays(GetXAxisEnd()) - QEL::Util::COleDate::ToLinearDays(GetXAxisStart());
    // Made before the bars because its limits in ms bound every outline, but put on the chart only
    // after the series are there.
    QDateTimeAxis* timeAxis = MakeDateAxis(xRangeDays * kEndPaddingShare, false);
    const double axisFrom = static_cast<double>(timeAxis->min().toMSecsSinceEpoch());
    const double axisTo = static_cast<double>(timeAxis->max().toMSecsSinceEpoch());
    const double barHeight = m_customSizePercent / 100.0;
    // Short events still leave a mark of about one pixel.
    const double minimumWidth = (axisTo - axisFrom) / std::max(1, m_ctrl->width());

    int index = 0;
    for (const Series& series : m_series) {
        const double row = kFirstRow + index;
        // At 50 per cent the first row's bar runs from 1000.75 to 1001.25, centred on its tick.
        const double low = row - barHeight / 2.0;
        // One outline takes in all spans of the row, so a series has a single colour and legend
        // entry however many events it holds.
        CSkyline skyline;
        skyline.SetMinimumWidth(minimumWidth);
        for (const RangePoint& point : series.points) {
            const double from = AxisMsOf(point.startDate);
            skyline.AddBar(from, from + point.durationDays * kMsPerDay, 1.0);
        }
        QList<QPointF> outline = skyline.Outline(axisFrom, axisTo);
        for (QPointF& p : outline) {
            // Outline heights are shares of a bar: 0 lands on the row's base line and 1 a full bar
            // height from it.
            p.setY(low + p.y() * barHeight);
        }
        auto* area = new QAreaSeries();
        // The area owns both edge lines, so they are deleted with it when the next rebuild clears
        // the chart.
        auto* upper = new QLineSeries(area);
        auto* lower = new QLineSeries(area);
        upper->replace(outline);
        lower->append(axisFrom, low);
        lower->append(axisTo, low);
        area->setUpperSeries(upper);
        area->setLowerSeries(lower);
        area->setName(QString::fromStdString(series.name));
        area->setBrush(CChartOptionMap::SeriesColour(index));
        area->setPen(Qt::NoPen);
        chart->addSeries(area);
        // Rows without spans count too, which keeps colours and row numbers in step with the
        // stored series.
        ++index;
    }

    const auto count = static_cast<double>(m_series.size());
    QCategoryAxis* rowAxis = chart->MakeMappedAxis(kRowAxisBase, kRowAxisBase + count + kRowAxisTail, 1.0);
    // Row numbers grow downwards, which puts the first series at the top.
    rowAxis->setReverse(true);
    StyleAxis(rowAxis);
    // Set after the general styling so that the caller's choice has the last word.
    rowAxis->setGridLineVisible(m_majorGridShown);
    ReplaceAxis(chart, timeAxis, Qt::AlignBottom);
    ReplaceAxis(chart, rowAxis, Qt::AlignLeft);
    chart->legend()->setFont(CChartOptionMap::Font(GetLegendLabelFontSize()));
    chart->update();
}

} // namespace QEL::VY7::ReportCharts
