/*
 * Checks the helpers that the time charts rest on: date arithmetic, date text, time format strings
 * and the bar outline. Dates are OLE dates, days counted from 30 December 1899, where the fraction
 * is a time of day that runs forward even when the day number is negative. The elapsed-time cases
 * go through a line control whose protected mapping is opened by a subclass, and the others call
 * the helper classes directly.
 */
#include "reportcharts/CReportChartsLineCtrl.h"
#include "reportcharts/internal/CChartDate.h"
#include "reportcharts/internal/CDateFormat.h"
#include "reportcharts/internal/CSkyline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using QEL::VY7::ReportCharts::CChartDate;
using QEL::VY7::ReportCharts::CDateFormat;
using QEL::VY7::ReportCharts::CSkyline;

namespace {

// A start date, the milliseconds to add to it and the date that must come out.
struct AddMsCase {
    const char* name;
    double start;
    std::int64_t elapsedMs;
    double expected;
};

// Opens the chart's own mapping of elapsed data times to dates.
class ElapsedDates : public QEL::VY7::ReportCharts::CReportChartsLineCtrl {
public:
    using CReportChartsCtrl::DateOfMs;
};

class ChartDateOfMs : public ::testing::TestWithParam<AddMsCase> {};

TEST_P(ChartDateOfMs, AddsWholeSecondsInOleConvention) {
    const AddMsCase& c = GetParam();
    ElapsedDates chart;
    // The mapping counts from the start of the axis range, so the range has to be set first. Its
    // end does not matter here and equals the start.
    chart.SetXAxisRange(c.start, c.start, 1.0);
    // The tolerance of 1e-9 days is under 0.1 ms, far finer than the one-second differences the
    // table has to tell apart.
    EXPECT_NEAR(chart.DateOfMs(c.elapsedMs), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChartDateOfMs,
    ::testing::Values(AddMsCase{"SixHoursFromMidnight", 45000.0, 6 * 3600 * 1000, 45000.25},
                      AddMsCase{"MillisecondsCutToSeconds", 45000.0, 1999, 45000.0 + 1.0 / 86400.0},
                      AddMsCase{"NegativeCutTowardZero", 45000.5, -1999, 45000.5 - 1.0 / 86400.0},
                      // 29 Dec 1899 06:00 plus 12 h is 29 Dec 18:00: -1.75, not -0.75.
                      AddMsCase{"BeforeEpochFractionCountsAway", -1.25, 12 * 3600 * 1000, -1.75},
                      // 29 Dec 1899 18:00 plus 12 h crosses into 30 Dec 06:00.
                      AddMsCase{"CrossesIntoEpochDay", -1.75, 12 * 3600 * 1000, 0.25},
                      AddMsCase{"CrossesBackBeforeEpoch", 0.25, -12 * 3600 * 1000, -1.75}),
    [](const ::testing::TestParamInfo<AddMsCase>& info) { return std::string(info.param.name); });

TEST(ChartDate, DateTimeRoundTripsAndKnowsTheEpoch) {
    const QDateTime noon = CChartDate::ToDateTime(0.5);
    EXPECT_EQ(noon.date(), QDate(1899, 12, 30));
    EXPECT_EQ(noon.time(), QTime(12, 0));
    // Day -1 is 29 December, and its fraction .25 counts forward from that midnight to 06:00.
    // Plain subtraction of 1.25 days from the epoch would give 28 December 18:00.
    EXPECT_EQ(CChartDate::ToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime night(QDate(2024, 3, 5), QTime(22, 30, 15));
    EXPECT_EQ(CChartDate::ToDateTime(CChartDate::FromDateTime(night)), night);
}

TEST(ChartDate, TextThatIsNoDateGivesZeroOrMinusOne) {
    bool parsed = true;
    EXPECT_DOUBLE_EQ(CChartDate::FromText("tonight", &parsed), 0.0);
    EXPECT_FALSE(parsed);
    // Text with no date shape gives 0, while text shaped like a date but with an impossible month
    // and day gives -1. Both clear the flag, which must be read because 0 and -1 are also valid
    // dates.
    EXPECT_DOUBLE_EQ(CChartDate::FromText("2024-13-45", &parsed), -1.0);
    EXPECT_FALSE(parsed);
    const double date = CChartDate::FromText("2024-03-05 22:30:00", &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(CChartDate::ToDateTime(date), QDateTime(QDate(2024, 3, 5), QTime(22, 30)));
}

TEST(DateFormat, TurnsStrftimeFieldsIntoQtFields) {
    EXPECT_EQ(CDateFormat::ToQtFormat("%H:%M"), QStringLiteral("HH':'mm"));
    EXPECT_EQ(CDateFormat::ToQtFormat("%Y-%m-%d %H:%M:%S"), QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss"));
    // Letters of plain text must not become Qt fields; %% is a percent sign.
    EXPECT_EQ(CDateFormat::ToQtFormat("h%H 100%%"), QStringLiteral("'h'HH' 100%'"));
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 5));
    EXPECT_EQ(t.toString(CDateFormat::ToQtFormat("at %H:%M")), QStringLiteral("at 07:05"));
}

TEST(Skyline, MergesOverlappingBarsWithoutCrossingItself) {
    CSkyline skyline;
    skyline.AddBar(10.0, 20.0, 1.0);
    skyline.AddBar(15.0, 30.0, 3.0); // overlaps and is taller
    skyline.AddBar(40.0, 40.5, 2.0); // narrower than the minimum below
    skyline.SetMinimumWidth(0.0);
    const QList<QPointF> outline = skyline.Outline(0.0, 100.0);
    // At 15 the outline climbs from 1 to 3. At 20 the lower bar ends under the taller one and adds
    // no point, so the next drop is at 30.
    const QList<QPointF> expected = {{0, 0},  {10, 0}, {10, 1}, {15, 1},   {15, 3},   {30, 3},
                                     {30, 0}, {40, 0}, {40, 2}, {40.5, 2}, {40.5, 0}, {100, 0}};
    EXPECT_EQ(outline, expected);
    for (qsizetype i = 1; i < outline.size(); ++i) {
        // Equal neighbours are allowed, since a vertical edge is two points with one x.
        EXPECT_LE(outline[i - 1].x(), outline[i].x());
    }
}

TEST(Skyline, WidensShortBarsAndCutsAtTheAxis) {
    CSkyline skyline;
    skyline.SetMinimumWidth(5.0);
    skyline.AddBar(90.0, 91.0, 1.0);
    skyline.AddBar(-10.0, 2.0, 1.0);
    // The bar from 90 to 91 grows to 95, and the one from -10 to 2 is cut to start at 0. There the
    // base point (0, 0) is written once, followed directly by the climb to (0, 1), although this
    // bar was added last.
    const QList<QPointF> expected = {{0, 0},  {0, 1},  {2, 1},  {2, 0},  {90, 0},
                                     {90, 1}, {95, 1}, {95, 0}, {100, 0}};
    EXPECT_EQ(skyline.Outline(0.0, 100.0), expected);
}

} // namespace
