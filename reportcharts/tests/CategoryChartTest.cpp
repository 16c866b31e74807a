#include "reportcharts/CReportChartsBarCtrl.h"
#include "reportcharts/CReportChartsPieCtrl.h"

#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

using namespace QEL::VY7::ReportCharts;

namespace {

std::vector<_ReportChartsInfo> ThreeItems() {
    return {{"OSA", 12.0, 0x000000FF, 0}, {"CSA", 3.0, 0, 0}, {"HYP", 27.0, 0, 0}};
}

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
    EXPECT_EQ(qobject_cast<QHorizontalStackedBarSeries*>(series), nullptr);
    const QList<QBarSet*> sets = series->barSets();
    ASSERT_EQ(sets.size(), 3);
    // Set 2 holds two empty slots and then its value.
    ASSERT_EQ(sets[2]->count(), 3);
    EXPECT_EQ(sets[2]->at(0), 0.0);
    EXPECT_EQ(sets[2]->at(1), 0.0);
    EXPECT_EQ(sets[2]->at(2), 27.0);
    EXPECT_EQ(sets[0]->label(), QStringLiteral("OSA"));
    // COLORREF 0x000000FF is pure red; 0 takes a palette colour instead of black.
    EXPECT_EQ(sets[0]->brush().gradient()->stops().at(1).second, QColor(255, 0, 0).lighter(150));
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
    EXPECT_EQ(bar.AddDataPoints(ThreeItems()), 0);
    // The window never shows, even when asked to.
    bar.InitChartBarCtrl("Events", 1, 32.0f, 8, 1);
    bar.show();
    EXPECT_FALSE(bar.isVisible());
}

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
    EXPECT_GT(series->slices()[0]->explodeDistanceFactor(), series->slices()[1]->explodeDistanceFactor());
    // Half the radius for a doughnut (Qt measures the hole like the pie size).
    EXPECT_NEAR(series->holeSize(), GetParam().expectedHole, 1e-9);
    const QList<QLegendMarker*> markers = pie.GetChart()->legend()->markers(series);
    ASSERT_EQ(markers.size(), 3);
    EXPECT_EQ(markers[1]->label(), QStringLiteral("CSA"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PieChart,
                         ::testing::Values(PieCase{"Pie", 3, 0.0}, PieCase{"Doughnut", 5, 0.31}),
                         [](const ::testing::TestParamInfo<PieCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
