/*
 * Draws a list of named values as a bar chart, upright or lying, inside the hidden window of the
 * base class. InitChartBarCtrl creates the chart view and stores the category; AddDataPoints later
 * reads that category to choose the direction, so it has to come second and returns 0 otherwise.
 * Each AddDataPoints call replaces the earlier bars and both axes. Fonts are taken from the base
 * class at the time of the call, so sizes set afterwards do not reach bars already drawn.
 */
#include "reportcharts/CReportChartsBarCtrl.h"

#include "reportcharts/internal/CChartOptionMap.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr int kWidthPx = 720;
constexpr int kHeightPx = 480;
constexpr double kBarWidth = 0.35;
} // namespace

CReportChartsBarCtrl::CReportChartsBarCtrl(QWidget* parent) : CReportChartsCtrl(parent) {}

CReportChartsBarCtrl::~CReportChartsBarCtrl() = default;

QChart* CReportChartsBarCtrl::GetChart() const {
    return m_ctrl != nullptr ? m_ctrl->chart() : nullptr;
}

int CReportChartsBarCtrl::InitChartBarCtrl(const std::string& title, int unused, float titleFontSize,
                                           int category, int type) {
    (void)unused;
    // A second initialisation keeps the existing view and only sets up its chart again.
    if (m_ctrl == nullptr) {
        m_ctrl = new QChartView(this);
        PlaceCtrl(m_ctrl, kWidthPx, kHeightPx);
    }
    m_category = category;
    m_type = type;
    QChart* chart = m_ctrl->chart();
    SetUpChart(chart, title, titleFontSize, 3);
    CChartOptionMap::ApplyLegendPosition(chart, CChartOptionMap::kLegendRight);
    return 1;
}

int CReportChartsBarCtrl::AddDataPoints(const std::vector<_ReportChartsInfo>& items) {
    QChart* chart = GetChart();
    if (chart == nullptr) {
        return 0;
    }
    // Deletes the old series together with their bar sets, so repeated calls do not pile up bars.
    chart->removeAllSeries();
    const bool horizontal = CChartOptionMap::IsHorizontalBar(m_category);
    // Stacking sets that are empty outside their own slot gives each item one
    // full-width bar of its own colour.
    QAbstractBarSeries* series = horizontal
                                     ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries())
                                     : static_cast<QAbstractBarSeries*>(new QStackedBarSeries());
    series->setBarWidth(kBarWidth);
    series->setLabelsVisible(true);
    series->setLabelsPosition(CChartOptionMap::BarLabelPosition(CChartOptionMap::kLabelOutsideEnd));
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPrecision(6);

    const int gradient =
        horizontal ? CChartOptionMap::kGradientPipeHorizontal : CChartOptionMap::kGradientPipeVertical;
    QStringList categories;
    // Both limits start at zero, so the base line stays on the axis even when all values lie on
    // one side of it.
    double maxValue = 0.0;
    double minValue = 0.0;
    const auto count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        const _ReportChartsInfo& item = items[static_cast<std::size_t>(i)];
        const QString name = QString::fromStdString(item.name);
        auto* set = new QBarSet(name);
        // With three items, item 1 of value 7 becomes the set 0, 7, 0. Each set needs as many
        // entries as there are categories.
        for (int slot = 0; slot < count; ++slot) {
            set->append(slot == i ? item.value : 0.0);
        }
        const QColor colour = CChartOptionMap::ColourOf(item.colour, i);
        set->setBrush(CChartOptionMap::GradientBrush(gradient, colour));
        set->setPen(QPen(colour.darker(130), 1.0));
        set->setLabelFont(CChartOptionMap::Font(GetDataLabelFontSize()));
        set->setLabelColor(QColor(0, 0, 0));
        series->append(set);
        categories.append(name);
        maxValue = std::max(maxValue, item.value);
        minValue = std::min(minValue, item.value);
    }
    // The series must be in the chart before ReplaceAxis runs, because that attaches the axis to
    // the series it finds there.
    chart->addSeries(series);

    auto* categoryAxis = new QBarCategoryAxis();
    categoryAxis->append(categories);
    StyleAxis(categoryAxis);
    categoryAxis->setGridLineVisible(false);
    auto* valueAxis = new QValueAxis();
    // Room above the tallest bar for its label.
    valueAxis->setRange(minValue, maxValue > 0.0 ? maxValue * 1.15 : 1.0);
    // Needs the range set just before: a largest value of 10 gives an upper end of 11.5, which is
    // then widened to round tick values.
    valueAxis->applyNiceNumbers();
    valueAxis->setLabelFormat(QStringLiteral("%g"));
    StyleAxis(valueAxis);
    // Lying bars have their names at the left and values at the bottom; upright ones the other way
    // round.
    ReplaceAxis(chart, categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    ReplaceAxis(chart, valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    chart->legend()->setFont(CChartOptionMap::Font(GetLegendLabelFontSize()));
    chart->update();
    return count;
}

} // namespace QEL::VY7::ReportCharts
