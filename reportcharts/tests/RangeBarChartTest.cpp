/*
 * Checks the two charts that draw time spans in rows: one row per added series in the event chart,
 * and one per registered stage in the sleep chart. Event series bring their own arrays of
 * durations and starts. The sleep chart first gets its stages by code, then one list of runs that
 * it sorts into the matching rows. Rows sit at values from 1001 upwards in the order added, and
 * spans are stored as a start date and a length in days.
 */
#include "reportcharts/CReportChartsRangeBarSleepCtrl.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLegend>

#include <array>

using namespace QEL::VY7::ReportCharts;

namespace {

constexpr double kStart = 45357.875;
constexpr double kEnd = 45358.25;
constexpr double kSecond = 1.0 / 86400.0;

// Legend setting and number of series, with the chart height in pixels they must lead to.
struct GrowthCase {
    const char* name;
    int legend;
    int series;
    int expectedHeight;
};

class RangeBarGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(RangeBarGrowth, GrowsTwentyPixelsPerSeriesPastThree) {
    const GrowthCase& c = GetParam();
    CReportChartsRangeBarEvtCtrl chart;
    chart.SetXAxisRange(kStart, kEnd, 8.0);
    ASSERT_EQ(chart.InitChartRangeBarCtrl("Respiratory events", c.legend, 32.0f, 8, 1), 1);
    EXPECT_EQ(chart.isLegendShow(), c.legend);
    for (int i = 0; i < c.series; ++i) {
        // Even a series without spans takes a row, and the call returns the number of series so
        // far.
        EXPECT_EQ(chart.AddSeries(0, nullptr, nullptr, "S" + std::to_string(i), 1), i + 1);
    }
    // Three series fit into the base height of 360. Five add 2 x 20 = 40, giving 400, and the
    // legend case stands another 32 higher at 432. The rendered picture has to grow together with
    // the control.
    EXPECT_EQ(chart.GetCtrl()->size(), QSize(1440, c.expectedHeight));
    EXPECT_EQ(chart.RenderChart().size(), QSize(1440, c.expectedHeight));
    EXPECT_EQ(chart.GetChart()->series().size(), c.series);
}

INSTANTIATE_TEST_SUITE_P(Table, RangeBarGrowth,
                         ::testing::Values(GrowthCase{"ThreeSeriesKeepHeight", 0, 3, 360},
                                           GrowthCase{"FiveSeriesFortyTaller", 0, 5, 400},
                                           GrowthCase{"LegendFiveSeries", 1, 5, 432}),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RangeBarChart, PutsEachSpanInItsSeriesRow) {
    CReportChartsRangeBarEvtCtrl chart;
    chart.SetXAxisRange(kStart, kEnd, 8.0);
    chart.InitChartRangeBarCtrl("Respiratory events", 1, 32.0f, 8, 1);
    chart.AddSeries(0, nullptr, nullptr, "*APN", 1);
    std::array<int, 2> durationsMs = {15900, 40000};
    std::array<int, 2> startsMs = {600000, 1200000};
    EXPECT_EQ(chart.AddSeries(2, durationsMs.data(), startsMs.data(), "OSA", 1), 2);

    // With the legend on, the name joins the full text and the row's short label, so a reader can
    // match the two.
    EXPECT_EQ(chart.GetSeriesName(1), "OSA - O");
    const auto spans = chart.GetRangePoints(1);
    ASSERT_EQ(spans.size(), 2u);
    // The first series has row 1001, so the second, at index 1, has 1002. The empty first series
    // still holds its row.
    EXPECT_DOUBLE_EQ(spans[0].row, 1002.0);
    EXPECT_NEAR(spans[0].startDate, kStart + 600 * kSecond, 1e-9);
    EXPECT_NEAR(spans[0].durationDays, 15 * kSecond, 1e-12); // whole seconds
    EXPECT_TRUE(chart.GetRangePoints(0).empty());
    // Index 2 is past the last series and gives an empty list, just like a series without spans.
    EXPECT_TRUE(chart.GetRangePoints(2).empty());

    EXPECT_TRUE(chart.GetChart()->legend()->isVisible());
    auto* rows = qobject_cast<QCategoryAxis*>(chart.GetChart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->isReverse());
    // The axis ends 0.9 beyond the last row value, and as it is reversed, the first series stands
    // on top.
    EXPECT_DOUBLE_EQ(rows->max(), 1002.9);
    // Row labels are first letters when the legend explains them.
    EXPECT_EQ(rows->categoriesLabels().value(2), QStringLiteral("O"));
}

class SleepChart : public ::testing::Test {
protected:
    void SetUp() override {
        // The notifier is shared by the whole class and captures this fixture. TearDown must clear
        // it, or a later error would call into a fixture that no longer exists.
        CReportChartsRangeBarSleepCtrl::SetErrorNotifier(
            [this](const std::string& text) { m_errors.push_back(text); });
        m_sleep.SetXAxisRange(kStart, kEnd, 8.0);
        ASSERT_EQ(m_sleep.InitChartBarCtrl("Hypnogram", 0, 32.0f, 8, 1), 1);
    }
    void TearDown() override { CReportChartsRangeBarSleepCtrl::SetErrorNotifier(nullptr); }

    CReportChartsRangeBarSleepCtrl m_sleep;
    std::vector<std::string> m_errors;
};

TEST_F(SleepChart, DrawsOneRowPerStageInTheOrderAdded) {
    m_sleep.AddVirualSeries(2, "W");
    m_sleep.AddVirualSeries(6, "N1");
    // Code 7 has no registered stage, so its run is left out without an error. Code 2.9 is cut to
    // 2 and becomes a second span in the W row, from 180 s to 240 s.
    const std::vector<_ReportChartsVirtualInfo> runs = {
        {2, 0, 60000}, {6, 60000, 150000}, {7, 150000, 180000}, {2.9, 180000, 240000}};
    // The result counts the rows, not the four runs.
    EXPECT_EQ(m_sleep.AddDatas(runs), 2);
    EXPECT_TRUE(m_errors.empty());

    ASSERT_EQ(m_sleep.GetSeriesCount(), 2);
    EXPECT_EQ(m_sleep.GetSeriesName(0), "W");
    EXPECT_EQ(m_sleep.GetSeriesName(1), "N1");
    const auto wake = m_sleep.GetRangePoints(0);
    ASSERT_EQ(wake.size(), 2u); // 2.9 cuts to stage 2
    EXPECT_NEAR(wake[1].startDate, kStart + 180 * kSecond, 1e-9);
    EXPECT_NEAR(wake[1].durationDays, 60 * kSecond, 1e-12);
    const auto n1 = m_sleep.GetRangePoints(1);
    ASSERT_EQ(n1.size(), 1u);
    EXPECT_DOUBLE_EQ(n1[0].row, 1002.0);

    auto* rows = qobject_cast<QCategoryAxis*>(m_sleep.GetChart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->isGridLineVisible());
    EXPECT_EQ(rows->categoriesLabels().value(1), QStringLiteral("W"));
    EXPECT_EQ(rows->categoriesLabels().value(2), QStringLiteral("N1"));
    auto* w = qobject_cast<QAreaSeries*>(m_sleep.GetChart()->series().value(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name(), QStringLiteral("W"));
}

TEST_F(SleepChart, KeepsEmptyRowsApartFromEachOther) {
    // Codes 3 and 5 share one name. QCategoryAxis does not append a label it already holds, so the
    // chart has to make the two labels differ or a row would vanish.
    for (const auto& [code, name] :
         std::vector<std::pair<int, std::string>>{{2, "W"}, {3, ""}, {4, "R"}, {5, ""}}) {
        m_sleep.AddVirualSeries(code, name);
    }
    // No runs at all is valid: the four registered stages still get their rows.
    EXPECT_EQ(m_sleep.AddDatas({}), 4);
    auto* rows = qobject_cast<QCategoryAxis*>(m_sleep.GetChart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->count(), 5); // the base row and four stages
}

TEST_F(SleepChart, WithoutStagesReportsErrorCodeOneAndDrawsNothing) {
    // No stage was registered before the data, so nothing can take the run. The call returns 0 and
    // sends exactly one message to the notifier.
    EXPECT_EQ(m_sleep.AddDatas({{2, 0, 60000}}), 0);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], "error code : 1");
    EXPECT_EQ(m_sleep.GetSeriesCount(), 0);
    EXPECT_TRUE(m_sleep.GetChart()->series().isEmpty());
}

} // namespace
