/*
 * Feeds event durations and start times to the histogram control and checks the stored points, the
 * drawn area series and the value axis. The fixture sets the time range before it initialises the
 * chart, and event times count in milliseconds from the start of that range.
 */
#include "reportcharts/CReportChartsHistogramEvtCtrl.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QValueAxis>

#include <array>

using namespace QEL::VY7::ReportCharts;

namespace {

// Days with the time as fraction: .875 is 21:00 and .25 is 06:00, so the axis spans nine hours.
constexpr double kStart = 45357.875;
constexpr double kEnd = 45358.25;

class HistogramChart : public ::testing::Test {
protected:
    void SetUp() override {
        m_histogram.SetXAxisRange(kStart, kEnd, 8.0);
        ASSERT_EQ(m_histogram.InitChartVirtualEvtCtrl("Desaturations", 32.0f, 8, 1), 1);
        ASSERT_EQ(m_histogram.GetCtrl()->size(), QSize(1440, 360));
    }
    // Gives null both when there is no vertical axis and when it is of another type, so tests
    // check it before use.
    QValueAxis* ValueAxis() {
        return qobject_cast<QValueAxis*>(m_histogram.GetChart()->axes(Qt::Vertical).value(0));
    }
    CReportChartsHistogramEvtCtrl m_histogram;
};

TEST_F(HistogramChart, WithoutEventsShowsOneZeroBarOnAxisToForty) {
    // A count of 0 allows null arrays, and the return value 1 counts the placeholder bar at the
    // start of the axis.
    EXPECT_EQ(m_histogram.AddSeries(0, nullptr, nullptr, 1), 1);
    ASSERT_EQ(m_histogram.GetPoints().size(), 1u);
    EXPECT_DOUBLE_EQ(m_histogram.GetPoints()[0].date, kStart);
    EXPECT_DOUBLE_EQ(m_histogram.GetPoints()[0].value, 0.0);
    QValueAxis* axis = ValueAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_DOUBLE_EQ(axis->min(), 0.0);
    EXPECT_DOUBLE_EQ(axis->max(), 40.0);
    EXPECT_DOUBLE_EQ(axis->tickInterval(), 10.0);
}

TEST_F(HistogramChart, PlacesEachEventAtItsTimeWithItsSeconds) {
    std::array<int, 3> durationsMs = {12500, 30000, 8000};
    std::array<int, 3> startsMs = {60000, 3600999, 7200000};
    EXPECT_EQ(m_histogram.AddSeries(3, durationsMs.data(), startsMs.data(), 1), 3);
    const auto& points = m_histogram.GetPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[0].value, 12.5);
    // The start is cut to whole seconds, 3600999 ms to 3600 s, while durations keep their
    // fraction, 12500 ms as 12.5.
    EXPECT_NEAR(points[1].date, kStart + 3600.0 / 86400.0, 1e-9);
    ASSERT_EQ(m_histogram.GetChart()->series().size(), 1);
    auto* area = qobject_cast<QAreaSeries*>(m_histogram.GetChart()->series().first());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->name(), QStringLiteral("Volume"));
    ASSERT_NE(ValueAxis(), nullptr);
    EXPECT_GE(ValueAxis()->max(), 30.0);
}

} // namespace
