/*
 * Follows samples and level runs through the line control, from the stored one-per-second series
 * to the drawn curve and its axes. Samples come as value and time arrays and fill gaps with zeros,
 * whereas runs give a start and an end point each. The fixture sets the time range and initialises
 * the chart before each test. Data and line style can then be set in either order, but the curve
 * is inspected only after Redraw.
 */
#include "reportcharts/CReportChartsLineCtrl.h"
#include "reportcharts/internal/CChartDate.h"

#include <gtest/gtest.h>

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <array>

using namespace QEL::VY7::ReportCharts;

namespace {

constexpr double kStart = 45357.875; // 2024-03-06 21:00
constexpr double kEnd = 45358.25;    // 2024-03-07 06:00
// One second as a fraction of a day, the unit of the chart's dates.
constexpr double kSecond = 1.0 / 86400.0;

class LineChart : public ::testing::Test {
protected:
    void SetUp() override {
        m_line.SetXAxisRange(kStart, kEnd, 9.0);
        ASSERT_EQ(m_line.InitChartLineCtrl("SpO2", 32.0f, 1, 1), 1);
    }
    // Returns null unless exactly one series is drawn, so a leftover series from an earlier redraw
    // fails the test instead of being passed over.
    QLineSeries* DrawnSeries() {
        const auto all = m_line.GetChart()->series();
        return all.size() == 1 ? qobject_cast<QLineSeries*>(all.first()) : nullptr;
    }
    CReportChartsLineCtrl m_line;
};

TEST_F(LineChart, FillsMissingSecondsWithZeros) {
    std::array<unsigned short, 3> values = {97, 95, 93};
    std::array<int, 3> timesMs = {0, 2000, 5999};
    ASSERT_EQ(m_line.AddDatas(3, values.data(), timesMs.data(), 1), 1);

    const CVY7VirtualLineSeries& series = m_line.GetSeries();
    // Times are cut to whole seconds: 0, 2000 and 5999 ms become seconds 0, 2 and 5. That makes
    // six points, with zeros at seconds 1, 3 and 4.
    ASSERT_EQ(series.GetPointCount(), 6);
    const std::array<double, 6> expected = {97, 0, 95, 0, 0, 93};
    for (int i = 0; i < 6; ++i) {
        // Starts at -1, which no expected value or date equals, so an output that was never
        // written cannot pass.
        double value = -1.0;
        double date = -1.0;
        ASSERT_EQ(series.GetComponent(i, CVY7VirtualLineSeries::ComponentValue, value), 1);
        ASSERT_EQ(series.GetComponent(i, CVY7VirtualLineSeries::ComponentX, date), 1);
        EXPECT_EQ(value, expected[static_cast<std::size_t>(i)]) << "second " << i;
        EXPECT_NEAR(date, kStart + i * kSecond, 1e-9) << "second " << i;
    }
    // The caller's times stay in milliseconds.
    EXPECT_EQ(timesMs[2], 5999);
}

TEST_F(LineChart, KeepsTheCurrentSecondAcrossCallsAndDropsEarlierSamples) {
    std::array<unsigned short, 2> first = {90, 91};
    std::array<int, 2> firstTimes = {0, 1000};
    ASSERT_EQ(m_line.AddDatas(2, first.data(), firstTimes.data(), 1), 1);
    // The first call ended at second 1. The sample at 500 ms belongs to second 0 and is dropped,
    // 2000 ms follows on directly, and 4000 ms leaves second 3 to be filled with a zero.
    std::array<unsigned short, 3> second = {50, 92, 93};
    std::array<int, 3> secondTimes = {500, 2000, 4000};
    ASSERT_EQ(m_line.AddDatas(3, second.data(), secondTimes.data(), 1), 1);
    const std::vector<double> expected = {90, 91, 92, 0, 93};
    EXPECT_EQ(m_line.GetSeries().GetValues(), expected);
}

TEST_F(LineChart, RefusesAStepBelowOne) {
    std::array<unsigned short, 2> values = {97, 95};
    std::array<int, 2> timesMs = {0, 3000};
    // Steps of 0 and -2 are both refused, and the series stays empty. Asking an empty series for
    // its first point also reports 0.
    EXPECT_EQ(m_line.AddDatas(2, values.data(), timesMs.data(), 0), 0);
    EXPECT_EQ(m_line.AddDatas(2, values.data(), timesMs.data(), -2), 0);
    EXPECT_EQ(m_line.GetSeries().GetPointCount(), 0);
    double out = 0.0;
    EXPECT_EQ(m_line.GetSeries().GetComponent(0, CVY7VirtualLineSeries::ComponentValue, out), 0);
}

TEST_F(LineChart, HoldsLevelsAsStepsWithMappedLabels) {
    // Supine for the first hour, Left in the third.
    const std::vector<_ReportChartsVirtualInfo> runs = {{3, 0, 3600000}, {4, 7200000, 10800000}};
    // Each run adds its start and its end, so two runs give four points. The hour between them
    // gets no samples of its own.
    ASSERT_EQ(m_line.AddDatas(runs), 4);
    m_line.SetLineProperty(QBrush(QColor(8, 101, 169)), 2.0, CReportChartsLineCtrl::FeatureSteps, 0);
    EXPECT_EQ(m_line.GetCurveType(), 4);
    ASSERT_EQ(m_line.Redraw(), 1);
    m_line.SetYFixedDisplayRange(0.0, 5.3, 1.0);
    m_line.MapAxisValueToValue(0, "");
    m_line.MapAxisValueToValue(3, "Supine");
    m_line.MapAxisValueToValue(4, "Left");

    QLineSeries* drawn = DrawnSeries();
    ASSERT_NE(drawn, nullptr);
    // Four points and the step corner that holds Supine until Left begins.
    ASSERT_EQ(drawn->count(), 5);
    // The drawn points are 0 h at 3, 1 h at 3, 2 h at 3, 2 h at 4 and 3 h at 4. Points 2 and 3
    // share their x, which makes the jump vertical instead of a slope across the gap.
    EXPECT_EQ(drawn->at(2).y(), 3.0);
    EXPECT_EQ(drawn->at(3).y(), 4.0);
    EXPECT_EQ(drawn->at(2).x(), drawn->at(3).x());
    EXPECT_EQ(drawn->pen().color(), QColor(8, 101, 169));

    const auto vertical = m_line.GetChart()->axes(Qt::Vertical);
    ASSERT_EQ(vertical.size(), 1);
    auto* rows = qobject_cast<QCategoryAxis*>(vertical.first());
    ASSERT_NE(rows, nullptr);
    EXPECT_DOUBLE_EQ(rows->min(), 0.0);
    EXPECT_DOUBLE_EQ(rows->max(), 5.3);
    // Whole steps of 1 from 0 up to 5.3 give the rows 0 to 5. A row without a mapped text shows
    // its number, as row 1 does below.
    ASSERT_EQ(rows->count(), 6);
    EXPECT_EQ(rows->categoriesLabels().at(3), QStringLiteral("Supine"));
    EXPECT_EQ(rows->categoriesLabels().at(1), QStringLiteral("1"));
    EXPECT_FALSE(rows->isGridLineVisible());

    const auto horizontal = m_line.GetChart()->axes(Qt::Horizontal);
    ASSERT_EQ(horizontal.size(), 1);
    auto* time = qobject_cast<QDateTimeAxis*>(horizontal.first());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->min(), CChartDate::ToDateTime(kStart));
    // Nine hourly intervals need ten ticks, because both ends of the axis carry one.
    EXPECT_EQ(time->tickCount(), 10);
    EXPECT_EQ(time->format(), QStringLiteral("HH':'mm"));
}

TEST_F(LineChart, TakesTheRangeFromTextsAndMarksTextsThatAreNoDates) {
    EXPECT_EQ(m_line.SetXAxisRange("2024-03-06 21:00:00", "2024-03-07 06:00:00", 9.0), 1);
    EXPECT_NEAR(m_line.GetXAxisStart(), kStart, 1e-9);
    EXPECT_NEAR(m_line.GetXAxisEnd(), kEnd, 1e-9);
    EXPECT_EQ(m_line.SetXAxisRange("lights off", "2024-02-30 06:00", 9.0), 0);
    // The two bad texts leave different marks: the one that is no date gives 0, and the one with
    // an impossible day gives -1. The end then lies before the start, and drawing has to cope with
    // that.
    EXPECT_DOUBLE_EQ(m_line.GetXAxisStart(), 0.0);
    EXPECT_DOUBLE_EQ(m_line.GetXAxisEnd(), -1.0);
    // The chart is still drawn on that range.
    EXPECT_EQ(m_line.Redraw(), 1);
}

TEST_F(LineChart, StraightLineKeepsItsPointsAndFixedRange) {
    std::array<unsigned short, 3> values = {96, 94, 98};
    std::array<int, 3> timesMs = {0, 1000, 2000};
    // The style is set before the data here and after it in the step test, so the control must
    // accept both orders.
    m_line.SetLineProperty(QBrush(QColor(128, 0, 0)), 1.0, CReportChartsLineCtrl::FeatureStraight, 1);
    m_line.AddDatas(3, values.data(), timesMs.data(), 1);
    m_line.SetYFixedDisplayRange(70.0, 100.0, 5.0);
    ASSERT_EQ(m_line.Redraw(), 1);
    ASSERT_NE(DrawnSeries(), nullptr);
    // Straight lines get no corner points, so the drawn count equals the three samples.
    EXPECT_EQ(DrawnSeries()->count(), 3);
    // No value was mapped to a text, so the axis is a plain value axis rather than the category
    // axis of the step chart.
    auto* axis = qobject_cast<QValueAxis*>(m_line.GetChart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_DOUBLE_EQ(axis->min(), 70.0);
    EXPECT_DOUBLE_EQ(axis->max(), 100.0);
    EXPECT_DOUBLE_EQ(axis->tickInterval(), 5.0);
}

} // namespace
