/*
 * Checks the bar and pie controls through the Qt Charts objects they build, and the label layout
 * through plain geometry. The control tests initialise a control, add points and then read back
 * series, slices, axes or legend markers. The label tests work on two levels: one feeds CPieLabels
 * invented angles, the other rebuilds the label boxes from a chart that has been laid out and
 * looks for overlaps.
 */
#include "reportcharts/CReportChartsBarCtrl.h"
#include "reportcharts/CReportChartsPieCtrl.h"
#include "reportcharts/internal/CPieLabels.h"

#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

using namespace QEL::VY7::ReportCharts;

namespace {

// Only the first item brings its own colour. The largest value stands last, so a value drawn in
// the wrong slot or slice shows up in the checks on index 2.
std::vector<_ReportChartsInfo> ThreeItems() {
    return {{"OSA", 12.0, 0x000000FF, 0}, {"CSA", 3.0, 0, 0}, {"HYP", 27.0, 0, 0}};
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. An empty chart or
// a series of another type gives null, which callers have to check before use.
QAbstractBarSeries* OnlyBarSeries(QChart* chart) {
    EXPECT_EQ(chart->series().size(), 1);
    return chart->series().isEmpty() ? nullptr : qobject_cast<QAbstractBarSeries*>(chart->series().first());
}

TEST(BarChart, GivesEachItemItsOwnSlotColourAndLegendEntry) {
    CReportChartsBarCtrl bar;
    ASSERT_EQ(bar.InitChartBarCtrl("Events", 1, 32.0f, 8, 1), 1);
    EXPECT_EQ(bar.GetCtrl()->size(), QSize(720, 480));
    EXPECT_EQ(bar.GetChart()->title(), QStringLiteral("Events"));
    ASSERT_EQ(bar.AddDataPoints(ThreeItems()), 3);

    QAbstractBarSeries* series = OnlyBarSeries(bar.GetChart());
    ASSERT_NE(series, nullptr);
    // A null cast is the wanted result here: category 8 must not give the horizontal series type
    // that category 9 gives.
    EXPECT_EQ(qobject_cast<QHorizontalStackedBarSeries*>(series), nullptr);
    const QList<QBarSet*> sets = series->barSets();
    ASSERT_EQ(sets.size(), 3);
    // Set 2 holds two empty slots and then its value.
    ASSERT_EQ(sets[2]->count(), 3);
    // Each item is a bar set of its own so that it can have its own colour and legend entry. The
    // zeros in front push the value to its slot: item 2 reads 0, 0, 27.
    EXPECT_EQ(sets[2]->at(0), 0.0);
    EXPECT_EQ(sets[2]->at(1), 0.0);
    EXPECT_EQ(sets[2]->at(2), 27.0);
    EXPECT_EQ(sets[0]->label(), QStringLiteral("OSA"));
    // COLORREF 0x000000FF is pure red; 0 takes a palette colour instead of black.
    EXPECT_EQ(sets[0]->brush().gradient()->stops().at(1).second, QColor(255, 0, 0).lighter(150));
    // The brush is a gradient, so the colour is compared at its second stop, where the item's
    // colour appears lightened by 150 percent. The same stop made from black must not match for an
    // item with colour 0.
    EXPECT_NE(sets[1]->brush().gradient()->stops().at(1).second, QColor(0, 0, 0).lighter(150));
    EXPECT_TRUE(series->isLabelsVisible());
    EXPECT_TRUE(bar.GetChart()->legend()->isVisible());
    EXPECT_EQ(bar.GetChart()->legend()->alignment(), Qt::AlignRight);
}

TEST(BarChart, CategoryNineDrawsHorizontalBars) {
    CReportChartsBarCtrl bar;
    bar.InitChartBarCtrl("Rows", 1, 32.0f, 9, 1);
    bar.AddDataPoints(ThreeItems());
    EXPECT_NE(qobject_cast<QHorizontalStackedBarSeries*>(OnlyBarSeries(bar.GetChart())), nullptr);
}

TEST(BarChart, DoesNothingBeforeInitialisation) {
    CReportChartsBarCtrl bar;
    EXPECT_EQ(bar.GetCtrl(), nullptr);
    EXPECT_EQ(bar.GetChart(), nullptr);
    // Adding points before the control is initialised is refused with 0 rather than a crash. The
    // same object can still be initialised afterwards.
    EXPECT_EQ(bar.AddDataPoints(ThreeItems()), 0);
    // The window never shows, even when asked to.
    bar.InitChartBarCtrl("Events", 1, 32.0f, 8, 1);
    bar.show();
    EXPECT_FALSE(bar.isVisible());
}

// One kind of pie: the category passed to the control and the hole size the series must then
// report.
struct PieCase {
    const char* name;
    int category;
    double expectedHole;
};

class PieChart : public ::testing::TestWithParam<PieCase> {};

TEST_P(PieChart, DrawsOneSlicePerItemWithNamesInTheLegend) {
    CReportChartsPieCtrl pie;
    ASSERT_EQ(pie.InitChartPieCtrl("Stages", 1, 32.0f, GetParam().category), 1);
    ASSERT_EQ(pie.AddDataPoints(ThreeItems()), 3);
    ASSERT_EQ(pie.GetChart()->series().size(), 1);
    auto* series = qobject_cast<QPieSeries*>(pie.GetChart()->series().first());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 3);
    EXPECT_DOUBLE_EQ(series->slices()[2]->value(), 27.0);
    EXPECT_TRUE(series->slices()[0]->isLabelVisible());
    // The first slice must stand out further than the second. Only the order of the two factors is
    // fixed, not their values.
    EXPECT_GT(series->slices()[0]->explodeDistanceFactor(), series->slices()[1]->explodeDistanceFactor());
    // Half the radius for a doughnut (Qt measures the hole like the pie size).
    EXPECT_NEAR(series->holeSize(), GetParam().expectedHole, 1e-9);
    // The item names are read from the legend markers, not from the slice labels, which carry
    // other text.
    const QList<QLegendMarker*> markers = pie.GetChart()->legend()->markers(series);
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[1]->label(), QStringLiteral("CSA"));
}

TEST(PieLabels, ALabelOnAnEarlierOneGoesFurtherOutUntilItIsClear) {
    const CPieLabels pie(QPointF(360, 240), 100);
    const QSizeF text(40, 16);
    // A label on the right half stands right of its arm, on the left half left of it.
    const QRectF right = pie.Box({90, 0, text}, 10);
    // At 90 degrees the sine is 1 and the cosine 0, so the arm ends 100 + 10 px right of the
    // centre at the same height. The text's lower edge stands on that end, hence a bottom of 240.
    EXPECT_DOUBLE_EQ(right.left(), 360 + 110);
    EXPECT_DOUBLE_EQ(right.bottom(), 240);
    const QRectF left = pie.Box({270, 0, text}, 10);
    EXPECT_DOUBLE_EQ(left.right(), 360 - 110);
    // Three thin slices side by side at the top right, then one far away.
    const std::vector<PieLabel> labels = {{20, 10, text}, {21, 0, text}, {22, 0, text}, {200, 0, text}};
    // The limit allows six steps beyond the shortest arm. The second label still meets the first
    // at 26 and is clear at 42. The third meets the first at 10 and 26 and the second at 42 and
    // 58, and is clear at 74. The fourth lies on the other side and keeps 10.
    const std::vector<double> arms = pie.Arms(labels, 10, 16, 10 + 6 * 16);
    ASSERT_EQ(arms.size(), 4u);
    EXPECT_DOUBLE_EQ(arms[0], 10);
    EXPECT_GT(arms[1], arms[0]);
    EXPECT_GT(arms[2], arms[1]);
    EXPECT_DOUBLE_EQ(arms[3], 10);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_FALSE(pie.Box(labels[i], arms[i]).intersects(pie.Box(labels[k], arms[k])))
                << i << " " << k;
    // Never longer than asked: the last try stands.
    EXPECT_DOUBLE_EQ(pie.Arms({{0, 0, text}, {0, 0, text}}, 10, 16, 20)[1], 10);
}

// The summary pie of a night with short stages: their values do not stand on
// each other once the chart is laid out, and empty stages print no "0".
TEST(PieChartLabels, ThinNeighbouringSlicesKeepTheirValuesApart) {
    CReportChartsPieCtrl pie;
    ASSERT_EQ(pie.InitChartPieCtrl("Stages", 1, 32.0f, 3), 1);
    ASSERT_EQ(pie.AddDataPoints({{"W", 95.5, 0, 0},
                                 {"R", 0.5, 0, 0},
                                 {"N1", 0.3, 0, 0},
                                 {"N2", 210.0, 0, 0},
                                 {"N3", 0.4, 0, 0},
                                 {"?", 0.0, 0, 0}}),
              6);
    pie.GetCtrl()->grab(); // lays the chart out as the export does
    QChart* chart = pie.GetChart();
    auto* series = qobject_cast<QPieSeries*>(chart->series().first());
    ASSERT_NE(series, nullptr);
    // The plot area is read only after the grab, because the radius and centre below are taken
    // from it.
    const QRectF area = chart->plotArea();
    ASSERT_FALSE(area.isEmpty());
    // The pie size is a fraction of the largest circle that fits, so half the shorter side times
    // that fraction gives the radius in pixels.
    const double radius = std::min(area.width(), area.height()) / 2 * series->pieSize();
    const CPieLabels layout(area.center(), radius);
    std::vector<std::pair<std::string, QRectF>> boxes;
    for (const QPieSlice* slice : series->slices()) {
        EXPECT_EQ(slice->isLabelVisible(), slice->value() > 0) << slice->label().toStdString();
        if (!slice->isLabelVisible())
            continue;
        const QSizeF text = QFontMetricsF(slice->labelFont()).size(0, slice->label());
        // Qt gives the explode distance and arm length as factors of the radius, while CPieLabels
        // wants pixels. The label angle is the slice's middle, for example 90 for a slice that
        // starts at 60 and spans 60.
        boxes.emplace_back(
            slice->label().toStdString(),
            layout.Box({slice->startAngle() + slice->angleSpan() / 2,
                        slice->isExploded() ? slice->explodeDistanceFactor() * radius : 0.0, text},
                       slice->labelArmLengthFactor() * radius));
    }
    // Five of the six items have a value above 0. The count keeps the overlap loop from passing
    // merely because labels were missing.
    ASSERT_EQ(boxes.size(), 5u);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_FALSE(boxes[i].second.intersects(boxes[k].second))
                << boxes[i].first << " on " << boxes[k].first;
}

// Category 3 is the full pie with no hole and category 5 the ring. The case name becomes part of
// the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PieChart,
                         ::testing::Values(PieCase{"Pie", 3, 0.0}, PieCase{"Doughnut", 5, 0.31}),
                         [](const ::testing::TestParamInfo<PieCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
