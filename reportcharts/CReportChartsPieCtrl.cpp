#include "reportcharts/CReportChartsPieCtrl.h"

#include "reportcharts/internal/CChartOptionMap.h"
#include "reportcharts/internal/CPieLabels.h"

#include <QChart>
#include <QFontMetricsF>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

#include <algorithm>
#include <vector>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr int kWidthPx = 720;
constexpr int kHeightPx = 480;
// Explosion and label distance are given in pixels; Qt takes shares of the radius.
constexpr double kRadiusPx = 150.0;
constexpr double kExplodePx = 10.0;
constexpr double kFirstExplodePx = 15.0;
constexpr double kLabelDistancePx = 10.0;
constexpr double kPieSize = 0.62;
// Half the radius; Qt measures the hole against the plot area like the pie itself.
constexpr double kHoleShare = 0.5;
// A label kept clear of the others stands at most this many lines further out.
constexpr int kLabelSteps = 6;

// Lengthens the arms of labels that would stand on earlier ones, for the pie
// as Qt lays it out in `area` (its plot area).
void SpreadLabels(QPieSeries* series, const QRectF& area) {
    if (area.isEmpty())
        return;
    const double radius = std::min(area.width(), area.height()) / 2 * series->pieSize();
    const QPointF centre(area.left() + area.width() * series->horizontalPosition(),
                         area.top() + area.height() * series->verticalPosition());
    std::vector<QPieSlice*> shown;
    std::vector<PieLabel> labels;
    double line = 0;
    for (QPieSlice* slice : series->slices()) {
        if (!slice->isLabelVisible())
            continue;
        const QSizeF text = QFontMetricsF(slice->labelFont()).size(0, slice->label()) + QSizeF(2, 2);
        line = std::max(line, text.height());
        shown.push_back(slice);
        labels.push_back({slice->startAngle() + slice->angleSpan() / 2,
                          slice->isExploded() ? slice->explodeDistanceFactor() * radius : 0.0, text});
    }
    const std::vector<double> arms =
        CPieLabels(centre, radius)
            .Arms(labels, kLabelDistancePx, line, kLabelDistancePx + kLabelSteps * line);
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->setLabelArmLengthFactor(arms[i] / radius);
}
} // namespace

CReportChartsPieCtrl::CReportChartsPieCtrl(QWidget* parent) : CReportChartsCtrl(parent) {}

CReportChartsPieCtrl::~CReportChartsPieCtrl() = default;

QChart* CReportChartsPieCtrl::GetChart() const {
    return m_ctrl != nullptr ? m_ctrl->chart() : nullptr;
}

int CReportChartsPieCtrl::InitChartPieCtrl(const std::string& title, int unused, float titleFontSize,
                                           int category) {
    (void)unused;
    if (m_ctrl == nullptr) {
        m_ctrl = new QChartView(this);
        PlaceCtrl(m_ctrl, kWidthPx, kHeightPx);
    }
    m_category = category;
    QChart* chart = m_ctrl->chart();
    SetUpChart(chart, title, titleFontSize, 3);
    CChartOptionMap::ApplyLegendPosition(chart, CChartOptionMap::kLegendRight);
    return 1;
}

int CReportChartsPieCtrl::AddDataPoints(const std::vector<_ReportChartsInfo>& items) {
    QChart* chart = GetChart();
    if (chart == nullptr) {
        return 0;
    }
    chart->removeAllSeries();
    auto* series = new QPieSeries();
    series->setPieSize(kPieSize);
    if (CChartOptionMap::IsDoughnut(m_category)) {
        series->setHoleSize(kPieSize * kHoleShare);
    }
    int index = 0;
    for (const _ReportChartsInfo& item : items) {
        // The slice shows its value; the legend marker is renamed below.
        QPieSlice* slice = series->append(QString::number(item.value, 'g', 6), item.value);
        const QColor colour = CChartOptionMap::ColourOf(item.colour, index);
        slice->setBrush(CChartOptionMap::GradientBrush(CChartOptionMap::kGradientBevel, colour));
        slice->setPen(QPen(Qt::white, 1.5));
        slice->setExplodeDistanceFactor((index == 0 ? kFirstExplodePx : kExplodePx) / kRadiusPx);
        slice->setExploded(true);
        ++index;
    }
    // The theme dresses the labels when the series joins the chart; dress them after.
    chart->addSeries(series);
    for (QPieSlice* slice : series->slices()) {
        // An empty slice has nothing to label (the legend still names it).
        slice->setLabelVisible(slice->value() > 0);
        slice->setLabelPosition(CChartOptionMap::PieLabelPosition(CChartOptionMap::kLabelOutsideEnd));
        slice->setLabelArmLengthFactor(kLabelDistancePx / kRadiusPx);
        slice->setLabelFont(CChartOptionMap::Font(GetDataLabelFontSize()));
        slice->setLabelColor(QColor(0, 0, 0));
    }
    // Laid out again whenever the chart gives the pie its place.
    SpreadLabels(series, chart->plotArea());
    connect(chart, &QChart::plotAreaChanged, series,
            [series](const QRectF& area) { SpreadLabels(series, area); });
    chart->legend()->setFont(CChartOptionMap::Font(GetLegendLabelFontSize()));
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (qsizetype i = 0; i < markers.size() && i < static_cast<qsizetype>(items.size()); ++i) {
        markers[i]->setLabel(QString::fromStdString(items[static_cast<std::size_t>(i)].name));
    }
    chart->update();
    return index;
}

} // namespace QEL::VY7::ReportCharts
